// The Table element, line by line: layout, head and body rows, columns, merge
// blocks, and the table's row records as the output shows them.
#include "support/test_support.h"

#include "output/file_buffer.h"
#include "support/file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A table whose element can be written without a document (grid lines shown).
class WritableTable : public CZVTable {
public:
    using CZVTable::CZVTable;

    // The element as a child of the document's root, without the root's lines.
    std::string element()
    {
        // save is called directly on the table, without a document, so only this table's element
        // is produced.
        dez::platform::MemoryFile mem;
        CM_FileBuffer out(mem);
        out.element("DocRoot", [&] { save(&out); });
        out.flush();
        const std::string open = "<DocRoot>\r\n";
        const std::string close = "</DocRoot>\r\n";
        const std::string& all = mem.data();
        // Both ends are checked before slicing; a mismatch shows up here rather than as a puzzling
        // substring further on.
        EXPECT_EQ(all.substr(0, open.size()), open);
        EXPECT_EQ(all.substr(all.size() - close.size()), close);
        return all.substr(open.size(), all.size() - open.size() - close.size());
    }
};

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    // Any text left after the last CR LF means the final line was not terminated.
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}

// The lines strictly between the exact lines `open` and `close`; empty when `open` is missing.
std::vector<std::string> between(const std::vector<std::string>& lines, const std::string& open,
                                 const std::string& close)
{
    // Only the first exact match of `open` counts, and the search for `close` starts after it.
    const auto first = std::find(lines.begin(), lines.end(), open);
    if (first == lines.end()) return {};
    const auto last = std::find(first + 1, lines.end(), close);
    EXPECT_NE(last, lines.end()) << "no " << close << " after " << open;
    // If `close` is missing, `last` is the end of the vector, so everything after `open` is
    // returned along with the failure.
    return {first + 1, last};
}

bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Head and Body sit at indentation 16, their rows at 20 and the cells at 24.
const std::string kHeadOpen = std::string(16, ' ') + "<t:Head>";
const std::string kHeadClose = std::string(16, ' ') + "</t:Head>";
const std::string kBodyOpen = std::string(16, ' ') + "<t:Body>";
const std::string kBodyClose = std::string(16, ' ') + "</t:Body>";
// The space before ">" is part of the written form of a row with no style.
const std::string kUnstyledRow =
    std::string(20, ' ') + "<t:Row t:mergeable=\"true\" t:resizeable=\"true\" t:height=\"-1\" >";

// Head cells are written as "<t:Cell >", with a space, even when they have no attribute.
std::string headCell(const std::string& text)
{
    return std::string(24, ' ') + "<t:Cell >" + text + "</t:Cell>";
}
// The double space before "/>" is part of the written form.
std::string column(int width)
{
    return std::string(20, ' ') + "<t:Column t:width=\"" + std::to_string(width)
           + "\" t:mergeable=\"true\" t:group=\"false\" t:resizeable=\"true\" t:moveable=\"true\"  />";
}

// Texts of the cell lines in `section`, in order.
std::vector<std::string> cellTexts(const std::vector<std::string>& section)
{
    std::vector<std::string> texts;
    for (const std::string& line : section) {
        const auto open = line.find("<t:Cell");
        if (open == std::string::npos) continue;
        // The text runs from the first ">" after "<t:Cell" up to the closing tag, whatever
        // attributes the cell carries.
        const auto start = line.find('>', open) + 1;
        texts.push_back(line.substr(start, line.find("</t:Cell>") - start));
    }
    return texts;
}

// The peak resident set size only grows, so a difference of two readings bounds how much memory
// the calls in between added. On Linux the figure is in kilobytes.
long peakResidentKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(TableWriter, OneColumnTableMatchesReference)
{
    WritableTable table(1, 1);
    // A fixed name keeps the output independent of how many tables the process has already made.
    table.setName("ID100000");  // serial names are checked on their own
    dez::test::expectMatchesFile(table.element(), "table_one_column.xml");
}

