// The parser: libxml2's SAX2 parser reads the input itself through a
// callback (pull mode, so that no token is rescanned as it grows), and its
// callbacks check each element's place and read its attributes by the rules
// of its kind.
#include "read/parser.h"

#include "format/vocabulary.h"
#include "read/elements.h"

#include <dez/read.h>

#include <libxml/SAX2.h>
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <cctype>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <strings.h>
#include <unordered_set>
#include <utility>

namespace dez::read_detail {

namespace {

// The format nests nine elements deep; later versions get room to grow.
constexpr std::size_t kMaxDepth = 64;
// Warnings kept per file; one more says that the rest were left out.
constexpr std::size_t kMaxWarnings = 1000;
// Undefined style ids warned about, each once; one more warning says that
// there are more, and no further ids are remembered.
constexpr std::size_t kMaxUndefinedStyles = 100;
// The format's elements carry at most eight attributes. libxml2 compares
// every attribute of an element with every other, so many thousands cost
// seconds: more than this many are refused.
constexpr int kMaxAttributes = 10000;
constexpr std::size_t kChunk = 256 * 1024;
// What the second pass collects before it hands a batch over.
constexpr std::size_t kBatchRows = 512;
constexpr std::size_t kBatchBytes = 1024 * 1024;
constexpr std::size_t kLongestDecimal = 40;  // the most characters isPlainDecimal() takes

// One attribute of a SAX2 start tag.
struct Attribute {
    const xmlChar* local;
    const xmlChar* prefix;
    const xmlChar* uri;
    std::string_view value;

    std::optional<format::Space> space;  // of uri

    bool is(const format::Name& name) const { return space == name.space && equal(local, name.local); }
};

}  // namespace

class Parser::Sax {
public:
    // `converted`: the input was converted to UTF-8 from a code page the
    // caller named, so that the file's own encoding declaration is moot.
    Sax(Source& source, const std::string& name, bool optionsPass, bool converted)
        : m_source(source), m_name(name), m_optionsPass(optionsPass), m_converted(converted), m_buffer(new char[kChunk])
    {
        // libxml2 sets itself up on first use, which is not safe on two threads at once.
        static const bool initialised = (xmlInitParser(), true);
        (void)initialised;
        xmlSAXHandler sax;
        std::memset(&sax, 0, sizeof sax);
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = &Sax::onStart;
        sax.endElementNs = &Sax::onEnd;
        sax.characters = &Sax::onText;
        sax.cdataBlock = &Sax::onText;
        sax.internalSubset = &Sax::onDoctype;
        sax.externalSubset = &Sax::onDoctype;
        sax.entityDecl = &Sax::onEntity;
        sax.getEntity = &Sax::onGetEntity;
        sax.serror = &Sax::onError;
        m_context = xmlCreateIOParserCtxt(&sax, this, &Sax::onRead, nullptr, this, XML_CHAR_ENCODING_NONE);
        if (!m_context) throw std::bad_alloc();
        // No network, no entity substitution, no DTD; huge texts allowed,
        // which is safe only because a DOCTYPE is refused outright.
        // Without a code page libxml2 reads the encoding declaration, so that
        // it can be checked when the root element starts.
        xmlCtxtUseOptions(m_context, XML_PARSE_NONET | XML_PARSE_HUGE | (converted ? XML_PARSE_IGNORE_ENC : 0));
    }
    ~Sax()
    {
        if (m_context) xmlFreeParserCtxt(m_context);
    }
    Sax(const Sax&) = delete;
    Sax& operator=(const Sax&) = delete;

    // Parses the whole input. Throws ReadError.
    void run()
    {
        xmlParseDocument(m_context);
        if (m_error) throw *m_error;
        if (!m_context->wellFormed) {
            const xmlError* error = xmlCtxtGetLastError(m_context);
            throw ReadError(m_name, error ? error->line : 0, error ? error->int2 : 0,
                            error && error->message ? trimmed(error->message) : "not well-formed XML");
        }
        if (!m_rootEnded) throw ReadError(m_name, line(), column(), "the document ends before </DocRoot>");
        flushRecovered(std::numeric_limits<int>::max());
    }

    // Second pass: sends what is left, and why the pass ended if it failed.
    void sendLast(std::optional<ReadError> error)
    {
        m_batch.error = std::move(error);
        m_batch.finished = true;
        m_batch.bytesRead = m_bytesRead;
        if (channel) channel->send(m_batch);
    }

