// Tables inside a document: names, order, grid lines, escaping, and what the
// style attach operations store on the table.
#include "support/test_support.h"

#include <dez/dez.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using dez::test::attributeValues;
using dez::test::elementTexts;
using dez::test::kCommonNs;
using dez::test::kTableNs;
using dez::test::parseXml;
using dez::test::saveToString;
using dez::test::XmlDoc;

// The expectation only records a failure; callers still have to ASSERT on the returned document
// before using it.
XmlDoc saveAndParse(CZVF& document)
{
    XmlDoc doc = parseXml(saveToString(document));
    EXPECT_TRUE(doc) << "the saved file is not well-formed";
    return doc;
}

// Table ids sit on unqualified Table elements as an unqualified attribute.
std::vector<std::string> tableIds(xmlDoc* doc)
{
    return attributeValues(doc, nullptr, "Table", nullptr, "id");
}

int serialOf(const std::string& id)
{
    // rfind with position 0 checks that the id starts with "ID". std::stoi then throws on an id
    // that has no number after the prefix.
    EXPECT_EQ(id.rfind("ID", 0), 0u) << id;
    return std::stoi(id.substr(2));
}

using dez::test::fontSize;

TEST(TableNames, SerialNamesCountUpAndSetNameLeavesTheCounter)
{
    CZVF document;
    auto* first = new CZVTable;
    auto* renamed = new CZVTable(1, 1);
    renamed->setName("renamed");
    auto* third = new CZVTable(0, 0);
    // Each constructor takes a serial number, and setName does not give it back. That is why the
    // third table's serial is the first one's plus 2.
    for (CZVTable* table : {first, renamed, third}) document.addTable(table);

    const auto doc = saveAndParse(document);
    ASSERT_TRUE(doc);
    const auto ids = tableIds(doc.get());
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[1], "renamed");
    EXPECT_EQ(serialOf(ids[2]), serialOf(ids[0]) + 2);
}

TEST(TableNames, TablesMadeOnSeveralThreadsGetDistinctNames)
{
    constexpr int kThreads = 8;
    constexpr int kEach = 250;
    std::vector<std::vector<CZVTable*>> made(kThreads);
    std::vector<std::thread> threads;
    // Each thread pushes only into its own vector, so the threads share nothing but the table
    // constructors.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kEach; ++i) made[t].push_back(new CZVTable(0, 0));
        });
    for (std::thread& thread : threads) thread.join();

    CZVF document;
    for (const auto& tables : made)
        for (CZVTable* table : tables) document.addTable(table);
    const auto doc = saveAndParse(document);
    ASSERT_TRUE(doc);
    std::set<int> serials;
    for (const std::string& id : tableIds(doc.get())) serials.insert(serialOf(id));
    // There are 8 * 250 = 2000 distinct serials, and since max - min = 1999 they also form a run
    // with no gaps.
    ASSERT_EQ(serials.size(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_EQ(*serials.rbegin() - *serials.begin(), kThreads * kEach - 1);
}

TEST(TableDocument, TablesFollowAddTableOrderAndTheGridFlag)
{
    CZVF document;
    for (const char* name : {"first", "second", "third"}) {
        auto* table = new CZVTable(1, 1);
        table->setName(name);
        document.addTable(table);
    }
    const char* const gridAttributes[] = {"headVertical", "headHorizon", "bodyVertical", "bodyHorizon"};
    // The same document is saved twice; the document-wide flag is written on all four GridLine
    // attributes of each of the three tables.
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "grid shown" : "grid hidden");
        document.setZVTShowGrid(shown);
        const auto doc = saveAndParse(document);
        ASSERT_TRUE(doc);
        EXPECT_EQ(tableIds(doc.get()), (std::vector<std::string> {"first", "second", "third"}));
        for (const char* attribute : gridAttributes)
            EXPECT_EQ(attributeValues(doc.get(), kTableNs, "GridLine", kTableNs, attribute),
                      std::vector<std::string>(3, shown ? "true" : "false"));
    }
}

TEST(TableDocument, NamesAndCellTextsReadBackAsWritten)
{
    const std::string name = "Q1 \"north\" & <south>\t'x'";
    const std::vector<std::string> texts = {
        "a < b && c > d",
        "x ]]> & y",
        "\"quoted\" 'single'",
        "line\r\nbreak",
    };
    CZVF document;
    auto* table = new CZVTable(2, 3);
    document.addTable(table);
    // Renaming after addTable still reaches the saved output.
    table->setName(name);
    table->setHeadRows(1);
    for (int column = 0; column < 3; ++column) table->setCellText(0, column, texts[column]);
    table->setCellText(1, 0, texts[3]);
    table->setCellText(1, 1, CString(std::string("cut\0here", 8)));  // a text ends at its first NUL

    const auto doc = saveAndParse(document);
    ASSERT_TRUE(doc);
    EXPECT_EQ(tableIds(doc.get()), std::vector<std::string> {name});
    // XML end-of-line handling turns a CR LF in the parsed text into LF. The 2 x 3 table's sixth
    // cell was never set and reads back as "".
    EXPECT_EQ(elementTexts(doc.get(), kTableNs, "Cell"),
              (std::vector<std::string> {texts[0], texts[1], texts[2], "line\nbreak", "cut", ""}));
}

