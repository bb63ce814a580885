// The pull reader. libxml2's SAX2 parser reads the input itself through a
// callback (pull mode, so that no token is rescanned as it grows). A first
// pass, which keeps no texts, checks the whole file and collects every
// table's grid flags, merge blocks and row counts, since the file writes
// them after the rows and callers need them before. The second pass runs on
// a thread of its own and hands what it completes (a table's head, rows, the
// end of a table) to the caller's thread in bounded batches.
#include "read/input.h"

#include <dez/read.h>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <unordered_set>

namespace dez {

namespace read_detail {
namespace {

// Compared with the namespace URI that libxml2 reports for each element and attribute. Names
// without a namespace are looked up among the plain elements instead.
constexpr char kCommonNamespace[] = "http://dez.invalid/Common";
constexpr char kTableNamespace[] = "http://dez.invalid/Table";

// The format nests nine elements deep; later versions get room to grow.
constexpr std::size_t kMaxDepth = 64;
// Warnings kept per file; one more says that the rest were left out.
constexpr std::size_t kMaxWarnings = 1000;
// The format's elements carry at most eight attributes. libxml2 compares
// every attribute of an element with every other, so many thousands cost
// seconds: more than this many are refused.
constexpr int kMaxAttributes = 10000;
// The size of each read from the Source. onRead then hands the chunk to libxml2 in the smaller
// pieces that libxml2 asks for.
constexpr std::size_t kChunk = 256 * 1024;
// What the second pass collects before it hands a batch over.
constexpr std::size_t kBatchRows = 512;
// handOver() runs after a row once either this or kBatchRows is reached. The bytes are estimated
// per cell in finish(Kind::Row).
constexpr std::size_t kBatchBytes = 1024 * 1024;

// Every element the format knows, by its place.
enum class Kind : unsigned char {
    Document,  // above the root
    Unknown,   // not part of the format: skipped with its content
    DocRoot,
    DocInfo,
    Created,
    Company,
    LastModified,
    Styles,
    Style,
    Font,
    Borders,
    Border,
    Interior,
    Alignment,
    Protection,
    NumberFormat,
    Table,
    DataStyles,
    Sheet,
    TableGrid,  // t:Table
    ColumnGroup,
    Column,
    Head,
    Body,
    Row,
    Cell,
    SheetOptions,
    GridLine,
    PrintInfo,
    ActiveCell,
    Selections,
    MergeBlocks,
    // t:Head and t:Body inside t:MergeBlocks. classify() renames them so they do not take the
    // place checks or handling of the row sections.
    MergeHead,
    MergeBody,
    Block,
};

// Names as they appear in the file, for error and warning messages. The merge parts print as
// t:Head and t:Body, like the row parts.
const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Document: return "the document";
    case Kind::Unknown: return "an unknown element";
    case Kind::DocRoot: return "DocRoot";
    case Kind::DocInfo: return "DocInfo";
    case Kind::Created: return "c:Created";
    case Kind::Company: return "c:Company";
    case Kind::LastModified: return "c:LastModified";
    case Kind::Styles: return "Styles";
    case Kind::Style: return "c:Style";
    case Kind::Font: return "c:Font";
    case Kind::Borders: return "c:Borders";
    case Kind::Border: return "c:Border";
    case Kind::Interior: return "c:Interior";
    case Kind::Alignment: return "c:Alignment";
    case Kind::Protection: return "c:Protection";
    case Kind::NumberFormat: return "c:NumberFormat";
    case Kind::Table: return "Table";
    case Kind::DataStyles: return "t:DataStyles";
    case Kind::Sheet: return "t:Sheet";
    case Kind::TableGrid: return "t:Table";
    case Kind::ColumnGroup: return "t:ColumnGroup";
    case Kind::Column: return "t:Column";
    case Kind::Head: return "t:Head";
    case Kind::Body: return "t:Body";
    case Kind::Row: return "t:Row";
    case Kind::Cell: return "t:Cell";
    case Kind::SheetOptions: return "t:SheetOptions";
    case Kind::GridLine: return "t:GridLine";
    case Kind::PrintInfo: return "t:PrintInfo";
    case Kind::ActiveCell: return "t:ActiveCell";
    case Kind::Selections: return "t:Selections";
    case Kind::MergeBlocks: return "t:MergeBlocks";
    case Kind::MergeHead: return "t:Head";
    case Kind::MergeBody: return "t:Body";
    case Kind::Block: return "t:Block";
    }
    return "?";
}

// The element a kind must stand in.
Kind parentOf(Kind kind)
{
    // Row and Block may stand in two parents, and classify() checks those itself. Kinds without a
    // case (Document, Unknown) fall to Document.
    switch (kind) {
    case Kind::DocRoot: return Kind::Document;
    case Kind::DocInfo:
    case Kind::Styles:
    case Kind::Table: return Kind::DocRoot;
    case Kind::Created:
    case Kind::Company:
    case Kind::LastModified: return Kind::DocInfo;
    case Kind::Style: return Kind::Styles;
    case Kind::Font:
    case Kind::Borders:
    case Kind::Interior:
    case Kind::Alignment:
    case Kind::Protection:
    case Kind::NumberFormat: return Kind::Style;
    case Kind::Border: return Kind::Borders;
    case Kind::DataStyles:
    case Kind::Sheet: return Kind::Table;
    case Kind::TableGrid:
    case Kind::SheetOptions: return Kind::Sheet;
    case Kind::ColumnGroup:
    case Kind::Head:
    case Kind::Body: return Kind::TableGrid;
    case Kind::Column: return Kind::ColumnGroup;
    case Kind::Row: return Kind::Body;  // or Head; see classify()
    case Kind::Cell: return Kind::Row;
    case Kind::GridLine:
    case Kind::PrintInfo:
    case Kind::ActiveCell:
    case Kind::Selections:
    case Kind::MergeBlocks: return Kind::SheetOptions;
    case Kind::MergeHead:
    case Kind::MergeBody: return Kind::MergeBlocks;
    case Kind::Block: return Kind::MergeBody;  // or MergeHead
    default: return Kind::Document;
    }
}

// A null `a` counts as unequal, so an element or attribute without a namespace URI never matches a
// URI string.
bool equal(const xmlChar* a, const char* b)
{
    return a != nullptr && std::strcmp(reinterpret_cast<const char*>(a), b) == 0;
}

// The kind of a name, before its place is checked; Unknown when the format has no such element.
Kind nameKind(const xmlChar* uri, const xmlChar* local)
{
    // A linear search over the entries of the name's namespace. A name in any other namespace is
    // Unknown even when its local part matches. "Table" maps to Kind::Table without a namespace
    // and to Kind::TableGrid in the table namespace.
    struct Entry {
        const char* name;
        Kind kind;
    };
    static constexpr Entry kPlain[] = {
        {"DocRoot", Kind::DocRoot}, {"DocInfo", Kind::DocInfo}, {"Styles", Kind::Styles}, {"Table", Kind::Table}};
    static constexpr Entry kCommon[] = {{"Created", Kind::Created},
                                        {"Company", Kind::Company},
                                        {"LastModified", Kind::LastModified},
                                        {"Style", Kind::Style},
                                        {"Font", Kind::Font},
                                        {"Borders", Kind::Borders},
                                        {"Border", Kind::Border},
                                        {"Interior", Kind::Interior},
                                        {"Alignment", Kind::Alignment},
                                        {"Protection", Kind::Protection},
                                        {"NumberFormat", Kind::NumberFormat}};
    static constexpr Entry kTable[] = {{"Cell", Kind::Cell},
                                       {"Row", Kind::Row},
                                       {"Column", Kind::Column},
                                       {"Head", Kind::Head},
                                       {"Body", Kind::Body},
                                       {"Block", Kind::Block},
                                       {"DataStyles", Kind::DataStyles},
                                       {"Sheet", Kind::Sheet},
                                       {"Table", Kind::TableGrid},
                                       {"ColumnGroup", Kind::ColumnGroup},
                                       {"SheetOptions", Kind::SheetOptions},
                                       {"GridLine", Kind::GridLine},
                                       {"PrintInfo", Kind::PrintInfo},
                                       {"ActiveCell", Kind::ActiveCell},
                                       {"Selections", Kind::Selections},
                                       {"MergeBlocks", Kind::MergeBlocks}};
    auto find = [local](const auto& entries) {
        for (const Entry& entry : entries)
            if (equal(local, entry.name)) return entry.kind;
        return Kind::Unknown;
    };
    if (uri == nullptr) return find(kPlain);
    if (equal(uri, kTableNamespace)) return find(kTable);
    if (equal(uri, kCommonNamespace)) return find(kCommon);
    return Kind::Unknown;
}

// Rebuilds "prefix:local" as it was written in the file, for messages. `prefix` may be null.
std::string qualified(const xmlChar* prefix, const xmlChar* local)
{
    std::string name;
    if (prefix) {
        name = reinterpret_cast<const char*>(prefix);
        name += ':';
    }
    name += reinterpret_cast<const char*>(local);
    return name;
}

// One attribute of a SAX2 start tag.
struct Attribute {
    // The pointers and, usually, the value point into libxml2's input, so they hold only during
    // the start-tag callback. A value with "&#38;" points into a string in m_decoded instead.
    const xmlChar* local;
    const xmlChar* prefix;
    const xmlChar* uri;
    std::string_view value;

