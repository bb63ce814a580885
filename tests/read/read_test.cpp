// The reader: documents the library saves read back whole, the pull order,
// errors with their positions, warnings, hostile input, and the files of
// older producers.
#include "support/test_support.h"

#include <dez/dez.h>
#include <dez/read.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iconv.h>
#include <csignal>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using dez::Document;
using dez::Reader;
using dez::ReadError;
using dez::ReadOptions;
using dez::Section;

const char kHead[] =
    "<?xml version=\"1.0\"?>\r\n"
    "<DocRoot xmlns:c=\"http://dez.invalid/Common\" xmlns:f=\"http://dez.invalid/Form\" "
    "xmlns:t=\"http://dez.invalid/Table\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"  version=\"\">\r\n"
    "<DocInfo><c:Created></c:Created><c:Company></c:Company><c:LastModified>12/12/26 "
    "14:16:34</c:LastModified>"
    "</DocInfo>\r\n";

// A document with the given styles and tables, the frame as the writer makes it.
std::string documentWith(const std::string& tables, const std::string& styles = "")
{
    return std::string(kHead) + "<Styles>" + styles + "</Styles>\r\n" + tables + "</DocRoot>\r\n";
}

// One table with the given rows (inside t:Body) and merge blocks.
std::string tableWith(const std::string& rows, const std::string& blocks = "", const std::string& name = "T")
{
    return "<Table id=\"" + name +
           "\"><t:DataStyles /><t:Sheet t:name=\"NotSupportedInThisVersion\">\r\n"
           "<t:Table t:rowHeight=\"20\" t:headRowHeight=\"22\" t:columnWidth=\"100\"><t:ColumnGroup>"
           "<t:Column t:width=\"-1\" t:mergeable=\"true\" t:group=\"false\" t:resizeable=\"true\" "
           "t:moveable=\"true\"  />"
           "</t:ColumnGroup>\r\n<t:Body>\r\n" +
           rows +
           "</t:Body></t:Table>\r\n<t:SheetOptions><t:GridLine t:headVertical=\"true\" "
           "t:headHorizon=\"true\" "
           "t:bodyVertical=\"false\" t:bodyHorizon=\"true\" /><t:PrintInfo /><t:ActiveCell t:row=\"-1\" "
           "t:column=\"-1\" /><t:Selections /><t:MergeBlocks>" +
           blocks + "</t:MergeBlocks></t:SheetOptions></t:Sheet></Table>\r\n";
}

std::string rowWith(const std::string& text)
{
    return "<t:Row t:mergeable=\"true\" t:resizeable=\"true\" t:height=\"-1\" >\r\n<t:Cell>" + text
           + "</t:Cell>\r\n</t:Row>\r\n";
}

// Returns a raw pointer for a table setter and sets every attribute. The font name and the number
// format hold & and <, so the saved file must escape them.
CZVF_StyleAttributes* fullStyle()
{
    auto* style = new CZVF_StyleAttributes;
    style->SetFont_Name("Sans & <Serif>");
    style->SetFont_Size(11);
    style->SetFont_Color(0x0000FF);  // 0x00BBGGRR: red
    style->SetFont_Bold(true);
    style->SetFont_Italic(false);
    style->SetFont_UnderLine(true);
    style->SetFont_Strikethrough(false);
    for (int position = 0; position < 6; ++position) {
        style->SetBorder_Width(position, position + 1);
        // Each border colour is a different multiple of 0x102030, so the positions cannot be
        // confused when read back.
        style->SetBorder_Color(position, 0x102030u * static_cast<unsigned>(position + 1));
        style->SetBorder_Style(position, 6 - position);
    }
    style->SetInterior_BackColor(0xEEEEEE);
    style->SetInterior_Pattern(3);
    style->SetInterior_PatternColor(0x00FF00);
    style->SetAlign_Hori(2);
    style->SetAlign_Vert(7);
    style->SetAlign_Wrap(true);
    style->SetAlign_Rotaition(-90);
    style->SetAlign_LineSpacing(4);
    style->SetAlign_Shrink(false);
    style->SetAlign_Clip(true);
    style->SetLocked(true);
    style->SetHidded(false);
    style->SetNumberFormat("0.00 & <more>");
    return style;
}

