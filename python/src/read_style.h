// The one place that knows the reader's style type: its conversion to
// dez.Style, which changes when the reader's styles do. Styles are combined
// for a cell by the reading library's rule (dez::combineStyles).
#ifndef DEZ_PYTHON_READ_STYLE_H
#define DEZ_PYTHON_READ_STYLE_H

#include "style_value.h"

#include <dez/read.h>

namespace dez::python {

StyleValue styleValueOf(const dez::Style& style);

}  // namespace dez::python

#endif
