// The table view: combined and interned styles, merge blocks under one
// policy, rows widened to the widest row, and the warnings for each.
#include <dez/read.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using dez::CellPlace;
using dez::Section;
using dez::TableView;
using dez::ViewRow;

// A block as the file writes it: top, left, right, bottom; in the head or the body.
struct Block {
    // Field order matters: the cases below brace-initialise blocks as {top, left, right, bottom,
    // head}, so {2, 1, 3, 2} means top 2, left 1, right 3, bottom 2.
    int top, left, right, bottom;
    // Blocks given with four values default to the body section.
    bool head = false;
};

// The bounds are written as given, with no checks, so the merge tests can feed inverted or
// out-of-range blocks straight into the file.
std::string blockXml(const Block& b)
{
    return "<t:Block t:top=\"" + std::to_string(b.top) + "\" t:left=\"" + std::to_string(b.left) + "\" t:right=\""
           + std::to_string(b.right) + "\" t:bottom=\"" + std::to_string(b.bottom) + "\" />";
}

// Rows are given as XML of t:Row elements; `head` of them are head rows.
std::string tableXml(const std::vector<std::string>& rows, std::size_t head, int columns,
                     const std::vector<Block>& blocks = {}, const std::string& attributes = "",
                     const std::string& columnXml = "")
{
    // Every table gets the id T and a sheet named x, which is why warnings read `table 1 "T"`;
    // `attributes` is pasted inside the t:Table start tag, so it must begin with a space.
    std::string xml = "<Table id=\"T\"><t:DataStyles /><t:Sheet t:name=\"x\"><t:Table t:columnWidth=\"100\""
                      + attributes + "><t:ColumnGroup>";
    // Explicit column XML replaces the generated columns, and `columns` is then ignored.
    if (!columnXml.empty())
        xml += columnXml;
    else
        for (int c = 0; c < columns; ++c) xml += "<t:Column t:width=\"-1\" />";
    xml += "</t:ColumnGroup>";
    // The first `head` rows go into t:Head and the rest into t:Body, so `head` must not exceed
    // rows.size().
    if (head > 0) {
        xml += "<t:Head>";
        for (std::size_t r = 0; r < head; ++r) xml += rows[r];
        xml += "</t:Head>";
    }
    xml += "<t:Body>";
    for (std::size_t r = head; r < rows.size(); ++r) xml += rows[r];
    // The MergeBlocks element is written with both a Head and a Body child even when there are no
    // blocks.
    xml += "</t:Body></t:Table><t:SheetOptions><t:MergeBlocks><t:Head>";
    // Blocks are split by their head flag but keep their order within each section; that order
    // decides which block wins an overlap.
    for (const Block& b : blocks)
        if (b.head) xml += blockXml(b);
    xml += "</t:Head><t:Body>";
    for (const Block& b : blocks)
        if (!b.head) xml += blockXml(b);
    return xml + "</t:Body></t:MergeBlocks></t:SheetOptions></t:Sheet></Table>";
}

// Tables are concatenated directly into the root, so several tableXml results joined together give
// a document with several tables.
std::string documentXml(const std::string& tables, const std::string& styles = "")
{
    return "<?xml version=\"1.0\"?><DocRoot xmlns:c=\"http://dez.invalid/Common\" "
           "xmlns:t=\"http://dez.invalid/Table\"><DocInfo><c:LastModified>x</c:LastModified></DocInfo><Styles>"
           + styles + "</Styles>" + tables + "</DocRoot>";
}

// A row of plain texts.
std::string row(const std::vector<std::string>& texts, const std::string& attributes = "")
{
    // Attributes are appended raw and texts are not escaped, so callers pass a leading space and
    // plain texts only.
    std::string xml = "<t:Row" + attributes + ">";
    for (const std::string& text : texts) xml += "<t:Cell>" + text + "</t:Cell>";
    return xml + "</t:Row>";
}

// Every row of the first table.
std::vector<ViewRow> readAll(TableView& view)
{
    std::vector<ViewRow> rows;
    // No table gives an empty result; only the first table is read.
    if (!view.nextTable()) return rows;
    // One ViewRow is refilled by each nextRow call and copied into the vector by push_back.
    ViewRow row;
    while (view.nextRow(row)) rows.push_back(row);
    return rows;
}