// A row style on a head row is not written, but the call still makes the row's
// record, and head rows with a record carry the head style.
TEST(TableStyles, HeadStyleMarksHeadRowsThatHaveARecord)
{
    CZVF document;
    auto* table = new CZVTable(3, 2);
    table->setHeadRows(2);
    // `unused` is refused twice and so is never taken over; that is why it is deleted here.
    CZVF_StyleAttributes* unused = fontSize(7);
    EXPECT_FALSE(table->SetRowSa(0, unused));  // refused: no document yet
    document.addTable(table);
    EXPECT_FALSE(table->SetCellSa(0, 2, unused));  // refused: column outside the row
    delete unused;

    // A set the table accepts (true) belongs to the document from then on and is not deleted by
    // the caller.
    CZVF_StyleAttributes* tableStyle = fontSize(10);
    EXPECT_TRUE(table->setSa(tableStyle));
    EXPECT_TRUE(table->set_HeadSa(tableStyle));  // the same set again: still the document's
    std::unique_ptr<CZVF_StyleAttributes> equal(fontSize(10));
    EXPECT_FALSE(table->SetRowSa(1, equal.get()));  // equal to a registered set
    equal.reset();                                  // the caller's to delete

    const auto doc = saveAndParse(document);
    ASSERT_TRUE(doc);
    const auto ids = attributeValues(doc.get(), kCommonNs, "Style", nullptr, "id");
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(attributeValues(doc.get(), kTableNs, "Table", kTableNs, "styleID"), std::vector<std::string> {ids[0]});
    // Row 0 has no record because its call was refused before the table joined the document. Row 1
    // is a head row with a record, so it carries the head style. Row 2 is a body row that was
    // never touched.
    EXPECT_EQ(attributeValues(doc.get(), kTableNs, "Row", kTableNs, "styleID"),
              (std::vector<std::string> {"", ids[0], ""}));
    EXPECT_EQ(attributeValues(doc.get(), kTableNs, "Cell", kTableNs, "styleID"), std::vector<std::string>(6, ""));
}

// Equal sets on two columns are one style; SetCols drops the column styles
// but the style stays registered and written.
TEST(TableStyles, ColumnStylesAreSharedAndSetColsDropsThem)
{
    CZVF document;
    auto* table = new CZVTable(1, 2);
    document.addTable(table);
    // Accepted, so the new set passes to the document. The equal set given to column 1 returns
    // false and is reused by the table, yet remains the caller's to delete.
    EXPECT_TRUE(table->SetColumnSa(0, fontSize(10)));
    CZVF_StyleAttributes* equal = fontSize(10);
    EXPECT_FALSE(table->SetColumnSa(1, equal));
    delete equal;

    auto doc = saveAndParse(document);
    ASSERT_TRUE(doc);
    const auto ids = attributeValues(doc.get(), kCommonNs, "Style", nullptr, "id");
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(attributeValues(doc.get(), kTableNs, "Column", kTableNs, "styleID"),
              (std::vector<std::string> {ids[0], ids[0]}));

    // SetCols clears every column style, even where the count grows. The registered style is still
    // written once, under the same id.
    table->SetCols(3);
    doc = saveAndParse(document);
    ASSERT_TRUE(doc);
    EXPECT_EQ(attributeValues(doc.get(), kCommonNs, "Style", nullptr, "id"), ids);
    EXPECT_EQ(attributeValues(doc.get(), kTableNs, "Column", kTableNs, "styleID"), std::vector<std::string>(3, ""));
}

// A row made before SetCols raised the column count takes texts and cell
// styles in the new columns; columns outside the table stay ignored.
TEST(TableStyles, RowsMadeBeforeSetColsTakeTheNewColumns)
{
    CZVF document;
    auto* table = new CZVTable(2, 2);
    document.addTable(table);
    table->setCellText(1, 0, "a");
    EXPECT_TRUE(table->SetCellSa(1, 1, fontSize(10)));
    // Row 1 existed before the count grew, and it now takes texts and styles in columns 2 and 3.
    table->SetCols(4);
    table->setCellText(1, 3, "d");
    EXPECT_TRUE(table->SetCellSa(1, 2, fontSize(11)));
    // Column 4 is outside the new 4 columns, so the text is dropped.
    table->setCellText(1, 4, "outside");

    auto doc = saveAndParse(document);
    ASSERT_TRUE(doc);
    // Two rows of four cells in order: indices 4 to 7 are row 1, with "a" at column 0 and "d" at
    // column 3.
    EXPECT_EQ(elementTexts(doc.get(), kTableNs, "Cell"), (std::vector<std::string> {"", "", "", "", "a", "", "", "d"}));
    const auto styles = attributeValues(doc.get(), kTableNs, "Cell", kTableNs, "styleID");
    ASSERT_EQ(styles.size(), 8u);
    EXPECT_NE(styles[5], "");
    EXPECT_NE(styles[6], "");
    // Index 5 is column 1 with size 10 and index 6 is column 2 with size 11. The two sets differ,
    // so they get different styles.
    EXPECT_NE(styles[5], styles[6]);

    // After shrinking to one column, only column 0 of each row is written, and columns 1 and 2
    // count as outside.
    table->SetCols(1);
    table->setCellText(1, 2, "outside");
    std::unique_ptr<CZVF_StyleAttributes> refused(fontSize(12));
    // Refused, so the unique_ptr keeps ownership and deletes the set.
    EXPECT_FALSE(table->SetCellSa(1, 1, refused.get()));
    doc = saveAndParse(document);
    ASSERT_TRUE(doc);
    EXPECT_EQ(elementTexts(doc.get(), kTableNs, "Cell"), (std::vector<std::string> {"", "a"}));
}

}  // namespace
