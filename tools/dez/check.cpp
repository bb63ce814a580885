/*
 * Implements the check subcommand. Each file is read with a libxml2 text reader, and its nodes are
 * pushed one by one into a RelaxNG validation against the built-in schema. Meanwhile FileCheck
 * tracks open elements, style ids, table ids, row cell counts and merge blocks to check rules the
 * schema cannot. Every problem from the parser, the schema or these rules goes through report,
 * which prints it as FILE:LINE:COLUMN and marks the file failed on errors. addCheck parses the
 * schema once and checks the files in turn.
 */
#include "check.h"

#include "common.h"

#include <CLI/CLI.hpp>

#include <libxml/relaxng.h>
#include <libxml/xmlreader.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace dez::tool {

extern const char* const kSchema;  // docs/schema/dez.rng, built in

namespace {

// Namespace URIs that formatName turns into the prefixes c and t.
constexpr const char* kCommon = "http://dez.invalid/Common";
constexpr const char* kTable = "http://dez.invalid/Table";

struct CheckOptions {
    FileOptions files;
    bool strict = false;
};

// The attributes each element of the format may carry, by "prefix:Name"
// (prefix c, t or none, as the format's namespaces).
const std::map<std::string, std::set<std::string>>& knownNames()
{
    // Built once on first call; startElement warns of any element, or attribute on a known
    // element, whose name is not listed here.
    static const std::map<std::string, std::set<std::string>> names = {
        {"DocRoot", {"version"}},
        {"DocInfo", {}},
        {"Styles", {}},
        {"Table", {"id"}},
        {"c:Created", {}},
        {"c:Company", {}},
        {"c:LastModified", {}},
        {"c:Style", {"id"}},
        {"c:Font", {"fontName", "size", "color", "bold", "weight", "italic", "underline", "strikethrough"}},
        {"c:Borders", {}},
        {"c:Border", {"position", "width", "color", "lineStyle"}},
        {"c:Interior", {"color", "pattern", "patternColor"}},
        {"c:Alignment", {"horizontal", "vertical", "wrapText", "rotate", "lineSpace", "shrink", "clip"}},
        {"c:Protection", {"hidden", "locked"}},
        {"c:NumberFormat", {}},
        {"t:DataStyles", {}},
        {"t:Sheet", {"t:name"}},
        {"t:Table", {"t:rowHeight", "t:headRowHeight", "t:columnWidth", "t:styleID"}},
        {"t:ColumnGroup", {}},
        {"t:Column", {"t:width", "t:mergeable", "t:group", "t:resizeable", "t:moveable", "t:styleID"}},
        {"t:Head", {}},
        {"t:Body", {}},
        {"t:Row", {"t:mergeable", "t:resizeable", "t:height", "t:styleID"}},
        {"t:Cell", {"t:styleID"}},
        {"t:SheetOptions", {}},
        {"t:GridLine", {"t:headVertical", "t:headHorizon", "t:bodyVertical", "t:bodyHorizon"}},
        {"t:PrintInfo", {}},
        {"t:ActiveCell", {"t:row", "t:column"}},
        {"t:Selections", {}},
        {"t:MergeBlocks", {}},
        {"t:Block", {"t:top", "t:left", "t:right", "t:bottom"}},
    };
    return names;
}

// "c:Name", "t:Name" or "Name" for a name in the format's namespaces; the
// namespace URI in braces otherwise.
std::string formatName(const xmlChar* localName, const xmlChar* uri)
{
    const std::string local = reinterpret_cast<const char*>(localName);
    // Names without a namespace have a null URI and keep their bare name, as "id" on c:Style; Cell
    // in the table namespace gives "t:Cell".
    if (uri == nullptr) return local;
    const char* u = reinterpret_cast<const char*>(uri);
    if (std::strcmp(u, kCommon) == 0) return "c:" + local;
    if (std::strcmp(u, kTable) == 0) return "t:" + local;
    return std::string("{") + u + "}" + local;
}

// Succeeds only when strtoll uses the whole text without overflow: "12" passes, while "12a" and
// values past the long long range fail. strtoll also skips leading white space and takes a sign.
bool parseInt(const std::string& text, long long& value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

// Checks one file; reports every problem through report().
class FileCheck {
public:
    FileCheck(const std::string& file, const CheckOptions& options, xmlRelaxNGPtr schema)
        : m_file(file), m_options(options), m_schema(schema)
    {
    }

    // True when no error was found.
    bool run();

private:
    // The static function given to libxml2, with `this` as its user data.
    static void onXmlError(void* self, xmlErrorPtr error) { static_cast<FileCheck*>(self)->xmlError(error); }
    void xmlError(xmlErrorPtr error);
    void report(bool isError, int line, int column, const std::string& message);
    // A problem of the whole file, which has no place: "FILE: error: message".
    void reportFile(const std::string& message);
    void error(const std::string& message) { report(true, line(), column(), message); }
    void warning(const std::string& message) { report(false, line(), column(), message); }
    // The reader parses ahead, so the position is the current node's line;
    // libxml2 keeps no column for nodes.
    int line() const
    {
        xmlNodePtr node = xmlTextReaderCurrentNode(m_reader);
        const long line = node ? xmlGetLineNo(node) : -1;
        // With no node, or a node line of 0 or less, this falls back to the parser's line.
        return line > 0 ? static_cast<int>(line) : xmlTextReaderGetParserLineNumber(m_reader);
    }
    int column() const { return 1; }
    std::string attribute(const char* name, const char* uri);
    // Checks an element's start; true when the format does not know it.
    bool startElement();
    void endElement(const std::string& name);
    void checkStyleReference();
    void finishStyles();
    void finishTable();

    std::string m_file;
    const CheckOptions& m_options;
    xmlRelaxNGPtr m_schema;
    xmlTextReaderPtr m_reader = nullptr;
    bool m_failed = false;
    bool m_structuralErrorSeen = false;

    std::vector<std::string> m_path;  // open elements
    // N of each style id sN, checked for gaps once the styles end.
    std::set<long long> m_styleNumbers;
    std::set<std::string> m_styleIds;
    bool m_stylesDone = false;
    // Ids of the tables so far; a repeat is a warning.
    std::set<std::string> m_tableIds;
    // The current table.
    int m_columns = 0;
    int m_rowCells = 0;
    // Where the current row began, for the cell count error reported at its end.
    int m_rowLine = 0, m_rowColumn = 0;
    int m_headRows = 0, m_bodyRows = 0;
    // Set by t:Head or t:Body under t:Table; decides which count each t:Row adds to.
    bool m_inHeadRows = false;
    std::vector<MergeBlock> m_headBlocks, m_bodyBlocks;
    // The same for t:Head or t:Body under t:MergeBlocks; decides which list each t:Block joins.
    bool m_inHeadBlocks = false;
};

void FileCheck::report(bool isError, int line, int column, const std::string& message)
{
    // With --strict every warning counts as an error and fails the file.
    if (!isError && m_options.strict) isError = true;
    if (isError) m_failed = true;
    endProgress();
    std::printf("%s:%d:%d: %s: %s\n", m_file.c_str(), line, column, isError ? "error" : "warning", message.c_str());
}

void FileCheck::reportFile(const std::string& message)
{
    m_failed = true;
    endProgress();
    std::printf("%s: error: %s\n", m_file.c_str(), message.c_str());
}

void FileCheck::xmlError(xmlErrorPtr error)
{
    // A null error, or one at level XML_ERR_NONE, is ignored.
    if (error == nullptr || error->level == XML_ERR_NONE) return;
    std::string message = error->message ? error->message : "error";
    // libxml2 says "Document is empty" of a file without a single element.
    if (error->code == XML_ERR_DOCUMENT_EMPTY) message = "not an XML document";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    const bool validity = error->domain == XML_FROM_RELAXNGV;
    // After an element out of place the schema's stream is out of step:
    // what follows is reported as out of place too. The first such error
    // says what is wrong; errors in attribute values are still each reported.
    const bool structural =
        validity
        && (message.find("Did not expect") != std::string::npos || message.find("Expecting") != std::string::npos
            || message.find("content") != std::string::npos);
    if (structural && m_structuralErrorSeen) return;
    if (structural) m_structuralErrorSeen = true;
    // The error's own line comes first, then the line of its node, then the reader's current
    // position.
    int line = error->line;
    if (line == 0 && error->node != nullptr) line = xmlGetLineNo(static_cast<xmlNodePtr>(error->node));
    if (line <= 0) line = this->line();
    // Only parser errors supply a column, in int2; all others report column 1.
    const int column = error->domain == XML_FROM_PARSER && error->int2 > 0 ? error->int2 : 1;
    // libxml2 warnings stay warnings and every other level is an error; schema messages get the
    // prefix "schema: ".
    report(error->level != XML_ERR_WARNING, line, column, (validity ? "schema: " : "") + message);
}

std::string FileCheck::attribute(const char* name, const char* uri)
{
    // A missing attribute comes back as an empty string, so callers cannot tell it apart from an
    // empty value.
    xmlChar* value = uri ? xmlTextReaderGetAttributeNs(m_reader, BAD_CAST name, BAD_CAST uri)
                         : xmlTextReaderGetAttribute(m_reader, BAD_CAST name);
    if (value == nullptr) return {};
    std::string text = reinterpret_cast<const char*>(value);
    // libxml2 returns a copy that the caller owns, so it is freed here.
    xmlFree(value);
    return text;
}

void FileCheck::checkStyleReference()
{
    const std::string id = attribute("styleID", kTable);
    // Ids are checked against the styles seen so far, so a reference is found only when its style
    // comes earlier in the document.
    if (!id.empty() && m_styleIds.count(id) == 0) error("t:styleID=\"" + id + "\" names no style");
}

void FileCheck::finishStyles()
{
    m_stylesDone = true;
    long long expected = 0;
    // The set is sorted, so a gap shows as the first N that differs from its position. For s0, s1,
    // s3 the loop stops at 3 and reports that s2 is skipped. Only the first gap is reported, and
    // no sN ids means no error.
    for (long long n : m_styleNumbers) {
        if (n != expected) {
            error("style ids skip s" + std::to_string(expected) + ": they must run s0, s1, ... without gaps");
            break;
        }
        ++expected;
    }
}

bool FileCheck::startElement()
{
    const std::string name =
        formatName(xmlTextReaderConstLocalName(m_reader), xmlTextReaderConstNamespaceUri(m_reader));
    const auto& known = knownNames();
    const auto entry = known.find(name);
    if (entry == known.end()) {
        warning("unknown element " + name);
        return true;
    }
    // Unknown attributes.
    if (xmlTextReaderMoveToFirstAttribute(m_reader) == 1) {
        do {
            if (xmlTextReaderIsNamespaceDecl(m_reader)) continue;
            const std::string attr =
                formatName(xmlTextReaderConstLocalName(m_reader), xmlTextReaderConstNamespaceUri(m_reader));
            if (entry->second.count(attr) == 0) warning("unknown attribute " + attr + " on " + name);
        } while (xmlTextReaderMoveToNextAttribute(m_reader) == 1);
        xmlTextReaderMoveToElement(m_reader);
    }

    const std::string parent = m_path.empty() ? std::string() : m_path.back();
    if (name == "c:Style") {
        const std::string id = attribute("id", nullptr);
        long long n = 0;
        // A repeated id is an error and is left out of the gap check; only ids of the form s
        // followed by a non-negative integer join that check.
        if (!m_styleIds.insert(id).second)
            error("style id \"" + id + "\" is defined twice");
        else if (id.size() > 1 && id[0] == 's' && parseInt(id.substr(1), n) && n >= 0)
            m_styleNumbers.insert(n);
    } else if (name == "Table") {
        // The first table ends the style checks even when no Styles element closed before it.
        if (!m_stylesDone) finishStyles();
        const std::string id = attribute("id", nullptr);
        if (!m_tableIds.insert(id).second) warning("table id \"" + id + "\" is used by an earlier table too");
        // Column and row counts and merge blocks are per table, so they start over here.
        m_columns = m_headRows = m_bodyRows = 0;
        m_headBlocks.clear();
        m_bodyBlocks.clear();
    } else if (name == "t:Table" || name == "t:Column") {
        checkStyleReference();
        // Each t:Column adds one to the count every row's cells must match.
        if (name == "t:Column") ++m_columns;
    } else if (name == "t:Head" || name == "t:Body") {
        if (parent == "t:Table") m_inHeadRows = name == "t:Head";
        if (parent == "t:MergeBlocks") m_inHeadBlocks = name == "t:Head";
    } else if (name == "t:Row") {
        checkStyleReference();
        // A row adds to the head or the body count, depending on the last t:Head or t:Body opened
        // under t:Table.
        ++(m_inHeadRows ? m_headRows : m_bodyRows);
        m_rowCells = 0;
        m_rowLine = line();
        m_rowColumn = column();
        // An empty element gets no end node from the reader and is not pushed on m_path. Its end
        // is therefore handled here, with a cell count of 0.
        if (xmlTextReaderIsEmptyElement(m_reader)) endElement(name);
    } else if (name == "t:Cell") {
        checkStyleReference();
        ++m_rowCells;
    } else if (name == "t:Block") {
        // Blocks whose numbers do not parse are the schema's to report.
        long long v[4] = {};
        const char* names[4] = {"top", "left", "right", "bottom"};
        bool numbers = true;
        for (int i = 0; i < 4; ++i)
            numbers = numbers && parseInt(attribute(names[i], kTable), v[i]) && v[i] >= INT32_MIN && v[i] <= INT32_MAX;
        if (numbers) {
            MergeBlock block;
            block.top = static_cast<int>(v[0]);
            block.left = static_cast<int>(v[1]);
            block.right = static_cast<int>(v[2]);
            block.bottom = static_cast<int>(v[3]);
            block.line = line();
            block.column = column();
            (m_inHeadBlocks ? m_headBlocks : m_bodyBlocks).push_back(block);
        }
    }
    // Only elements with content are pushed, matching the end nodes the reader delivers.
    if (!xmlTextReaderIsEmptyElement(m_reader)) m_path.push_back(name);
    return false;
}

void FileCheck::endElement(const std::string& name)
{
    // Reported at the row's start, as recorded in startElement, rather than at its end.
    if (name == "t:Row" && m_rowCells != m_columns)
        report(true, m_rowLine, m_rowColumn,
               "the row has " + std::to_string(m_rowCells) + " cells; the table has " + std::to_string(m_columns)
                   + " columns");
    else if (name == "Styles")
        finishStyles();
    else if (name == "Table")
        finishTable();
}

void FileCheck::finishTable()
{
    // decideMergeBlocks judges all blocks of a part together, against the table's columns and the
    // part's rows from firstRow up to endRow. Each block with a problem gets a warning prefixed by
    // the part's name.
    auto check = [&](const std::vector<MergeBlock>& blocks, int firstRow, int endRow, const char* part) {
        const std::vector<BlockFate> fates = decideMergeBlocks(blocks, m_columns, firstRow, endRow);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const std::string problem = mergeBlockProblem(blocks[i], fates[i], m_columns, firstRow, endRow);
            if (!problem.empty()) report(false, blocks[i].line, blocks[i].column, std::string(part) + " " + problem);
        }
    };
    check(m_headBlocks, 0, m_headRows, "head");
    // Body blocks use rows counted from the top of the table: with 2 head rows and 10 body rows,
    // their range is 2 up to 12.
    check(m_bodyBlocks, m_headRows, m_headRows + m_bodyRows, "body");
}

bool FileCheck::run()
{
    struct stat info {};
    // Standard input, named "-", is inspected with fstat; a failure reports the errno text.
    const int known = m_file == "-" ? ::fstat(STDIN_FILENO, &info) : ::stat(m_file.c_str(), &info);
    if (known != 0) {
        reportFile(std::string("cannot open: ") + std::strerror(errno));
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        reportFile(std::string("cannot open: ") + std::strerror(EISDIR));
        return false;
    }
    // Only a regular file can be known to be empty here; a pipe goes on to the parser.
    if (S_ISREG(info.st_mode) && info.st_size == 0) {
        reportFile("the file is empty");
        return false;
    }
    // NONET keeps libxml2 from fetching anything over the network, and BIG_LINES keeps line
    // numbers past 65535 exact.
    const int parseOptions = XML_PARSE_NONET | XML_PARSE_BIG_LINES;
    // An empty code page leaves libxml2 to detect the encoding itself.
    const char* encoding = m_options.files.codePage.empty() ? nullptr : m_options.files.codePage.c_str();
    m_reader = m_file == "-" ? xmlReaderForFd(STDIN_FILENO, "-", encoding, parseOptions)
                             : xmlReaderForFile(m_file.c_str(), encoding, parseOptions);
    if (m_reader == nullptr) {
        // errno may be 0 here, in which case ENOENT is reported.
        reportFile(std::string("cannot open: ") + std::strerror(errno ? errno : ENOENT));
        return false;
    }
    // From here on, the reader is freed on every return.
    std::unique_ptr<xmlTextReader, void (*)(xmlTextReaderPtr)> owner(m_reader, xmlFreeTextReader);
    // Captureless lambdas convert to the C callback type, and `this` comes back as `self`.
    xmlTextReaderSetStructuredErrorHandler(
        m_reader, [](void* self, xmlErrorPtr error) { onXmlError(self, error); }, this);
    // The schema is fed the document node by node, as the text reader would
    // feed it, except for elements the format does not know: they are
    // reported as warnings and left out, so that additions of a later version
    // do not fail the check.
    std::unique_ptr<xmlRelaxNGValidCtxt, void (*)(xmlRelaxNGValidCtxtPtr)> validation(xmlRelaxNGNewValidCtxt(m_schema),
                                                                                      xmlRelaxNGFreeValidCtxt);
    // A null context can only come from a failed allocation, so it is raised as one.
    if (!validation) throw std::bad_alloc();
    xmlRelaxNGSetValidStructuredErrors(
        validation.get(), [](void* self, xmlErrorPtr error) { onXmlError(self, error); }, this);
    int status;
    int skipDepth = -1;          // inside an unknown element, reported once: its content is its own
    xmlNodePtr whole = nullptr;  // an element the schema validated whole, until its end
    const auto progress = m_options.files.readOptions().progress;  // one pass
    // -1 marks a total that is not known, as for a pipe.
    const long long total = S_ISREG(info.st_mode) ? static_cast<long long>(info.st_size) : -1;
    for (unsigned long nodes = 0; (status = xmlTextReaderRead(m_reader)) == 1;) {
        // Progress is reported every 4096 nodes as pass 1 of 1, using the bytes the reader has
        // consumed.
        if (progress && ++nodes % 4096 == 0) progress({1, 1, xmlTextReaderByteConsumed(m_reader), total});
        const int type = xmlTextReaderNodeType(m_reader);
        if (skipDepth >= 0) {
            // Skipping ends at the unknown element's own end node, found by its depth; deeper end
            // nodes do not end it.
            if (type == XML_READER_TYPE_END_ELEMENT && xmlTextReaderDepth(m_reader) == skipDepth) skipDepth = -1;
            continue;
        }
        xmlNodePtr node = xmlTextReaderCurrentNode(m_reader);
        // Not xmlTextReaderCurrentDoc(), which would hand the document over to us.
        xmlDocPtr doc = node ? node->doc : nullptr;
        if (type == XML_READER_TYPE_ELEMENT) {
            const bool empty = xmlTextReaderIsEmptyElement(m_reader) == 1;
            if (startElement()) {
                // An empty unknown element has no end node, so there is nothing to skip.
                if (!empty) skipDepth = xmlTextReaderDepth(m_reader);
                continue;
            }
            // Nothing is pushed while a whole element is being validated, because its descendants
            // were checked along with it.
            if (whole == nullptr) {
                if (xmlRelaxNGValidatePushElement(validation.get(), doc, node) == 0) {
                    // Content the schema cannot check in a stream: the element is read whole.
                    xmlNodePtr expanded = xmlTextReaderExpand(m_reader);
                    if (expanded != nullptr) {
                        xmlRelaxNGValidateFullElement(validation.get(), doc, expanded);
                        whole = expanded;
                    }
                } else if (empty) {
                    // A pushed empty element has no end node, so it is popped at once.
                    xmlRelaxNGValidatePopElement(validation.get(), doc, node);
                }
            }
            // An empty element validated whole also has no end node, so `whole` is cleared here
            // instead.
            if (empty && whole == node) whole = nullptr;
        } else if (type == XML_READER_TYPE_END_ELEMENT) {
            // The end of the element validated whole resumes streaming; end nodes inside it are
            // not popped.
            if (whole == node)
                whole = nullptr;
            else if (whole == nullptr)
                xmlRelaxNGValidatePopElement(validation.get(), doc, node);
            // m_path mirrors the open known elements with content, so each end node pops one name
            // and runs its end checks.
            if (!m_path.empty()) {
                const std::string name = m_path.back();
                m_path.pop_back();
                endElement(name);
            }
        } else if ((type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA) && whole == nullptr) {
            const xmlChar* value = xmlTextReaderConstValue(m_reader);
            if (value != nullptr)
                xmlRelaxNGValidatePushCData(validation.get(), value, static_cast<int>(xmlStrlen(value)));
        }
    }
    // A negative status means the reader stopped on an error, and the file fails even if no report
    // marked it.
    if (status < 0) m_failed = true;
    return !m_failed;
}

}  // namespace

