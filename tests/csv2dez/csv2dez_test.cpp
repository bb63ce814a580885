// End-to-end tests of csv2dez: each runs the built program on small files and
// reads the saved document back with libxml2.
#include "support/test_support.h"

#include <dez/version.h>

#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <zlib.h>

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using dez::test::readFile;
using dez::test::TempDir;
using dez::test::writeFile;
using Rows = std::vector<std::vector<std::string>>;

// What one run of the tool gave: its exit status (or 128 plus the signal number when a signal
// ended it), and everything it wrote to standard output and standard error.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs csv2dez in `dir` with `args`, `input` on its standard input, and its
// stderr on a pipe or, with `terminal`, on a pseudo-terminal.
Outcome runTool(const std::string& dir, const std::vector<std::string>& args, const std::string& input = "",
                bool terminal = false, const std::string& stdinPath = "")
{
    // Three channels, each with its read end in [0] and write end in [1]. The child reads in[0]
    // and writes out[1] and err[1]; the parent keeps the other ends.
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe failed");
    if (terminal) {
        // openpty puts the master in err[0] for the parent and the slave in err[1] for the child,
        // so the tool's standard error is a terminal.
        if (::openpty(&err[0], &err[1], nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    } else if (::pipe(err) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        // A file named by stdinPath, relative to `dir`, replaces the pipe, so the tool's standard
        // input is a regular file.
        if (!stdinPath.empty()) {
            const int fd = ::open((dir + "/" + stdinPath).c_str(), O_RDONLY);
            // 125, 126 and 127 mark setup failures in the child, apart from the 0, 1 and 2 the
            // tests expect from the tool.
            if (fd < 0) ::_exit(125);
            ::dup2(fd, 0);
            ::close(fd);
        }
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // The child must drop its copy of in[1], or its own standard input would never reach end
        // of file. The other copies go too, leaving only descriptors 0 to 2.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        // argv[0] is the program's path; execv needs the list to end in a null pointer.
        std::vector<char*> argv {const_cast<char*>(CSV2DEZ_PATH)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(CSV2DEZ_PATH, argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);

    Outcome run;
    std::size_t written = 0;
    // Non-blocking, so a full pipe never stalls the parent while the child waits for the parent to
    // read its output.
    int stdinFd = in[1];
    ::fcntl(stdinFd, F_SETFL, O_NONBLOCK);
    // With no input, the pipe is closed at once so the tool reads end of file straight away.
    if (input.empty()) ::close(stdinFd), stdinFd = -1;
    bool outOpen = true, errOpen = true;
    char buffer[65536];
    // Runs until both output streams have ended, feeding standard input along the way while it is
    // open.
    while (outOpen || errOpen) {
        // poll ignores a negative descriptor, so ended streams and a closed standard input drop
        // out without rebuilding the set.
        pollfd fds[3] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}, {stdinFd, POLLOUT, 0}};
        // A minute without any event, or a failing poll, ends the loop with the output gathered so
        // far.
        if (::poll(fds, 3, 60000) <= 0) break;
        for (int i = 0; i < 2; ++i) {
            if (!fds[i].revents) continue;
            // An event may be a hang-up without data; read then returns 0 and the stream is marked
            // closed.
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            // A pseudo-terminal reports EIO once the child has closed it.
            if (n <= 0) {
                (i == 0 ? outOpen : errOpen) = false;
                continue;
            }
            (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(n));
        }
        if (stdinFd >= 0 && fds[2].revents) {
            // Writes as much as the pipe takes; `written` carries the remainder over to the next
            // round.
            const ssize_t n = ::write(stdinFd, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            // A failed write or the last byte closes the pipe, which the tool then reads as end of
            // file.
            if (n < 0 || written == input.size()) ::close(stdinFd), stdinFd = -1;
        }
    }
    // Still open only when the loop ended before all the input was taken.
    if (stdinFd >= 0) ::close(stdinFd);
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // E.g. a child killed by signal 9 gives 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// --- Reading a saved document -------------------------------------------

std::string name(const xmlNode* node)
{
    // libxml2 keeps an element's local name in `name`, so prefixes never take part in the
    // comparisons below.
    return reinterpret_cast<const char*>(node->name);
}

// Direct element children only, matched by local name in any namespace; a null parent gives none.
std::vector<xmlNode*> children(xmlNode* parent, const std::string& localName)
{
    std::vector<xmlNode*> found;
    for (xmlNode* node = parent ? parent->children : nullptr; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE && name(node) == localName) found.push_back(node);
    return found;
}

xmlNode* child(xmlNode* parent, const std::string& localName)
{
    const auto found = children(parent, localName);
    return found.empty() ? nullptr : found.front();
}

// Attributes default to the table namespace; pass nullptr for one without a namespace. A null node
// gives "".
std::string attribute(xmlNode* node, const char* attributeName, const char* ns = dez::test::kTableNs)
{
    if (!node) return "";
    xmlChar* value =
        ns ? xmlGetNsProp(node, BAD_CAST attributeName, BAD_CAST ns) : xmlGetNoNsProp(node, BAD_CAST attributeName);
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

// All text below the node joined, with references already resolved, so a cell reads back as the
// literal text the CSV held.
std::string content(xmlNode* node)
{
    xmlChar* value = xmlNodeGetContent(node);
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

// Each Row of the group as a list of its cell texts; a null group gives no rows.
Rows cellRows(xmlNode* group)
{
    Rows rows;
    for (xmlNode* row : children(group, "Row")) {
        rows.emplace_back();
        for (xmlNode* cell : children(row, "Cell")) rows.back().push_back(content(cell));
    }
    return rows;
}

// One table of a saved document, as the tests look at it.
struct Table {
    std::string id;
    Rows head;
    Rows body;
    std::vector<std::string> widths;
    std::vector<std::string> columnStyles;
    std::string headStyle;  // style of the first head row
    std::string grid;       // t:bodyVertical of the grid lines

    // Head rows first, then body rows: the order the CSV had them in.
    Rows rows() const
    {
        Rows all = head;
        all.insert(all.end(), body.begin(), body.end());
        return all;
    }
};

// A parsed output file; wellFormed is false and everything else empty when it does not parse.
struct Saved {
    bool wellFormed = false;
    std::vector<Table> tables;
    // Style elements by their id attribute. The nodes live in `doc`, so they stay valid only while
    // it is held.
    std::map<std::string, xmlNode*> styles;
    dez::test::XmlDoc doc;

    // Value of `attributeName` on the `element` child of style `id`, e.g.
    // style(id, "Font", "bold"); empty when the style or the element lacks it.
    std::string style(const std::string& id, const std::string& element, const char* attributeName) const
    {
        const auto it = styles.find(id);
        if (it == styles.end()) return "";
        // Style attributes carry no namespace.
        return attribute(child(it->second, element), attributeName, nullptr);
    }
};

Saved load(const std::string& path)
{
    Saved saved;
    saved.doc = dez::test::parseXml(readFile(path));
    if (!saved.doc) return saved;
    saved.wellFormed = true;
    xmlNode* root = xmlDocGetRootElement(saved.doc.get());
    // A document without Styles gives a null child and so no styles.
    for (xmlNode* style : children(child(root, "Styles"), "Style"))
        saved.styles[attribute(style, "id", nullptr)] = style;
    for (xmlNode* element : children(root, "Table")) {
        Table table;
        table.id = attribute(element, "id", nullptr);
        // The sheet holds the grid, an element that is itself also named Table, with its Head,
        // Body and ColumnGroup.
        xmlNode* sheet = child(element, "Sheet");
        xmlNode* grid = child(sheet, "Table");
        table.head = cellRows(child(grid, "Head"));
        table.body = cellRows(child(grid, "Body"));
        for (xmlNode* column : children(child(grid, "ColumnGroup"), "Column")) {
            // width and styleID are read in the table namespace, unlike the attributes inside
            // styles.
            table.widths.push_back(attribute(column, "width"));
            table.columnStyles.push_back(attribute(column, "styleID"));
        }
        table.headStyle = attribute(child(child(grid, "Head"), "Row"), "styleID");
        // Only bodyVertical is read, since the library's writer sets all four grid-line flags from
        // one value.
        table.grid = attribute(child(child(sheet, "SheetOptions"), "GridLine"), "bodyVertical");
        saved.tables.push_back(std::move(table));
    }
    return saved;
}

// Converts `csv` (written as in.csv) with `args` and returns the one table
// of in.xml; fails the test on a non-zero status or any stderr output.
Table convertOne(const std::string& csv, const std::vector<std::string>& args = {})
{
    // Each call gets its own directory, so the default output name, in.xml, can never be left over
    // from another run.
    TempDir dir;
    writeFile(dir.file("in.csv"), csv);
    std::vector<std::string> all = args;
    all.push_back("in.csv");
    const Outcome run = runTool(dir.path(), all);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Saved saved = load(dir.file("in.xml"));
    EXPECT_TRUE(saved.wellFormed);
    EXPECT_EQ(saved.tables.size(), 1u);
    // With no table an empty one is returned, whose rows match only an expectation of no rows.
    return saved.tables.empty() ? Table {} : saved.tables.front();
}

// As a string, to compare with the count of Column elements: ragged rows of 1, 3 and 2 fields give
// "3".
std::string widestRowOf(const Rows& rows)
{
    std::size_t widest = 0;
    for (const auto& row : rows) widest = std::max(widest, row.size());
    return std::to_string(widest);
}

// --- Reading CSV --------------------------------------------------------

struct ParseCase {
    const char* label;
    std::string csv;
    // Options go before the input name, which convertOne appends.
    std::vector<std::string> args;
    Rows rows;
};

TEST(Csv2dezReading, FieldsReadBackAsInTheCsv)
{
    // Each case runs the tool on its CSV with its options and lists every row as it reads back,
    // head included.
    const ParseCase cases[] = {
        {"quoted delimiters, doubled quotes, line breaks",
         "id,text\n1,\"a,b\"\n2,\"say \"\"hi\"\"\"\n3,\"two\nlines\"\n",
         {},
         {{"id", "text"}, {"1", "a,b"}, {"2", "say \"hi\""}, {"3", "two\nlines"}}},
        {"CR LF line ends; XML reads a CR LF inside quotes as LF",
         "a,b\r\n1,\"x\r\ny\"\r\n",
         {},
         {{"a", "b"}, {"1", "x\ny"}}},
        {"byte-order mark skipped", "\xEF\xBB\xBFh1,h2\n1,2\n", {}, {{"h1", "h2"}, {"1", "2"}}},
        {"ragged rows: widest row's columns, the rest empty",
         "a\nb,c,d\ne,f\n",
         {},
         {{"a", "", ""}, {"b", "c", "d"}, {"e", "f", ""}}},
        {"tab-separated", "a\tb,c\n\"x\ty\"\t2\n", {"--tsv"}, {{"a", "b,c"}, {"x\ty", "2"}}},
        {"other delimiter", "a;b,c\n1;2\n", {"--delimiter", ";"}, {{"a", "b,c"}, {"1", "2"}}},
        {"semicolons found without --delimiter",
         "name;price\napple;1,50\n",
         {},
         {{"name", "price"}, {"apple", "1,50"}}},
        {"a named delimiter is not second-guessed", "a;b\n1;2\n", {"--delimiter", ","}, {{"a;b"}, {"1;2"}}},
        {"last line without a line break", "a,b\n1,2", {}, {{"a", "b"}, {"1", "2"}}},
        {"spaces and empty fields kept", " a ,, b \n", {}, {{" a ", "", " b "}}},
        {"blank lines skipped", "a\n\nb\n\n", {}, {{"a"}, {"b"}}},
        {"quotes inside unquoted fields are text", "5'10\",x\"y\n", {}, {{"5'10\"", "x\"y"}}},
        {"text that looks like XML stays literal",
         "AT&amp;T,<b>x</b>,a]]>b,&#65;\n",
         {},
         {{"AT&amp;T", "<b>x</b>", "a]]>b", "&#65;"}}},
        {"UTF-8 passes through", "Zürich,東京\n", {}, {{"Zürich", "東京"}}},
        {"empty input", "", {}, {}},
        {"CR-only line ends", "a,b\r1,\"x\ry\"\r2,3", {}, {{"a", "b"}, {"1", "x\ny"}, {"2", "3"}}},
        {"spaces and tabs after a closing quote skipped", "\"a\" ,\"b\"\t\n\"c\"  ,d\n", {}, {{"a", "b"}, {"c", "d"}}},
        {"tab after a closing quote is the delimiter with --tsv", "\"a\" \tb\n", {"--tsv"}, {{"a", "b"}}},
        {"--lenient: text after a closing quote joins the field",
         "name,age\n\"Smith\" Jr.,42\n\"Doe\",7\n",
         {"--lenient"},
         {{"name", "age"}, {"Smith\" Jr.,42\n\"Doe", "7"}}},
        {"--skip-lines skips physical lines, quotes and all",
         "Exported 2024-05-01\nby \"ops, \nh1,h2\n1,2\n",
         {"--skip-lines", "2"},
         {{"h1", "h2"}, {"1", "2"}}},
        {"--skip-lines counts CR LF and CR line ends", "t1\r\nt2\rh\n1\n", {"--skip-lines", "2"}, {{"h"}, {"1"}}},
        {"--comment skips records that begin with it, not quoted text",
         "#note, \"x\nh1,h2\n1,\"#kept\n#kept too\"\n# more\n2,#3\n",
         {"--comment", "#"},
         {{"h1", "h2"}, {"1", "#kept\n#kept too"}, {"2", "#3"}}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.label);
        const Table table = convertOne(c.csv, c.args);
        EXPECT_EQ(table.rows(), c.rows);
        // The column count checks that the table is exactly as wide as its widest row.
        EXPECT_EQ(std::to_string(table.widths.size()), widestRowOf(c.rows));
    }
}

TEST(Csv2dezReading, LongInputAcrossReadBlocks)
{
    // Well over one read block, with quoted line breaks all the way through,
    // so that records and line numbers straddle block boundaries.
    std::string csv = "n,text\n";
    // Each record spans two lines, so the input has 1 + 2 * 20000 lines.
    const int records = 20000;
    for (int i = 0; i < records; ++i)
        csv += std::to_string(i) + ",\"first line\nsecond line " + std::to_string(i) + "\"\n";
    const Table table = convertOne(csv, {"--quiet"});
    ASSERT_EQ(table.body.size(), static_cast<std::size_t>(records));
    // Body row i holds record i, because the head takes the first line.
    EXPECT_EQ(table.body[12345], (std::vector<std::string> {"12345", "first line\nsecond line 12345"}));
    EXPECT_EQ(table.body.back(), (std::vector<std::string> {"19999", "first line\nsecond line 19999"}));

    // An open quote near the end is reported on the line where it opens.
    TempDir dir;
    writeFile(dir.file("in.csv"), csv + "x,\"never closed\nmore\n");
    const Outcome run = runTool(dir.path(), {"in.csv"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "in.csv:" + std::to_string(2 + 2 * records)
                           + ": unterminated quoted field (its closing quote is missing)\n");
}

TEST(Csv2dezReading, TextAfterAClosingQuoteIsAnErrorAtItsLineAndColumn)
{
    // Columns count characters from 1, and spaces after a quote are skipped. In "\"Smith\" Jr.,42"
    // the quoted name takes columns 1 to 7 and the space is 8, so the offending J is at 9.
    const struct {
        std::string csv;
        std::string message;
    } cases[] = {
        {"name,age\n\"Smith\" Jr.,42\n\"Doe\",7\n", "data.csv:2:9: text after a closing quote\n"},
        {"a,\"b\" \"c\"\n", "data.csv:1:7: text after a closing quote\n"},
        // Columns count characters, not bytes.
        {"\u00FC,\"\u00F6\"x\n", "data.csv:1:6: text after a closing quote\n"},
        {"a\r\"b\"c\r", "data.csv:2:4: text after a closing quote\n"},
        // A line longer than a read block.
        {std::string(300000, 'y') + ",\"a\"b\n", "data.csv:1:300005: text after a closing quote\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csv);
        TempDir dir;
        // Named data.csv, so each message starts with that name.
        writeFile(dir.file("data.csv"), c.csv);
        const Outcome run = runTool(dir.path(), {"data.csv"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.message);
        // A refused run writes no output file.
        EXPECT_EQ(dir.entries(), (std::vector<std::string> {"data.csv"}));
    }
}

TEST(Csv2dezReading, CharactersXmlCannotCarryBecomeReplacementCharacters)
{
    TempDir dir;
    // Long enough that three NUL and control bytes are no sign of binary data.
    const std::string filler(400, 'x');
    writeFile(dir.file("in.csv"), "h1,h2\n" + filler + ",y\nab" + std::string(1, '\0') + "cd,e\vf\n\"g\fh\",z\n");
    const Outcome run = runTool(dir.path(), {"in.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "in.csv:3: warning: 3 characters that XML cannot carry (NUL or another control character) "
              "saved as U+FFFD, the first on this line\n");
    const Saved saved = load(dir.file("in.xml"));
    ASSERT_TRUE(saved.wellFormed);
    // Body row 0 is the filler line, so the rows with replacements are 1 and 2.
    EXPECT_EQ(saved.tables.at(0).body.at(1), (std::vector<std::string> {"ab\uFFFDcd", "e\uFFFDf"}));
    EXPECT_EQ(saved.tables.at(0).body.at(2), (std::vector<std::string> {"g\uFFFDh", "z"}));
}

std::string encoded(const std::string& utf8, const char* encoding)
{
    const iconv_t cd = ::iconv_open(encoding, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
    // A UTF-8 byte begins at most one character, and none of the encodings used here writes one in
    // more than four bytes.
    std::string out(utf8.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* to = out.data();
    std::size_t toLeft = out.size();
    // One call converts all of it; only a result of -1 throws.
    const std::size_t result = ::iconv(cd, &in, &inLeft, &to, &toLeft);
    ::iconv_close(cd);
    if (result == static_cast<std::size_t>(-1)) throw std::runtime_error("iconv failed");
    // Trims the buffer to the bytes iconv wrote.
    out.resize(out.size() - toLeft);
    return out;
}

TEST(Csv2dezReading, Utf16AndUtf32ByByteOrderMarkOrByName)
{
    const std::string text = "a;b\n\u00FC;\"\u6771\n\u4EAC\"\n";
    const Rows rows = {{"a", "b"}, {"\u00FC", "\u6771\n\u4EAC"}};
    // U+FEFF encoded into each target becomes that encoding's byte-order mark.
    const std::string bom = "\uFEFF";
    const struct {
        const char* label;
        std::string bytes;
        std::vector<std::string> args;
    } cases[] = {
        {"UTF-16LE with a mark", encoded(bom + text, "UTF-16LE"), {}},
        {"UTF-16BE with a mark", encoded(bom + text, "UTF-16BE"), {}},
        {"UTF-32LE with a mark", encoded(bom + text, "UTF-32LE"), {}},
        {"UTF-32BE with a mark", encoded(bom + text, "UTF-32BE"), {}},
        {"a mark overrides --encoding", encoded(bom + text, "UTF-16LE"), {"--encoding", "CP1252"}},
        {"UTF-16 named, with a mark", encoded(bom + text, "UTF-16BE"), {"--encoding", "UTF-16"}},
        {"UTF-16LE named, no mark", encoded(text, "UTF-16LE"), {"--encoding", "UTF-16LE"}},
        {"UTF-16BE named, no mark", encoded(text, "UTF-16BE"), {"--encoding", "utf-16be"}},
        {"CP932, no mark", encoded("a;b\n\uFF5E;\u2460\n", "CP932"), {"--encoding", "CP932"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> args = c.args;
        // ";" is named in every case, so only the encoding decides how the bytes read.
        args.insert(args.end(), {"-d", ";"});
        const Table table = convertOne(c.bytes, args);
        // A prefix test: the CP932 case has text of its own.
        if (std::string(c.label).rfind("CP932", 0) == 0)
            EXPECT_EQ(table.rows(), (Rows {{"a", "b"}, {"\uFF5E", "\u2460"}}));
        else
            EXPECT_EQ(table.rows(), rows);
    }

    // Without a mark or a name, UTF-16 (with enough NUL bytes to be taken for
    // binary data) is not refused in silence: the message names the option
    // that reads it, and that works.
    std::string longer = text;
    Rows longerRows = rows;
    // With eight more lines the text is 60 characters, 58 of them with a NUL byte in UTF-16LE. The
    // 12 characters of `text` alone have only 10, below the 32 that binary data needs.
    for (int i = 0; i < 8; ++i) {
        longer += "cd;ef\n";
        longerRows.push_back({"cd", "ef"});
    }
    TempDir dir;
    writeFile(dir.file("in.csv"), encoded(longer, "UTF-16LE"));
    const Outcome refused = runTool(dir.path(), {"-d", ";", "in.csv"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("--encoding UTF-16LE"), std::string::npos) << refused.err;
    // The refused run leaves nothing behind.
    EXPECT_EQ(dir.entries(), (std::vector<std::string> {"in.csv"}));
    const Outcome advised = runTool(dir.path(), {"-d", ";", "--encoding", "UTF-16LE", "in.csv"});
    EXPECT_EQ(advised.status, 0) << advised.err;
    EXPECT_EQ(load(dir.file("in.xml")).tables.at(0).rows(), longerRows);
}

std::string gzipped(const std::string& bytes)
{
    z_stream zip {};
    // 16 + MAX_WBITS asks zlib for a gzip header and trailer instead of a zlib stream.
    if (::deflateInit2(&zip, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound is large enough for the whole output of a single Z_FINISH call.
    std::string out(::deflateBound(&zip, bytes.size()), '\0');
    zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zip.avail_in = static_cast<uInt>(bytes.size());
    zip.next_out = reinterpret_cast<Bytef*>(out.data());
    zip.avail_out = static_cast<uInt>(out.size());
    const int status = ::deflate(&zip, Z_FINISH);
    out.resize(zip.total_out);
    ::deflateEnd(&zip);
    // Anything but Z_STREAM_END means the output is incomplete.
    if (status != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

TEST(Csv2dezReading, GzipInputIsReadAsItsContent)
{
    TempDir dir;
    // Big enough that the compressed file takes several reads.
    std::string csv = "n,word\n";
    for (int i = 0; i < 100000; ++i) csv += std::to_string(i * 7919 % 100003) + ",w" + std::to_string(i) + "\n";
    writeFile(dir.file("sales.csv.gz"), gzipped(csv));
    const Outcome file = runTool(dir.path(), {"sales.csv.gz"});
    ASSERT_EQ(file.status, 0) << file.err;
    // ".gz" and the extension before it are dropped from the names.
    const Saved saved = load(dir.file("sales.xml"));
    ASSERT_EQ(saved.tables.size(), 1u);
    EXPECT_EQ(saved.tables[0].id, "sales");
    ASSERT_EQ(saved.tables[0].body.size(), 100000u);
    EXPECT_EQ(saved.tables[0].body.back(),
              (std::vector<std::string> {std::to_string(99999 * 7919 % 100003), "w99999"}));

    // From standard input, and gzip files joined end to end, as gunzip reads them.
    const Outcome piped = runTool(dir.path(), {"-", "-o", "piped.xml"}, gzipped("a,b\n1,2\n") + gzipped("3,4\n"));
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(load(dir.file("piped.xml")).tables.at(0).rows(), (Rows {{"a", "b"}, {"1", "2"}, {"3", "4"}}));

    // Damaged or cut-off compressed data is an error, not a short table.
    std::string damaged = gzipped(csv);
    // The bits of one byte in the middle are flipped; the cut file below keeps only the first 1000
    // bytes.
    damaged[damaged.size() / 2] ^= 0x55;
    writeFile(dir.file("damaged.csv.gz"), damaged);
    writeFile(dir.file("cut.csv.gz"), gzipped(csv).substr(0, 1000));
    for (const char* input : {"damaged.csv.gz", "cut.csv.gz"}) {
        SCOPED_TRACE(input);
        // -o bad.xml names the output that must not appear.
        const Outcome run = runTool(dir.path(), {input, "-o", "bad.xml"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(std::string("cannot read \"") + input + "\""), std::string::npos) << run.err;
        // Each failure is exactly one line on standard error.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    const auto left = dir.entries();
    // Neither failed run leaves bad.xml behind.
    EXPECT_EQ(std::count(left.begin(), left.end(), "bad.xml"), 0);
}

TEST(Csv2dezReading, TableIdsStayDistinctAfterEveryChange)
{
    TempDir dir;
    for (const char* name : {"m\u00FCnchen.csv", "m\u00F6nchen.csv", "caf\xE9.csv", "caf\xE8.csv"})
        writeFile(dir.file(name), "a\n1\n");
    // The input's encoding is not the file names'.
    const Outcome named =
        runTool(dir.path(), {"--encoding", "ASCII", "m\u00FCnchen.csv", "m\u00F6nchen.csv", "-o", "a.xml"});
    ASSERT_EQ(named.status, 0) << named.err;
    const Saved a = load(dir.file("a.xml"));
    ASSERT_EQ(a.tables.size(), 2u);
    EXPECT_EQ(a.tables[0].id, "m\u00FCnchen");
    EXPECT_EQ(a.tables[1].id, "m\u00F6nchen");
    // File names that are not UTF-8 lose a character to U+FFFD, and stay apart.
    const Outcome latin1 = runTool(dir.path(), {"caf\xE9.csv", "caf\xE8.csv", "-o", "b.xml"});
    ASSERT_EQ(latin1.status, 0) << latin1.err;
    const Saved b = load(dir.file("b.xml"));
    ASSERT_EQ(b.tables.size(), 2u);
    EXPECT_EQ(b.tables[0].id, "caf\uFFFD");
    EXPECT_EQ(b.tables[1].id, "caf\uFFFD-2");
}

TEST(Csv2dezReading, EncodingNamesTheInputsCodePage)
{
    TempDir dir;
    // CP1252: 0xDF is "ß", 0x80 the euro sign; the file name is UTF-8.
    writeFile(dir.file("Bücher.csv"),
              "Stra\xDF"
              "e,\x80 5\n");
    const Outcome run = runTool(dir.path(), {"--encoding", "CP1252", "Bücher.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Saved saved = load(dir.file("Bücher.xml"));
    ASSERT_EQ(saved.tables.size(), 1u);
    EXPECT_EQ(saved.tables[0].id, "Bücher");
    EXPECT_EQ(saved.tables[0].rows(), (Rows {{"Straße", "€ 5"}}));
}

TEST(Csv2dezReading, TextThatIsNotUtf8IsReportedButConverted)
{
    TempDir dir;
    writeFile(dir.file("in.csv"), "ok\ncaf\xE9\nagain \xE9\n");
    const Outcome run = runTool(dir.path(), {"in.csv"});
    ASSERT_EQ(run.status, 0);
    // One warning per input, at the first bad line.
    EXPECT_EQ(run.err,
              "in.csv:2: warning: text that is not UTF-8 is saved as U+FFFD; "
              "name the input's encoding with --encoding\n");
    // \xEF\xBF\xBD is U+FFFD in UTF-8.
    EXPECT_EQ(load(dir.file("in.xml")).tables.at(0).body.at(0).at(0), "caf\xEF\xBF\xBD");

    // The line named is the bad byte's, also inside a field of several lines.
    writeFile(dir.file("multi.csv"), "h\n\"one\ntwo \xE9\nthree\"\n");
    const Outcome multi = runTool(dir.path(), {"multi.csv"});
    ASSERT_EQ(multi.status, 0);
    EXPECT_EQ(multi.err.substr(0, 21), "multi.csv:3: warning:") << multi.err;

    // In a named encoding, bytes it does not define are reported the same way.
    writeFile(dir.file("cp.csv"), "h\nx\ny\x81\n");
    const Outcome cp = runTool(dir.path(), {"--encoding", "CP1252", "cp.csv"});
    ASSERT_EQ(cp.status, 0);
    EXPECT_EQ(cp.err, "cp.csv:3: warning: text that is not valid CP1252 is saved as U+FFFD\n");
    EXPECT_EQ(load(dir.file("cp.xml")).tables.at(0).body.at(1).at(0), "y\uFFFD");
}

TEST(Csv2dezReading, StandardInput)
{
    TempDir dir;
    // The byte-order mark is dropped, and --name gives the id that standard input has no file name
    // for.
    const Outcome run = runTool(dir.path(), {"-", "--name", "report", "-o", "out.xml"},
                                "\xEF\xBB\xBF"
                                "a,b\n1,\"2\n3\"\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const Saved saved = load(dir.file("out.xml"));
    ASSERT_EQ(saved.tables.size(), 1u);
    EXPECT_EQ(saved.tables[0].id, "report");
    EXPECT_EQ(saved.tables[0].rows(), (Rows {{"a", "b"}, {"1", "2\n3"}}));
}

TEST(Csv2dezReading, SeveralInputsMakeOneDocumentInOrder)
{
    TempDir dir;
    ::mkdir(dir.file("sub").c_str(), 0755);
    writeFile(dir.file("b.csv"), "x\n1\n");
    writeFile(dir.file("a.csv"), "y,z\n2,3\n");
    writeFile(dir.file("sub/a.csv"), "w\n4\n");
    const Outcome run = runTool(dir.path(), {"b.csv", "a.csv", "sub/a.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The output is named after the first input; equal stems get distinct ids.
    const Saved saved = load(dir.file("b.xml"));
    ASSERT_EQ(saved.tables.size(), 3u);
    EXPECT_EQ(saved.tables[0].id, "b");
    EXPECT_EQ(saved.tables[1].id, "a");
    // The second "a" stem gets "-2", in input order.
    EXPECT_EQ(saved.tables[2].id, "a-2");
    EXPECT_EQ(saved.tables[0].rows(), (Rows {{"x"}, {"1"}}));
    EXPECT_EQ(saved.tables[1].rows(), (Rows {{"y", "z"}, {"2", "3"}}));
    EXPECT_EQ(saved.tables[2].rows(), (Rows {{"w"}, {"4"}}));

    // A single input may be named; its default output sits beside it.
    ASSERT_EQ(runTool(dir.path(), {"sub/a.csv", "--name", "R&amp;D \"Q1\""}).status, 0);
    // The id keeps the text as given: "&amp;" is not read as a reference.
    EXPECT_EQ(load(dir.file("sub/a.xml")).tables.at(0).id, "R&amp;D \"Q1\"");
}

// --- Layout and style ---------------------------------------------------

TEST(Csv2dezLayout, HeadRowsAreBoldFilledAndUnderlined)
{
    const std::string csv = "name,qty\nsub,total\napple,3\npear,4\n";
    TempDir dir;
    writeFile(dir.file("in.csv"), csv);
    ASSERT_EQ(runTool(dir.path(), {"in.csv"}).status, 0);
    const Saved saved = load(dir.file("in.xml"));
    const Table& table = saved.tables.at(0);
    const std::string head = table.headStyle;
    ASSERT_FALSE(head.empty());
    EXPECT_EQ(saved.style(head, "Font", "bold"), "true");
    EXPECT_FALSE(saved.style(head, "Interior", "color").empty());
    const auto borders = children(child(saved.styles.at(head), "Borders"), "Border");
    ASSERT_EQ(borders.size(), 1u);
    // The head style has exactly one border, at the bottom.
    EXPECT_EQ(attribute(borders[0], "position", nullptr), "bottom");

    EXPECT_EQ(table.head, (Rows {{"name", "qty"}}));
    EXPECT_EQ(convertOne(csv, {"--head-rows", "2"}).head, (Rows {{"name", "qty"}, {"sub", "total"}}));
    const Table noHead = convertOne(csv, {"--head-rows", "0"});
    EXPECT_TRUE(noHead.head.empty());
    // With no head row, all four lines are body rows.
    EXPECT_EQ(noHead.body.size(), 4u);
    // More head rows than the input has: every row is head, none is invented.
    const Table allHead = convertOne(csv, {"--head-rows", "9"});
    // Nine head rows asked for, four lines present: four head rows and an empty body.
    EXPECT_EQ(allHead.head.size(), 4u);
    EXPECT_TRUE(allHead.body.empty());
}

TEST(Csv2dezLayout, ColumnsOfNumbersAreRightAligned)
{
    // One column per case: a head row of labels, then the body values.
    struct Column {
        const char* label;
        const char* values[2];
        bool right;
    };
    const Column columns[] = {
        {"integers", {"12", "-3"}, true},
        {"decimals", {"2.50", ".5"}, true},
        {"exponents and signs", {"1e3", "+7"}, true},
        {"numbers with a blank", {"5", ""}, true},
        {"padded numbers", {" 42 ", "7"}, true},
        {"one text", {"12", "abc"}, false},
        {"decimal comma", {"1,5", "2"}, false},
        {"percent", {"12%", "3"}, false},
        {"hex", {"0x1F", "1"}, false},
        {"nothing", {"", ""}, false},
    };
    std::string csv;
    // The first line holds the labels, comma-separated, in the order of `columns`.
    for (const Column& column : columns) csv += std::string(csv.empty() ? "" : ",") + column.label;
    for (int row = 0; row < 2; ++row) {
        csv += "\n";
        for (std::size_t c = 0; c < std::size(columns); ++c)
            csv += std::string(c ? "," : "") + "\"" + columns[c].values[row] + "\"";
    }
    csv += "\n";

    TempDir dir;
    writeFile(dir.file("in.csv"), csv);
    ASSERT_EQ(runTool(dir.path(), {"in.csv"}).status, 0);
    const Saved saved = load(dir.file("in.xml"));
    const Table& table = saved.tables.at(0);
    ASSERT_EQ(table.columnStyles.size(), std::size(columns));
    for (std::size_t c = 0; c < std::size(columns); ++c) {
        SCOPED_TRACE(columns[c].label);
        const std::string& style = table.columnStyles[c];
        // A right-aligned column's style has horizontal="right"; any other column has no such
        // attribute, which reads as "".
        EXPECT_EQ(saved.style(style, "Alignment", "horizontal"), columns[c].right ? "right" : "");
    }

    // Without a head row the labels are body values, and no column is all numbers.
    for (const std::string& style : convertOne(csv, {"--head-rows", "0"}).columnStyles) EXPECT_EQ(style, "");
}

TEST(Csv2dezLayout, ColumnWidthsFitTheLongestText)
{
    const std::string longText(1000, 'x');
    const std::string csv =
        "a,b,c,d,e,MMMMMMMMMM,f\nx,thirty characters of text....," + longText + ",東京東京,abcdefgh,x,MMMMMMMMMM\n";
    const Table table = convertOne(csv);
    ASSERT_EQ(table.widths.size(), 7u);
    std::vector<int> widths;
    for (const std::string& width : table.widths) widths.push_back(std::stoi(width));
    EXPECT_GE(widths[0], 40);
    EXPECT_LT(widths[0], widths[1]);
    EXPECT_LT(widths[1], 400);
    // Long texts stop at a width of 400, which the 1000-character text reaches exactly.
    EXPECT_EQ(widths[2], 400);
    // Wide characters take two em each, more than two Latin letters.
    EXPECT_GT(widths[3], widths[4]);
    // The head row is drawn in bold, which is wider.
    EXPECT_GT(widths[5], widths[6]);

    // -1 is the width of a column that was never set.
    for (const std::string& width : convertOne(csv, {"--no-auto-width"}).widths) EXPECT_EQ(width, "-1");
}

TEST(Csv2dezLayout, GridLinesShownUnlessHidden)
{
    EXPECT_EQ(convertOne("a\n").grid, "true");
    EXPECT_EQ(convertOne("a\n", {"--no-grid"}).grid, "false");
}

// --- Errors -------------------------------------------------------------

struct ErrorCase {
    const char* label;
    std::vector<std::string> args;
    int status;
    std::string message;  // expected within the one line on stderr
};

TEST(Csv2dezErrors, OneLineAnExitStatusAndNoOutput)
{
    // Status 1 for a run that fails, 2 for a command line that is refused.
    const ErrorCase cases[] = {
        {"unterminated quote", {"bad.csv"}, 1, "bad.csv:2: unterminated quoted field"},
        {"missing input", {"missing.csv"}, 1, "csv2dez: cannot open \"missing.csv\": No such file or directory"},
        {"missing second input", {"good.csv", "missing.csv", "-o", "out.xml"}, 1, "cannot open \"missing.csv\""},
        {"bad second input", {"good.csv", "bad.csv", "-o", "out.xml"}, 1, "bad.csv:2: unterminated"},
        {"directory as input", {"dir", "-o", "out.xml"}, 1, "cannot read \"dir\": Is a directory"},
        {"unknown encoding", {"good.csv", "--encoding", "NO-SUCH"}, 1, "unknown encoding \"NO-SUCH\""},
        {"output in a missing directory", {"good.csv", "-o", "no/such/out.xml"}, 1, "no/such/out.xml"},
        {"output would replace the input", {"good.csv", "-o", "good.csv"}, 1, "is the input \"good.csv\""},
        {"no input", {}, 2, "csv2dez: "},
        {"unknown option", {"--frobnicate", "good.csv"}, 2, "--frobnicate"},
        {"--tsv with --delimiter", {"--tsv", "-d", ";", "good.csv"}, 2, "cannot be combined"},
        {"delimiter of two characters", {"-d", ";;", "good.csv"}, 2, "--delimiter"},
        {"quote as delimiter", {"-d", "\"", "good.csv"}, 2, "--delimiter cannot be the double quote"},
        {"comment that is the delimiter", {"--comment", ",", "good.csv"}, 2, "--comment"},
        {"negative skip lines", {"--skip-lines", "-1", "good.csv"}, 2, "--skip-lines"},
        {"negative head rows", {"--head-rows", "-1", "good.csv"}, 2, "--head-rows"},
        {"--name with several inputs", {"--name", "x", "good.csv", "bad.csv"}, 2, "--name"},
        {"standard input without -o", {"-"}, 2, "-o"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeFile(dir.file("good.csv"), "a,b\n1,2\n");
        writeFile(dir.file("bad.csv"), "a,b\n1,\"open\n2,3\n");
        ::mkdir(dir.file("dir").c_str(), 0755);
        const Outcome run = runTool(dir.path(), c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Exactly one line on standard error, whatever went wrong.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
        // Nothing beyond the three fixtures is left, output included, and good.csv keeps its bytes
        // even when named as the output.
        EXPECT_EQ(dir.entries(), (std::vector<std::string> {"bad.csv", "dir", "good.csv"}));
        EXPECT_EQ(readFile(dir.file("good.csv")), "a,b\n1,2\n");
    }
}

TEST(Csv2dezErrors, BinaryInputIsRefused)
{
    std::string nulHeavy;
    // Each 8-byte line holds 2 NUL bytes: 6000 in 24000 bytes, a quarter of the input.
    for (int i = 0; i < 3000; ++i) nulHeavy += std::string("a,b\0\0\x01\x02\n", 8);
    const struct {
        const char* label;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"ZIP", std::string("PK\x03\x04\x14\0\0\0", 8) + "[Content_Types].xml", "is a ZIP archive"},
        {"PDF", "%PDF-1.7\n%\xE2\xE3\n", "is a PDF document"},
        {"PNG", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR", "is a PNG image"},
        {"JPEG", "\xFF\xD8\xFF\xE0\0\x10JFIF", "is a JPEG image"},
        {"ELF",
         "\x7F"
         "ELF\x02\x01\x01",
         "is a program"},
        {"xz",
         std::string("\xFD"
                     "7zXZ\0\0\x04",
                     8),
         "xz-compressed"},
        {"bzip2", "BZh91AY&SY\x01\x02", "bzip2-compressed"},
        {"zstd", "\x28\xB5\x2F\xFD\x04\x00", "zstd-compressed"},
        {"many NUL bytes", nulHeavy, "binary data"},
        {"a PNG inside gzip", gzipped("\x89PNG\r\n\x1A\n"), "is a PNG image"},
        {"gzip inside gzip", gzipped(gzipped("a,b\n1,2\n")), "is gzip-compressed twice"},
        {"32 NUL bytes, more than 1 %", std::string(32, '\0') + std::string(3000, 'x'), "binary data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeFile(dir.file("in.csv"), c.bytes);
        const Outcome run = runTool(dir.path(), {"in.csv"});
        EXPECT_EQ(run.status, 1);
        // rfind at 0 is a prefix test: the message begins with the tool's name and the quoted
        // input name.
        EXPECT_EQ(run.err.rfind("csv2dez: \"in.csv\" ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(dir.entries(), (std::vector<std::string> {"in.csv"}));
    }
    // Text that merely begins like a signature is text.
    EXPECT_EQ(convertOne("BZh,PK\n1,2\n").rows(), (Rows {{"BZh", "PK"}, {"1", "2"}}));
}

// Only many NUL bytes make an input binary: more than 1 % of the first
// 64 KiB and at least 32. Fewer are read as U+FFFD with a warning.
TEST(Csv2dezReading, FewNulBytesAreReadAsReplacementCharacters)
{
    const std::string nul(1, '\0');
    // Each line is 2005 bytes, so about 33 of the 40 NUL bytes fall in the first 64 KiB, well
    // under 1 %.
    std::string spread;  // 40 NUL bytes in more than 64 KiB: under 1 %
    for (int i = 0; i < 40; ++i) spread += "a" + nul + "b," + std::string(2000, 'x') + "\n";
    // The second case is far over 1 % but one short of the 32 NUL bytes that binary data needs.
    const struct {
        const char* label;
        std::string bytes;
        std::size_t nuls;
    } cases[] = {
        {"one NUL in 12 bytes", "a,b\n1," + nul + "2\n3,4", 1},
        {"31 NUL bytes in 131", "a,b\n" + std::string(31, '\0') + "," + std::string(95, 'x') + "\n", 31},
        {"40 NUL bytes in 80 KiB", spread, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeFile(dir.file("in.csv"), c.bytes);
        const Outcome run = runTool(dir.path(), {"in.csv"});
        ASSERT_EQ(run.status, 0) << run.err;
        // The message uses the singular for a count of one.
        const std::string count = c.nuls == 1 ? "1 character" : std::to_string(c.nuls) + " characters";
        EXPECT_NE(run.err.find(count + " that XML cannot carry"), std::string::npos) << run.err;
        const Saved saved = load(dir.file("in.xml"));
        ASSERT_TRUE(saved.wellFormed);
        std::size_t replaced = 0;
        for (const auto& row : saved.tables.at(0).rows())
            for (const std::string& cell : row)
                for (std::size_t at = 0; (at = cell.find("\uFFFD", at)) != std::string::npos; at += 3) ++replaced;
        EXPECT_EQ(replaced, c.nuls);
    }
}

TEST(Csv2dezErrors, OutputThatIsTheFileOnStandardInputIsRefused)
{
    TempDir dir;
    writeFile(dir.file("in.csv"), "a,b\n1,2\n");
    ::symlink("in.csv", dir.file("link.xml").c_str());
    // Three names for one file: the plain name, a path through ".", and the link.
    for (const char* output : {"in.csv", "./in.csv", "link.xml"}) {
        SCOPED_TRACE(output);
        // Standard input is in.csv itself, not a pipe, so the output names the very file being
        // read.
        const Outcome run = runTool(dir.path(), {"-", "-o", output}, "", false, "in.csv");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("is the file on standard input"), std::string::npos) << run.err;
        // The refusal comes before any write, so the input keeps its bytes.
        EXPECT_EQ(readFile(dir.file("in.csv")), "a,b\n1,2\n");
    }
    // Standard input from a file converts like any input.
    ASSERT_EQ(runTool(dir.path(), {"-", "-o", "out.xml"}, "", false, "in.csv").status, 0);
    EXPECT_EQ(load(dir.file("out.xml")).tables.at(0).rows(), (Rows {{"a", "b"}, {"1", "2"}}));
}

TEST(Csv2dezErrors, AFailedRunLeavesAnExistingOutputAsItWas)
{
    TempDir dir;
    writeFile(dir.file("bad.csv"), "a,\"open\n");
    writeFile(dir.file("good.csv"), "a\n");
    writeFile(dir.file("out.xml"), "old");
    EXPECT_EQ(runTool(dir.path(), {"bad.csv", "-o", "out.xml"}).status, 1);
    EXPECT_EQ(readFile(dir.file("out.xml")), "old");

    // A read-only target is refused with the library's reason, also for root.
    ::chmod(dir.file("out.xml").c_str(), 0444);
    const Outcome run = runTool(dir.path(), {"good.csv", "-o", "out.xml"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("out.xml"), std::string::npos) << run.err;
    EXPECT_EQ(readFile(dir.file("out.xml")), "old");
    // No other file is left behind either.
    EXPECT_EQ(dir.entries(), (std::vector<std::string> {"bad.csv", "good.csv", "out.xml"}));
}

TEST(Csv2dezOutput, DashWritesTheDocumentToStandardOutput)
{
    TempDir dir;
    writeFile(dir.file("in.csv"), "a,b\nAT&amp;T,1\n");
    writeFile(dir.file("bad.csv"), "a,\"open\n");
    const Outcome run = runTool(dir.path(), {"in.csv", "-o", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Saved to a file, because load reads files.
    writeFile(dir.file("stdout.xml"), run.out);
    EXPECT_EQ(load(dir.file("stdout.xml")).tables.at(0).rows(), (Rows {{"a", "b"}, {"AT&amp;T", "1"}}));

    // A failure before the save writes nothing at all.
    const Outcome failed = runTool(dir.path(), {"bad.csv", "-o", "-"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");

    // A failure while writing is reported by the exit status.
    const std::string command = std::string("'") + CSV2DEZ_PATH + "' '" + dir.file("in.csv") + "' -o - >/dev/full 2>'"
                                + dir.file("err.txt") + "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, so the exit status is taken out of it.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(readFile(dir.file("err.txt")), "csv2dez: cannot write to standard output: No space left on device\n");
}

// --- Progress and the command line --------------------------------------

TEST(Csv2dezProgress, ShownOnlyOnATerminalAndNotWhenQuiet)
{
    TempDir dir;
    writeFile(dir.file("in.csv"), "a,b\n1,2\n3,4\n");
    // terminal = true gives the tool a pseudo-terminal as standard error, where progress is shown.
    const Outcome shown = runTool(dir.path(), {"in.csv", "-o", "out.xml"}, "", true);
    EXPECT_EQ(shown.status, 0);
    EXPECT_NE(shown.err.find("100%"), std::string::npos) << shown.err;
    // Rows are rows of data: the head row is not one of them.
    EXPECT_NE(shown.err.find("2 rows"), std::string::npos) << shown.err;
    EXPECT_EQ(shown.err.find("3 rows"), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find("wrote out.xml (1 table, 2 rows)"), std::string::npos) << shown.err;
    EXPECT_EQ(shown.out, "");

    const Outcome quiet = runTool(dir.path(), {"in.csv", "-o", "out.xml", "--quiet"}, "", true);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");

    // A delimiter found in the input is named with the progress; a comma goes without saying.
    EXPECT_EQ(shown.err.find("separated by"), std::string::npos) << shown.err;
    writeFile(dir.file("semi.csv"), "a;b\n1;2\n");
    const Outcome found = runTool(dir.path(), {"semi.csv", "-o", "out.xml"}, "", true);
    EXPECT_EQ(found.status, 0);
    EXPECT_NE(found.err.find("semi.csv: fields separated by \";\""), std::string::npos) << found.err;

    // With standard error on a pipe, no progress is written.
    const Outcome piped = runTool(dir.path(), {"in.csv", "-o", "out.xml"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
}

TEST(Csv2dezCommandLine, HelpAndVersion)
{
    TempDir dir;
    const Outcome help = runTool(dir.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    // Each option must appear somewhere in the help text.
    for (const char* option :
         {"--output", "--name", "--delimiter", "--tsv", "--encoding", "--head-rows", "--no-auto-width", "--no-grid",
          "--quiet", "--version", "--lenient", "--skip-lines", "--comment"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;

    const Outcome version = runTool(dir.path(), {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find(DEZ_VERSION_STRING), std::string::npos) << version.out;
    // Neither option writes a file.
    EXPECT_TRUE(dir.entries().empty());
}

TEST(Csv2dezSample, BundledSamplesConvert)
{
    TempDir dir;
    // CSV2DEZ_SAMPLE_DIR is a string literal, joined to the file names at compile time.
    const std::vector<std::string> samples = {CSV2DEZ_SAMPLE_DIR "/sales.csv", CSV2DEZ_SAMPLE_DIR "/stations.csv"};
    std::vector<std::string> args = samples;
    args.insert(args.end(), {"-o", "sample.xml"});
    const Outcome run = runTool(dir.path(), args);
    ASSERT_EQ(run.status, 0) << run.err;
    const Saved saved = load(dir.file("sample.xml"));
    ASSERT_TRUE(saved.wellFormed);
    ASSERT_EQ(saved.tables.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(samples[i]);
        const std::string csv = readFile(samples[i]);
        // The joined head equals the first line only while the samples' head fields hold no quotes
        // or commas.
        const std::string firstLine = csv.substr(0, csv.find('\n'));
        ASSERT_EQ(saved.tables[i].head.size(), 1u);
        std::string joined;
        for (const std::string& cell : saved.tables[i].head[0]) joined += (joined.empty() ? "" : ",") + cell;
        EXPECT_EQ(joined, firstLine);
        EXPECT_FALSE(saved.tables[i].body.empty());
    }
}

}  // namespace