TEST(ReadBack, SavedDocumentReadsBackWhole)
{
    CZVF document;
    auto* table = new CZVTable(4, 3);
    table->setName("Prices & <Totals>");
    table->setHeadRows(1);
    table->setDefaultRowHeight(18);
    table->setDefaultHeadHeight(24);
    table->setDefaultColWidth(90);
    table->setColumnWidth(1, 120);
    table->setCellText(0, 0, "Name");
    table->setCellText(1, 1, "a < b & c \"quoted\"\ttab");
    table->setCellText(3, 2, "last\r\nline");
    table->addHeadMerge(0, 1, 0, 2);
    // addMerge takes top, left, bottom, right; the read-back checks below find top 5, right 0 and
    // bottom −1.
    table->addMerge(5, 2, -1, 0);  // inverted and outside the table: written as given
    document.addTable(table);
    // An empty table and two tables with the same name T: all of them come back, and none raises a
    // warning.
    auto* second = new CZVTable(0, 0);
    second->setName("T");
    document.addTable(second);
    auto* duplicate = new CZVTable(1, 1);
    duplicate->setName("T");
    document.addTable(duplicate);
    EXPECT_TRUE(table->setSa(fullStyle()));
    auto* bold = new CZVF_StyleAttributes;
    bold->SetFont_Bold(true);
    EXPECT_TRUE(table->set_HeadSa(bold));
    auto* right = new CZVF_StyleAttributes;
    right->SetAlign_Hori(2);
    EXPECT_TRUE(table->SetColumnSa(2, right));
    auto* italic = new CZVF_StyleAttributes;
    italic->SetFont_Italic(true);
    EXPECT_TRUE(table->SetRowSa(2, italic));
    auto* empty = new CZVF_StyleAttributes;
    empty->SetFont_Size(9);
    EXPECT_TRUE(table->SetCellSa(1, 1, empty));
    document.setZVTShowGrid(false);

    const std::string xml = dez::test::saveToString(document);
    const Document read = dez::readDocumentFromMemory(xml);
    // The streamed message is evaluated only when the check fails, so front() is called only on a
    // non-empty list.
    EXPECT_TRUE(read.warnings.empty()) << read.warnings.front();
    EXPECT_FALSE(read.lastModified.empty());
    // Five styles were set: on the table, the head, column 2, row 2 and cell (1, 1).
    ASSERT_EQ(read.styles.size(), 5u);

    auto styleOf = [&](const std::string& id) -> const dez::Style& {
        for (const dez::Style& style : read.styles)
            if (style.id == id) return style;
        throw std::runtime_error("no style " + id);
    };
    ASSERT_EQ(read.tables.size(), 3u);
    const dez::Table& t = read.tables[0];
    const dez::Style& full = styleOf(t.styleId);
    EXPECT_EQ(full.fontName, "Sans & <Serif>");
    EXPECT_EQ(full.fontSize, 11);
    // The file holds colours as #rrggbb while the library takes 0x00BBGGRR, so the 0x0000FF set
    // above reads back as red.
    EXPECT_EQ(full.fontColor, dez::Color::fromRgb(0xff0000));
    EXPECT_EQ(full.fontColor->hex(), "#ff0000");
    EXPECT_EQ(full.bold, true);
    EXPECT_FALSE(full.weight.has_value());
    EXPECT_EQ(full.italic, false);
    EXPECT_EQ(full.underline, true);
    EXPECT_EQ(full.strikethrough, false);
    for (int position = 0; position < 6; ++position) {
        const dez::Border& border = full.borders[static_cast<std::size_t>(position)];
        EXPECT_EQ(border.width, position + 1);
        EXPECT_EQ(border.lineStyle, 6 - position);
        const unsigned bgr = 0x102030u * static_cast<unsigned>(position + 1);
        // Swaps the outer bytes to turn the BGR value that was set into RGB. For position 0,
        // 0x102030 becomes 0x302010, as the hex check after the loop shows.
        EXPECT_EQ(border.color, dez::Color::fromRgb((bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF)));
    }
    EXPECT_EQ(full.borders[0].color->hex(), "#302010");
    EXPECT_EQ(full.backgroundColor, dez::Color::fromRgb(0xeeeeee));
    EXPECT_EQ(full.pattern, 3);
    EXPECT_EQ(full.patternColor, dez::Color::fromRgb(0x00ff00));
    EXPECT_EQ(full.horizontal, 2);
    EXPECT_EQ(full.vertical, 7);
    EXPECT_EQ(full.wrapText, true);
    EXPECT_EQ(full.rotate, -90);
    EXPECT_EQ(full.lineSpace, 4);
    EXPECT_EQ(full.shrink, false);
    EXPECT_EQ(full.clip, true);
    EXPECT_EQ(full.locked, true);
    EXPECT_EQ(full.hidden, false);
    EXPECT_EQ(full.numberFormat, "0.00 & <more>");

    EXPECT_EQ(t.name, "Prices & <Totals>");
    EXPECT_EQ(t.rowHeight, 18);
    EXPECT_EQ(t.headRowHeight, 24);
    EXPECT_EQ(t.columnWidth, 90);
    ASSERT_EQ(t.columns.size(), 3u);
    // Column 0 had no width set and is written as −1.
    EXPECT_EQ(t.columns[0].width, -1);
    EXPECT_EQ(t.columns[1].width, 120);
    EXPECT_EQ(styleOf(t.columns[2].styleId).horizontal, 2);
    EXPECT_FALSE(styleOf(t.columns[2].styleId).fontName.has_value());
    ASSERT_EQ(t.headRows.size(), 1u);
    // With one head row, table row r is body row r − 1. The text set at (1, 1) is
    // bodyRows[0].cells[1], the style of row 2 belongs to bodyRows[1], and (3, 2) is
    // bodyRows[2].cells[2].
    ASSERT_EQ(t.bodyRows.size(), 3u);
    EXPECT_EQ(styleOf(t.headRows[0].styleId).bold, true);
    EXPECT_EQ(t.headRows[0].cells[0].text, "Name");
    EXPECT_EQ(t.bodyRows[0].cells[1].text, "a < b & c \"quoted\"\ttab");
    EXPECT_EQ(styleOf(t.bodyRows[0].cells[1].styleId).fontSize, 9);
    // A cell with no style of its own has an empty id.
    EXPECT_EQ(t.bodyRows[0].cells[0].styleId, "");
    EXPECT_EQ(styleOf(t.bodyRows[1].styleId).italic, true);
    EXPECT_EQ(t.bodyRows[2].cells[2].text, "last\nline");  // XML reads CR LF as LF
    ASSERT_EQ(t.headMerges.size(), 1u);
    EXPECT_EQ(t.headMerges[0].top, 0);
    EXPECT_EQ(t.headMerges[0].left, 1);
    EXPECT_EQ(t.headMerges[0].right, 2);
    EXPECT_EQ(t.headMerges[0].bottom, 0);
    ASSERT_EQ(t.bodyMerges.size(), 1u);
    EXPECT_EQ(t.bodyMerges[0].top, 5);
    EXPECT_EQ(t.bodyMerges[0].right, 0);
    EXPECT_EQ(t.bodyMerges[0].bottom, -1);
    // setZVTShowGrid(false) on the document leaves all four grid flags of the table false.
    EXPECT_FALSE(t.headVertical || t.headHorizontal || t.bodyVertical || t.bodyHorizontal);
    EXPECT_TRUE(read.tables[1].columns.empty());
    EXPECT_TRUE(read.tables[1].bodyRows.empty());
    EXPECT_EQ(read.tables[2].name, "T");
}

