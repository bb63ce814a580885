// dez.Document and dez.Table: building documents and saving them.
#ifndef DEZ_PYTHON_WRITE_H
#define DEZ_PYTHON_WRITE_H

#include <pybind11/pybind11.h>

namespace dez::python {

void bindWriting(pybind11::module_& module);

}  // namespace dez::python

#endif
