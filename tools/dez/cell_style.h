// The style a cell shows, by the rule docs/format.md gives: shared by the
// page and the workbook the dez command writes.
#ifndef DEZ_TOOL_CELL_STYLE_H
#define DEZ_TOOL_CELL_STYLE_H

#include <dez/read.h>

namespace dez::tool {

// The table's style, then the column's, the row's and the cell's, each
// attribute taken from the most specific style that sets it. Null arguments
// are styles not set.
Style combineStyles(const Style* table, const Style* column, const Style* row, const Style* cell);

}  // namespace dez::tool

#endif