TEST(Reader, GivesOptionsAndMergesBeforeRowsAndSkipsUnreadRows)
{
    // Table A has two rows. The second holds three cells, the middle one empty, against a single
    // declared column. A body block covers rows 0 to 1 of column 0.
    const std::string xml = documentWith(
        tableWith(rowWith("a1") + "<t:Row><t:Cell>a2</t:Cell><t:Cell /><t:Cell>a2c</t:Cell></t:Row>",
                  "<t:Body><t:Block t:top=\"0\" t:left=\"0\" t:right=\"0\" t:bottom=\"1\" /></t:Body>", "A")
        + tableWith(rowWith("b1"), "", "B") + tableWith(rowWith("c1"), "", "C"));
    Reader reader = Reader::fromMemory(xml, {}, "pull.xml");
    EXPECT_EQ(reader.fileName(), "pull.xml");
    EXPECT_EQ(reader.lastModified(), "12/12/26 14:16:34");
    dez::Table table;
    dez::Row row;
    // Starts at Head, so the check below shows that nextRow sets it to Body.
    Section section = Section::Head;
    // nextTable fills the name, options and merge blocks before any row is pulled. bodyRows stays
    // empty because rows come one at a time through nextRow.
    ASSERT_TRUE(reader.nextTable(table));
    EXPECT_EQ(table.name, "A");
    ASSERT_EQ(table.bodyMerges.size(), 1u);
    EXPECT_EQ(table.bodyMerges[0].bottom, 1);
    EXPECT_FALSE(table.bodyVertical);
    EXPECT_TRUE(table.bodyRows.empty());
    // The widest row is known before the first row, beyond the one column.
    EXPECT_EQ(table.widestRow, 3);
    ASSERT_TRUE(reader.nextRow(row, section));
    EXPECT_EQ(section, Section::Body);
    EXPECT_EQ(row.cells.at(0).text, "a1");
    EXPECT_GT(row.line, 1);
    // The rest of table A and all of table B are passed over.
    ASSERT_TRUE(reader.nextTable(table));
    ASSERT_TRUE(reader.nextTable(table));
    EXPECT_EQ(table.name, "C");
    EXPECT_EQ(table.widestRow, 1);
    ASSERT_TRUE(reader.nextRow(row, section));
    EXPECT_EQ(row.cells.at(0).text, "c1");
    EXPECT_FALSE(reader.nextRow(row, section));
    // Once the end is reached, each further call keeps returning false.
    EXPECT_FALSE(reader.nextTable(table));
    EXPECT_FALSE(reader.nextTable(table));
}

TEST(Reader, ReportsProgressOfBothPasses)
{
    std::string rows;
    // Twenty thousand rows make the input long enough for the second pass to report several times.
    for (int r = 0; r < 20000; ++r) rows += rowWith("row " + std::to_string(r) + " of the table");
    const std::string xml = documentWith(tableWith(rows));
    std::vector<dez::ReadProgress> seen;
    ReadOptions options;
    options.progress = [&](const dez::ReadProgress& p) { seen.push_back(p); };
    Reader reader = Reader::fromMemory(xml, options);
    // Pass 1 is over once the reader is open.
    ASSERT_FALSE(seen.empty());
    const auto total = static_cast<long long>(xml.size());
    // Collects the bytes-read figures of one pass. It also checks that every report, from either
    // pass, gives two passes and the whole input size.
    const auto inPass = [&](int pass) {
        std::vector<long long> bytes;
        for (const dez::ReadProgress& p : seen) {
            EXPECT_EQ(p.passes, 2);
            EXPECT_EQ(p.bytesTotal, total);
            if (p.pass == pass) bytes.push_back(p.bytesRead);
        }
        return bytes;
    };
    EXPECT_EQ(inPass(1).back(), total);
    dez::Table table;
    dez::Row row;
    Section section;
    ASSERT_TRUE(reader.nextTable(table));
    while (reader.nextRow(row, section)) {
    }
    const std::vector<long long> second = inPass(2);
    EXPECT_GT(second.size(), 2u);  // a few chunks, not one call
    // is_sorted allows equal neighbours: progress may repeat a figure but never goes back.
    EXPECT_TRUE(std::is_sorted(second.begin(), second.end()));
    EXPECT_EQ(second.back(), total);
}

// The counts come from the first pass, so a consumer knows them before the
// first row (to decide a merge block that reaches to the last row, say).
TEST(Reader, GivesEachTablesRowCountsBeforeItsRows)
{
    const std::string wide = "<t:Row><t:Cell>1</t:Cell><t:Cell>2</t:Cell><t:Cell>3</t:Cell></t:Row>\r\n";
    std::string withHead = tableWith(rowWith("b1") + wide + rowWith("b3"), "", "H");
    // Inserting with length 0 at <t:Body> puts a t:Head of two rows before the body. No blocks are
    // given, so the first <t:Body> is the table's own.
    withHead.replace(withHead.find("<t:Body>"), 0, "<t:Head>" + rowWith("h1") + rowWith("h2") + "</t:Head>");
    const std::string xml = documentWith(withHead + tableWith("", "", "Empty"));
    Reader reader = Reader::fromMemory(xml);
    dez::Table table;
    ASSERT_TRUE(reader.nextTable(table));
    EXPECT_EQ(table.headRowCount, 2);
    EXPECT_EQ(table.bodyRowCount, 3);
    // The body rows b1, wide and b3 make three rows, and the widest has three cells.
    EXPECT_EQ(table.widestRow, 3);
    ASSERT_TRUE(reader.nextTable(table));
    EXPECT_EQ(table.name, "Empty");
    EXPECT_EQ(table.headRowCount + table.bodyRowCount + table.widestRow, 0);
}