std::string allWarnings(const TableView& view)
{
    std::string text;
    // Each warning ends in a newline, so counting newlines counts warnings.
    for (const dez::Warning& warning : view.warnings()) text += warning.toString() + "\n";
    return text;
}

// combineStyles takes table, column, row and cell styles in that order, and a later level
// overrides an attribute only where it sets one.
TEST(CombineStyles, TheMostSpecificStyleWinsEachAttribute)
{
    dez::Style table, column, row, cell;
    table.fontName = "Table";
    table.bold = true;
    table.borders[dez::BorderTop].lineStyle = 1;
    table.borders[dez::BorderTop].color = dez::Color::fromRgb(0x111111);
    column.fontName = "Column";
    column.horizontal = 2;
    // An explicit false still overrides the table's true: presence counts, not truthiness.
    row.bold = false;
    // Borders combine per sub-attribute: lineStyle 1 comes from the table, and the colour 0x222222
    // from the row.
    row.borders[dez::BorderTop].color = dez::Color::fromRgb(0x222222);
    cell.numberFormat = "0.00";
    cell.fontName = "Cell";

    const dez::Style all = dez::combineStyles(&table, &column, &row, &cell);
    EXPECT_EQ(all.fontName, "Cell");
    EXPECT_EQ(all.bold, false);
    EXPECT_EQ(all.horizontal, 2);
    EXPECT_EQ(all.numberFormat, "0.00");
    EXPECT_EQ(all.borders[dez::BorderTop].lineStyle, 1);  // from the table, the row only recolours it
    EXPECT_EQ(all.borders[dez::BorderTop].color, dez::Color::fromRgb(0x222222));

    // Missing levels are passed as null and contribute nothing.
    const dez::Style tableAndColumn = dez::combineStyles(&table, &column, nullptr, nullptr);
    EXPECT_EQ(tableAndColumn.fontName, "Column");
    EXPECT_EQ(tableAndColumn.bold, true);
}

TEST(TableView, CombinesStylesTableColumnRowCellAndHandsOutEachCombinationOnce)
{
    const std::string styles =
        "<c:Style id=\"t\"><c:Font fontName=\"Table\" size=\"9\" /><c:Interior color=\"#111111\" /></c:Style>"
        "<c:Style id=\"c\"><c:Font size=\"10\" /></c:Style>"
        "<c:Style id=\"r\"><c:Font bold=\"true\" /><c:Alignment horizontal=\"1\" /></c:Style>"
        "<c:Style id=\"x\"><c:Alignment horizontal=\"2\" /><c:Interior color=\"#222222\" /></c:Style>"
        "<c:Style id=\"same\"><c:Alignment horizontal=\"2\" /><c:Interior color=\"#222222\" /></c:Style>";
    // Only column 0 has a style, so the two columns differ in font size.
    const std::string columns = "<t:Column t:styleID=\"c\" /><t:Column />";
    const std::string xml = documentXml(
        tableXml({row({"a", "b"}, " t:styleID=\"r\""),
                  "<t:Row><t:Cell t:styleID=\"x\">c</t:Cell><t:Cell t:styleID=\"same\">d</t:Cell></t:Row>",
                  "<t:Row><t:Cell t:styleID=\"nowhere\">e</t:Cell><t:Cell t:styleID=\"x\">f</t:Cell></t:Row>"},
                 0, 2, {}, " t:styleID=\"t\"", columns),
        styles);
    TableView view(dez::Reader::fromMemory(xml));
    const std::vector<ViewRow> rows = readAll(view);
    ASSERT_EQ(rows.size(), 3u);
    const auto style = [&](std::size_t r, std::size_t c) -> const dez::Style& {
        return view.styles().at(rows[r].cells[c].style);
    };

    // Row 0: table, column and row styles.
    EXPECT_EQ(style(0, 0).fontName, "Table");
    // Column style c sets size 10 over the table's 9; column 1 has no style, so it keeps 9.
    EXPECT_EQ(style(0, 0).fontSize, 10);
    EXPECT_EQ(style(0, 1).fontSize, 9);
    EXPECT_EQ(style(0, 0).bold, true);
    EXPECT_EQ(style(0, 0).horizontal, 1);
    // Row 1: the cell's own style wins, and two equal styles make one combination.
    EXPECT_EQ(style(1, 1).horizontal, 2);
    EXPECT_EQ(style(1, 1).backgroundColor, dez::Color::fromRgb(0x222222));
    EXPECT_EQ(style(1, 1).fontName, "Table");
    // Both cells combine to equal content except for column 0's size 10, so they get different
    // indices.
    EXPECT_NE(rows[1].cells[0].style, rows[1].cells[1].style);  // the column style differs
    // Row 2: an undefined id counts as none; equal combined styles share an index.
    EXPECT_EQ(rows[2].cells[1].style, rows[1].cells[1].style);
    EXPECT_EQ(style(2, 0).fontSize, 10);
    // "nowhere" adds nothing, and row 2 has no row style, so bold stays unset.
    EXPECT_FALSE(style(2, 0).bold.has_value());
    EXPECT_EQ(style(2, 0).backgroundColor, dez::Color::fromRgb(0x111111));
    // Table with column and row, with row, with column and x, with x (or its equal), with column: only
    // what a cell shows (the table's style alone is no cell's).
    EXPECT_FALSE(view.styles()[0].fontName.has_value());
    EXPECT_EQ(view.styles().size(), 1u + 5u);
}

