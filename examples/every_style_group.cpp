// Every style group — font, borders, interior, alignment, protection and number
// format — on each kind of target: the table, its head, a column, a row and a cell.
#include <dez/dez.h>

#include <cstdio>

namespace {

// Attaching returns true when the document holds the set (taken over now, or
// attached before) and false when an equal set is registered already: then
// the set is still ours to delete.
void keepOrDelete(bool taken, CZVF_StyleAttributes* style)
{
    if (!taken) delete style;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "every_style_group.xml";

    CZVF document;
    auto* table = new CZVTable(5, 3);
    table->setName("Styled");
    table->setHeadRows(1);
    const char* head[] = {"Item", "Amount", "Remark"};
    for (int column = 0; column < 3; ++column) table->setCellText(0, column, head[column]);
    const char* items[] = {"Paper", "Ink", "Stamps", "Envelopes"};
    const char* amounts[] = {"12.50", "300.00", "4.20", "18.75"};
    for (int row = 1; row < 5; ++row) {
        table->setCellText(row, 0, items[row - 1]);
        table->setCellText(row, 1, amounts[row - 1]);
    }
    document.addTable(table);  // styles reach the document through the table

    // The whole table: a font. Colours are 0x00BBGGRR.
    auto* font = new CZVF_StyleAttributes;
    font->SetFont_Name("DejaVu Sans");
    font->SetFont_Size(10);
    font->SetFont_Color(0x333333);
    keepOrDelete(table->setSa(font), font);

    // The head rows: bold on a light fill, with a bottom border (position 2).
    auto* headStyle = new CZVF_StyleAttributes;
    headStyle->SetFont_Bold(true);
    headStyle->SetInterior_BackColor(0xF2E6D9);
    headStyle->SetInterior_Pattern(1);
    headStyle->SetInterior_PatternColor(0xF2E6D9);
    headStyle->SetBorder_Style(2, 1);
    headStyle->SetBorder_Width(2, 2);
    headStyle->SetBorder_Color(2, 0x000000);
    keepOrDelete(table->set_HeadSa(headStyle), headStyle);

    // A column: right-aligned, with a number format.
    auto* amount = new CZVF_StyleAttributes;
    amount->SetAlign_Hori(2);
    amount->SetAlign_Vert(1);
    amount->SetNumberFormat("#,##0.00");
    keepOrDelete(table->SetColumnSa(1, amount), amount);

    // A row: wrapped, shrunk, clipped text with a little rotation and spacing.
    auto* row = new CZVF_StyleAttributes;
    row->SetAlign_Wrap(true);
    row->SetAlign_Shrink(false);
    row->SetAlign_Clip(true);
    row->SetAlign_Rotaition(0);
    row->SetAlign_LineSpacing(2);
    keepOrDelete(table->SetRowSa(2, row), row);

    // A cell: italic, underlined, struck through, protected.
    auto* cell = new CZVF_StyleAttributes;
    cell->SetFont_Italic(true);
    cell->SetFont_UnderLine(true);
    cell->SetFont_Strikethrough(true);
    cell->SetLocked(true);
    cell->SetHidded(false);
    keepOrDelete(table->SetCellSa(3, 2, cell), cell);

    if (!document.SaveAsDEZ(path)) {
        std::fprintf(stderr, "every_style_group: %s\n", document.getLastError());
        return 1;
    }
    std::printf("saved %s\n", path);
    return 0;
}
