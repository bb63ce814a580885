// Builds, through the C++ API, the document test_identical.py builds through
// the Python package, and saves it to the path given: every style attribute,
// every table setting, head and body merge blocks, texts that need escaping.
#include <dez/dez.h>

#include <cstdio>
#include <memory>

namespace {

// Colours as the library takes them, 0x00BBGGRR.
constexpr unsigned long kBlue = 0x00F6E9DB;   // #dbe9f6
// kRed has FF in the lowest byte, the red one under 0x00BBGGRR, so it is saved as #ff0000 and not
// as blue.
constexpr unsigned long kRed = 0x000000FF;    // #ff0000
constexpr unsigned long kGrey = 0x00808080;   // #808080
constexpr unsigned long kGreen = 0x0000AA00;  // #00aa00

// Hands a style to a table setter that takes a raw pointer. When the setter returns true, the
// unique_ptr lets go of the object. When it returns false, the unique_ptr still owns the object
// and deletes it when attach returns.
template <class Attach>
void attach(std::unique_ptr<CZVF_StyleAttributes> style, Attach&& operation)
{
    if (operation(style.get())) style.release();
}

std::unique_ptr<CZVF_StyleAttributes> everyAttribute()
{
    auto style = std::make_unique<CZVF_StyleAttributes>();
    style->SetFont_Name("DejaVu Sans");
    style->SetFont_Size(11);
    style->SetFont_Color(kRed);
    style->SetFont_Bold(true);
    style->SetFont_Italic(true);
    style->SetFont_UnderLine(false);
    style->SetFont_Strikethrough(true);
    // Gives all six border positions, 0 to 5, distinct values so a reader can tell them apart:
    // widths 1 to 6, and styles 0, 1, 2, 3, 4, 0 from position % 5.
    for (int position = 0; position < 6; ++position) {
        style->SetBorder_Width(position, position + 1);
        style->SetBorder_Style(position, position % 5);
        style->SetBorder_Color(position, kGrey);
    }
    style->SetInterior_BackColor(kBlue);
    style->SetInterior_Pattern(2);
    style->SetInterior_PatternColor(kGreen);
    style->SetAlign_Hori(1);
    style->SetAlign_Vert(2);
    style->SetAlign_Wrap(true);
    style->SetAlign_Shrink(false);
    style->SetAlign_Clip(true);
    style->SetAlign_Rotaition(45);
    style->SetAlign_LineSpacing(3);
    // A format with quotes and a non-ASCII character, so the saved attribute needs both escaping
    // and UTF-8.
    style->SetNumberFormat("#,##0.00 \"€\"");
    style->SetLocked(false);
    style->SetHidded(true);
    return style;
}

std::unique_ptr<CZVF_StyleAttributes> bold()
{
    auto style = std::make_unique<CZVF_StyleAttributes>();
    style->SetFont_Bold(true);
    return style;
}

std::unique_ptr<CZVF_StyleAttributes> right()
{
    auto style = std::make_unique<CZVF_StyleAttributes>();
    style->SetAlign_Hori(2);
    return style;
}

}  // namespace

int main(int argc, char** argv)
{
    // Takes exactly one argument, the output path; anything else exits with 2, kept apart from the
    // 1 of a failed save.
    if (argc != 2) {
        std::fprintf(stderr, "usage: every_feature OUT\n");
        return 2;
    }
    CZVF document;
    document.setCodePage("UTF-8");
    document.setLiteralText(true);
    document.setZVTShowGrid(false);

    auto* first = new CZVTable(4, 3);
    document.addTable(first);
    first->setName("Prices & more");
    first->setHeadRows(2);
    first->setDefaultRowHeight(18);
    first->setDefaultHeadHeight(24);
    first->setDefaultColWidth(90);
    first->setColumnWidth(0, 120);
    first->setColumnWidth(2, 60);
    // Texts that must survive escaping: markup characters, text that looks like an entity
    // reference, a line break, and empty cells.
    const char* texts[4][3] = {{"Fruit", "Price", ""},
                               {"", "net", "gross"},
                               {"Äpfel <rot>", "1.50", "&amp; 1.80"},
                               {"Birnen\nneu", "", "2.10"}};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col) first->setCellText(row, col, texts[row][col]);
    // Merges take top, left, bottom, right: the head block covers row 0, columns 1 to 2, over
    // "net" and "gross"; the body block covers rows 2 to 3 of column 0.
    first->addHeadMerge(0, 1, 0, 2);
    first->addMerge(2, 0, 3, 0);
    attach(everyAttribute(), [&](CZVF_StyleAttributes* s) { return first->setSa(s); });
    attach(bold(), [&](CZVF_StyleAttributes* s) { return first->set_HeadSa(s); });
    // A fresh style for each column, because attach hands each object to exactly one setter.
    attach(right(), [&](CZVF_StyleAttributes* s) { return first->SetColumnSa(1, s); });
    attach(right(), [&](CZVF_StyleAttributes* s) { return first->SetColumnSa(2, s); });
    attach(bold(), [&](CZVF_StyleAttributes* s) { return first->SetRowSa(3, s); });
    attach(everyAttribute(), [&](CZVF_StyleAttributes* s) { return first->SetCellSa(2, 2, s); });

    auto* second = new CZVTable(2, 2);
    document.addTable(second);
    second->setName("second");
    second->setCellText(0, 0, "a");
    second->setCellText(1, 1, "b");
    // Changes the row count from 2 to 3 after the texts are set.
    second->SetRows(3);

    if (!document.SaveAsDEZ(argv[1])) {
        std::fprintf(stderr, "every_feature: %s\n", document.getLastError());
        return 1;
    }
    return 0;
}
