// Column widths that fit their texts. Stands in for the rule the other
// outputs share until that rule is a library of its own; the two functions
// keep its names so that swapping is a change of include.
#ifndef DEZ_PYTHON_COLUMN_WIDTH_H
#define DEZ_PYTHON_COLUMN_WIDTH_H

#include <string_view>

namespace dez::python::width {

constexpr int kMinColumnWidth = 40;
constexpr int kMaxColumnWidth = 400;

// Pixels the text takes on one line.
int textWidth(std::string_view utf8, bool bold);
// The width of a column whose widest text takes `textPixels`.
int columnWidthFor(int textPixels);

}  // namespace dez::python::width

#endif