    int line() const { return m_context->input ? m_context->input->line : 0; }
    int column() const { return m_context->input ? m_context->input->col : 0; }

    // First pass: the options of every table, in file order, and the number of styles.
    std::vector<TableOptions> options;
    std::size_t styleCount = 0;
    std::function<void(long long)> progress;

    // Second pass (see Parser::connect).
    const std::vector<TableOptions>* tableOptions = nullptr;
    Channel* channel = nullptr;
    // Filled until the styles are complete, then only read, on both threads.
    StyleStore* styles = nullptr;
    std::deque<Warning> recovered;  // from the conversion, merged in by line

private:
    static Sax& self(void* context) { return *static_cast<Sax*>(context); }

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
        if (!m_error) m_error.emplace(m_name, line(), column(), message);
    }

    void stopIfFailed()
    {
        if (m_error && !m_stopped) {
            m_stopped = true;
            xmlStopParser(m_context);
        }
    }

    void warn(Warning::Kind kind, std::string message)
    {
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
        while (!recovered.empty() && recovered.front().line <= upToLine) {
            keep(std::move(recovered.front()));
            recovered.pop_front();
        }
    }

    // --- libxml2 callbacks; none lets an exception into the C parser.

    // libxml2 asks for a few kilobytes at a time; the input is read in larger chunks.
    static int onRead(void* context, char* buffer, int size)
    {
        Sax& parser = self(context);
        // An input that has already failed ends here, so that nothing more of it is read.
        if (parser.m_error) return 0;
        // libxml2 grows its attribute table while it reads a start tag, before
        // the comparison of each attribute with every other one.
        if (parser.m_context && parser.m_context->maxatts > 10 * kMaxAttributes) {
            parser.fail("more than " + std::to_string(kMaxAttributes) + " attributes on one element");
            return 0;
        }
        try {
            if (parser.m_bufferAt == parser.m_bufferEnd) {
                parser.m_bufferAt = 0;
                parser.m_bufferEnd = parser.m_source.read(parser.m_buffer.get(), kChunk);
                parser.m_bytesRead += static_cast<long long>(parser.m_bufferEnd);
                if (parser.progress) parser.progress(parser.m_bytesRead);
                if (!parser.m_readAny && parser.m_bufferEnd > 0 && !parser.m_converted) {
                    // UTF-16, UTF-32 and EBCDIC show in the first bytes, before libxml2 would decode them.
                    const auto detected =
                        xmlDetectCharEncoding(reinterpret_cast<const unsigned char*>(parser.m_buffer.get()),
                                              static_cast<int>(std::min<std::size_t>(4, parser.m_bufferEnd)));
                    if (detected != XML_CHAR_ENCODING_NONE && detected != XML_CHAR_ENCODING_UTF8) {
                        parser.m_error.emplace(parser.m_name, 0, 0, notUtf8(xmlGetCharEncodingName(detected), false),
                                               true);
                        return 0;
                    }
                }
                if (parser.m_start.size() < 64)
                    parser.m_start.append(parser.m_buffer.get(), std::min<std::size_t>(64, parser.m_bufferEnd));
                if (parser.m_bufferEnd > 0) parser.m_readAny = true;
            }
            const std::size_t count = std::min(static_cast<std::size_t>(size), parser.m_bufferEnd - parser.m_bufferAt);
            std::memcpy(buffer, parser.m_buffer.get() + parser.m_bufferAt, count);
            parser.m_bufferAt += count;
            return static_cast<int>(count);
        } catch (const ReadError& error) {
            parser.m_error.emplace(error);
        } catch (const std::bad_alloc&) {
            parser.fail("out of memory");
        }
        return 0;
    }

    static void onStart(void* context, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri, int,
                        const xmlChar**, int count, int, const xmlChar** attributes)
    {
        Sax& parser = self(context);
        try {
            parser.start(local, prefix, uri, count, attributes);
        } catch (const std::bad_alloc&) {
            parser.fail("out of memory");
        }
        parser.stopIfFailed();
    }

    static void onEnd(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        Sax& parser = self(context);
        try {
            parser.end();
        } catch (const std::bad_alloc&) {
            parser.fail("out of memory");
        }
        parser.stopIfFailed();
    }

