/*
 * Builds a two-table document for save tests, filling cells, merges, widths and styles at table,
 * head, column, row and cell level. Body cell text comes from cellText, which mixes a plain "rN cM
 * value" label with the special texts. Each style is created on the heap and handed to its setter
 * through attach. The table keeps a style only when its setter returns true; otherwise attach
 * deletes it.
 */
#include "sample_document.h"

#include <string>

namespace dez::test {
namespace {

constexpr int kColumns = 30;
constexpr int kHeadRows = 2;

const char* const kSpecialTexts[] = {
    "Z\xC3\xBCrich & <Gen\xC3\xA8ve>",          // Zürich, Genève
    "\xE6\x9D\xB1\xE4\xBA\xAC ]]> \"quoted\"",  // Tokyo in kanji
    "tab\there\r\nnext line",
    "&amp; stays, & goes, &#x41; stays",
    "invalid \xFF byte and \x01 control",
    "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 \xF0\x9F\x98\x80",  // Greek, an emoji
};

std::string cellText(int row, int column)
{
    // Every 17th cell in row-major order takes a special text. For example, row 2 column 8 gives
    // 68 % 17 == 0, so it uses index (2 + 8) % 6 == 4.
    if ((row * kColumns + column) % 17 == 0) return kSpecialTexts[(row + column) % 6];
    return "r" + std::to_string(row) + " c" + std::to_string(column) + " value";
}

CZVF_StyleAttributes* fontStyle(const char* name, int size, bool bold)
{
    // The returned style is unowned until attach or a setter that returns true takes it.
    auto* style = new CZVF_StyleAttributes;
    style->SetFont_Name(name);
    style->SetFont_Size(size);
    style->SetFont_Bold(bold);
    return style;
}

// Deletes `style` when the attach call did not hand it to the document.
void attach(bool taken, CZVF_StyleAttributes* style)
{
    if (!taken) delete style;
}

}  // namespace

std::unique_ptr<CZVF> makeSampleDocument(int rows)
{
    auto document = std::make_unique<CZVF>();

    auto* big = new CZVTable(kHeadRows + rows, kColumns);
    big->setName("Orders & \"returns\"");
    big->setHeadRows(kHeadRows);
    big->setDefaultColWidth(80);
    // Only every third column gets its own width: column 0 gets 60 and column 27 gets 87, while
    // the rest keep the default 80.
    for (int column = 0; column < kColumns; column += 3) big->setColumnWidth(column, 60 + column);
    for (int column = 0; column < kColumns; ++column) {
        big->setCellText(0, column,
                         column % 2 ? "Gr\xC3\xB6\xC3\x9F"
                                      "e"
                                    : "Head <" + std::to_string(column) + ">");
        big->setCellText(1, column, "sub " + std::to_string(column));
    }
    for (int row = kHeadRows; row < kHeadRows + rows; ++row)
        for (int column = 0; column < kColumns; ++column) big->setCellText(row, column, cellText(row, column));
    big->addHeadMerge(0, 0, 0, 3);
    big->addHeadMerge(0, 4, 1, 4);
    // A merge starts every 100th body row. With the default 1400 rows, these are rows 2 through
    // 1302, which makes 14 two-by-two merges over columns 1 and 2.
    for (int row = kHeadRows; row < kHeadRows + rows; row += 100) big->addMerge(row, 1, row + 1, 2);
    document->addTable(big);

    auto* body = fontStyle("Arial", 10, false);
    attach(big->setSa(body), body);
    auto* head = fontStyle("Arial \"Narrow\"", 12, true);
    head->SetInterior_BackColor(0x00C0C0C0);
    head->SetAlign_Hori(1);
    head->SetBorder_Style(2, 1);
    head->SetBorder_Color(2, 0x000000FF);
    attach(big->set_HeadSa(head), head);
    for (int column = 0; column < kColumns; column += 5) {
        auto* style = new CZVF_StyleAttributes;
        style->SetNumberFormat(column % 2 ? "#,##0.00 \xE2\x82\xAC" : "0%");
        style->SetAlign_Hori(2);
        attach(big->SetColumnSa(column, style), style);
    }
    for (int row = kHeadRows; row < kHeadRows + rows; row += 10) {
        auto* style = new CZVF_StyleAttributes;
        // The pattern cycles through 0 to 2, so row 2 gets 2 and row 12 gets 0.
        style->SetInterior_Pattern(row % 3);
        style->SetInterior_PatternColor(0x00EEEEEE);
        attach(big->SetRowSa(row, style), style);
    }
    for (int row = kHeadRows; row < kHeadRows + rows; row += 7) {
        auto* style = fontStyle("Courier New", 9, row % 2 == 0);
        style->SetFont_Italic(true);
        style->SetLocked(false);
        style->SetAlign_Wrap(true);
        // The diagonal walks one cell per seventh row, so row 9 styles column 9. The font is bold
        // only on even rows.
        attach(big->SetCellSa(row, row % kColumns, style), style);
    }

    auto* small = new CZVTable(4, 3);
    small->setHeadRows(1);
    small->setCellText(0, 0, "Summary");
    small->setCellText(1, 1,
                       "\xE2\x80\x9C"
                       "quoted"
                       "\xE2\x80\x9D");
    small->setCellText(3, 2, "last < first");
    small->addMerge(1, 0, 2, 0);
    document->addTable(small);
    auto* border = new CZVF_StyleAttributes;
    // All six border positions get style 1, and each one's width equals its index.
    for (int position = 0; position < 6; ++position) {
        border->SetBorder_Width(position, position);
        border->SetBorder_Style(position, 1);
    }
    attach(small->setSa(border), border);
    auto* same = fontStyle("Arial", 10, false);  // equal to the first table's style: shared
    attach(small->SetCellSa(3, 2, same), same);
    return document;
}

}  // namespace dez::test