TEST(Reader, ReadsStandardInputThroughAPipe)
{
    const std::string xml = documentWith(tableWith(rowWith("piped")));
    int fds[2];
    // Stdin is swapped for the pipe's read end and restored from savedStdin on both the normal
    // path and the throwing path, so later tests read the real stdin.
    ASSERT_EQ(::pipe(fds), 0);
    const int savedStdin = ::dup(STDIN_FILENO);
    ASSERT_EQ(::dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
    ::close(fds[0]);
    // Writing from another thread keeps a write larger than the pipe buffer from blocking before
    // reading starts. Closing the write end gives the reader its end of file.
    std::thread writer([&] {
        EXPECT_EQ(::write(fds[1], xml.data(), xml.size()), static_cast<ssize_t>(xml.size()));
        ::close(fds[1]);
    });
    Document read;
    try {
        // The path "-" reads standard input.
        read = dez::readDocument("-");
    } catch (...) {
        writer.join();
        ::dup2(savedStdin, STDIN_FILENO);
        throw;
    }
    writer.join();
    ::dup2(savedStdin, STDIN_FILENO);
    ::close(savedStdin);
    ASSERT_EQ(read.tables.size(), 1u);
    EXPECT_EQ(read.tables[0].bodyRows.at(0).cells.at(0).text, "piped");

    // A named pipe is copied too: it cannot be read twice.
    dez::test::TempDir dir;
    const std::string fifo = dir.file("fifo.xml");
    // Opening a FIFO blocks until the other side opens, so the writer runs in its own thread.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread fifoWriter([&] { dez::test::writeFile(fifo, xml); });
    const Document fromFifo = dez::readDocument(fifo);
    fifoWriter.join();
    EXPECT_EQ(fromFifo.tables.at(0).bodyRows.at(0).cells.at(0).text, "piped");
}

// libxml2 refuses texts over 10 MB unless its size limits are lifted.
TEST(Reader, ReadsAHundredMegabyteCell)
{
    // 100 MiB of x, with five bytes in the middle replaced by the escaped ampersand. After the
    // document is built, the same five bytes become a single &, giving the text expected back:
    // 104857600 bytes in, 104857596 out.
    std::string text(100 * 1024 * 1024, 'x');
    text.replace(text.size() / 2, 5, "&amp;");
    const std::string xml = documentWith(tableWith(rowWith(text) + rowWith("after")));
    text.replace(text.size() / 2, 5, "&");
    const Document read = dez::readDocumentFromMemory(xml);
    ASSERT_EQ(read.tables.at(0).bodyRows.size(), 2u);
    // EXPECT_TRUE on a comparison rather than EXPECT_EQ, so a failure does not print 100 MiB.
    EXPECT_TRUE(read.tables[0].bodyRows[0].cells.at(0).text == text);
    EXPECT_EQ(read.tables[0].bodyRows[1].cells.at(0).text, "after");
}

// What a file is not is said before where a parser stopped in it.
TEST(Reader, FileErrorsSayWhatIsWrongWithTheFile)
{
    dez::test::TempDir dir;
    dez::test::writeFile(dir.file("empty.xml"), "");
    dez::test::writeFile(dir.file("data.csv"), "name,price\nsalt,1.20\n");
    dez::test::writeFile(dir.file("bom.csv"), "\xEF\xBB\xBF  name,price\n");
    // Each case pairs a path with the whole message, and error.file() must give back the path as
    // passed.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/nonexistent/dir/report.xml", "/nonexistent/dir/report.xml: cannot open: No such file or directory"},
        {dir.path(), dir.path() + ": cannot read: is a directory"},
        {dir.file("empty.xml"), dir.file("empty.xml") + ": the file is empty"},
        {dir.file("data.csv"), dir.file("data.csv") + ":1:1: not an XML document"},
        {dir.file("bom.csv"), dir.file("bom.csv") + ":1:3: not an XML document"},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        try {
            dez::readDocument(path);
            ADD_FAILURE() << "no error";
        } catch (const ReadError& error) {
            EXPECT_EQ(error.what(), expected);
            EXPECT_EQ(error.file(), path);
        }
    }
}

// A stream is parsed while it is copied: the first error ends the copy, so
// an endless or huge input that is not a document costs almost nothing.
TEST(Reader, StreamsStopAtTheFirstError)
{
    std::signal(SIGPIPE, SIG_IGN);  // the writer learns of the end from EPIPE
    try {
        // /dev/zero never ends, so this returns only because reading stops at the first byte that
        // cannot begin a document.
        dez::readDocument("/dev/zero");
        ADD_FAILURE() << "no error";
    } catch (const ReadError& error) {
        EXPECT_EQ(std::string(error.what()), "/dev/zero:1:1: not an XML document");
    }

    struct StreamCase {
        const char* label;
        std::string start;
        char filler;
        const char* message;
    };
    const std::vector<StreamCase> cases = {
        {"text", "garbage\n", 'x', "not an XML document"},
        {"NUL bytes in a document", std::string(kHead) + "<Styles>", '\0', ":4:9: a NUL byte"},
        {"text after the root", documentWith(""), 'x', "Extra content"},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.label);
        dez::test::TempDir dir;
        const std::string fifo = dir.file("stream.xml");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::size_t written = 0;
        // 256 MiB are offered, against the 16 MiB the check below allows to be written.
        constexpr std::size_t kOffered = std::size_t(256) << 20;
        std::thread writer([&] {
            // Blocks until the reader opens the FIFO.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) return;
            // The first chunk carries the start plus 64 KiB of filler; later chunks are filler
            // only.
            std::string chunk = c.start + std::string(64 * 1024, c.filler);
            while (written < kOffered) {
                const ssize_t count = ::write(fd, chunk.data(), chunk.size());
                // Stops when a write fails or writes nothing, as happens once the reader has
                // closed its end.
                if (count <= 0) break;
                written += static_cast<std::size_t>(count);
                chunk.assign(64 * 1024, c.filler);
            }
            ::close(fd);
        });
        try {
            dez::readDocument(fifo);
            ADD_FAILURE() << "no error";
        } catch (const ReadError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        writer.join();
        // Less than 16 MiB written shows the reader stopped long before the 256 MiB on offer.
        EXPECT_LT(written, std::size_t(16) << 20);
    }
}

struct ErrorCase {
    const char* label;
    std::string bytes;
    const char* message;  // part of what()
    int line;             // 0: not checked
};

