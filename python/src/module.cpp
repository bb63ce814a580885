// The extension module dez._dez; the package dez re-exports it.
#include "read.h"
#include "style_value.h"
#include "write.h"

#include <dez/version.h>

#include <pybind11/pybind11.h>

PYBIND11_MODULE(_dez, module)
{
    module.doc() = "The compiled part of the package dez.";
    module.def(
        "library_version", [] { return dez_version(); }, "The version of the libdez loaded.");
    dez::python::bindStyles(module);
    dez::python::bindWriting(module);
    dez::python::bindReading(module);
}
