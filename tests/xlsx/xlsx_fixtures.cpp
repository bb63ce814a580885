// Writes the documents that the workbook tests convert, each made by the
// library as a host would: xlsx_fixtures DIR.
#include <dez/dez.h>

#include <cstdio>
#include <string>

namespace {

// Attaches `style` to whatever `attach` names; a refused set is still ours.
template <typename Attach>
void attach(CZVF_StyleAttributes* style, Attach attachTo)
{
    if (!attachTo(style)) delete style;
}

bool save(CZVF& document, const std::string& dir, const char* name)
{
    const std::string path = dir + "/" + name;
    if (document.SaveAsDEZ(path.c_str())) return true;
    std::fprintf(stderr, "xlsx_fixtures: %s\n", document.getLastError());
    return false;
}

// Table names a workbook cannot take as they are, and two that clash.
bool names(const std::string& dir)
{
    CZVF document;
    const char* tableNames[] = {"Data", "data", "a/b:c", "", "'quoted'", "A name far longer than thirty-one characters",
                                "Grüße"};
    int n = 0;
    for (const char* name : tableNames) {
        auto* table = new CZVTable(1, 1);
        table->setName(name);
        table->setCellText(0, 0, std::to_string(++n).c_str());
        document.addTable(table);
    }
    return save(document, dir, "names.xml");
}

// Texts that must come back exactly, and a few that are numbers.
bool cells(const std::string& dir)
{
    CZVF document;
    auto* table = new CZVTable(6, 4);
    table->setName("Cells");
    table->setHeadRows(1);
    const char* head[] = {"Text", "Amount", "Code", "Note"};
    for (int c = 0; c < 4; ++c) table->setCellText(0, c, head[c]);
    const char* texts[5][4] = {
        {"=1+1", "12.50", "007", "  spaced  "},
        {"_x0041_", "-3e2", "1234567890123456", "two\nlines"},
        {"Grüße 😀 <&>\"'", "0", "+5", "@SUM(A1)"},
        {"", "1,000", "12345678901234567890", "x"},
        {"-", "", "0.1", "tab\there"},
    };
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c) table->setCellText(r + 1, c, texts[r][c]);
    table->setColumnWidth(0, 200);
    table->setColumnWidth(1, 12);
    table->setColumnWidth(3, 0);
    table->setDefaultColWidth(64);
    table->setDefaultRowHeight(30);
    table->setDefaultHeadHeight(40);
    document.addTable(table);
    auto* amount = new CZVF_StyleAttributes;
    amount->SetNumberFormat("#,##0.00");
    attach(amount, [&](CZVF_StyleAttributes* s) { return table->SetColumnSa(1, s); });

    // A text longer than a workbook cell holds, in a table of its own.
    auto* big = new CZVTable(1, 2);
    big->setName("Long");
    big->setCellText(0, 0, std::string(40000, 'a').c_str());
    big->setCellText(0, 1, "short");
    document.addTable(big);

    // With --numbers, a column of plain decimals keeps each text's look; a
    // column with one text that is not (a code, a sign, spaces, an exponent)
    // stays text throughout.
    auto* numbers = new CZVTable(5, 6);
    numbers->setName("Numbers");
    numbers->setHeadRows(1);
    const char* numberTexts[5][6] = {
        {"Price", "Code", "Quantity", "Own format", "Signed", "Spaced"},
        {"24.90", "12", "1200", "1.5", "5", "5"},
        {"149.00", "007", "", "2", "+5", "7"},
        {"-3.5", "15", "0", "1234.5", "6", " 5 "},
        {"0.5", "16", "-12", "", "1e5", "8"},
    };
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 6; ++c) numbers->setCellText(r, c, numberTexts[r][c]);
    document.addTable(numbers);
    auto* own = new CZVF_StyleAttributes;
    own->SetNumberFormat("#,##0.000");
    attach(own, [&](CZVF_StyleAttributes* s) { return numbers->SetColumnSa(3, s); });

    document.setZVTShowGrid(false);
    return save(document, dir, "cells.xml");
}

