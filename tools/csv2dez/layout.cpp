#include "layout.h"

#include "table_filler.h"

#include <dez/style.h>
#include <dez/table.h>

#include <algorithm>
#include <memory>

namespace csv2dez {

namespace {

constexpr int kPixelsPerCell = 7;
constexpr int kPadding = 16;

constexpr unsigned long kHeadFill = 0x00F7EBDD;    // light blue, 0x00BBGGRR
constexpr unsigned long kHeadBorder = 0x00808080;  // mid grey
constexpr int kBottom = 2;
constexpr int kAlignRight = 2;

// Hands `style` to an attach operation; the document keeps it when the
// operation takes it, otherwise an equal style is in use and this one goes.
template <class Attach>
void attach(std::unique_ptr<CZVF_StyleAttributes> style, Attach&& operation)
{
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

int columnWidthFor(std::size_t cells)
{
    // Past kMaxColumnWidth cells the width is capped anyway; this keeps the product small.
    const std::size_t counted = std::min<std::size_t>(cells, kMaxColumnWidth);
    const int width = static_cast<int>(counted) * kPixelsPerCell + kPadding;
    return std::clamp(width, kMinColumnWidth, kMaxColumnWidth);
}

void applyLayout(CZVTable& table, const TableFiller& filled, const LayoutOptions& options)
{
    const int headRows = std::min(options.headRows, filled.rows());
    table.setHeadRows(headRows);
    if (headRows > 0) attach(headStyle(), [&](CZVF_StyleAttributes* s) { return table.set_HeadSa(s); });

    const auto& columns = filled.columnStats();
    for (int c = 0; c < filled.columns(); ++c) {
        const ColumnStats& column = columns[static_cast<std::size_t>(c)];
        if (options.autoWidth) table.setColumnWidth(c, columnWidthFor(column.widestText));
        if (column.bodyValues > 0 && column.bodyAllNumbers)
            attach(rightAligned(), [&](CZVF_StyleAttributes* s) { return table.SetColumnSa(c, s); });
    }
}

}  // namespace csv2dez
