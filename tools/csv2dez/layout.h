// The look of a converted table: head style, column widths, number alignment.
#ifndef CSV2DEZ_LAYOUT_H
#define CSV2DEZ_LAYOUT_H

#include <cstddef>

class CZVTable;

namespace csv2dez {

class TableFiller;

struct LayoutOptions {
    int headRows = 1;
    bool autoWidth = true;
};

// Column width in pixels for text `cells` characters wide: about 7 pixels a
// character plus padding, never below kMinColumnWidth nor above kMaxColumnWidth.
constexpr int kMinColumnWidth = 40;
constexpr int kMaxColumnWidth = 400;
int columnWidthFor(std::size_t cells);

// Styles the filled table, which must belong to a document already: the
// first rows (at most as many as it has) become a bold head with a light
// fill and a bottom border, columns get widths that fit their longest text,
// and columns whose body values are all numbers are aligned right.
void applyLayout(CZVTable& table, const TableFiller& filled, const LayoutOptions& options);

}  // namespace csv2dez

#endif