    // The attribute is `name` in the table namespace (`inTable`) or in none.
    bool is(const char* name, bool inTable) const
    {
        return equal(local, name) && (inTable ? equal(uri, kTableNamespace) : uri == nullptr);
    }
};

// What the pull calls hand out, in file order.
struct Event {
    // TableReady pairs with the next entry of Batch::tables, in the same order. Only RowReady
    // carries a row and a section; the other types leave them at their defaults.
    enum Type {
        TableReady,
        RowReady,
        TableEnd,
        DocumentEnd
    } type;
    Section section = Section::Body;
    Row row;
};

// What the first pass keeps of a table. Facts about each column that an
// output needs before the first row (whether every text of a column is a
// plain number, say) belong here too, handed out beside widestRow; the first
// pass would then take the cells' texts, which it skips today.
struct TableOptions {
    // Filled while the first pass reads a table's elements, and pushed to Parser::options at the
    // table's end. The second pass copies them into the dez::Table in sendHeader().
    std::vector<MergeBlock> headMerges, bodyMerges;
    bool headVertical = true, headHorizontal = true, bodyVertical = true, bodyHorizontal = true;
    long long headRowCount = 0, bodyRowCount = 0;
    long long widestRow = 0;
};

// What the second pass hands to the caller's thread at a time.
struct Batch {
    // Events and tables are kept in file order. The caller appends them to its own queues in
    // receive().
    std::deque<Event> events;
    std::deque<Table> tables;
    std::vector<Warning> warnings;
    std::optional<std::string> lastModified;
    std::optional<std::vector<Style>> styles;  // once, when the styles are complete
    std::size_t bytes = 0;                     // of the texts in `events`
    long long bytesRead = 0;                   // of the input, so far
    bool finished = false;                     // the last batch
    std::optional<ReadError> error;            // why the pass ended early
};

// One batch at a time from the parsing thread to the caller's.
class Channel {
public:
    // Waits until the previous batch was taken, then hands `batch` over and
    // leaves it empty. False when the reader was closed.
    bool send(Batch& batch)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // At most one batch waits in the slot while the parsing thread builds the next. The parser
        // can therefore run ahead of the caller by no more than about two batches of rows.
        m_changed.wait(lock, [&] { return !m_slot || m_closed; });
        if (m_closed) return false;
        m_slot.emplace(std::move(batch));
        // The moved-from batch is reset, so the parser goes on filling an empty one.
        batch = Batch {};
        m_changed.notify_all();
        return true;
    }

    Batch receive()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Blocks until a batch is there. The parsing thread always sends a last batch through
        // sendLast(), so the caller does not wait past the end.
        m_changed.wait(lock, [&] { return m_slot.has_value(); });
        Batch batch = std::move(*m_slot);
        m_slot.reset();
        m_changed.notify_all();
        return batch;
    }

    // The caller is done: the parsing thread stops at its next batch.
    void close()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Batch> m_slot;
    bool m_closed = false;
};

}  // namespace