TEST(TableView, StylesAndMergesCanBeLeftToOutputsThatShowNeither)
{
    const std::string xml =
        documentXml(tableXml({row({"a", "b"}), row({"c", "d"})}, 0, 2, {{0, 0, 1, 1}}, " t:styleID=\"s\""),
                    "<c:Style id=\"s\"><c:Font bold=\"true\" /></c:Style>");
    // With styles off, every cell gets index 0 and only that entry exists. With merges off, the
    // block over b, c and d is ignored, so nothing is hidden and no warning is given.
    dez::ViewOptions options;
    options.styles = false;
    options.mergeBlocks = false;
    TableView view(dez::Reader::fromMemory(xml), options);
    for (const ViewRow& r : readAll(view))
        for (const dez::ViewCell& cell : r.cells) {
            EXPECT_EQ(cell.style, 0u);
            EXPECT_EQ(cell.place, CellPlace::Shown);
            EXPECT_FALSE(cell.text.empty());
        }
    EXPECT_EQ(view.styles().size(), 1u);
    EXPECT_EQ(allWarnings(view), "");
}

// Places and spans as one string per row: "." shown, "x" hidden, "RxC" a block's first cell.
std::string layout(const std::vector<ViewRow>& rows)
{
    // For example, a two-row block in column 0 of three-cell rows reads "2x1..|x..|".
    std::string text;
    for (const ViewRow& r : rows) {
        for (const dez::ViewCell& cell : r.cells)
            text += cell.place == CellPlace::Shown ? std::string(".")
                    : cell.place == CellPlace::Hidden
                        ? std::string("x")
                        : std::to_string(cell.rowSpan) + "x" + std::to_string(cell.colSpan);
        text += '|';
    }
    return text;
}

// The same from rows that leave hidden cells out: each cell stands at its column.
std::string layoutByColumn(const std::vector<ViewRow>& rows, int width)
{
    std::string text;
    for (const ViewRow& r : rows) {
        // Every column starts as "x", so a column with no cell in a sparse row shows as hidden.
        // That makes the string match layout() exactly when the sparse view drops only the hidden
        // cells.
        std::vector<std::string> places(static_cast<std::size_t>(width), "x");
        for (const dez::ViewCell& cell : r.cells) {
            EXPECT_NE(cell.place, CellPlace::Hidden);
            // at() throws if a cell's column is outside `width`.
            places.at(static_cast<std::size_t>(cell.column)) =
                cell.place == CellPlace::Shown ? std::string(".")
                                               : std::to_string(cell.rowSpan) + "x" + std::to_string(cell.colSpan);
        }
        for (const std::string& place : places) text += place;
        text += '|';
    }
    return text;
}

