// dez.read() and dez.stream(): documents read back as Python objects.
#ifndef DEZ_PYTHON_READ_H
#define DEZ_PYTHON_READ_H

#include <pybind11/pybind11.h>

namespace dez::python {

void bindReading(pybind11::module_& module);

}  // namespace dez::python

#endif