// One parse of the input. The first pass (`optionsPass`) checks everything
// and keeps only the tables' options; the second builds the events.
class Parser {
public:
    // The first pass runs on the caller's thread and the second on a worker thread. Each Parser
    // owns its own libxml2 context and a read-ahead buffer of kChunk bytes.
    Parser(Source& source, const std::string& name, bool optionsPass)
        : m_source(source), m_name(name), m_optionsPass(optionsPass), m_buffer(new char[kChunk])
    {
        // libxml2 sets itself up on first use, which is not safe on two threads at once.
        static const bool initialised = (xmlInitParser(), true);
        (void)initialised;
        // Zeroed, so that every callback not set here is null and libxml2 does not call it.
        xmlSAXHandler sax;
        std::memset(&sax, 0, sizeof sax);
        // The SAX2 marker makes libxml2 use the namespace-aware startElementNs and endElementNs
        // callbacks.
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = &Parser::onStart;
        sax.endElementNs = &Parser::onEnd;
        // The first pass sets no text callbacks, so libxml2 never hands it the texts of cells or
        // other elements.
        if (!optionsPass) {
            sax.characters = &Parser::onText;
            sax.cdataBlock = &Parser::onText;
        }
        // A DOCTYPE or entity declaration reaches onDoctype or onEntity, which end the parse with
        // an error.
        sax.internalSubset = &Parser::onDoctype;
        sax.externalSubset = &Parser::onDoctype;
        sax.entityDecl = &Parser::onEntity;
        sax.getEntity = &Parser::onGetEntity;
        sax.serror = &Parser::onError;
        // libxml2 pulls its input through onRead with this Parser as the context. With no encoding
        // named here and XML_PARSE_IGNORE_ENC, an encoding declaration in the file is not
        // followed; other code pages come in through the conversion set up in Impl::make.
        m_context = xmlCreateIOParserCtxt(&sax, this, &Parser::onRead, nullptr, this, XML_CHAR_ENCODING_NONE);
        if (!m_context) throw std::bad_alloc();
        // No network, no entity substitution, no DTD; huge texts allowed,
        // which is safe only because a DOCTYPE is refused outright.
        xmlCtxtUseOptions(m_context, XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_IGNORE_ENC);
    }
    ~Parser()
    {
        if (m_context) xmlFreeParserCtxt(m_context);
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Parses the whole input. Throws ReadError.
    void run()
    {
        // The Parser's own error is thrown before libxml2's well-formedness result, because it was
        // the first failure and carries this format's wording. After a clean parse, the recovered
        // warnings not yet flushed are flushed at the largest possible line.
        xmlParseDocument(m_context);
        if (m_error) throw *m_error;
        if (!m_context->wellFormed) {
            const xmlError* error = xmlCtxtGetLastError(m_context);
            // In libxml2's xmlError, int2 holds the column.
            throw ReadError(m_name, error ? error->line : 0, error ? error->int2 : 0,
                            error && error->message ? trimmed(error->message) : "not well-formed XML");
        }
        if (!m_rootEnded) throw ReadError(m_name, line(), column(), "the document ends before </DocRoot>");
        flushRecovered(std::numeric_limits<int>::max());
    }

    // Second pass: sends what is left, and why the pass ended if it failed.
    void sendLast(std::optional<ReadError> error)
    {
        // Runs on the worker thread after run(), whether run() returned or threw. `finished` tells
        // Impl::receive() that no batch follows. If the reader was closed, send() refuses and the
        // batch is dropped.
        m_batch.error = std::move(error);
        m_batch.finished = true;
        m_batch.bytesRead = m_bytesRead;
        if (channel) channel->send(m_batch);
    }

    // The position of libxml2's current input, used for the positions of errors, warnings, styles,
    // tables and rows. It is 0 when there is no input.
    int line() const { return m_context->input ? m_context->input->line : 0; }
    int column() const { return m_context->input ? m_context->input->col : 0; }

    // First pass: the options of every table, in file order.
    std::vector<TableOptions> options;
    // Told the bytes read so far after each chunk (the first pass, on the caller's thread).
    std::function<void(long long)> progress;

    // Second pass.
    const std::vector<TableOptions>* tableOptions = nullptr;
    Channel* channel = nullptr;
    // Taken from the front only while their line is at most the current one. This interleaves them
    // with the parser's own warnings by line.
    std::deque<Warning> recovered;  // from the conversion, merged in by line

private:
    static Parser& self(void* context) { return *static_cast<Parser*>(context); }

    // Drops the trailing newline and blanks that libxml2 leaves on its messages.
    static std::string trimmed(const char* message)
    {
        std::string text(message);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        return text;
    }

    // Keeps the first error; the callback that found it stops the parser on
    // its way out, since stopping frees the input that attribute values point into.
    void fail(const std::string& message)
    {
        // The position is the parser's position when the failure is found. Later failures are
        // ignored, so the first one is what run() throws.
        if (!m_error) m_error.emplace(m_name, line(), column(), message);
    }

    void stopIfFailed()
    {
        // m_stopped keeps xmlStopParser from being called a second time by later callbacks.
        if (m_error && !m_stopped) {
            m_stopped = true;
            xmlStopParser(m_context);
        }
    }

    void warn(Warning::Kind kind, std::string message)
    {
        // The first pass sees the same input as the second, so it keeps no warnings and each one
        // is reported once. Recovered warnings up to this line go first, keeping the order of the
        // file.
        if (m_optionsPass) return;
        flushRecovered(line());
        Warning warning;
        warning.kind = kind;
        warning.file = m_name;
        warning.line = line();
        warning.column = column();
        warning.message = std::move(message);
        keep(std::move(warning));
    }

    void keep(Warning warning)
    {
        // Keeps the first kMaxWarnings warnings. The next one becomes "more warnings left out",
        // and any after that are dropped without being counted. Example: at a count of 1000,
        // warning 1001 becomes the note and the count goes to 1001, where it stays; warningsFull()
        // is then true.
        if (m_warningCount < kMaxWarnings) {
            m_batch.warnings.push_back(std::move(warning));
        } else if (m_warningCount == kMaxWarnings) {
            warning.kind = Warning::Kind::Other;
            warning.message = "more warnings left out";
            m_batch.warnings.push_back(std::move(warning));
        } else {
            return;
        }
        ++m_warningCount;
    }

    void flushRecovered(int upToLine)
    {
        // Assumes the queue runs in line order, since it stops at the first entry past `upToLine`.
        while (!recovered.empty() && recovered.front().line <= upToLine) {
            keep(std::move(recovered.front()));
            recovered.pop_front();
        }
    }

    // --- libxml2 callbacks; none lets an exception into the C parser.

    // libxml2 asks for a few kilobytes at a time; the input is read in larger chunks.
    static int onRead(void* context, char* buffer, int size)
    {
        // Returning 0 ends libxml2's input. With m_error set, run() then throws that error.
        Parser& parser = self(context);
        // An input that has already failed ends here, so that nothing more of it is read.
        if (parser.m_error) return 0;
        // libxml2 grows its attribute table while it reads a start tag, before
        // the comparison of each attribute with every other one.
        if (parser.m_context && parser.m_context->maxatts > 10 * kMaxAttributes) {
            parser.fail("more than " + std::to_string(kMaxAttributes) + " attributes on one element");
            return 0;
        }
        try {
            // The Source is read only once the chunk is used up. A read of 0 bytes gives a count
            // of 0, which libxml2 takes as the end of the input.
            if (parser.m_bufferAt == parser.m_bufferEnd) {
                parser.m_bufferAt = 0;
                parser.m_bufferEnd = parser.m_source.read(parser.m_buffer.get(), kChunk);
                parser.m_bytesRead += static_cast<long long>(parser.m_bufferEnd);
                if (parser.progress) parser.progress(parser.m_bytesRead);
                // Collects the input's first bytes (up to 64 from each chunk while fewer than 64
                // are kept) for startsLikeXml().
                if (parser.m_start.size() < 64)
                    parser.m_start.append(parser.m_buffer.get(), std::min<std::size_t>(64, parser.m_bufferEnd));
                if (parser.m_bufferEnd > 0) parser.m_readAny = true;
            }
            const std::size_t count = std::min(static_cast<std::size_t>(size), parser.m_bufferEnd - parser.m_bufferAt);
            std::memcpy(buffer, parser.m_buffer.get() + parser.m_bufferAt, count);
            parser.m_bufferAt += count;
            return static_cast<int>(count);
        } catch (const ReadError& error) {
            // An error from the Source is kept as it stands, with its own position and message,
            // rather than being rewritten by fail().
            parser.m_error.emplace(error);
        } catch (const std::bad_alloc&) {
            parser.fail("out of memory");
        }
        return 0;
    }

    // SAX2 hands each attribute over as five pointers: local name, prefix, URI, and the start and
    // end of the value. The namespace declarations and the count of defaulted attributes are not
    // used.
    static void onStart(void* context, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri, int,
                        const xmlChar**, int count, int, const xmlChar** attributes)
    {
        Parser& parser = self(context);
        try {
            parser.start(local, prefix, uri, count, attributes);
        } catch (const std::bad_alloc&) {
            parser.fail("out of memory");
        }
        // The parser is stopped only here, once start() has finished with the attribute values
        // that point into libxml2's input.
        parser.stopIfFailed();
    }

    static void onEnd(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        Parser& parser = self(context);
        try {
            parser.end();
        } catch (const std::bad_alloc&) {
            parser.fail("out of memory");
        }
        parser.stopIfFailed();
    }

    static void onText(void* context, const xmlChar* text, int length)
    {
        Parser& parser = self(context);
        // Texts are gathered only inside elements whose begin() set m_collectText, and never
        // inside a skipped unknown element. libxml2 may split one text over several calls, so each
        // call appends.
        if (!parser.m_collectText || parser.m_skipDepth > 0) return;
        try {
            parser.m_text.append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
        } catch (const std::bad_alloc&) {
            parser.fail("out of memory");
            parser.stopIfFailed();
        }
    }

    static void onDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        Parser& parser = self(context);
        // The format has no document type. Refusing it also keeps libxml2 from reading any
        // declarations.
        parser.fail("a document type declaration (<!DOCTYPE): not allowed in this format");
        parser.stopIfFailed();
    }