TEST(TableView, MergeBlocksAreKeptOrLeftOutUnderOnePolicy)
{
    // Two head rows and four body rows of three cells; blocks as (top, left, right, bottom).
    std::vector<std::string> rows;
    for (int r = 0; r < 6; ++r) rows.push_back(row({"r" + std::to_string(r) + "a", "b", "c"}));
    struct Case {
        const char* name;
        std::vector<Block> blocks;
        const char* layout;
        const char* warning;  // a fragment, or "" for none
    };
    // Rows are numbered through head and body together (head 0–1, body 2–5). A block that is left
    // out leaves everything shown and does not stop later blocks. A one-cell block ({3,1,1,3})
    // changes nothing, warns nothing and blocks nothing.
    const Case cases[] = {
        {"kept in head and body", {{0, 0, 0, 1, true}, {2, 1, 2, 3}}, "2x1..|x..|.2x2x|.xx|...|...|", ""},
        {"starting where one ended", {{0, 0, 0, 1, true}, {2, 0, 1, 3}}, "2x1..|x..|2x2x.|xx.|...|...|", ""},
        {"inverted",
         {{3, 1, 0, 3}},
         "...|...|...|...|...|...|",
         "body merge block (top 3, left 1, right 0, bottom 3) is inverted; left out"},
        {"outside the columns",
         {{2, 1, 3, 2}},
         "...|...|...|...|...|...|",
         "lies outside the table part (rows 2 to 5, columns 0 to 2); left out"},
        {"below the last row",
         {{4, 0, 0, 6}},
         "...|...|...|...|...|...|",
         "body merge block (top 4, left 0, right 0, bottom 6) lies outside the table part (rows 2 to 5"},
        {"undecided bottom", {{2, 0, 0, 2147483646}}, "...|...|...|...|...|...|", "outside"},
        {"head block into the body", {{1, 0, 0, 2, true}}, "...|...|...|...|...|...|", "head merge block"},
        {"body block in the head",
         {{0, 0, 0, 1}},
         "...|...|...|...|...|...|",
         "body merge block (top 0, left 0, right 0, bottom 1) lies outside"},
        {"overlap: the earlier wins",
         {{2, 0, 1, 3}, {3, 1, 2, 4}},
         "...|...|2x2x.|xx.|...|...|",
         "overlaps an earlier block; left out"},
        {"a block left out blocks nothing", {{2, 0, 1, 9}, {2, 1, 2, 2}}, "...|...|.1x2x|...|...|...|", "bottom 9"},
        {"one cell merges and blocks nothing", {{3, 1, 1, 3}, {3, 1, 2, 4}}, "...|...|...|.2x2x|.xx|...|", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Covered texts stay, so their warning does not appear and only block warnings are
        // compared.
        dez::ViewOptions keepTexts;  // warnings on blocks only
        keepTexts.hideCoveredTexts = false;
        TableView view(dez::Reader::fromMemory(documentXml(tableXml(rows, 2, 3, c.blocks)), {}, "m.xml"), keepTexts);
        const std::vector<ViewRow> got = readAll(view);
        EXPECT_EQ(layout(got), c.layout);
        const std::string warnings = allWarnings(view);
        if (*c.warning == '\0') {
            EXPECT_EQ(warnings, "");
        } else {
            EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
            EXPECT_NE(warnings.find("m.xml:1:"), std::string::npos) << warnings;  // the block's place
            EXPECT_NE(warnings.find("table 1 \"T\": "), std::string::npos) << warnings;
        }
        // Rows without their hidden cells agree, cell for cell and warning for warning.
        dez::ViewOptions shownOnly;
        // With hidden cells not listed, layoutByColumn rebuilds the same layout from each cell's
        // column.
        shownOnly.listHidden = false;
        TableView sparse(dez::Reader::fromMemory(documentXml(tableXml(rows, 2, 3, c.blocks)), {}, "m.xml"), shownOnly);
        EXPECT_EQ(layoutByColumn(readAll(sparse), 3), c.layout);
        ASSERT_EQ(got.size(), 6u);
        for (int r = 0; r < 6; ++r) {
            // `number` counts rows across head and body, so the body starts at 2.
            EXPECT_EQ(got[r].number, r);
            EXPECT_EQ(got[r].section, r < 2 ? Section::Head : Section::Body);
        }
    }
}

TEST(TableView, CoveredTextsAreHiddenWithOneWarningOrKeptWhenAsked)
{
    // The block covers (0,1), (1,0) and (1,1); the texts there are "b", "d" and "", and only the
    // two non-empty ones are counted in the warning.
    const std::string xml = documentXml(tableXml({row({"a", "b", "c"}), row({"d", "", "f"})}, 0, 3, {{0, 0, 1, 1}}));
    {
        TableView view(dez::Reader::fromMemory(xml));
        const std::vector<ViewRow> rows = readAll(view);
        EXPECT_EQ(rows[0].cells[0].text, "a");
        EXPECT_EQ(rows[0].cells[1].text, "");
        EXPECT_EQ(rows[1].cells[0].text, "");
        EXPECT_EQ(rows[1].cells[2].text, "f");
        EXPECT_NE(allWarnings(view).find("the texts of 2 cells under merge blocks are left out"), std::string::npos);
    }
    {
        dez::ViewOptions shownOnly;
        shownOnly.listHidden = false;
        TableView view(dez::Reader::fromMemory(xml), shownOnly);
        const std::vector<ViewRow> rows = readAll(view);
        // Row 1's columns 0 and 1 are under the block, so only column 2 is listed.
        ASSERT_EQ(rows[1].cells.size(), 1u);
        EXPECT_EQ(rows[1].cells[0].column, 2);
        EXPECT_EQ(rows[1].cells[0].text, "f");
        EXPECT_NE(allWarnings(view).find("the texts of 2 cells under merge blocks are left out"), std::string::npos);
    }
    dez::ViewOptions keep;
    keep.hideCoveredTexts = false;
    TableView view(dez::Reader::fromMemory(xml), keep);
    const std::vector<ViewRow> rows = readAll(view);
    EXPECT_EQ(rows[0].cells[1].text, "b");
    // Kept texts still carry the Hidden place, and keeping them gives no warning.
    EXPECT_EQ(rows[0].cells[1].place, CellPlace::Hidden);
    EXPECT_EQ(rows[1].cells[0].text, "d");
    EXPECT_EQ(allWarnings(view), "");
}

TEST(TableView, LongRowsWidenTheTableWithOneWarning)
{
    // The first table declares 2 columns but has rows of 2, 1, 4 and 3 cells, so it is widened to
    // 4, and the two longer rows make one warning. The second table is empty, and the third has
    // one cell in 3 columns.
    const std::string xml = documentXml(
        tableXml({row({"h1", "h2"}), row({"a"}), row({"b", "c", "d", "e"}), row({"f", "g", "h"})}, 1, 2, {{1, 2, 2, 2}})
        + tableXml({}, 0, 0) + tableXml({row({"x"})}, 0, 3));
    dez::ViewOptions keepTexts;
    keepTexts.hideCoveredTexts = false;
    TableView view(dez::Reader::fromMemory(xml, {}, "w.xml"), keepTexts);
    ASSERT_TRUE(view.nextTable());
    EXPECT_EQ(view.declaredColumns(), 2);
    EXPECT_EQ(view.width(), 4);
    ASSERT_EQ(view.table().columns.size(), 4u);
    // The column added by widening has width -1.
    EXPECT_EQ(view.table().columns[3].width, -1);
    ViewRow r;
    std::vector<std::vector<std::string>> texts;
    std::vector<ViewRow> rows;
    while (view.nextRow(r)) {
        rows.push_back(r);
        texts.emplace_back();
        for (const dez::ViewCell& cell : r.cells) texts.back().push_back(cell.text);
    }
    // Shorter rows are padded with empty texts up to the width.
    const std::vector<std::vector<std::string>> expected = {
        {"h1", "h2", "", ""}, {"a", "", "", ""}, {"b", "c", "d", "e"}, {"f", "g", "h", ""}};
    EXPECT_EQ(texts, expected);
    // A block beyond the declared columns is inside the widened table.
    EXPECT_EQ(layout(rows), "....|..2x1.|..x.|....|");

    // An empty table, and one whose rows are narrower than its columns.
    ASSERT_TRUE(view.nextTable());
    EXPECT_EQ(view.width(), 0);
    EXPECT_FALSE(view.nextRow(r));
    ASSERT_TRUE(view.nextTable());
    EXPECT_EQ(view.width(), 3);
    ASSERT_TRUE(view.nextRow(r));
    // A row narrower than its declared columns is padded to 3 cells.
    EXPECT_EQ(r.cells.size(), 3u);
    EXPECT_FALSE(view.nextRow(r));
    EXPECT_FALSE(view.nextTable());

    const std::string warnings = allWarnings(view);
    EXPECT_EQ(warnings.find("w.xml:1:"), 0u) << warnings;
    EXPECT_NE(warnings.find(": table 1 \"T\": 2 rows have more cells than the table's 2 columns; the table is widened "
                            "to 4 columns\n"),
              std::string::npos)
        << warnings;
    // Only the first table warns: empty or narrow tables give no warning.
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
}

TEST(PlainDecimal, OnlyTextsANumberFormatShowsAsWritten)
{
    // From these cases: an optional minus but no plus, no spaces, exponent or grouping, and digits
    // on both sides of any point. A leading zero may appear only as the single digit before the
    // point. At most 15 significant digits and 30 decimals are allowed, and nothing that shows as
    // negative zero.
    const std::pair<const char*, bool> cases[] = {
        {"24.90", true},
        {"149.00", true},
        {"1200", true},
        {"-3.5", true},
        {"0", true},
        {"0.5", true},
        {"-0.25", true},
        {"123456789012345", true},
        {"0.000000000000000000000000000001", true},
        {"12300000000000000000", true},  // three significant digits
        {"1.000000000000000", true},     // trailing zeros are not significant
        {"007", false},
        {"-00.5", false},
        {"00", false},
        {"+5", false},
        {" 5", false},
        {"5 ", false},
        {"1e5", false},
        {".5", false},
        {"5.", false},
        {"-", false},
        {"", false},
        {"1,000", false},
        {"-0", false},
        {"-0.00", false},  // shown as 0
        {"1234567890123456", false},
        {"1.000000000000001", false},                  // 16 significant digits
        {"0.0000000000000000000000000000001", false},  // 31 decimals
        {"1\xD9\xA0", false},                          // an Arabic-Indic digit
    };
    // Each failure prints the text it checked.
    for (const auto& [text, plain] : cases) EXPECT_EQ(dez::isPlainDecimal(text), plain) << text;
}

TEST(TableView, FirstPassTellsWhichColumnsHoldOnlyPlainDecimals)
{
    // Columns: plain decimals; a code with a leading zero; empty but for
    // the head; decimals and an empty cell; a long text; a text only in a
    // row beyond the declared columns. Head texts do not count.
    const std::string longText(100, '1');
    // The body rows have 5, 4, 2 and 7 cells, so the table is widened to 7 and gets 7 flags.
    // Column 2 holds only empty cells and is false; column 3's empty and missing cells do not
    // spoil it; column 4's 100 digits exceed 15 significant digits; column 6 gets its only text,
    // "7", from the 7-cell row.
    const std::string xml = documentXml(
        tableXml({row({"price", "code", "none", "mixed", "long", "x"}), row({"24.90", "12", "", "1", longText}),
                  row({"149.00", "007", "", ""}), row({"-3.5", "15"}), row({"1200", "16", "", "2.5", "", "", "7"})},
                 1, 5)
        + tableXml({row({"1"})}, 0, 1));
    TableView view(dez::Reader::fromMemory(xml));
    ASSERT_TRUE(view.nextTable());
    // The flags are already known right after nextTable, before any row is read.
    EXPECT_EQ(view.table().decimalColumns, (std::vector<bool> {true, false, false, true, false, false, true}));
    ViewRow r;
    // Draining the rows and moving on resets the flags for the next table.
    while (view.nextRow(r)) {
    }
    ASSERT_TRUE(view.nextTable());
    EXPECT_EQ(view.table().decimalColumns, std::vector<bool> {true});
}

TEST(TableView, SkippedRowsAndTablesAreFine)
{
    // The first table has a block and a second row, and both are skipped unread below.
    const std::string xml =
        documentXml(tableXml({row({"a"}), row({"b"})}, 0, 1, {{0, 0, 0, 1}}) + tableXml({row({"c"})}, 0, 1));
    TableView view(dez::Reader::fromMemory(xml));
    ViewRow r;
    ASSERT_TRUE(view.nextTable());
    ASSERT_TRUE(view.nextRow(r));
    EXPECT_EQ(r.cells[0].place, CellPlace::BlockStart);
    ASSERT_TRUE(view.nextTable());
    // `position` counts tables from 1, matching "table 1" in warnings.
    EXPECT_EQ(view.position(), 2);
    ASSERT_TRUE(view.nextRow(r));
    EXPECT_EQ(r.cells[0].text, "c");
    EXPECT_EQ(r.cells[0].place, CellPlace::Shown);
    EXPECT_FALSE(view.nextRow(r));
    EXPECT_FALSE(view.nextTable());
    // Once the tables run out, further calls keep returning false.
    EXPECT_FALSE(view.nextTable());
}

}  // namespace