TEST(ReadErrors, NameFileLineColumnAndWhatWasExpected)
{
    const std::string cellInBody = documentWith(tableWith("<t:Cell>x</t:Cell>\r\n"));
    const std::vector<ErrorCase> cases = {
        {"empty", "", "the file is empty", 0},
        {"not XML", "hello", "report.xml:1:", 1},
        {"wrong root", "<?xml version=\"1.0\"?>\n<Workbook/>", "expected DocRoot as the root element, found Workbook",
         2},
        {"cell outside row", cellInBody, "t:Cell outside t:Row", 8},
        {"row outside body", documentWith("<t:Row xmlns:t=\"http://dez.invalid/Table\"/>"),
         "t:Row outside t:Head or t:Body", 0},
        {"width not a number",
         documentWith(tableWith("")).replace(documentWith(tableWith("")).find("t:width=\"-1\""), 12, "t:width=\"1x\""),
         "t:width: expected an integer, found \"1x\"", 0},
        {"number too large",
         documentWith(tableWith(
             "", "<t:Body><t:Block t:top=\"2147483648\" t:left=\"0\" t:right=\"0\" t:bottom=\"0\" /></t:Body>")),
         "t:top: expected an integer", 0},
        {"block without bottom",
         documentWith(tableWith("", "<t:Body><t:Block t:top=\"0\" t:left=\"0\" t:right=\"0\" /></t:Body>")),
         "t:Block needs", 0},
        {"flag not a boolean",
         documentWith(tableWith(""))
             .replace(documentWith(tableWith("")).find("t:bodyVertical=\"false\""), 22, "t:bodyVertical=\"no\""),
         "t:bodyVertical: expected true or false, found \"no\"", 0},
        {"bad colour", documentWith("", "<c:Style id=\"s0\"><c:Font color=\"red\" /></c:Style>"),
         "color: expected a colour #rrggbb, found \"red\"", 0},
        {"bad border position",
         documentWith("", "<c:Style id=\"s0\"><c:Borders><c:Border position=\"middle\" /></c:Borders></c:Style>"),
         "position: expected top, left", 0},
        {"truncated", documentWith(tableWith(rowWith("x"))).substr(0, 700), "report.xml:", 0},
        {"not UTF-8", documentWith(tableWith(rowWith("Caf\xE9"))), "not UTF-8", 9},
        {"undefined entity", documentWith(tableWith(rowWith("&nbsp;"))), "nbsp", 9},
        {"styles after a table", documentWith(tableWith("") + "<Styles/>"), "Styles after the first Table", 0},
        {"head after body", documentWith(tableWith("</t:Body><t:Head>" + rowWith("h") + "</t:Head><t:Body>")),
         "t:Head after t:Body", 0},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            // Every message must start with the name passed here. It is followed by line:column:
            // when a line is known and by a single space otherwise.
            dez::readDocumentFromMemory(c.bytes, {}, "report.xml");
            ADD_FAILURE() << "no error";
        } catch (const ReadError& error) {
            const std::string what = error.what();
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
            EXPECT_EQ(what.rfind("report.xml:", 0), 0u) << what;
            if (c.line) {
                EXPECT_EQ(error.line(), c.line) << what;
            }
            if (error.line() > 0)
                EXPECT_EQ(what, "report.xml:" + std::to_string(error.line()) + ":" + std::to_string(error.column())
                                    + ": " + error.message());
            else
                EXPECT_EQ(what, "report.xml: " + error.message());
        }
    }
}

TEST(ReadErrors, NonUtf8SuggestsTheCodePageAndTheReaderStaysFailed)
{
    const std::string xml = documentWith(tableWith(rowWith("ok")) + tableWith(rowWith("Caf\xE9")));
    try {
        dez::readDocumentFromMemory(xml, {}, "old.xml");
        FAIL() << "no error";
    } catch (const ReadError& error) {
        EXPECT_NE(error.message().find("code page"), std::string::npos) << error.what();
        // Besides the hint in its text, the error carries a flag for a missing code page. The bad
        // byte is in the second table, after a first table that reads fine.
        EXPECT_TRUE(error.needsCodePage());
        EXPECT_GT(error.column(), 0);
    }
}

TEST(Warnings, UnknownNamesAndUndefinedStylesAreReportedOnceAndSkipped)
{
    // The row and cells use s9, which no style defines, and an attribute t:future. The first cell
    // also holds an unknown t:Note element; its whole content, inner t:Cell included, is dropped,
    // leaving a and b joined.
    const std::string rows =
        "<t:Row t:mergeable=\"true\" t:resizeable=\"true\" t:height=\"-1\" t:styleID=\"s9\" t:future=\"1\">"
        "<t:Cell t:styleID=\"s9\">a<t:Note>skipped <t:Cell>inner</t:Cell></t:Note>b</t:Cell>"
        "<t:Cell t:styleID=\"s0\">c</t:Cell></t:Row>\r\n"
        + rowWith("d") + "<t:Row t:future=\"2\"><t:Cell t:styleID=\"s9\">e</t:Cell></t:Row>\r\n";
    // An unknown element before the table holds a Table that is not read as one, so exactly one
    // table comes back.
    const std::string xml = documentWith("<x:Extra xmlns:x=\"urn:later\"><Table/></x:Extra>\r\n" + tableWith(rows),
                                         "<c:Style id=\"s0\" />");
    const Document read = dez::readDocumentFromMemory(xml, {}, "w.xml");
    ASSERT_EQ(read.tables.size(), 1u);
    const auto& body = read.tables[0].bodyRows;
    ASSERT_EQ(body.size(), 3u);
    EXPECT_EQ(body[0].cells.at(0).text, "ab");
    EXPECT_EQ(body[0].cells.at(0).styleId, "s9");
    EXPECT_EQ(body[0].cells.at(1).text, "c");
    // Four warnings, in file order: x:Extra; s9, once though it is used three times; t:future,
    // once though it appears twice; t:Note.
    ASSERT_EQ(read.warnings.size(), 4u) << ::testing::PrintToString(read.warnings);
    EXPECT_NE(read.warnings[0].find("element x:Extra"), std::string::npos) << read.warnings[0];
    EXPECT_NE(read.warnings[1].find("t:styleID \"s9\" names no style"), std::string::npos) << read.warnings[1];
    EXPECT_NE(read.warnings[2].find("t:future"), std::string::npos) << read.warnings[2];
    EXPECT_NE(read.warnings[3].find("element t:Note"), std::string::npos) << read.warnings[3];
    for (const std::string& warning : read.warnings) EXPECT_EQ(warning.rfind("w.xml:", 0), 0u) << warning;

    Reader reader = Reader::fromMemory(xml);
    dez::Table table;
    ASSERT_TRUE(reader.nextTable(table));
    ASSERT_FALSE(reader.warnings().empty());
    // The pull reader gives warnings with a kind. x:Extra comes before the first table, so its
    // warning is already there after one nextTable.
    EXPECT_EQ(reader.warnings()[0].kind, dez::Warning::Kind::UnknownName);
}