    static void onEntity(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
    {
        Parser& parser = self(context);
        parser.fail("an entity declaration: not allowed in this format");
        parser.stopIfFailed();
    }

    // Only the five predefined XML entities resolve. Any other name gets null back from this
    // callback.
    static xmlEntityPtr onGetEntity(void*, const xmlChar* name) { return xmlGetPredefinedEntity(name); }

    static void onError(void* context, xmlErrorPtr error)
    {
        // libxml2's warnings are ignored. An error after the first one leaves the first error as
        // it was.
        if (!error || error->level == XML_ERR_WARNING) return;
        Parser& parser = self(context);
        if (parser.m_error) return;
        std::string message = error->message ? trimmed(error->message) : "not well-formed XML";
        // Before any start tag, an input of zero bytes is reported as empty, with no position.
        if (!parser.m_sawRoot) {
            // Before the first element, say what the file is rather than where libxml2 stopped.
            if (!parser.m_readAny) {
                parser.m_error.emplace(parser.m_name, 0, 0, "the file is empty");
                parser.m_context->disableSAX = 1;
                return;
            }
        }
        // libxml2 takes a NUL byte for the end of its input.
        const xmlParserInput* input = parser.m_context->input;
        // Before the root, input whose first byte after a byte-order mark and blanks is not '<' is
        // called "not an XML document". Otherwise, a NUL at the current input position gets its
        // own message.
        if (!parser.m_sawRoot && !parser.startsLikeXml())
            message = "not an XML document";
        else if (input && input->cur && input->cur < input->end && *input->cur == '\0')
            message = "a NUL byte, which XML does not allow";
        if (error->code == XML_ERR_INVALID_CHAR || error->code == XML_ERR_INVALID_ENCODING) {
            // The bytes that libxml2 lists after "Bytes: " are kept in parentheses. The new
            // message also points to ReadOptions::codePage.
            if (message.rfind("Input is not proper UTF-8", 0) == 0) {
                const char* bytes = std::strstr(error->message, "Bytes: ");
                message = "bytes that are not UTF-8";
                if (bytes) message += " (" + trimmed(bytes + 7) + ")";
                message += ": the file may be in another code page; name it to convert (ReadOptions::codePage)";
            }
        }
        // Every exception is swallowed here, because none may pass into the C parser. If the
        // emplace fails, libxml2's own well-formedness error is what run() reports.
        try {
            parser.m_error.emplace(parser.m_name, error->line, error->int2, message);
        } catch (...) {
        }
        // libxml2 goes on from here with pointers into its input, so it is
        // only told to make no more callbacks; feed() throws the error.
        parser.m_context->disableSAX = 1;
    }

    // Whether the first bytes other than a byte-order mark and blanks are '<'.
    bool startsLikeXml() const
    {
        // Skips a UTF-8 byte-order mark of three bytes. The test for '\0' is needed because strchr
        // also matches the terminating NUL of its set. An empty m_start gives false.
        std::size_t at = m_start.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        while (at < m_start.size() && std::strchr(" \t\r\n", m_start[at]) && m_start[at] != '\0') ++at;
        return at < m_start.size() && m_start[at] == '<';
    }

    // The styles are complete: the caller's thread may have them.
    void stylesComplete()
    {
        // Called at the start of the first Table, at the end of Styles and at the end of DocRoot,
        // whichever comes first. A file without Styles therefore still hands over an empty list.
        // The batch goes out at once because Impl::start() waits for it.
        if (m_stylesDone) return;
        m_stylesDone = true;
        if (m_optionsPass) return;
        m_batch.styles.emplace(std::move(m_styles));
        handOver();
    }

    void handOver()
    {
        // The first pass has no channel. Once the reader is closed, fail() records it, and the
        // callback then stops the parser on its way out.
        if (!channel) return;
        m_batch.bytesRead = m_bytesRead;
        if (!channel->send(m_batch)) fail("the reader was closed");
    }

    // --- element handling

    Kind current() const { return m_stack.empty() ? Kind::Document : m_stack.back(); }

    // The kind of a start tag at this place; Unknown to skip it; fails on a known element in the wrong place.
    Kind classify(const xmlChar* local, const xmlChar* prefix, const xmlChar* uri)
    {
        // The root must be DocRoot. Anything else fails, and start() then returns on the error.
        const Kind parent = current();
        Kind kind = nameKind(uri, local);
        if (parent == Kind::Document) {
            if (kind != Kind::DocRoot) fail("expected DocRoot as the root element, found " + qualified(prefix, local));
            return kind;
        }
        // An unknown name inside a known element is not an error: start() warns once and skips it
        // with its content.
        if (kind == Kind::Unknown) return kind;
        if (parent == Kind::MergeBlocks && (kind == Kind::Head || kind == Kind::Body))
            kind = kind == Kind::Head ? Kind::MergeHead : Kind::MergeBody;
        // Example: a t:Row directly inside t:Table is not placed, and fails with "t:Row outside
        // t:Head or t:Body".
        bool placed = parentOf(kind) == parent;
        if (kind == Kind::Row) placed = parent == Kind::Head || parent == Kind::Body;
        if (kind == Kind::Block) placed = parent == Kind::MergeHead || parent == Kind::MergeBody;
        if (!placed) {
            std::string where = kindName(parentOf(kind));
            if (kind == Kind::Row) where = "t:Head or t:Body";
            if (kind == Kind::Block) where = "t:MergeBlocks";
            if (kind == Kind::Head || kind == Kind::Body) where = "t:Table or t:MergeBlocks";
            fail(qualified(prefix, local) + " outside " + where);
        }
        return kind;
    }

    // Past the last warning kept, names are no longer remembered either, so
    // a file of endless distinct names cannot grow the reader's memory.
    bool warningsFull() const { return m_warningCount > kMaxWarnings; }

    void unknownName(const std::string& what, const std::string& name)
    {
        if (m_optionsPass || warningsFull()) return;
        // Each pair of what and name is reported once per parse. Example: an unknown attribute on
        // t:Cell is warned about once, however many cells carry it.
        if (!m_reportedNames.insert(what + ' ' + name).second) return;
        warn(Warning::Kind::UnknownName, what + " " + name + " is not part of this format: skipped");
    }

    void unknownAttribute(Kind kind, const Attribute& attribute)
    {
        unknownName(std::string("attribute on ") + kindName(kind) + ":", qualified(attribute.prefix, attribute.local));
    }

    void start(const xmlChar* local, const xmlChar* prefix, const xmlChar* uri, int count, const xmlChar** attributes)
    {
        // Set at the first start tag, so that onError reports libxml2's own message from here on
        // rather than describing the file.
        m_sawRoot = true;
        if (count > kMaxAttributes) {
            fail("more than " + std::to_string(kMaxAttributes) + " attributes on one element");
            return;
        }
        // Skipped levels count too, so deep nesting inside an unknown element is refused as well.
        if (m_stack.size() + m_skipDepth >= kMaxDepth) {
            fail("elements nested more than " + std::to_string(kMaxDepth) + " deep");
            return;
        }
        if (m_skipDepth > 0) {
            ++m_skipDepth;
            return;
        }
        const Kind kind = classify(local, prefix, uri);
        if (m_error) return;
        if (kind == Kind::Unknown) {
            unknownName("element", qualified(prefix, local));
            m_skipDepth = 1;
            return;
        }
        // The kind is pushed before begin() runs, so begin(Kind::Block) can read its parent at
        // m_stack.size() - 2.
        m_stack.push_back(kind);
        m_attributes.clear();
        // m_decoded is grown before the loop and never shrinks. Each attribute gets its own
        // scratch string, and no string moves while earlier values still point into theirs.
        if (m_decoded.size() < static_cast<std::size_t>(count)) m_decoded.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const xmlChar** a = attributes + 5 * i;
            m_attributes.push_back(
                {a[0], a[1], a[2], attributeValue(a[3], a[4], m_decoded[static_cast<std::size_t>(i)])});
        }
        begin(kind);
    }