// Blocks that merge, and blocks that a workbook cannot take.
bool merges(const std::string& dir)
{
    CZVF document;
    auto* table = new CZVTable(9, 4);
    table->setName("Merges");
    table->setHeadRows(2);
    table->setCellText(0, 0, "Region");
    table->setCellText(0, 1, "Sales");
    table->setCellText(1, 1, "Q1");
    table->setCellText(1, 2, "Q2");
    table->setCellText(1, 3, "Q3");
    table->addHeadMerge(0, 0, 1, 0);  // top, left, bottom, right: two head rows
    table->addHeadMerge(0, 1, 0, 3);
    for (int r = 2; r < 9; ++r)
        for (int c = 0; c < 4; ++c)
            table->setCellText(r, c, ("r" + std::to_string(r) + "c" + std::to_string(c)).c_str());
    table->addMerge(2, 0, 4, 0);  // three body rows, their texts under the first hidden
    table->addMerge(3, 0, 3, 1);  // overlaps the block before
    table->addMerge(5, 1, 6, 2);  // a square
    table->addMerge(7, 3, 7, 4);  // beyond the last column
    table->addMerge(8, 2, 7, 2);  // inverted
    table->addMerge(8, 0, 8, 2);  // most of the last row
    table->addMerge(8, 3, 9, 3);  // below the last row
    table->addMerge(1, 2, 1, 3);  // a body block in the head rows
    table->addMerge(6, 3, 6, 3);  // one cell: merges nothing, so the next block stays
    table->addMerge(6, 3, 7, 3);
    document.addTable(table);

    auto* anchor = new CZVF_StyleAttributes;
    anchor->SetBorder_Style(0, 1);
    anchor->SetBorder_Style(1, 1);
    anchor->SetBorder_Style(2, 1);
    anchor->SetBorder_Style(3, 1);
    anchor->SetAlign_Hori(1);
    attach(anchor, [&](CZVF_StyleAttributes* s) { return table->SetCellSa(5, 1, s); });
    auto* head = new CZVF_StyleAttributes;
    head->SetFont_Bold(true);
    head->SetInterior_BackColor(0xCCEEFF);
    attach(head, [&](CZVF_StyleAttributes* s) { return table->set_HeadSa(s); });
    return save(document, dir, "merges.xml");
}

