// The look of a converted table: head style, column widths, number alignment.
#ifndef CSV2DEZ_LAYOUT_H
#define CSV2DEZ_LAYOUT_H

class CZVTable;

namespace csv2dez {

class TableFiller;

struct LayoutOptions {
    int headRows = 1;
    bool autoWidth = true;
};

// Styles the filled table, which must belong to a document already: the
// first rows (at most as many as it has) become a bold head with a light
// fill and a bottom border, columns get widths that fit their widest text,
// and columns whose body values are all numbers are aligned right.
void applyLayout(CZVTable& table, const TableFiller& filled, const LayoutOptions& options);

}  // namespace csv2dez

#endif