    void end()
    {
        // Inside a skipped element only the skip depth counts down. The element that started the
        // skip ends at depth 1 and brings it to 0 without popping m_stack, since it was never
        // pushed.
        if (m_skipDepth > 0) {
            --m_skipDepth;
            return;
        }
        const Kind kind = current();
        m_stack.pop_back();
        finish(kind);
    }

    // libxml2 hands attribute values over with every '&' kept as "&#38;"
    // unless entities are substituted, which this parser never asks for.
    static std::string_view attributeValue(const xmlChar* begin, const xmlChar* end, std::string& scratch)
    {
        // Without "&#38;" the view points into libxml2's buffer; otherwise into `scratch`.
        // Example: "a&#38;b" becomes "a&b".
        const std::string_view raw(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
        std::size_t at = raw.find("&#38;");
        if (at == std::string_view::npos) return raw;
        scratch.clear();
        std::size_t from = 0;
        for (; at != std::string_view::npos; at = raw.find("&#38;", from)) {
            scratch.append(raw, from, at - from);
            scratch += '&';
            from = at + 5;
        }
        scratch.append(raw, from, std::string_view::npos);
        return scratch;
    }

    // Attribute values.
    static std::optional<int> parseInt(std::string_view text)
    {
        // Takes an optional '-' followed by digits only. Blanks, a '+' and empty text are refused,
        // and "-" alone is refused too.
        std::size_t i = 0;
        const bool negative = !text.empty() && text[0] == '-';
        if (negative) ++i;
        if (i == text.size()) return std::nullopt;
        long long value = 0;
        for (; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            value = value * 10 + (text[i] - '0');
            // The magnitude is allowed up to 2147483648 so that "-2147483648" parses. The same
            // magnitude without a sign is refused below, and the long long cannot overflow.
            if (value > 2147483648LL) return std::nullopt;
        }
        if (negative) value = -value;
        if (value > 2147483647LL) return std::nullopt;
        return static_cast<int>(value);
    }

    std::optional<int> number(const Attribute& attribute)
    {
        // A bad value has already failed the parse when the empty result returns. Callers then
        // leave their target unchanged.
        if (const auto value = parseInt(attribute.value)) return value;
        return badValue(attribute, "an integer");
    }

    std::optional<bool> boolean(const Attribute& attribute)
    {
        // Only the exact lowercase words count. "True" or "1" fail the parse.
        if (attribute.value == "true") return true;
        if (attribute.value == "false") return false;
        badValue(attribute, "true or false");
        return std::nullopt;
    }

    std::optional<std::string> colour(const Attribute& attribute)
    {
        const std::string_view text = attribute.value;
        // Exactly '#' and six hex digits. A-F are lowered, so "#FF00aa" is kept as "#ff00aa".
        bool good = text.size() == 7 && text[0] == '#';
        std::string value(text);
        for (std::size_t i = 1; good && i < value.size(); ++i) {
            const char c = value[i];
            if (c >= 'A' && c <= 'F') value[i] = static_cast<char>(c - 'A' + 'a');
            good = std::isxdigit(static_cast<unsigned char>(c)) != 0;
        }
        if (!good) {
            badValue(attribute, "a colour #rrggbb");
            return std::nullopt;
        }
        return value;
    }

    // An alignment word of the writer or the number it writes for other codes.
    std::optional<int> alignment(const Attribute& attribute, const char* const (&words)[3])
    {
        // A word gives its index in `words`; otherwise the number is taken as written. Example:
        // horizontal "center" gives 1 and "7" gives 7.
        for (int code = 0; code < 3; ++code)
            if (attribute.value == words[code]) return code;
        const std::optional<int> value = parseInt(attribute.value);
        if (!value) {
            std::string expected = std::string(words[0]) + ", " + words[1] + ", " + words[2] + " or a number";
            return badValue(attribute, expected.c_str());
        }
        return value;
    }

    std::nullopt_t badValue(const Attribute& attribute, const char* expected)
    {
        // Shows at most the first 40 bytes of the value, followed by "..." when it is longer. The
        // nullopt_t return lets callers return it as an empty optional of any type.
        std::string shown(attribute.value.substr(0, 40));
        if (attribute.value.size() > 40) shown += "...";
        fail(qualified(attribute.prefix, attribute.local) + ": expected " + expected + ", found \"" + shown + "\"");
        return std::nullopt;
    }

    void styleReference(const Attribute& attribute, std::string& target)
    {
        // The reference is stored whether or not it resolves. Styles come before the first Table,
        // so m_styleIds is complete by then. m_lastKnownStyle spares a lookup on runs of the same
        // style.
        target.assign(attribute.value);
        if (m_optionsPass || target.empty() || target == m_lastKnownStyle) return;
        if (m_styleIds.count(target)) {
            m_lastKnownStyle = target;
            return;
        }
        // Each undefined id is warned about once per parse.
        if (!warningsFull() && m_reportedStyles.insert(target).second)
            warn(Warning::Kind::UndefinedStyle, "t:styleID \"" + target + "\" names no style");
    }

    template <class T, class F>
    void set(std::optional<T>& target, const Attribute& attribute, F parse)
    {
        // `parse` is a member function that fails the parse on a bad value. The target keeps its
        // earlier value in that case.
        auto value = (this->*parse)(attribute);
        if (value) target = std::move(*value);
    }

    void begin(Kind kind)
    {
        switch (kind) {
        case Kind::DocRoot:
            for (const Attribute& a : m_attributes)
                if (!a.is("version", false)) unknownAttribute(kind, a);
            break;
        case Kind::Styles:
            // m_stylesDone is set at the end of a Styles or the start of a Table. A Styles later
            // than either would arrive after the styles were handed over.
            if (m_stylesDone) fail("Styles after the first Table or a second Styles");
            break;
        case Kind::LastModified:
        case Kind::NumberFormat:
            // The text is gathered into m_text until the matching finish().
            m_text.clear();
            m_collectText = true;
            break;
        case Kind::Style:
            m_style = Style {};
            m_style.line = line();
            m_style.column = column();
            for (const Attribute& a : m_attributes) {
                if (a.is("id", false))
                    m_style.id.assign(a.value);
                else
                    unknownAttribute(kind, a);
            }
            break;
        case Kind::Font: beginFont(); break;
        case Kind::Border: beginBorder(); break;
        case Kind::Interior:
            for (const Attribute& a : m_attributes) {
                if (a.is("color", false))
                    set(m_style.backgroundColor, a, &Parser::colour);
                else if (a.is("pattern", false))
                    set(m_style.pattern, a, &Parser::number);
                else if (a.is("patternColor", false))
                    set(m_style.patternColor, a, &Parser::colour);
                else
                    unknownAttribute(kind, a);
            }
            break;
        case Kind::Alignment: beginAlignment(); break;
        case Kind::Protection:
            for (const Attribute& a : m_attributes) {
                if (a.is("hidden", false))
                    set(m_style.hidden, a, &Parser::boolean);
                else if (a.is("locked", false))
                    set(m_style.locked, a, &Parser::boolean);
                else
                    unknownAttribute(kind, a);
            }
            break;
        case Kind::Table:
            // The start of a table also completes the styles. The per-table state is reset here
            // for the table's options, header and parts.
            stylesComplete();
            m_tableOptions = TableOptions {};
            m_table = dez::Table {};
            m_table.line = line();
            m_table.column = column();
            m_headerSent = false;
            m_sawGrid = m_sawHead = m_sawBody = false;
            for (const Attribute& a : m_attributes) {
                if (a.is("id", false))
                    m_table.name.assign(a.value);
                else
                    unknownAttribute(kind, a);
            }
            break;
        case Kind::Sheet:
            for (const Attribute& a : m_attributes)
                if (!a.is("name", true)) unknownAttribute(kind, a);
            break;
        case Kind::TableGrid:
            if (m_sawGrid) {
                fail("a second t:Table in one table");
                break;
            }
            m_sawGrid = true;
            for (const Attribute& a : m_attributes) {
                std::optional<int> value;
                if (a.is("rowHeight", true)) {
                    if ((value = number(a))) m_table.rowHeight = *value;
                } else if (a.is("headRowHeight", true)) {
                    if ((value = number(a))) m_table.headRowHeight = *value;
                } else if (a.is("columnWidth", true)) {
                    if ((value = number(a))) m_table.columnWidth = *value;
                } else if (a.is("styleID", true)) {
                    styleReference(a, m_table.styleId);
                } else {
                    unknownAttribute(kind, a);
                }
            }
            break;
        case Kind::Column: {
            Column column;
            for (const Attribute& a : m_attributes) {
                if (a.is("width", true)) {
                    if (const auto value = number(a)) column.width = *value;
                } else if (a.is("styleID", true)) {
                    styleReference(a, column.styleId);
                } else if (!a.is("mergeable", true) && !a.is("group", true) && !a.is("resizeable", true)
                           && !a.is("moveable", true)) {
                    unknownAttribute(kind, a);
                }
            }
            // The first pass does not keep columns; only their attribute values are checked.
            if (!m_optionsPass) m_table.columns.push_back(std::move(column));
            break;
        }
        case Kind::Head:
        case Kind::Body:
            // Head rows come first, and each part once, so that callers get them in that order.
            if (m_sawBody || (kind == Kind::Head && m_sawHead)) {
                fail(std::string(kindName(kind)) + " after " + (m_sawBody ? "t:Body" : "t:Head"));
                break;
            }
            (kind == Kind::Head ? m_sawHead : m_sawBody) = true;
            for (const Attribute& a : m_attributes) unknownAttribute(kind, a);
            m_section = kind == Kind::Head ? Section::Head : Section::Body;
            // The table goes to the caller before its first row. For that reason a t:ColumnGroup
            // after a row part is refused: its columns would come too late.
            sendHeader();
            break;
        case Kind::ColumnGroup:
            if (m_sawHead || m_sawBody) fail("t:ColumnGroup after the rows");
            for (const Attribute& a : m_attributes) unknownAttribute(kind, a);
            break;
        case Kind::Row:
            if (m_optionsPass) {
                // The first pass only counts rows per section and cells per row, for the row
                // counts and widestRow.
                ++(m_section == Section::Head ? m_tableOptions.headRowCount : m_tableOptions.bodyRowCount);
                m_cellCount = 0;
                break;
            }
            m_row.styleId.clear();
            m_row.cells.clear();
            // Space for as many cells as the table has columns, taken in sendHeader().
            m_row.cells.reserve(m_columnCount);
            m_row.line = line();
            for (const Attribute& a : m_attributes) {
                if (a.is("styleID", true))
                    styleReference(a, m_row.styleId);
                else if (!a.is("mergeable", true) && !a.is("resizeable", true) && !a.is("height", true))
                    unknownAttribute(kind, a);
            }
            break;
        case Kind::Cell:
            if (m_optionsPass) {
                ++m_cellCount;
                break;
            }
            m_cellStyle.clear();
            for (const Attribute& a : m_attributes) {
                if (a.is("styleID", true))
                    styleReference(a, m_cellStyle);
                else
                    unknownAttribute(kind, a);
            }
            m_text.clear();
            m_collectText = true;
            break;
        case Kind::GridLine:
            for (const Attribute& a : m_attributes) {
                // headHorizon and bodyHorizon are the file's names for the horizontal flags.
                bool* flag = a.is("headVertical", true)   ? &m_tableOptions.headVertical
                             : a.is("headHorizon", true)  ? &m_tableOptions.headHorizontal
                             : a.is("bodyVertical", true) ? &m_tableOptions.bodyVertical
                             : a.is("bodyHorizon", true)  ? &m_tableOptions.bodyHorizontal
                                                          : nullptr;
                if (!flag) {
                    unknownAttribute(kind, a);
                } else if (const auto value = boolean(a)) {
                    *flag = *value;
                }
            }
            break;
        case Kind::ActiveCell:
            for (const Attribute& a : m_attributes) {
                // The values are only checked, so a non-integer fails the parse. Nothing is kept.
                if (a.is("row", true) || a.is("column", true))
                    number(a);
                else
                    unknownAttribute(kind, a);
            }
            break;
        case Kind::Block: {
            MergeBlock block;
            block.line = line();
            block.column = column();
            int found = 0;
            for (const Attribute& a : m_attributes) {
                int* target = a.is("top", true)      ? &block.top
                              : a.is("left", true)   ? &block.left
                              : a.is("right", true)  ? &block.right
                              : a.is("bottom", true) ? &block.bottom
                                                     : nullptr;
                if (!target) {
                    unknownAttribute(kind, a);
                } else if (const auto value = number(a)) {
                    *target = *value;
                    ++found;
                }
            }
            // A bad value has already failed the parse.
            if (m_error) break;
            // XML allows an attribute only once per element, so four good values mean that each
            // side was given.
            if (found != 4) {
                fail("t:Block needs t:top, t:left, t:right and t:bottom");
                break;
            }
            // classify() placed the Block in MergeHead or MergeBody, the element just below it on
            // the stack.
            auto& blocks =
                m_stack[m_stack.size() - 2] == Kind::MergeHead ? m_tableOptions.headMerges : m_tableOptions.bodyMerges;
            blocks.push_back(block);
            break;
        }
        default:
            // The remaining kinds take no attributes in this format, so each attribute they carry
            // is warned about.
            for (const Attribute& a : m_attributes) unknownAttribute(kind, a);
            break;
        }
    }

    void beginFont()
    {
        for (const Attribute& a : m_attributes) {
            // The font name is taken as written, without any check.
            if (a.is("fontName", false))
                m_style.fontName = std::string(a.value);
            else if (a.is("size", false))
                set(m_style.fontSize, a, &Parser::number);
            else if (a.is("color", false))
                set(m_style.fontColor, a, &Parser::colour);
            else if (a.is("bold", false))
                set(m_style.bold, a, &Parser::boolean);
            else if (a.is("weight", false))
                set(m_style.weight, a, &Parser::number);
            else if (a.is("italic", false))
                set(m_style.italic, a, &Parser::boolean);
            else if (a.is("underline", false))
                set(m_style.underline, a, &Parser::boolean);
            else if (a.is("strikethrough", false))
                set(m_style.strikethrough, a, &Parser::boolean);
            else
                unknownAttribute(Kind::Font, a);
        }
    }

    void beginBorder()
    {
        static constexpr const char* kPositions[6] = {"top",   "left",         "bottom",
                                                      "right", "diagonalleft", "diagonalright"};
        // The index into kPositions is also the index into m_style.borders. Example: "bottom"
        // fills borders[2].
        int position = -1;
        for (const Attribute& a : m_attributes) {
            // The position is found first because every other attribute goes into that border.
            if (!a.is("position", false)) continue;
            for (int i = 0; i < 6; ++i)
                if (a.value == kPositions[i]) position = i;
            if (position < 0) {
                badValue(a, "top, left, bottom, right, diagonalleft or diagonalright");
                return;
            }
        }
        if (position < 0) {
            fail("c:Border without position");
            return;
        }
        Border& border = m_style.borders[static_cast<std::size_t>(position)];
        for (const Attribute& a : m_attributes) {
            if (a.is("position", false))
                continue;
            else if (a.is("width", false))
                set(border.width, a, &Parser::number);
            else if (a.is("color", false))
                set(border.color, a, &Parser::colour);
            else if (a.is("lineStyle", false))
                set(border.lineStyle, a, &Parser::number);
            else
                unknownAttribute(Kind::Border, a);
        }
    }

    void beginAlignment()
    {
        static constexpr const char* kHorizontal[3] = {"left", "center", "right"};
        static constexpr const char* kVertical[3] = {"top", "middle", "bottom"};
        for (const Attribute& a : m_attributes) {
            if (a.is("horizontal", false)) {
                if (const auto value = alignment(a, kHorizontal)) m_style.horizontal = value;
            } else if (a.is("vertical", false)) {
                if (const auto value = alignment(a, kVertical)) m_style.vertical = value;
            } else if (a.is("wrapText", false)) {
                set(m_style.wrapText, a, &Parser::boolean);
            } else if (a.is("rotate", false)) {
                set(m_style.rotate, a, &Parser::number);
            } else if (a.is("lineSpace", false)) {
                set(m_style.lineSpace, a, &Parser::number);
            } else if (a.is("shrink", false)) {
                set(m_style.shrink, a, &Parser::boolean);
            } else if (a.is("clip", false)) {
                set(m_style.clip, a, &Parser::boolean);
            } else {
                unknownAttribute(Kind::Alignment, a);
            }
        }
    }

    // Hands the table out once everything before its first row is known.
    void sendHeader()
    {
        // Called at the first t:Head or t:Body, at the end of t:Table and at the end of Table,
        // whichever comes first. Later calls do nothing, so a table without rows is still handed
        // out.
        if (m_optionsPass || m_headerSent) return;
        m_headerSent = true;
        // More tables in the second pass than in the first means the input differs between the
        // passes.
        if (!tableOptions || m_tableIndex >= tableOptions->size()) {
            fail("the file changed while it was read");
            return;
        }
        m_columnCount = m_table.columns.size();
        // A copy, since the options are shared through a const pointer and stay with Impl.
        TableOptions options = (*tableOptions)[m_tableIndex];
        m_table.headMerges = std::move(options.headMerges);
        m_table.bodyMerges = std::move(options.bodyMerges);
        m_table.headVertical = options.headVertical;
        m_table.headHorizontal = options.headHorizontal;
        m_table.bodyVertical = options.bodyVertical;
        m_table.bodyHorizontal = options.bodyHorizontal;
        m_table.headRowCount = options.headRowCount;
        m_table.bodyRowCount = options.bodyRowCount;
        m_table.widestRow = options.widestRow;
        m_batch.tables.push_back(std::move(m_table));
        // Pairs with the table just pushed. Reader::nextTable() takes both from the front of their
        // queues.
        m_batch.events.push_back(Event {Event::TableReady, Section::Body, {}});
    }

    void finish(Kind kind)
    {
        switch (kind) {
        case Kind::DocRoot:
            m_rootEnded = true;
            // A file without Styles or Table still hands over its styles here.
            stylesComplete();
            if (!m_optionsPass) m_batch.events.push_back(Event {Event::DocumentEnd, Section::Body, {}});
            break;
        case Kind::Styles: stylesComplete(); break;
        case Kind::LastModified:
            m_collectText = false;
            // The first pass drops the text.
            if (!m_optionsPass) m_batch.lastModified = std::move(m_text);
            break;
        case Kind::NumberFormat:
            m_collectText = false;
            m_style.numberFormat = std::move(m_text);
            break;
        case Kind::Style:
            if (m_optionsPass) break;
            // Both definitions stay in the list; only the warning tells the two apart.
            if (!m_styleIds.insert(m_style.id).second)
                warn(Warning::Kind::Other, "style \"" + m_style.id + "\" is defined twice; the first one counts");
            m_styles.push_back(std::move(m_style));
            break;
        case Kind::Cell:
            if (m_optionsPass) break;
            m_collectText = false;
            m_row.cells.push_back(Cell {std::move(m_text), std::move(m_cellStyle)});
            break;
        case Kind::Row:
            if (m_optionsPass) {
                // widestRow is the largest cell count of any row, head or body.
                if (m_cellCount > m_tableOptions.widestRow) m_tableOptions.widestRow = m_cellCount;
                break;
            }
            // A row longer than the column group gave no room for must not keep spare room.
            if (m_row.cells.capacity() != m_row.cells.size()) m_row.cells.shrink_to_fit();
            // An estimate of the memory the row holds: each cell's text and style id, plus the
            // Cell itself.
            for (const Cell& cell : m_row.cells) m_batch.bytes += cell.text.size() + cell.styleId.size() + sizeof cell;
            m_batch.events.push_back(Event {Event::RowReady, m_section, std::move(m_row)});
            if (m_batch.events.size() >= kBatchRows || m_batch.bytes >= kBatchBytes) handOver();
            break;
        case Kind::TableGrid: sendHeader(); break;
        case Kind::Table:
            if (m_optionsPass) {
                // Moved out as the table ends; begin(Kind::Table) resets it for the next one.
                options.push_back(std::move(m_tableOptions));
                break;
            }
            sendHeader();
            // m_tableIndex counts tables in file order, matching the order of the first pass's
            // options.
            ++m_tableIndex;
            m_batch.events.push_back(Event {Event::TableEnd, Section::Body, {}});
            break;
        default: break;
        }
    }

    Source& m_source;
    std::string m_name;
    bool m_optionsPass;
    std::unique_ptr<char[]> m_buffer;  // read ahead of what libxml2 asks for
    // The next byte of m_buffer to hand to libxml2, and the end of the bytes read into it.
    std::size_t m_bufferAt = 0, m_bufferEnd = 0;
    long long m_bytesRead = 0;
    std::string m_start;  // the input's first bytes, to name what a file is not
    bool m_readAny = false;
    xmlParserCtxtPtr m_context = nullptr;
    std::optional<ReadError> m_error;
    bool m_stopped = false;
    bool m_sawRoot = false;
    bool m_rootEnded = false;
    bool m_stylesDone = false;
    Batch m_batch;
    std::size_t m_warningCount = 0;
    std::vector<Style> m_styles;

    // The known elements now open. Skipped unknown ones are counted in m_skipDepth and never
    // pushed.
    std::vector<Kind> m_stack;
    std::size_t m_skipDepth = 0;  // depth inside an unknown element
    std::vector<Attribute> m_attributes;
    std::vector<std::string> m_decoded;  // attribute values rewritten by attributeValue()
    // Shared by LastModified, NumberFormat and Cell, which never stand inside one another.
    std::string m_text;
    bool m_collectText = false;

    Style m_style;
    std::unordered_set<std::string> m_styleIds;
    std::string m_lastKnownStyle;
    std::unordered_set<std::string> m_reportedStyles;
    std::unordered_set<std::string> m_reportedNames;

    dez::Table m_table;
    TableOptions m_tableOptions;
    std::size_t m_tableIndex = 0;
    bool m_headerSent = false;
    bool m_sawGrid = false, m_sawHead = false, m_sawBody = false;  // parts of the current table seen
    Section m_section = Section::Body;
    std::size_t m_columnCount = 0;  // of the current table, for the room of a row's cells
    Row m_row;
    std::string m_cellStyle;
    long long m_cellCount = 0;  // of the current row, first pass
};

}  // namespace read_detail