    static void onText(void* context, const xmlChar* text, int length)
    {
        Sax& parser = self(context);
        if (!parser.m_collectText || parser.m_skipDepth > 0) return;
        // The first pass only asks whether a body text is a plain decimal,
        // and no plain decimal is this long.
        if (parser.m_optionsPass && parser.m_text.size() + static_cast<std::size_t>(length) > kLongestDecimal) {
            parser.m_text.assign(kLongestDecimal + 1, ' ');
            return;
        }
        try {
            parser.m_text.append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
        } catch (const std::bad_alloc&) {
            parser.fail("out of memory");
            parser.stopIfFailed();
        }
    }

    static void onDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        Sax& parser = self(context);
        parser.fail("a document type declaration (<!DOCTYPE): not allowed in this format");
        parser.stopIfFailed();
    }

    static void onEntity(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
    {
        Sax& parser = self(context);
        parser.fail("an entity declaration: not allowed in this format");
        parser.stopIfFailed();
    }

    static xmlEntityPtr onGetEntity(void*, const xmlChar* name) { return xmlGetPredefinedEntity(name); }

    static void onError(void* context, xmlErrorPtr error)
    {
        if (!error || error->level == XML_ERR_WARNING) return;
        Sax& parser = self(context);
        if (parser.m_error) return;
        std::string message = error->message ? trimmed(error->message) : "not well-formed XML";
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
        if (!parser.m_sawRoot && !parser.startsLikeXml())
            message = "not an XML document";
        else if (input && input->cur && input->cur < input->end && *input->cur == '\0')
            message = "a NUL byte, which XML does not allow";
        bool needsCodePage = false;
        if (error->code == XML_ERR_INVALID_CHAR || error->code == XML_ERR_INVALID_ENCODING) {
            if (message.rfind("Input is not proper UTF-8", 0) == 0) {
                const char* bytes = std::strstr(error->message, "Bytes: ");
                message = "bytes that are not UTF-8";
                if (bytes) message += " (" + trimmed(bytes + 7) + ")";
                message += ": the file may be in another code page; name it to convert the file";
                needsCodePage = !parser.m_converted;
            }
        }
        if (const char* declared = parser.declaredEncoding(); declared && !parser.m_sawRoot) {
            message = notUtf8(declared, true);
            needsCodePage = true;
        }
        try {
            parser.m_error.emplace(parser.m_name, error->line, error->int2, message, needsCodePage);
        } catch (...) {
        }
        // libxml2 goes on from here with pointers into its input, so it is
        // only told to make no more callbacks; feed() throws the error.
        parser.m_context->disableSAX = 1;
    }

    // The one message for a file that is not in UTF-8: `encoding` is what the
    // file declares or what its first bytes show.
    static std::string notUtf8(const std::string& encoding, bool declared)
    {
        return std::string(declared ? "the file declares the encoding " : "the file is in ") + encoding
               + ", not UTF-8: name its code page to convert the file";
    }

    // The encoding the file declares when it is not UTF-8; null when it
    // declares none or UTF-8, or when its input was converted.
    const char* declaredEncoding() const
    {
        if (m_converted) return nullptr;
        const xmlChar* name = m_context->encoding;
        if (!name && m_context->input) name = m_context->input->encoding;
        if (!name) return nullptr;
        const char* text = reinterpret_cast<const char*>(name);
        if (strcasecmp(text, "UTF-8") == 0 || strcasecmp(text, "UTF8") == 0) return nullptr;
        return text;
    }

    // Whether the first bytes other than a byte-order mark and blanks are '<'.
    bool startsLikeXml() const
    {
        std::size_t at = m_start.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        while (at < m_start.size() && std::strchr(" \t\r\n", m_start[at]) && m_start[at] != '\0') ++at;
        return at < m_start.size() && m_start[at] == '<';
    }

    // The styles are complete: the caller's thread may have them.
    void stylesComplete()
    {
        if (m_stylesDone) return;
        m_stylesDone = true;
        if (m_optionsPass) return;
        m_batch.stylesComplete = true;
        handOver();
    }

    void handOver()
    {
        if (!channel) return;
        m_batch.bytesRead = m_bytesRead;
        if (!channel->send(m_batch)) fail("the reader was closed");
    }

    // --- element handling

    Kind current() const { return m_stack.empty() ? Kind::Document : m_stack.back(); }

    // The kind of a start tag at this place; Unknown to skip it; fails on a known element in the wrong place.
    Kind classify(const xmlChar* local, const xmlChar* prefix, const xmlChar* uri)
    {
        const Kind parent = current();
        Kind kind = nameKind(uri, local);
        if (parent == Kind::Document) {
            if (kind != Kind::DocRoot) fail("expected DocRoot as the root element, found " + qualified(prefix, local));
            return kind;
        }
        if (kind == Kind::Unknown) return kind;
        if (parent == Kind::MergeBlocks && (kind == Kind::Head || kind == Kind::Body))
            kind = kind == Kind::Head ? Kind::MergeHead : Kind::MergeBody;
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
        if (!m_reportedNames.insert(what + ' ' + name).second) return;
        warn(Warning::Kind::UnknownName, what + " " + name + " is not part of this format: skipped");
    }

    void unknownAttribute(Kind kind, const Attribute& attribute)
    {
        unknownName(std::string("attribute on ") + kindName(kind) + ":", qualified(attribute.prefix, attribute.local));
    }

    void start(const xmlChar* local, const xmlChar* prefix, const xmlChar* uri, int count, const xmlChar** attributes)
    {
        if (!m_sawRoot) {
            m_sawRoot = true;
            if (const char* declared = declaredEncoding(); declared && !m_error) {
                m_error.emplace(m_name, 1, 1, notUtf8(declared, true), true);  // the declaration opens the file
                return;
            }
        }
        if (count > kMaxAttributes) {
            fail("more than " + std::to_string(kMaxAttributes) + " attributes on one element");
            return;
        }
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
        m_stack.push_back(kind);
        m_attributes.clear();
        if (m_decoded.size() < static_cast<std::size_t>(count)) m_decoded.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const xmlChar** a = attributes + 5 * i;
            m_attributes.push_back(
                {a[0], a[1], a[2], attributeValue(a[3], a[4], m_decoded[static_cast<std::size_t>(i)]), spaceOf(a[2])});
        }
        begin(kind);
    }

    void end()
    {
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
        std::size_t i = 0;
        const bool negative = !text.empty() && text[0] == '-';
        if (negative) ++i;
        if (i == text.size()) return std::nullopt;
        long long value = 0;
        for (; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            value = value * 10 + (text[i] - '0');
            if (value > 2147483648LL) return std::nullopt;
        }
        if (negative) value = -value;
        if (value > 2147483647LL) return std::nullopt;
        return static_cast<int>(value);
    }

    std::optional<int> number(const Attribute& attribute)
    {
        if (const auto value = parseInt(attribute.value)) return value;
        return badValue(attribute, "an integer");
    }

    std::optional<bool> boolean(const Attribute& attribute)
    {
        if (attribute.value == "true") return true;
        if (attribute.value == "false") return false;
        badValue(attribute, "true or false");
        return std::nullopt;
    }

    std::optional<Color> colour(const Attribute& attribute)
    {
        const std::string_view text = attribute.value;
        bool good = text.size() == 7 && text[0] == '#';
        std::uint32_t rgb = 0;
        for (std::size_t i = 1; good && i < text.size(); ++i) {
            const char c = text[i];
            good = std::isxdigit(static_cast<unsigned char>(c)) != 0;
            rgb = rgb << 4 | static_cast<std::uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        if (!good) {
            badValue(attribute, "a colour #rrggbb");
            return std::nullopt;
        }
        return Color::fromRgb(rgb);
    }

    // An alignment word of the writer or the number it writes for other codes.
    std::optional<int> alignment(const Attribute& attribute, const char* const (&words)[3])
    {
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
        std::string shown(attribute.value.substr(0, 40));
        if (attribute.value.size() > 40) shown += "...";
        fail(qualified(attribute.prefix, attribute.local) + ": expected " + expected + ", found \"" + shown + "\"");
        return std::nullopt;
    }

    void styleReference(const Attribute& attribute, std::string& target)
    {
        target.assign(attribute.value);
        if (m_optionsPass || target.empty() || target == m_lastKnownStyle) return;
        if (styles->find(target)) {
            m_lastKnownStyle = target;
            return;
        }
        if (warningsFull() || m_reportedStyles.size() > kMaxUndefinedStyles) return;
        if (m_reportedStyles.size() == kMaxUndefinedStyles) {
            m_reportedStyles.emplace();
            warn(Warning::Kind::UndefinedStyle, "more t:styleID values that name no style: not listed");
        } else if (m_reportedStyles.insert(target).second) {
            warn(Warning::Kind::UndefinedStyle, "t:styleID \"" + target + "\" names no style");
        }
    }

    template <class T, class F>
    void set(std::optional<T>& target, const Attribute& attribute, F parse)
    {
        auto value = (this->*parse)(attribute);
        if (value) target = std::move(*value);
    }

    // How an attribute of the format is read: its name and what it sets.
    // A null `read` marks an attribute the format has but the reader does not
    // keep (the writer's fixed t:mergeable and the like).
    struct Rule {
        const format::Name* name;
        void (*read)(Sax&, const Attribute&);
    };
    struct Rules {
        const Rule* rules;
        std::size_t count;
    };

    // The attribute rules of each element kind.
    static Rules rulesOf(Kind kind)
    {
        namespace at = format::attribute;
        using P = Sax;
        using A = const Attribute&;
        static const Rule kDocRoot[] = {{&at::kVersion, nullptr}};
        static const Rule kStyle[] = {{&at::kId, [](P& p, A a) { p.m_style.id.assign(a.value); }}};
        static const Rule kFont[] = {
            {&at::kFontName, [](P& p, A a) { p.m_style.fontName = std::string(a.value); }},
            {&at::kSize, [](P& p, A a) { p.set(p.m_style.fontSize, a, &P::number); }},
            {&at::kColor, [](P& p, A a) { p.set(p.m_style.fontColor, a, &P::colour); }},
            {&at::kBold, [](P& p, A a) { p.set(p.m_style.bold, a, &P::boolean); }},
            {&at::kWeight, [](P& p, A a) { p.set(p.m_style.weight, a, &P::number); }},
            {&at::kItalic, [](P& p, A a) { p.set(p.m_style.italic, a, &P::boolean); }},
            {&at::kUnderline, [](P& p, A a) { p.set(p.m_style.underline, a, &P::boolean); }},
            {&at::kStrikethrough, [](P& p, A a) { p.set(p.m_style.strikethrough, a, &P::boolean); }},
        };
        static const Rule kBorder[] = {
            {&at::kPosition, nullptr},  // read first, by beforeAttributes()
            {&at::kWidth, [](P& p, A a) { p.set(p.m_border->width, a, &P::number); }},
            {&at::kColor, [](P& p, A a) { p.set(p.m_border->color, a, &P::colour); }},
            {&at::kLineStyle, [](P& p, A a) { p.set(p.m_border->lineStyle, a, &P::number); }},
        };
        static const Rule kInterior[] = {
            {&at::kColor, [](P& p, A a) { p.set(p.m_style.backgroundColor, a, &P::colour); }},
            {&at::kPattern, [](P& p, A a) { p.set(p.m_style.pattern, a, &P::number); }},
            {&at::kPatternColor, [](P& p, A a) { p.set(p.m_style.patternColor, a, &P::colour); }},
        };
        static const Rule kAlignment[] = {
            {&at::kHorizontal,
             [](P& p, A a) {
                 static constexpr const char* kWords[3] = {"left", "center", "right"};
                 if (const auto value = p.alignment(a, kWords)) p.m_style.horizontal = value;
             }},
            {&at::kVertical,
             [](P& p, A a) {
                 static constexpr const char* kWords[3] = {"top", "middle", "bottom"};
                 if (const auto value = p.alignment(a, kWords)) p.m_style.vertical = value;
             }},
            {&at::kWrapText, [](P& p, A a) { p.set(p.m_style.wrapText, a, &P::boolean); }},
            {&at::kRotate, [](P& p, A a) { p.set(p.m_style.rotate, a, &P::number); }},
            {&at::kLineSpace, [](P& p, A a) { p.set(p.m_style.lineSpace, a, &P::number); }},
            {&at::kShrink, [](P& p, A a) { p.set(p.m_style.shrink, a, &P::boolean); }},
            {&at::kClip, [](P& p, A a) { p.set(p.m_style.clip, a, &P::boolean); }},
        };
        static const Rule kProtection[] = {
            {&at::kHidden, [](P& p, A a) { p.set(p.m_style.hidden, a, &P::boolean); }},
            {&at::kLocked, [](P& p, A a) { p.set(p.m_style.locked, a, &P::boolean); }},
        };
        static const Rule kTable[] = {{&at::kId, [](P& p, A a) { p.m_table.name.assign(a.value); }}};
        static const Rule kSheet[] = {{&at::kName, nullptr}};
        static const Rule kGrid[] = {
            {&at::kRowHeight, [](P& p, A a) { p.setNumber(p.m_table.rowHeight, a); }},
            {&at::kHeadRowHeight, [](P& p, A a) { p.setNumber(p.m_table.headRowHeight, a); }},
            {&at::kColumnWidth, [](P& p, A a) { p.setNumber(p.m_table.columnWidth, a); }},
            {&at::kStyleId, [](P& p, A a) { p.styleReference(a, p.m_table.styleId); }},
        };
        static const Rule kColumn[] = {
            {&at::kColumnWidthOwn, [](P& p, A a) { p.setNumber(p.m_column.width, a); }},
            {&at::kStyleId, [](P& p, A a) { p.styleReference(a, p.m_column.styleId); }},
            {&at::kMergeable, nullptr},
            {&at::kGroup, nullptr},
            {&at::kResizeable, nullptr},
            {&at::kMoveable, nullptr},
        };
        static const Rule kRow[] = {
            {&at::kStyleId, [](P& p, A a) { p.styleReference(a, p.m_row.styleId); }},
            {&at::kMergeable, nullptr},
            {&at::kResizeable, nullptr},
            {&at::kHeight, nullptr},
        };
        static const Rule kCell[] = {{&at::kStyleId, [](P& p, A a) { p.styleReference(a, p.m_cellStyle); }}};
        static const Rule kGridLine[] = {
            {&at::kHeadVertical, [](P& p, A a) { p.setFlag(p.m_tableOptions.headVertical, a); }},
            {&at::kHeadHorizon, [](P& p, A a) { p.setFlag(p.m_tableOptions.headHorizontal, a); }},
            {&at::kBodyVertical, [](P& p, A a) { p.setFlag(p.m_tableOptions.bodyVertical, a); }},
            {&at::kBodyHorizon, [](P& p, A a) { p.setFlag(p.m_tableOptions.bodyHorizontal, a); }},
        };
        static const Rule kActiveCell[] = {
            {&at::kActiveRow, [](P& p, A a) { p.number(a); }},
            {&at::kActiveColumn, [](P& p, A a) { p.number(a); }},
        };
        static const Rule kBlock[] = {
            {&at::kTop, [](P& p, A a) { p.setBlockSide(p.m_block.top, a); }},
            {&at::kLeft, [](P& p, A a) { p.setBlockSide(p.m_block.left, a); }},
            {&at::kRight, [](P& p, A a) { p.setBlockSide(p.m_block.right, a); }},
            {&at::kBottom, [](P& p, A a) { p.setBlockSide(p.m_block.bottom, a); }},
        };
        const auto of = [](const auto& rules) { return Rules {rules, std::size(rules)}; };
        switch (kind) {
        case Kind::DocRoot: return of(kDocRoot);
        case Kind::Style: return of(kStyle);
        case Kind::Font: return of(kFont);
        case Kind::Border: return of(kBorder);
        case Kind::Interior: return of(kInterior);
        case Kind::Alignment: return of(kAlignment);
        case Kind::Protection: return of(kProtection);
        case Kind::Table: return of(kTable);
        case Kind::Sheet: return of(kSheet);
        case Kind::TableGrid: return of(kGrid);
        case Kind::Column: return of(kColumn);
        case Kind::Row: return of(kRow);
        case Kind::Cell: return of(kCell);
        case Kind::GridLine: return of(kGridLine);
        case Kind::ActiveCell: return of(kActiveCell);
        case Kind::Block: return of(kBlock);
        default: return Rules {nullptr, 0};
        }
    }

    void setNumber(int& target, const Attribute& attribute)
    {
        if (const auto value = number(attribute)) target = *value;
    }

    void setFlag(bool& target, const Attribute& attribute)
    {
        if (const auto value = boolean(attribute)) target = *value;
    }

    void setBlockSide(int& target, const Attribute& attribute)
    {
        if (const auto value = number(attribute)) {
            target = *value;
            ++m_blockSides;
        }
    }

    void begin(Kind kind)
    {
        // The first pass leaves rows and cells to the second.
        if (m_optionsPass && (kind == Kind::Row || kind == Kind::Cell)) {
            if (kind == Kind::Row) {
                ++(m_section == Section::Head ? m_tableOptions.headRowCount : m_tableOptions.bodyRowCount);
                m_cellCount = 0;
            } else {
                ++m_cellCount;
                m_text.clear();
                // A column with a text that is not a plain decimal stays so.
                m_collectText = m_section == Section::Body
                                && (static_cast<std::size_t>(m_cellCount) > m_tableOptions.textColumns.size()
                                    || !m_tableOptions.textColumns[static_cast<std::size_t>(m_cellCount - 1)]);
            }
            return;
        }
        beforeAttributes(kind);
        if (m_error) return;
        const Rules rules = rulesOf(kind);
        for (const Attribute& a : m_attributes) {
            const Rule* rule = nullptr;
            for (std::size_t i = 0; i < rules.count && !rule; ++i)
                if (a.is(*rules.rules[i].name)) rule = &rules.rules[i];
            if (!rule)
                unknownAttribute(kind, a);
            else if (rule->read)
                rule->read(*this, a);
            if (m_error) return;
        }
        afterAttributes(kind);
    }

    // What an element starts before its attributes are read.
    void beforeAttributes(Kind kind)
    {
        switch (kind) {
        case Kind::Styles:
            if (m_stylesDone) fail("Styles after the first Table or a second Styles");
            break;
        case Kind::LastModified:
        case Kind::NumberFormat:
            m_text.clear();
            m_collectText = true;
            break;
        case Kind::Style:
            m_style = Style {};
            if (m_optionsPass) ++styleCount;
            break;
        case Kind::Border: {
            static constexpr const char* kPositions[6] = {"top",   "left",         "bottom",
                                                          "right", "diagonalleft", "diagonalright"};
            int position = -1;
            for (const Attribute& a : m_attributes) {
                if (!a.is(format::attribute::kPosition)) continue;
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
            m_border = &m_style.borders[static_cast<std::size_t>(position)];
            break;
        }
        case Kind::Table:
            stylesComplete();
            m_tableOptions = TableOptions {};
            m_table = dez::Table {};
            m_table.line = line();
            m_table.column = column();
            m_headerSent = false;
            m_sawGrid = m_sawHead = m_sawBody = false;
            break;
        case Kind::TableGrid:
            if (m_sawGrid) fail("a second t:Table in one table");
            m_sawGrid = true;
            break;
        case Kind::ColumnGroup:
            if (m_sawHead || m_sawBody) fail("t:ColumnGroup after the rows");
            break;
        case Kind::Column: m_column = Column {}; break;
        case Kind::Head:
        case Kind::Body:
            // Head rows come first, and each part once, so that callers get them in that order.
            if (m_sawBody || (kind == Kind::Head && m_sawHead)) {
                fail(std::string(kindName(kind)) + " after " + (m_sawBody ? "t:Body" : "t:Head"));
                break;
            }
            (kind == Kind::Head ? m_sawHead : m_sawBody) = true;
            m_section = kind == Kind::Head ? Section::Head : Section::Body;
            break;
        case Kind::Row:
            m_row.styleId.clear();
            m_row.cells.clear();
            m_row.cells.reserve(m_columnCount);
            m_row.line = line();
            break;
        case Kind::Cell: m_cellStyle.clear(); break;
        case Kind::Block:
            m_block = MergeBlock {};
            m_block.line = line();
            m_block.column = column();
            m_blockSides = 0;
            break;
        default: break;
        }
    }

    // What an element does once its attributes are read.
    void afterAttributes(Kind kind)
    {
        switch (kind) {
        case Kind::Column:
            if (!m_optionsPass) m_table.columns.push_back(std::move(m_column));
            break;
        case Kind::Head:
        case Kind::Body: sendHeader(); break;
        case Kind::Cell:
            m_text.clear();
            m_collectText = true;
            break;
        case Kind::Block: {
            if (m_blockSides != 4) {
                fail("t:Block needs t:top, t:left, t:right and t:bottom");
                break;
            }
            auto& blocks =
                m_stack[m_stack.size() - 2] == Kind::MergeHead ? m_tableOptions.headMerges : m_tableOptions.bodyMerges;
            blocks.push_back(m_block);
            break;
        }
        default: break;
        }
    }

    // Hands the table out once everything before its first row is known.
    void sendHeader()
    {
        if (m_optionsPass || m_headerSent) return;
        m_headerSent = true;
        if (!tableOptions || m_tableIndex >= tableOptions->size()) {
            fail("the file changed while it was read");
            return;
        }
        m_columnCount = m_table.columns.size();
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
        m_table.decimalColumns = std::move(options.decimalColumns);
        m_batch.tables.push_back(std::move(m_table));
        m_batch.events.push_back(Event {Event::TableReady, Section::Body, {}});
    }

    // The first pass saw a non-empty body text (in m_text) in column
    // m_cellCount - 1: a column is a decimal one while all of its are plain.
    void noteBodyText()
    {
        const auto column = static_cast<std::size_t>(m_cellCount - 1);
        auto& decimal = m_tableOptions.decimalColumns;
        auto& text = m_tableOptions.textColumns;
        if (column >= decimal.size()) {
            decimal.resize(column + 1, false);
            text.resize(column + 1, false);
        }
        if (text[column]) return;
        if (m_text.size() <= kLongestDecimal && isPlainDecimal(m_text)) {
            decimal[column] = true;
        } else {
            decimal[column] = false;
            text[column] = true;
        }
    }

    void finish(Kind kind)
    {
        switch (kind) {
        case Kind::DocRoot:
            m_rootEnded = true;
            stylesComplete();
            if (!m_optionsPass) m_batch.events.push_back(Event {Event::DocumentEnd, Section::Body, {}});
            break;
        case Kind::Styles: stylesComplete(); break;
        case Kind::LastModified:
            m_collectText = false;
            if (!m_optionsPass) m_batch.lastModified = std::move(m_text);
            break;
        case Kind::NumberFormat:
            m_collectText = false;
            m_style.numberFormat = std::move(m_text);
            break;
        case Kind::Style:
            if (m_optionsPass) break;
            if (const std::string id = m_style.id; !styles->add(std::move(m_style)))
                warn(Warning::Kind::Other, "style \"" + id + "\" is defined twice; the first one counts");
            break;
        case Kind::Cell:
            if (m_optionsPass) {
                if (m_collectText && !m_text.empty()) noteBodyText();
                m_collectText = false;
                break;
            }
            m_collectText = false;
            m_row.cells.push_back(Cell {std::move(m_text), std::move(m_cellStyle)});
            break;
        case Kind::Row:
            if (m_optionsPass) {
                if (m_cellCount > m_tableOptions.widestRow) m_tableOptions.widestRow = m_cellCount;
                break;
            }
            // A row longer than the column group gave no room for must not keep spare room.
            if (m_row.cells.capacity() != m_row.cells.size()) m_row.cells.shrink_to_fit();
            for (const Cell& cell : m_row.cells) m_batch.bytes += cell.text.size() + cell.styleId.size() + sizeof cell;
            m_batch.events.push_back(Event {Event::RowReady, m_section, std::move(m_row)});
            if (m_batch.events.size() >= kBatchRows || m_batch.bytes >= kBatchBytes) handOver();
            break;
        case Kind::TableGrid: sendHeader(); break;
        case Kind::Table:
            if (m_optionsPass) {
                m_tableOptions.textColumns.clear();
                options.push_back(std::move(m_tableOptions));
                break;
            }
            sendHeader();
            ++m_tableIndex;
            m_batch.events.push_back(Event {Event::TableEnd, Section::Body, {}});
            break;
        default: break;
        }
    }

    Source& m_source;
    std::string m_name;
    bool m_optionsPass;
    bool m_converted;
    std::unique_ptr<char[]> m_buffer;  // read ahead of what libxml2 asks for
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

    std::vector<Kind> m_stack;
    std::size_t m_skipDepth = 0;  // depth inside an unknown element
    std::vector<Attribute> m_attributes;
    std::vector<std::string> m_decoded;  // attribute values rewritten by attributeValue()
    std::string m_text;
    bool m_collectText = false;

    Style m_style;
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
    Border* m_border = nullptr;  // of m_style, that the current c:Border sets
    Column m_column;
    MergeBlock m_block;
    int m_blockSides = 0;
    long long m_cellCount = 0;  // of the current row, first pass
};

Parser::Parser(Source& source, const std::string& name, bool optionsPass, bool converted)
    : m_sax(std::make_unique<Sax>(source, name, optionsPass, converted))
{
}

Parser::~Parser() = default;

void Parser::connect(const std::vector<TableOptions>& options, Channel& channel, StyleStore& styles,
                     std::vector<Warning> recovered)
{
    m_sax->tableOptions = &options;
    m_sax->channel = &channel;
    m_sax->styles = &styles;
    m_sax->recovered.assign(std::make_move_iterator(recovered.begin()), std::make_move_iterator(recovered.end()));
}

void Parser::run()
{
    m_sax->run();
}

void Parser::sendLast(std::optional<ReadError> error)
{
    m_sax->sendLast(std::move(error));
}

std::vector<TableOptions> Parser::takeOptions()
{
    return std::move(m_sax->options);
}

std::size_t Parser::styleCount() const
{
    return m_sax->styleCount;
}

void Parser::onProgress(std::function<void(long long)> progress)
{
    m_sax->progress = std::move(progress);
}

}  // namespace dez::read_detail
