// A document that uses everything, read back by an XML parser.
#include "support/test_support.h"

#include <dez/dez.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dez::test::attributeValues;
using dez::test::elementTexts;
using dez::test::kCommonNs;
using dez::test::kTableNs;

// Returns a new style set with a setter called from every group: font, border side 2, interior,
// alignment, locked/hidden and number format. The font name and number format mix bytes above 0x7F
// with quote, angle bracket and ampersand characters, so both decoding and escaping are exercised.
CZVF_StyleAttributes* everyGroup()
{
    auto* style = new CZVF_StyleAttributes;
    style->SetFont_Name("Caf\xE9 \"Sans\" <b>");  // CP1252 bytes
    style->SetFont_Size(11);
    style->SetFont_Color(0x0000FF);
    style->SetFont_Bold(true);
    style->SetFont_Italic(false);
    style->SetBorder_Width(2, 1);
    style->SetBorder_Color(2, 0x808080);
    style->SetBorder_Style(2, 1);
    style->SetInterior_BackColor(0xEEEEEE);
    style->SetInterior_Pattern(1);
    style->SetInterior_PatternColor(0x00FF00);
    style->SetAlign_Hori(1);
    style->SetAlign_Vert(2);
    style->SetAlign_Wrap(true);
    style->SetLocked(true);
    style->SetHidded(false);
    style->SetNumberFormat("0.00 \xA4 & more");
    return style;
}

TEST(EndToEnd, EverythingReadsBack)
{
    CZVF document;
    // Under CP1252 the high bytes in cells and style texts are decoded; the expected texts below
    // hold the bytes the decoded characters give in the output.
    ASSERT_TRUE(document.setCodePage("CP1252"));
    const std::vector<std::vector<std::string>> cells = {
        {"Name", "Price \x80", "Note"},
        {"Caf\xE9", "3.50", "a < b & c"},
        {"]]>", "\"quoted\"",
         "tab\tand\x01"
         "control"},
    };
    auto* table = new CZVTable(3, 3);
    table->setName("Prices & <Totals>");
    table->setHeadRows(1);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) table->setCellText(r, c, cells[r][c].c_str());
    table->setColumnWidth(0, 120);
    table->addHeadMerge(0, 1, 0, 2);
    table->addMerge(1, 0, 2, 0);
    document.addTable(table);
    auto* second = new CZVTable(1, 1);
    second->setCellText(0, 0, "second table");
    document.addTable(second);

    // setSa takes the first set. An equal second set is refused by SetCellSa, and because the
    // table did not take it, the test deletes it itself.
    EXPECT_TRUE(table->setSa(everyGroup()));
    CZVF_StyleAttributes* same = everyGroup();
    EXPECT_FALSE(table->SetCellSa(1, 1, same));
    delete same;
    auto* bold = new CZVF_StyleAttributes;
    bold->SetFont_Bold(true);
    EXPECT_TRUE(table->set_HeadSa(bold));
    document.setZVTShowGrid(false);

    const std::string xml = dez::test::saveToString(document);
    const auto doc = dez::test::parseXml(xml);
    ASSERT_TRUE(doc) << xml;

    // Cell texts in document order: the nine cells of the first table row by row, then the second
    // table's one cell. The control byte in the last first-table cell comes back as a replacement
    // character.
    const std::vector<std::string> expectedCells = {
        "Name",
        "Price \xE2\x82\xAC",
        "Note",
        "Caf\xC3\xA9",
        "3.50",
        "a < b & c",
        "]]>",
        "\"quoted\"",
        "tab\tand\xEF\xBF\xBD"
        "control",
        "second table",
    };
    EXPECT_EQ(elementTexts(doc.get(), kTableNs, "Cell"), expectedCells);
    const auto tableIds = attributeValues(doc.get(), nullptr, "Table", nullptr, "id");
    ASSERT_EQ(tableIds.size(), 2u);
    EXPECT_EQ(tableIds[0], "Prices & <Totals>");
    // The second table was never named, so its id is generated and starts with "ID".
    EXPECT_EQ(tableIds[1].substr(0, 2), "ID");
    // The second Font element carries the decoded font name, with quote and angle brackets read
    // back literally after escaping.
    EXPECT_EQ(attributeValues(doc.get(), kCommonNs, "Font", nullptr, "fontName").at(1), "Caf\xC3\xA9 \"Sans\" <b>");
    EXPECT_EQ(elementTexts(doc.get(), kCommonNs, "NumberFormat"), std::vector<std::string> {"0.00 \xC2\xA4 & more"});
    // After setZVTShowGrid(false), each of the two tables writes bodyVertical="false".
    EXPECT_EQ(attributeValues(doc.get(), kTableNs, "GridLine", kTableNs, "bodyVertical"),
              (std::vector<std::string> {"false", "false"}));
    // The right edges match the fourth argument of addHeadMerge and then addMerge.
    EXPECT_EQ(attributeValues(doc.get(), kTableNs, "Block", kTableNs, "right"), (std::vector<std::string> {"2", "0"}));
    // Only two Style elements are written: the set taken by setSa and the bold head set; the
    // refused duplicate adds none.
    EXPECT_EQ(attributeValues(doc.get(), kCommonNs, "Style", nullptr, "id").size(), 2u);
}

}  // namespace