void addCheck(CLI::App& app)
{
    // Shared with the callback, which runs after parsing and needs the options to outlive this
    // function.
    auto options = std::make_shared<CheckOptions>();
    CLI::App* command = app.add_subcommand("check", "Check documents against the format's schema and rules");
    addFileOptions(*command, options->files, WithCodePage);
    command->add_flag("--strict", options->strict, "Treat warnings as errors");
    command->footer(
        "Prints one line per problem on standard output: FILE:LINE:COLUMN: error|warning: message.\n"
        "Exit status: 0 when no file has an error, 1 otherwise.");
    command->callback([options] {
        // The schema is parsed once from the built-in text and used for every file.
        xmlRelaxNGParserCtxtPtr parser = xmlRelaxNGNewMemParserCtxt(kSchema, static_cast<int>(std::strlen(kSchema)));
        xmlRelaxNGPtr schema = parser ? xmlRelaxNGParse(parser) : nullptr;
        if (parser) xmlRelaxNGFreeParserCtxt(parser);
        if (schema == nullptr) throw Failure("the built-in schema does not load");
        std::unique_ptr<xmlRelaxNG, void (*)(xmlRelaxNGPtr)> owner(schema, xmlRelaxNGFree);
        bool ok = true;
        // Every file is checked even after one fails, so all problems are printed.
        for (const std::string& file : options->files.files) {
            FileCheck check(file, *options, schema);
            if (!check.run()) ok = false;
        }
        // Output is flushed before the failure exit so that no reported line is lost.
        std::fflush(stdout);
        if (!ok) throw ExitWith {ExitFailure};
    });
}

}  // namespace dez::tool