using read_detail::Batch;
using read_detail::Channel;
using read_detail::Event;
using read_detail::Parser;

// Both passes read `source`. The worker thread uses parser, channel, source and name, so ~Impl
// joins it before any of these are destroyed.
struct Reader::Impl {
    std::string name;
    // Handed to the second pass's parser in start(), so these warnings come out interleaved with
    // the parser's own by line.
    std::vector<Warning> recovered;  // written by the conversion during the first pass
    std::unique_ptr<read_detail::Source> source;
    std::vector<read_detail::TableOptions> tableOptions;
    std::unique_ptr<Parser> parser;
    Channel channel;
    std::thread worker;

    // What the second pass has handed over and the caller not yet taken.
    std::deque<Event> events;
    std::deque<Table> tables;
    std::vector<Warning> warnings;
    std::string lastModified;
    std::vector<Style> styles;
    bool stylesReceived = false;
    bool finished = false;
    // A worker error waits here until the events before it have been taken. `failure` holds the
    // first error thrown to the caller.
    std::optional<ReadError> pending;  // thrown once the events before it are taken
    std::optional<ReadError> failure;
    std::function<void(const ReadProgress&)> progress;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl()
    {
        // The channel is closed first, so a worker waiting in send() wakes and returns. Without
        // that, join() could wait for a batch the caller never takes.
        channel.close();
        if (worker.joinable()) worker.join();
    }