// A style costs its id and little more: styles with the same attributes
// share them, so a million empty styles do not take a million copies.
TEST(Styles, SameAttributesAreKeptOnceAndFoundById)
{
    std::string styles;
    for (int i = 0; i < 20000; ++i) styles += "<c:Style id=\"s" + std::to_string(i) + "\" />";
    styles +=
        "<c:Style id=\"red\"><c:Font color=\"#FF0000\" /></c:Style>"
        "<c:Style id=\"red2\"><c:Font color=\"#ff0000\" /></c:Style>"
        "<c:Style id=\"s7\"><c:Font bold=\"true\" /></c:Style>";  // defined twice: the first counts
    Reader reader = Reader::fromMemory(documentWith(tableWith(rowWith("a")), styles));
    // 20000 empty styles plus red and red2; the second definition of s7 is not counted.
    EXPECT_EQ(reader.styleCount(), 20002u);
    const dez::Style* first = reader.findStyle("s0");
    ASSERT_NE(first, nullptr);
    // s0 and s19999 return the same pointer because styles with equal attributes share one object,
    // and that shared object carries no id.
    EXPECT_EQ(reader.findStyle("s19999"), first);
    // s7 keeps its first, empty definition, so it is not bold.
    EXPECT_EQ(reader.findStyle("s7"), first);
    EXPECT_FALSE(first->bold.has_value());
    EXPECT_TRUE(first->id.empty());
    const dez::Style* red = reader.findStyle("red");
    ASSERT_NE(red, nullptr);
    // #FF0000 and #ff0000 are the same colour, so red and red2 share one object too.
    EXPECT_EQ(reader.findStyle("red2"), red);
    EXPECT_EQ(red->fontColor, (dez::Color {255, 0, 0}));
    EXPECT_EQ(reader.findStyle("s20000"), nullptr);
    EXPECT_EQ(reader.findStyle(""), nullptr);
    ASSERT_EQ(reader.warnings().size(), 1u);
    EXPECT_NE(reader.warnings()[0].message.find("\"s7\" is defined twice"), std::string::npos);

    // readDocument gives every style with its id, in file order.
    const Document read = dez::readDocumentFromMemory(documentWith(tableWith(rowWith("a")), styles));
    // Here each style keeps its own id. The duplicate s7 is again left out, and red2 comes back
    // with lower-case hex.
    ASSERT_EQ(read.styles.size(), 20002u);
    EXPECT_EQ(read.styles[1].id, "s1");
    EXPECT_EQ(read.styles[20001].id, "red2");
    EXPECT_EQ(read.styles[20001].fontColor->hex(), "#ff0000");
}

// Each undefined id is named once, up to a cap; past it one warning says there are more.
TEST(Styles, UndefinedIdsAreWarnedAboutUpToACap)
{
    std::string rows;
    // 300 cells name 150 ids, u0 to u149; each is used twice and none is defined.
    for (int i = 0; i < 300; ++i)
        rows += "<t:Row><t:Cell t:styleID=\"u" + std::to_string(i % 150) + "\">x</t:Cell></t:Row>\r\n";
    const Document read = dez::readDocumentFromMemory(documentWith(tableWith(rows)));
    // 100 warnings naming ids in first-use order, then one saying there are more.
    ASSERT_EQ(read.warnings.size(), 101u);
    EXPECT_NE(read.warnings[0].find("t:styleID \"u0\" names no style"), std::string::npos);
    EXPECT_NE(read.warnings[99].find("\"u99\""), std::string::npos);
    EXPECT_NE(read.warnings[100].find("more t:styleID values that name no style"), std::string::npos);
    EXPECT_EQ(read.tables.at(0).bodyRows.at(299).cells.at(0).styleId, "u149");  // the cell keeps what it says
}