TEST(TableWriter, HeadRowsWidthsTextsAndMergesMatchReference)
{
    WritableTable table(4, 2);
    table.setName("Sales");
    table.setHeadRows(2);
    table.setDefaultRowHeight(18);
    table.setDefaultHeadHeight(24);
    table.setDefaultColWidth(90);
    table.setColumnWidth(0, 120);
    table.setColumnWidth(1, 0);
    table.setCellText(0, 0, "Region");
    table.setCellText(0, 1, "Total");
    table.setCellText(2, 0, "North");
    table.setCellText(2, 1, "12");
    table.setRowHeight(3, 40);
    table.addHeadMerge(0, 0, 0, 1);
    table.addMerge(2, 0, 3, 0);
    dez::test::expectMatchesFile(table.element(), "table_head_and_merges.xml");
}

// One column, texts "r<n>" in rows -2 to 4; the counts decide which rows are
// written where.
TEST(TableWriter, HeadAndBodyRowsFollowTheCounts)
{
    struct Case {
        int rows;
        int headRows;
        bool hasHead;
        std::vector<std::string> head;
        std::vector<std::string> body;
    };
    // The head holds the first headRows rows even past the row count: with 2 rows and 4 head rows,
    // r0 to r3 are all written in the head and the body is empty. Negative head counts, INT_MIN
    // among them, mean no head, and a row count of 0 or less writes no rows.
    const Case cases[] = {
        {3, 0, false, {}, {"r0", "r1", "r2"}},
        {3, 1, true, {"r0"}, {"r1", "r2"}},
        {3, -2, false, {}, {"r0", "r1", "r2"}},  // no row below 0 is ever written
        {3, INT_MIN, false, {}, {"r0", "r1", "r2"}},
        {2, 4, true, {"r0", "r1", "r2", "r3"}, {}},
        {0, 0, false, {}, {}},
        {-3, 0, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("rows " + std::to_string(c.rows) + ", head rows " + std::to_string(c.headRows));
        WritableTable table(c.rows, 1);
        table.setHeadRows(c.headRows);
        for (int row = -2; row <= 4; ++row) table.setCellText(row, 0, "r" + std::to_string(row));
        const auto lines = linesOf(table.element());
        EXPECT_EQ(contains(lines, kHeadOpen), c.hasHead);
        const auto head = between(lines, kHeadOpen, kHeadClose);
        EXPECT_EQ(cellTexts(head), c.head);
        for (const std::string& line : head)
            if (line.find("<t:Cell") != std::string::npos) {
                // Every head cell must use the spaced form.
                EXPECT_EQ(line.find("<t:Cell>"), std::string::npos);
            }
        EXPECT_TRUE(contains(lines, kBodyOpen) && contains(lines, kBodyClose));
        const auto body = between(lines, kBodyOpen, kBodyClose);
        EXPECT_EQ(cellTexts(body), c.body);
        for (const std::string& line : body)
            if (line.find("<t:Cell") != std::string::npos) {
                // No body cell may use the head's spaced form.
                EXPECT_EQ(line.find("<t:Cell >"), std::string::npos);
            }
    }
}

TEST(TableWriter, EmptyAndNegativeCountsWriteNoColumnsOrRows)
{
    // Each shape is rebuilt through a factory so that each case starts from a fresh table.
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<WritableTable>()>>> shapes = {
        {"0 x 0", [] { return std::make_unique<WritableTable>(0, 0); }},
        {"-5 x -5", [] { return std::make_unique<WritableTable>(-5, -5); }},
        {"-5 x -5, touched",
         [] {
             auto t = std::make_unique<WritableTable>(-5, -5);
             t->setRowHeight(0, 5);
             t->setCellText(1, 0, "lost");
             t->setHeadRows(-1);
             return t;
         }},
        {"2 x 2, then SetCols(-1) and SetRows(-3)",
         [] {
             auto t = std::make_unique<WritableTable>(2, 2);
             t->setCellText(0, 1, "lost");
             t->SetCols(-1);
             t->SetRows(-3);
             return t;
         }},
    };
    const std::string in16(16, ' ');
    for (const auto& [name, make] : shapes) {
        SCOPED_TRACE(name);
        const std::string element = make()->element();
        EXPECT_EQ(element.find("<t:Column "), std::string::npos);
        EXPECT_EQ(element.find("<t:Row "), std::string::npos);
        EXPECT_EQ(element.find("<t:Head>"), std::string::npos);
        // The column group and the body are still written, empty, as an open and close pair; only
        // the head is left out.
        EXPECT_NE(element.find(in16 + "<t:ColumnGroup>\r\n" + in16 + "</t:ColumnGroup>\r\n"), std::string::npos);
        EXPECT_NE(element.find(kBodyOpen + "\r\n" + kBodyClose + "\r\n"), std::string::npos);
    }
}

TEST(TableWriter, RowBeyondTheRowCountIsKeptButNotWritten)
{
    WritableTable table(3, 1);
    table.setCellText(5, 0, "hidden");
    // The row outside the count is stored but not written.
    EXPECT_EQ(table.element().find("hidden"), std::string::npos);
    // Raising the count to 6 brings the stored row 5 back, with rows 3 and 4 empty.
    table.SetRows(6);
    EXPECT_EQ(cellTexts(between(linesOf(table.element()), kBodyOpen, kBodyClose)),
              (std::vector<std::string> {"", "", "", "", "", "hidden"}));
}

TEST(TableWriter, SetColsForgetsWidthsAndOldRowsGrowToTheNewCount)
{
    WritableTable table(3, 2);
    table.setHeadRows(1);
    table.setColumnWidth(0, 70);
    table.setColumnWidth(1, 80);
    table.setCellText(0, 1, "head");
    table.setCellText(1, 1, "old");
    // SetCols drops the widths 70 and 80 that were set before, which then read as -1. The 90 set
    // afterwards for the new column is kept.
    table.SetCols(3);
    table.setCellText(1, 2, "kept: row 1 grows to three cells");
    table.setCellText(2, 2, "new");
    table.setColumnWidth(2, 90);

    const auto lines = linesOf(table.element());
    // Three columns: the two that lost their widths, then the one set after SetCols.
    EXPECT_EQ(between(lines, std::string(16, ' ') + "<t:ColumnGroup>", std::string(16, ' ') + "</t:ColumnGroup>"),
              (std::vector<std::string> {column(-1), column(-1), column(90)}));
    EXPECT_EQ(between(lines, kHeadOpen, kHeadClose),
              (std::vector<std::string> {kUnstyledRow, headCell(""), headCell("head"), headCell(""),
                                         std::string(20, ' ') + "</t:Row>"}));
    EXPECT_EQ(cellTexts(between(lines, kBodyOpen, kBodyClose)),
              (std::vector<std::string> {"", "old", "kept: row 1 grows to three cells", "", "", "new"}));
}

TEST(TableWriter, MergeBlocksKeepTheirOrderAndGroups)
{
    const std::string in16(16, ' ');
    const std::string in20(20, ' ');
    const std::string in24(24, ' ');
    struct Case {
        std::vector<std::vector<int>> head;  // top, left, bottom, right as passed
        std::vector<std::vector<int>> body;
        std::vector<std::string> lines;
    };
    // Blocks are taken as top, left, bottom, right but written as top, left, right, bottom. They
    // stay in the order they were added and are never checked, so reversed and negative corners
    // are kept as given. With no block at all the element is self-closing.
    const Case cases[] = {
        {{}, {}, {in16 + "<t:MergeBlocks />"}},
        {{},
         {{1, 2, 3, 4}},
         {in16 + "<t:MergeBlocks>", in20 + "<t:Body>",
          in24 + "<t:Block t:top=\"1\" t:left=\"2\" t:right=\"4\" t:bottom=\"3\" />", in20 + "</t:Body>",
          in16 + "</t:MergeBlocks>"}},
        {{{0, 5, 1, 6}},
         {},
         {in16 + "<t:MergeBlocks>", in20 + "<t:Head>",
          in24 + "<t:Block t:top=\"0\" t:left=\"5\" t:right=\"6\" t:bottom=\"1\" />", in20 + "</t:Head>",
          in16 + "</t:MergeBlocks>"}},
        {{{0, 0, 0, 1}},
         {{9, 9, 8, 8}, {-1, -2, -3, -4}},
         {in16 + "<t:MergeBlocks>", in20 + "<t:Head>",
          in24 + "<t:Block t:top=\"0\" t:left=\"0\" t:right=\"1\" t:bottom=\"0\" />", in20 + "</t:Head>",
          in20 + "<t:Body>", in24 + "<t:Block t:top=\"9\" t:left=\"9\" t:right=\"8\" t:bottom=\"8\" />",
          in24 + "<t:Block t:top=\"-1\" t:left=\"-2\" t:right=\"-4\" t:bottom=\"-3\" />", in20 + "</t:Body>",
          in16 + "</t:MergeBlocks>"}},
    };
    for (const Case& c : cases) {
        WritableTable table(2, 2);
        for (const auto& b : c.head) table.addHeadMerge(b[0], b[1], b[2], b[3]);
        for (const auto& b : c.body) table.addMerge(b[0], b[1], b[2], b[3]);
        // The merge section lies between the Selections line at indentation 16 and the end of
        // SheetOptions at 12.
        EXPECT_EQ(
            between(linesOf(table.element()), in16 + "<t:Selections />", std::string(12, ' ') + "</t:SheetOptions>"),
            c.lines);
    }
}

TEST(TableWriter, ColumnsOutsideTheTableOrRowAreIgnored)
{
    WritableTable untouched(3, 2);
    untouched.setName("same");
    WritableTable table(3, 2);
    table.setName("same");
    // Column -1, column 2 in a two-column table, and a very large column are all outside the
    // table. Neither texts nor widths there may change the output.
    table.setCellText(0, -1, "a");
    table.setCellText(1, 2, "b");
    table.setCellText(2, 1 << 30, "c");
    table.setColumnWidth(-1, 10);
    table.setColumnWidth(2, 10);
    EXPECT_EQ(table.element(), untouched.element());
}

// Rows land in a vector or a hash map depending on how densely they are
// filled; whatever the order, each row has one record and keeps its text.
TEST(TableWriter, EveryRowKeepsOneRecordWhateverTheFillOrder)
{
    // 20000 rows in several fill orders, so rows arrive both densely and scattered.
    constexpr int kRows = 20000;
    const std::vector<std::pair<const char*, std::function<std::vector<int>()>>> orders = {
        {"ascending",
         [] {
             std::vector<int> v(kRows);
             for (int i = 0; i < kRows; ++i) v[i] = i;
             return v;
         }},
        {"descending",
         [] {
             std::vector<int> v(kRows);
             for (int i = 0; i < kRows; ++i) v[i] = kRows - 1 - i;
             return v;
         }},
        {"far rows first",
         [] {
             // The far rows come first, before the rows below them are filled.
             std::vector<int> v {kRows - 1, 9000, 15000};
             for (int i = 0; i < kRows; ++i)
                 if (i != 9000 && i != 15000 && i != kRows - 1) v.push_back(i);
             return v;
         }},
        {"many far rows first",
         [] {
             std::vector<int> v;
             for (int i = kRows - 1; i >= 8000; --i) v.push_back(i);
             for (int i = 0; i < 8000; ++i) v.push_back(i);
             return v;
         }},
        {"strided",
         [] {
             std::vector<int> v;
             // Seven descending passes, each starting one row lower.
             for (int start = 0; start < 7; ++start)
                 for (int i = kRows - 1 - start; i >= 0; i -= 7) v.push_back(i);
             return v;
         }},
    };
    for (const auto& [name, order] : orders) {
        SCOPED_TRACE(name);
        WritableTable table(kRows, 1);
        for (int row : order()) table.setCellText(row, 0, "r" + std::to_string(row));
        const auto texts = cellTexts(between(linesOf(table.element()), kBodyOpen, kBodyClose));
        ASSERT_EQ(texts.size(), static_cast<std::size_t>(kRows));
        // ASSERT stops at the first wrong row instead of reporting thousands of failures.
        for (int row = 0; row < kRows; ++row) ASSERT_EQ(texts[row], "r" + std::to_string(row));
    }
}

TEST(TableWriter, FarRowNumbersCostOneRecordEach)
{
    const long before = peakResidentKilobytes();
    WritableTable table(2, 1);
    table.setCellText(2000000000, 0, "far");
    table.setCellText(INT_MAX, 0, "farthest");
    table.setCellText(-2000000000, 0, "far below");
    table.SetRows(1 << 30);  // nothing is made for the rows in between
    // 64 * 1024 kilobytes is 64 MiB, far below what a record for every row up to 1 << 30 would
    // take.
    EXPECT_LT(peakResidentKilobytes() - before, 64 * 1024);
    table.SetRows(2);
    table.setHeadRows(-2000000000);  // counts as none
    // After shrinking to 2 rows, only the two empty rows 0 and 1 are written; the far rows above
    // and below are not.
    EXPECT_EQ(cellTexts(between(linesOf(table.element()), kBodyOpen, kBodyClose)), (std::vector<std::string> {"", ""}));
}

}  // namespace