    // Runs `step`, keeping the first error for every later call.
    template <class F>
    auto guarded(F step)
    {
        // After the first ReadError, every later call throws that same error again without doing
        // its step.
        if (failure) throw *failure;
        try {
            return step();
        } catch (const ReadError& error) {
            failure = error;
            throw;
        }
    }

    // Takes the next batch; false when there is none.
    bool receive()
    {
        // Callers reach this only once their events are used up, so the worker's error is thrown
        // after the rows before it.
        if (finished) {
            if (pending) throw *pending;
            return false;
        }
        Batch batch = channel.receive();
        // The second pass's progress is told on the caller's thread, as batches arrive.
        if (progress) progress(ReadProgress {2, 2, batch.bytesRead, source->size()});
        for (Event& event : batch.events) events.push_back(std::move(event));
        for (Table& table : batch.tables) tables.push_back(std::move(table));
        for (Warning& warning : batch.warnings) warnings.push_back(std::move(warning));
        if (batch.lastModified) lastModified = std::move(*batch.lastModified);
        if (batch.styles) {
            styles = std::move(*batch.styles);
            stylesReceived = true;
        }
        if (batch.error) pending = std::move(batch.error);
        if (batch.finished) finished = true;
        return true;
    }

    void start()
    {
        {
            // The first pass runs on the caller's thread in its own scope, and its parser is freed
            // before the second starts. Any error in it is thrown from here before a thread
            // exists.
            Parser first(*source, name, true);
            if (progress) first.progress = [this](long long bytes) { progress({1, 2, bytes, source->size()}); };
            first.run();
            tableOptions = std::move(first.options);
        }
        // The second pass reads the input again from the start.
        source->rewind();
        parser = std::make_unique<Parser>(*source, name, false);
        parser->tableOptions = &tableOptions;
        parser->channel = &channel;
        parser->recovered.assign(std::make_move_iterator(recovered.begin()), std::make_move_iterator(recovered.end()));
        recovered.clear();
        // Every ReadError and out-of-memory error becomes the last batch's error. The caller then
        // learns of it in receive() rather than waiting for batches that never come.
        worker = std::thread([this] {
            std::optional<ReadError> error;
            try {
                parser->run();
            } catch (const ReadError& failed) {
                error = failed;
            } catch (const std::bad_alloc&) {
                error.emplace(name, 0, 0, "out of memory");
            }
            parser->sendLast(std::move(error));
        });
        // Waits until the styles have arrived, so styles() is complete once the Reader is
        // returned. The styles come at the first Table or at the end of Styles, early in the file.
        while (!stylesReceived && receive()) {
        }
        if (!stylesReceived && pending) throw *pending;
    }