// Each fixture is refused with the options used for every file, quickly.
TEST(HostileInput, RefusedFastWithTheProductionOptions)
{
    // Each entity from b to h repeats the one before it 16 times, so &h; stands for 16^7, that is
    // 268435456, copies of a's text.
    const std::string laughs =
        "<!DOCTYPE DocRoot [\n"
        " <!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n"
        " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
        " <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
        " <!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
        " <!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
        " <!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n"
        " <!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n"
        " <!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">\n"
        "]>\n";
    std::string deep = "<?xml version=\"1.0\"?><DocRoot>";
    // 100000 open elements, none of them closed.
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    const std::vector<std::pair<const char*, std::string>> fixtures = {
        {"external entity",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE DocRoot [ <!ENTITY x SYSTEM \"file:///etc/passwd\"> ]>\n"
         "<DocRoot><DocInfo><c:LastModified "
         "xmlns:c=\"http://dez.invalid/Common\">&x;</c:LastModified></DocInfo></DocRoot>"},
        {"external DTD",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE DocRoot SYSTEM \"http://example.invalid/x.dtd\">\n<DocRoot/>"},
        {"parameter entity",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE DocRoot [ <!ENTITY % p SYSTEM "
         "\"file:///etc/passwd\"> %p; ]>\n<DocRoot/>"},
        {"entity bomb in an element", "<?xml version=\"1.0\"?>\n" + laughs + "<DocRoot><Styles>&h;</Styles></DocRoot>"},
        {"entity bomb in an attribute", "<?xml version=\"1.0\"?>\n" + laughs + "<DocRoot version=\"&h;\"/>"},
        {"nesting", deep},
    };
    for (const auto& [label, bytes] : fixtures) {
        SCOPED_TRACE(label);
        const auto started = std::chrono::steady_clock::now();
        try {
            dez::readDocumentFromMemory(bytes, {}, "hostile.xml");
            ADD_FAILURE() << "read without error";
        } catch (const ReadError& error) {
            const std::string what = error.what();
            // Each DOCTYPE fixture must be refused at the DOCTYPE itself rather than expanded; the
            // deep one must be refused by the nesting limit.
            if (std::string(label) != "nesting")
                EXPECT_NE(what.find("<!DOCTYPE"), std::string::npos) << what;
            else
                EXPECT_NE(what.find("nested more than"), std::string::npos) << what;
        }
        // The wall-clock limit of one second includes the catch.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    }
}

// The processor time this process has used, on every thread: unlike the
// clock on the wall it does not grow when other programs load the machine.
std::chrono::duration<double> cpuTime()
{
    timespec now {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // Seconds and nanoseconds add up into a double count of seconds.
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The first test covers compilers that define __SANITIZE_ADDRESS__ or __SANITIZE_THREAD__; the
// second covers those that answer through __has_feature.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// One long token costs time linear in its length: a parser that rescans the
// unfinished token on every chunk takes many seconds for each of these.
TEST(HostileInput, LongTokensReadInLinearTime)
{
    if (kSanitized) GTEST_SKIP() << "a timing of large inputs; too slow under a sanitizer";
    // 48 << 20 bytes, that is 48 MiB.
    const std::string big(48 << 20, 'x');
    struct TokenCase {
        const char* label;
        std::string xml;
        bool holdsBig;  // the long text comes back as a table name, font name or cell
    };
    // The comment and the processing instruction are skipped whole, so their long text must not
    // show up anywhere; the other cases must bring it back.
    const std::vector<TokenCase> cases = {
        {"comment", documentWith("<!--" + big + "-->" + tableWith(rowWith("a"))), false},
        {"processing instruction", documentWith("<?later " + big + "?>" + tableWith(rowWith("a"))), false},
        {"CDATA", documentWith(tableWith(rowWith("<![CDATA[" + big + "]]>"))), true},
        {"cell text", documentWith(tableWith(rowWith(big))), true},
        {"table name", documentWith(tableWith(rowWith("a"), "", big)), true},
        {"font name",
         documentWith(tableWith(rowWith("a")), "<c:Style id=\"s0\"><c:Font fontName=\"" + big + "\" /></c:Style>"),
         true},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.label);
        const auto started = cpuTime();
        const Document read = dez::readDocumentFromMemory(c.xml);
        EXPECT_LT(cpuTime() - started, std::chrono::seconds(6));
        ASSERT_EQ(read.tables.size(), 1u);
        // Every case has a first row with a first cell, which is "a" unless the long text is the
        // cell.
        const std::string& cell = read.tables[0].bodyRows.at(0).cells.at(0).text;
        // found is true when the cell, the table name or the first style's font name equals the
        // long text.
        const bool found =
            cell == big || read.tables[0].name == big || (!read.styles.empty() && read.styles[0].fontName == big);
        EXPECT_EQ(found, c.holdsBig);
    }
}

// libxml2 compares each attribute of an element with every other one.
TEST(HostileInput, ManyAttributesOnOneElementAreRefusedQuickly)
{
    std::string attributes;
    // 200000 attributes, twenty times the limit of 10000 that the message names.
    for (int i = 0; i < 200000; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
    std::string many = documentWith(tableWith(rowWith("a")));
    // Inserted just after "<t:Row" and before its space, so the row's own attributes follow the
    // new ones.
    many.replace(many.find("<t:Row ") + 6, 0, attributes);
    const auto started = std::chrono::steady_clock::now();
    try {
        dez::readDocumentFromMemory(many, {}, "wide.xml");
        ADD_FAILURE() << "no error";
    } catch (const ReadError& error) {
        EXPECT_NE(std::string(error.what()).find("more than 10000 attributes on one element"), std::string::npos)
            << error.what();
        EXPECT_GT(error.line(), 1);
        EXPECT_GT(error.column(), 1);
    }
    // A sanitizer slows parsing, so the limit there is 20 seconds instead of 2.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(kSanitized ? 20 : 2));
}

// Older producers wrote the host's code page raw and did not escape texts.
TEST(OlderProducers, CodePageIsConvertedBeforeParsing)
{
    // Raw single-byte text in the table name, a cell and a font name, as an older producer wrote
    // it.
    const std::string xml = documentWith(tableWith(rowWith("Caf\xE9 \x80 5") + rowWith("\xFC"), "", "Men\xFC"),
                                         "<c:Style id=\"s0\"><c:Font fontName=\"Gr\xF6\xDF"
                                         "e\" /></c:Style>");
    ReadOptions options;
    options.codePage = "CP1252";
    // The bytes are converted to UTF-8 before parsing, so names and texts come back in UTF-8.
    const Document read = dez::readDocumentFromMemory(xml, options);
    ASSERT_EQ(read.tables.size(), 1u);
    EXPECT_EQ(read.tables[0].name, "Men\xC3\xBC");
    EXPECT_EQ(read.tables[0].bodyRows.at(0).cells.at(0).text, "Caf\xC3\xA9 \xE2\x82\xAC 5");
    EXPECT_EQ(read.styles.at(0).fontName,
              "Gr\xC3\xB6\xC3\x9F"
              "e");

    options.codePage = "SHIFT_JIS";
    const Document japanese =
        dez::readDocumentFromMemory(documentWith(tableWith(rowWith("\x93\xFA\x96\x7B"))), options);
    EXPECT_EQ(japanese.tables.at(0).bodyRows.at(0).cells.at(0).text, "\xE6\x97\xA5\xE6\x9C\xAC");

    // An unknown code page is an error.
    options.codePage = "NO-SUCH-CODE-PAGE";
    EXPECT_THROW(dez::readDocumentFromMemory(xml, options), ReadError);
    options.codePage = "UTF-8";
    try {
        dez::readDocumentFromMemory(xml, options, "bad.xml");
        FAIL() << "no error";
    } catch (const ReadError& error) {
        EXPECT_EQ(error.line(), 4) << error.what();  // the font name
    }
}

std::string inCodePage(const std::string& utf8, const char* codePage)
{
    // Converts UTF-8 text into the given code page for a fixture. A failure is recorded as a test
    // failure, but the function still returns whatever was converted.
    iconv_t converter = ::iconv_open(codePage, "UTF-8");
    EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1)) << codePage;
    // Four times the input plus 16 bytes of room, enough for two-byte UTF-16 and a byte-order
    // mark.
    std::string in = utf8, out(utf8.size() * 4 + 16, '\0');
    char* from = in.data();
    char* to = out.data();
    std::size_t left = in.size(), room = out.size();
    EXPECT_NE(::iconv(converter, &from, &left, &to, &room), static_cast<std::size_t>(-1));
    ::iconv_close(converter);
    // room counts the bytes left unused, so the output is cut to what iconv wrote.
    out.resize(out.size() - room);
    return out;
}

// A file in another encoding than UTF-8 reads only when its code page is
// named, whether it declares the encoding or its first bytes show it.
TEST(Encodings, OnlyUtf8ReadsWithoutACodePage)
{
    // The document without its declaration, so declaring() can put one naming any encoding in
    // front.
    const std::string body =
        documentWith(tableWith(rowWith("Caf\xC3\xA9"))).substr(std::strlen("<?xml version=\"1.0\"?>"));
    const auto declaring = [&](const char* encoding) {
        return "<?xml version=\"1.0\" encoding=\"" + std::string(encoding) + "\"?>" + body;
    };
    struct EncodingCase {
        const char* label;
        std::string bytes;
        const char* codePage;  // that reads it
        const char* refusal;   // without it; null: reads as it is
    };
    // For the ASCII and unknown cases, the five bytes of Caf plus the two-byte letter become the
    // four bytes of Cafe, leaving plain ASCII. The second declaring() call builds the same string,
    // so the offset found in it fits.
    const std::vector<EncodingCase> cases = {
        {"UTF-8 declared", declaring("utf-8"), "UTF-8", nullptr},
        {"byte-order mark", "\xEF\xBB\xBF" + declaring("UTF-8"), "UTF-8", nullptr},
        {"Latin-1 declared", inCodePage(declaring("ISO-8859-1"), "ISO-8859-1"), "ISO-8859-1",
         "the file declares the encoding ISO-8859-1, not UTF-8"},
        {"ASCII declared", declaring("US-ASCII").replace(declaring("US-ASCII").find("Caf"), 5, "Cafe"), "US-ASCII",
         "the file declares the encoding US-ASCII, not UTF-8"},
        {"unknown declared", declaring("NO-SUCH-9").replace(declaring("NO-SUCH-9").find("Caf"), 5, "Cafe"), "UTF-8",
         "the file declares the encoding NO-SUCH-9, not UTF-8"},
        {"UTF-16", inCodePage(declaring("UTF-16"), "UTF-16"), "UTF-16", "the file is in UTF-16"},
        {"UTF-16 without a byte-order mark", inCodePage(declaring("UTF-16"), "UTF-16LE"), "UTF-16LE",
         "the file is in UTF-16"},
        {"EBCDIC", inCodePage(declaring("IBM037"), "IBM037"), "IBM037", "the file is in EBCDIC"},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A refusal must name what was found, ask for a code page and set needsCodePage.
        if (c.refusal) {
            try {
                dez::readDocumentFromMemory(c.bytes, {}, "enc.xml");
                ADD_FAILURE() << "read without a code page";
            } catch (const ReadError& error) {
                EXPECT_NE(error.message().find(c.refusal), std::string::npos) << error.what();
                EXPECT_NE(error.message().find("name its code page"), std::string::npos) << error.what();
                EXPECT_TRUE(error.needsCodePage());
            }
        } else {
            EXPECT_EQ(dez::readDocumentFromMemory(c.bytes).tables.at(0).bodyRows.at(0).cells.at(0).text, "Caf\xC3\xA9");
        }
        ReadOptions options;
        options.codePage = c.codePage;
        if (std::string(c.label) == "unknown declared") continue;  // a declaration, not a code page, is unknown
        // Every case except the unknown declaration must then read once its code page is named;
        // the ASCII case gives Cafe.
        const Document read = dez::readDocumentFromMemory(c.bytes, options);
        const std::string expected = std::string(c.label) == "ASCII declared" ? "Cafe" : "Caf\xC3\xA9";
        EXPECT_EQ(read.tables.at(0).bodyRows.at(0).cells.at(0).text, expected);
    }
}

TEST(OlderProducers, RecoverReadsUnescapedTextsLiterallyWithOneWarningPerLine)
{
    const std::string rows =
        "<t:Row t:mergeable=\"true\" t:resizeable=\"true\" t:height=\"-1\" >\r\n"
        "                        <t:Cell>Salt & Pepper <b></t:Cell>\r\n"
        "                        <t:Cell t:styleID=\"s0\">x<y &amp; z</t:Cell>\r\n"
        "                        <t:Cell>fine &amp; well</t:Cell>\r\n"
        "</t:Row>\r\n";
    // A table name with & and < left unescaped.
    const std::string tables = tableWith(rows, "", "Q&A <2024>");
    const std::string styles =
        "\r\n        <c:Style id=\"s0\">\r\n"
        "            <c:Font fontName=\"Fish & Chips\" size=\"10\" />\r\n"
        "            <c:NumberFormat>0 & <x></c:NumberFormat>\r\n"
        "        </c:Style>\r\n";
    // The table name line as the old writer put it: alone on its line.
    std::string xml = documentWith(tables, styles);
    // Line breaks before <Table and before <t:DataStyles leave the table name's tag alone on its
    // line.
    xml.replace(xml.find("<Table id="), 0, "\r\n");
    xml.replace(xml.find("<t:DataStyles"), 0, "\r\n");

    // Without recover, the unescaped & and < are a parse error.
    EXPECT_THROW(dez::readDocumentFromMemory(xml), ReadError);
    ReadOptions options;
    options.recover = true;
    const Document read = dez::readDocumentFromMemory(xml, options, "old.xml");
    EXPECT_EQ(read.styles.at(0).fontName, "Fish & Chips");
    EXPECT_EQ(read.styles.at(0).fontSize, 10);
    EXPECT_EQ(read.styles.at(0).numberFormat, "0 & <x>");
    ASSERT_EQ(read.tables.size(), 1u);
    EXPECT_EQ(read.tables[0].name, "Q&A <2024>");
    const auto& cells = read.tables[0].bodyRows.at(0).cells;
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].text, "Salt & Pepper <b>");
    EXPECT_EQ(cells[1].text, "x<y &amp; z");  // read literally: the old writer did not escape
    EXPECT_EQ(cells[1].styleId, "s0");
    EXPECT_EQ(cells[2].text, "fine & well");  // well-formed: decoded as usual
    // Five lines need literal reading: the font name, the number format, the table name and the
    // first two cells. The third cell's line parses normally.
    ASSERT_EQ(read.warnings.size(), 5u) << ::testing::PrintToString(read.warnings);
    int previousLine = 0;
    for (const std::string& warning : read.warnings) {
        EXPECT_NE(warning.find("read literally"), std::string::npos) << warning;
        // The number after the first colon of "old.xml:line:..." is the line. Lines must strictly
        // increase, one warning per line.
        const int line = std::stoi(warning.substr(warning.find(':') + 1));
        EXPECT_GT(line, previousLine) << warning;
        previousLine = line;
    }

    ReadOptions both;
    both.recover = true;
    both.codePage = "CP1252";
    // With both options set, the bytes are converted and the unescaped & is read literally.
    const Document converted = dez::readDocumentFromMemory(documentWith(tableWith(rowWith("Caf\xE9 & Bar"))), both);
    EXPECT_EQ(converted.tables.at(0).bodyRows.at(0).cells.at(0).text, "Caf\xC3\xA9 & Bar");
}

}  // namespace
