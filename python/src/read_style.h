// The one place that knows the reader's style type: its combination for a
// cell, and its conversion to dez.Style. Both change when the reader's
// styles do.
#ifndef DEZ_PYTHON_READ_STYLE_H
#define DEZ_PYTHON_READ_STYLE_H

#include "style_value.h"

#include <dez/read.h>

namespace dez::python {

// The table's style, then the column's, the row's and the cell's, each
// attribute taken from the most specific style that sets it; null
// arguments are styles not set.
dez::Style combineStyles(const dez::Style* table, const dez::Style* column, const dez::Style* row,
                         const dez::Style* cell);

StyleValue styleValueOf(const dez::Style& style);

}  // namespace dez::python

#endif
