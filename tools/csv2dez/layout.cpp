/*
 * Styles a filled table from the statistics its filler collected. It caps the head rows at the
 * rows present and gives them one bold head style, then walks the columns once. In that walk it
 * fits each width to the column's widest text when asked and right-aligns columns whose body holds
 * only numbers. Each style is built fresh and passed through attach, which gives up ownership only
 * when the table's set call reports that it kept the style.
 */
#include "layout.h"

#include "layout/text_width.h"
#include "table_filler.h"

#include <dez/style.h>
#include <dez/table.h>

#include <algorithm>
#include <memory>

namespace csv2dez {

namespace {

constexpr unsigned long kHeadFill = 0x00F7EBDD;    // light blue, 0x00BBGGRR
constexpr unsigned long kHeadBorder = 0x00808080;  // mid grey
constexpr int kBottom = 2;
constexpr int kAlignRight = 2;

// Hands `style` to an attach operation; the document keeps it when the
// operation takes it, otherwise an equal style is in use and this one goes.
template <class Attach>
void attach(std::unique_ptr<CZVF_StyleAttributes> style, Attach&& operation)
{
    // A false return leaves the unique_ptr to delete the style on return, so a style the document
    // did not keep is neither leaked nor owned twice.
    if (operation(style.get())) style.release();
}

std::unique_ptr<CZVF_StyleAttributes> headStyle()
{
    auto style = std::make_unique<CZVF_StyleAttributes>();
    style->SetFont_Bold(true);
    style->SetInterior_BackColor(kHeadFill);
    style->SetBorder_Style(kBottom, 1);
    style->SetBorder_Width(kBottom, 1);
    style->SetBorder_Color(kBottom, kHeadBorder);
    return style;
}

std::unique_ptr<CZVF_StyleAttributes> rightAligned()
{
    auto style = std::make_unique<CZVF_StyleAttributes>();
    style->SetAlign_Hori(kAlignRight);
    return style;
}

}  // namespace

void applyLayout(CZVTable& table, const TableFiller& filled, const LayoutOptions& options)
{
    // Example: headRows 3 on a table with 2 filled rows sets 2; with 0 rows the result is 0 and no
    // head style is attached.
    const int headRows = std::min(options.headRows, filled.rows());
    table.setHeadRows(headRows);
    if (headRows > 0) attach(headStyle(), [&](CZVF_StyleAttributes* s) { return table.set_HeadSa(s); });

    const auto& columns = filled.columnStats();
    for (int c = 0; c < filled.columns(); ++c) {
        const ColumnStats& column = columns[static_cast<std::size_t>(c)];
        if (options.autoWidth) table.setColumnWidth(c, dez::layout::columnWidthFor(column.widestText));
        // The bodyValues check keeps a column with no body values from being right-aligned,
        // whatever bodyAllNumbers says for it.
        if (column.bodyValues > 0 && column.bodyAllNumbers)
            attach(rightAligned(), [&](CZVF_StyleAttributes* s) { return table.SetColumnSa(c, s); });
    }
}

}  // namespace csv2dez