    static std::unique_ptr<Impl> make(std::unique_ptr<read_detail::Source> source, const ReadOptions& options,
                                      const std::string& name)
    {
        auto impl = std::make_unique<Impl>();
        impl->name = name;
        impl->progress = options.progress;
        // The conversion wraps the source when a code page is named or recovery is asked for. Its
        // warnings go to impl->recovered.
        if (!options.codePage.empty() || options.recover)
            source = read_detail::convertedSource(std::move(source), options, name, impl->recovered);
        // Both passes read the input, so a source that cannot rewind is spooled first.
        if (!source->rewindable()) source = read_detail::spooledSource(std::move(source), name);
        impl->source = std::move(source);
        impl->start();
        return impl;
    }
};

Reader::Reader(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
Reader::Reader(Reader&&) noexcept = default;
Reader& Reader::operator=(Reader&&) noexcept = default;
Reader::~Reader() = default;

Reader Reader::open(const std::string& path, const ReadOptions& options)
{
    // "-" keeps its own path for fileSource; only the name in messages becomes "<stdin>".
    const std::string name = path == "-" ? "<stdin>" : path;
    return Reader(Impl::make(read_detail::fileSource(path, name), options, name));
}

Reader Reader::fromMemory(std::string_view bytes, const ReadOptions& options, const std::string& name)
{
    return Reader(Impl::make(read_detail::memorySource(bytes), options, name));
}

const std::string& Reader::fileName() const
{
    return m_impl->name;
}
int Reader::tableCount() const
{
    // Known from the first pass, before any table is read.
    return static_cast<int>(m_impl->tableOptions.size());
}
const std::string& Reader::lastModified() const
{
    // Set from whichever batch carried it. It is empty until then, or when the file has none.
    return m_impl->lastModified;
}
const std::vector<Style>& Reader::styles() const
{
    return m_impl->styles;
}
const std::vector<Warning>& Reader::warnings() const
{
    // Grows as batches are received, so it is complete only after the last row or table has been
    // read.
    return m_impl->warnings;
}

bool Reader::nextTable(Table& table)
{
    return m_impl->guarded([&] {
        Impl& impl = *m_impl;
        for (;;) {
            // Skips rows the caller did not read and the end events of earlier tables, up to the
            // next table.
            while (!impl.events.empty()) {
                Event& event = impl.events.front();
                // DocumentEnd is left in the queue, so later calls also return false.
                if (event.type == Event::DocumentEnd) return false;
                if (event.type == Event::TableReady) {
                    table = std::move(impl.tables.front());
                    impl.tables.pop_front();
                    impl.events.pop_front();
                    return true;
                }
                impl.events.pop_front();
            }
            if (!impl.receive()) return false;
        }
    });
}

bool Reader::nextRow(Row& row, Section& section)
{
    return m_impl->guarded([&] {
        Impl& impl = *m_impl;
        for (;;) {
            if (!impl.events.empty()) {
                Event& event = impl.events.front();
                // A non-row event ends the current table's rows and is left for nextTable() to
                // take.
                if (event.type != Event::RowReady) return false;
                row = std::move(event.row);
                section = event.section;
                impl.events.pop_front();
                return true;
            }
            if (!impl.receive()) return false;
        }
    });
}

}  // namespace dez