// Every style attribute on every kind of target, and the combinations.
bool styles(const std::string& dir)
{
    CZVF document;
    auto* table = new CZVTable(12, 8);
    table->setName("Styles");
    table->setHeadRows(1);
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 8; ++c)
            table->setCellText(r, c, ("s" + std::to_string(r) + "." + std::to_string(c)).c_str());
    document.addTable(table);

    auto* base = new CZVF_StyleAttributes;
    base->SetFont_Name("DejaVu Sans");
    base->SetFont_Size(9);
    base->SetFont_Color(0x112233);
    attach(base, [&](CZVF_StyleAttributes* s) { return table->setSa(s); });

    auto* column = new CZVF_StyleAttributes;
    column->SetFont_Size(14);
    column->SetAlign_Hori(2);
    column->SetAlign_Vert(0);
    column->SetNumberFormat("0.000");
    attach(column, [&](CZVF_StyleAttributes* s) { return table->SetColumnSa(1, s); });

    auto* row = new CZVF_StyleAttributes;
    row->SetFont_Bold(true);
    row->SetFont_Italic(true);
    row->SetInterior_BackColor(0x00FFFF);
    attach(row, [&](CZVF_StyleAttributes* s) { return table->SetRowSa(2, s); });

    // Line styles 0 to 7 at widths 1 and 2 in columns 2 and 3, one border position each.
    for (int lineStyle = 0; lineStyle <= 7; ++lineStyle) {
        for (int width = 1; width <= 2; ++width) {
            auto* border = new CZVF_StyleAttributes;
            const int position = (lineStyle + width) % 4;
            border->SetBorder_Style(position, lineStyle);
            border->SetBorder_Width(position, width);
            border->SetBorder_Color(position, 0x0000FF * static_cast<unsigned long>(width) + 0x10 * lineStyle);
            const int r = 1 + lineStyle;
            attach(border, [&](CZVF_StyleAttributes* s) { return table->SetCellSa(r, 1 + width, s); });
        }
    }

    // Fills: a background alone, a pattern over it, a solid one, and none.
    auto* fill = new CZVF_StyleAttributes;
    fill->SetInterior_BackColor(0xF2E6D9);
    attach(fill, [&](CZVF_StyleAttributes* s) { return table->SetCellSa(1, 4, s); });
    auto* pattern = new CZVF_StyleAttributes;
    pattern->SetInterior_BackColor(0xFFFFFF);
    pattern->SetInterior_Pattern(9);
    pattern->SetInterior_PatternColor(0x0000FF);
    attach(pattern, [&](CZVF_StyleAttributes* s) { return table->SetCellSa(2, 4, s); });
    auto* solid = new CZVF_StyleAttributes;
    solid->SetInterior_Pattern(1);
    solid->SetInterior_BackColor(0x00FF00);
    solid->SetInterior_PatternColor(0x0000FF);
    attach(solid, [&](CZVF_StyleAttributes* s) { return table->SetCellSa(3, 4, s); });
    auto* none = new CZVF_StyleAttributes;
    none->SetInterior_Pattern(0);
    none->SetInterior_BackColor(0x00FF00);
    attach(none, [&](CZVF_StyleAttributes* s) { return table->SetCellSa(4, 4, s); });

    // Alignment, rotation, shrink, protection and the font flags.
    auto* align = new CZVF_StyleAttributes;
    align->SetAlign_Hori(1);
    align->SetAlign_Vert(1);
    align->SetAlign_Wrap(true);
    align->SetAlign_Rotaition(45);
    attach(align, [&](CZVF_StyleAttributes* s) { return table->SetCellSa(1, 5, s); });
    auto* shrink = new CZVF_StyleAttributes;
    shrink->SetAlign_Shrink(true);
    shrink->SetAlign_Vert(2);
    shrink->SetAlign_Hori(0);
    shrink->SetLocked(false);
    shrink->SetHidded(true);
    attach(shrink, [&](CZVF_StyleAttributes* s) { return table->SetCellSa(2, 5, s); });
    auto* flags = new CZVF_StyleAttributes;
    flags->SetFont_UnderLine(true);
    flags->SetFont_Strikethrough(true);
    flags->SetFont_Bold(false);  // over the row's bold
    attach(flags, [&](CZVF_StyleAttributes* s) { return table->SetCellSa(2, 6, s); });
    auto* diagonal = new CZVF_StyleAttributes;
    diagonal->SetBorder_Style(4, 1);
    diagonal->SetBorder_Color(4, 0x00FF00);
    diagonal->SetBorder_Style(5, 1);
    attach(diagonal, [&](CZVF_StyleAttributes* s) { return table->SetCellSa(3, 6, s); });
    // Attributes the column also sets, and black.
    auto* again = new CZVF_StyleAttributes;
    again->SetFont_Size(14);
    again->SetAlign_Hori(2);
    again->SetFont_Color(0x000000);  // black, which the workbook library codes apart
    attach(again, [&](CZVF_StyleAttributes* s) { return table->SetCellSa(4, 7, s); });

    auto* headStyle = new CZVF_StyleAttributes;
    headStyle->SetFont_Bold(true);
    headStyle->SetBorder_Style(2, 7);
    attach(headStyle, [&](CZVF_StyleAttributes* s) { return table->set_HeadSa(s); });
    return save(document, dir, "styles.xml");
}

// A table one column wider than a worksheet.
bool tooWide(const std::string& dir)
{
    CZVF document;
    auto* table = new CZVTable(1, 16385);
    table->setName("Wide");
    document.addTable(table);
    return save(document, dir, "too_wide.xml");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: xlsx_fixtures DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    return names(dir) && cells(dir) && merges(dir) && styles(dir) && tooWide(dir) ? 0 : 1;
}
