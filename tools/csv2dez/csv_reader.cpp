#include "csv_reader.h"

#include "delimiter.h"
#include "input_text.h"
#include "progress.h"
#include "table_filler.h"

#include <csv.h>

#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace csv2dez {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Every byte belongs to its field: RFC 4180 keeps the spaces around values.
int noSpaces(unsigned char)
{
    return 0;
}

// A control character XML 1.0 cannot carry (tab, LF and CR it can).
bool isXmlControl(unsigned char c)
{
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

// `field` with every character XML cannot carry replaced by U+FFFD: the
// control characters, and U+FFFE and U+FFFF.
void replaceNonXml(std::string& field)
{
    std::string result;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(field[i]);
        if (isXmlControl(c)) {
            result += kReplacement;
        } else if (c == 0xEF && i + 2 < field.size() && static_cast<unsigned char>(field[i + 1]) == 0xBF
                   && (static_cast<unsigned char>(field[i + 2]) & 0xFE) == 0xBE) {
            result += kReplacement;
            i += 2;
        } else {
            result += field[i];
        }
    }
    field = std::move(result);
}

// Watches the text on its way to libcsv, byte by byte, in the states libcsv
// goes through. It counts lines and columns for messages, enforces what the
// strict reading asks of a closing quote, and holds back what the parser
// must not see: skipped lines, comment records and the spaces after a
// closing quote. libcsv keeps doing the parsing proper.
class Parser {
public:
    Parser(const std::string& displayName, const CsvFormat& format, TableFiller& filler, Progress& progress)
        : m_name(displayName), m_format(format), m_filler(filler), m_progress(progress)
    {
        if (csv_init(&m_parser, 0) != 0) throw std::bad_alloc();
        csv_set_delim(&m_parser, static_cast<unsigned char>(format.delimiter));
        csv_set_space_func(&m_parser, noSpaces);
        m_skipLeft = format.skipLines;
        // The bytes that can end a field's run: quotes, delimiters, line
        // ends, control characters, and the lead byte of U+FFFE and U+FFFF.
        for (int c = 0; c < 0x20; ++c) m_special[c] = true;
        m_special[static_cast<unsigned char>('"')] = true;
        m_special[0xEF] = true;
        m_special[static_cast<unsigned char>(format.delimiter)] = true;
        m_state = m_skipLeft > 0 ? State::Skip : State::RecordStart;
    }
    ~Parser() { csv_free(&m_parser); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Parses the next piece of UTF-8 text, which ends on a character
    // boundary. `replaced` is the offset of the first U+FFFD the decoding put
    // in, or npos.
    void feed(std::string_view text, std::size_t replaced, const std::string& encoding, bool utf8)
    {
        std::size_t run = 0;  // start of the bytes not yet given to libcsv
        m_lineStart = 0;
        if (replaced < text.size() && !m_warnedEncoding) {
            scan(text, 0, replaced, run);
            warnEncoding(encoding, utf8);
            scan(text, replaced, text.size(), run);
        } else {
            scan(text, 0, text.size(), run);
        }
        if (text.size() > run) parse(text.data() + run, text.size() - run);
        m_columnsBefore += characters(text.substr(m_lineStart));
    }

    // Ends the input: a last record without a line break is stored, and a
    // quoted field still open is an error that names the line it began on.
    void finish()
    {
        // A line break after the end closes any record in progress. libcsv
        // then leaves a field open only when its closing quote never came.
        if (m_state != State::Skip && m_state != State::Comment) parse("\n", 1);
        if (m_parser.quoted)
            throw InputError(at(m_quoteLine) + "unterminated quoted field (its closing quote is missing)");
        csv_fini(&m_parser, onField, onRecord, this);
        rethrow();
        if (m_nonXml > 0)
            m_progress.message(at(m_nonXmlLine) + "warning: " + std::to_string(m_nonXml) +
                               (m_nonXml == 1 ? " character" : " characters") +
                               " that XML cannot carry (NUL or another control character) saved as U+FFFD, "
                               "the first on this line");
    }

private:
    enum class State {
        Skip,
        RecordStart,
        FieldStart,
        Unquoted,
        Quoted,
        AfterQuote,
        AfterClose,
        Comment
    };

    // Runs the states over text[from, to), handing libcsv what it may see.
    void scan(std::string_view text, std::size_t from, std::size_t to, std::size_t& run)
    {
        const auto* data = reinterpret_cast<const unsigned char*>(text.data());
        const unsigned char delimiter = static_cast<unsigned char>(m_format.delimiter);
        for (std::size_t i = from; i < to; ++i) {
            // Inside a field only a few bytes matter: step over the rest.
            if (m_state == State::Unquoted || m_state == State::Quoted) {
                while (i < to && !m_special[data[i]]) ++i;
                if (i == to) break;
            }
            const unsigned char c = data[i];
            bool hold = false;
            switch (m_state) {
            case State::Skip:
                hold = true;
                if (endsLine(c) && --m_skipLeft == 0) m_state = State::RecordStart;
                break;
            case State::RecordStart:
                if (c == '\r' || c == '\n') break;  // libcsv skips empty lines
                if (m_format.comment != 0 && c == static_cast<unsigned char>(m_format.comment)) {
                    hold = true;
                    m_state = State::Comment;
                    break;
                }
                [[fallthrough]];
            case State::FieldStart:
                if (c == '"') {
                    m_state = State::Quoted;
                    m_quoteLine = m_line;
                } else if (c == delimiter) {
                    m_state = State::FieldStart;
                } else if (c == '\r' || c == '\n') {
                    m_state = State::RecordStart;
                } else {
                    m_state = State::Unquoted;
                }
                break;
            case State::Unquoted:
                if (c == delimiter)
                    m_state = State::FieldStart;
                else if (c == '\r' || c == '\n')
                    m_state = State::RecordStart;
                break;
            case State::Quoted:
                if (c == '"') m_state = State::AfterQuote;
                break;
            case State::AfterQuote:
                if (c == '"') {
                    m_state = State::Quoted;  // a doubled quote
                } else if (c == delimiter) {
                    m_state = State::FieldStart;
                } else if (c == '\r' || c == '\n') {
                    m_state = State::RecordStart;
                } else if (m_format.lenient) {
                    m_state = State::Quoted;  // libcsv's own reading: the text joins the field
                } else if (c == ' ' || c == '\t') {
                    hold = true;
                    m_state = State::AfterClose;
                } else {
                    failAfterQuote(text, i);
                }
                break;
            case State::AfterClose:
                if (c == delimiter)
                    m_state = State::FieldStart;
                else if (c == '\r' || c == '\n')
                    m_state = State::RecordStart;
                else if (c == ' ' || c == '\t')
                    hold = true;
                else
                    failAfterQuote(text, i);
                break;
            case State::Comment:
                hold = true;
                if (c == '\r' || c == '\n') m_state = State::RecordStart;
                break;
            }
            if (hold) {
                if (i > run) parse(text.data() + run, i - run);
                run = i + 1;
            } else if (isXmlControl(c)
                       || (c == 0xEF && i + 2 < text.size() && data[i + 1] == 0xBF && (data[i + 2] & 0xFE) == 0xBE)) {
                // A control character, or U+FFFE or U+FFFF.
                if (m_nonXml++ == 0) m_nonXmlLine = m_line;
            }
            if (endsLine(c)) {
                ++m_line;
                m_lineStart = i + 1;
                m_columnsBefore = 0;
            }
            m_afterCr = c == '\r';
        }
    }

    // LF, CR LF and a lone CR each end a line.
    bool endsLine(unsigned char c) const { return c == '\r' || (c == '\n' && !m_afterCr); }

    static std::size_t characters(std::string_view text)
    {
        std::size_t count = 0;
        for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return count;
    }

    // The column counts characters from 1, also when the line began in an earlier piece.
    [[noreturn]] void failAfterQuote(std::string_view text, std::size_t at)
    {
        const std::size_t column = m_columnsBefore + characters(text.substr(m_lineStart, at - m_lineStart)) + 1;
        throw InputError(m_name + ":" + std::to_string(m_line) + ":" + std::to_string(column)
                         + ": text after a closing quote");
    }

    void warnEncoding(const std::string& encoding, bool utf8)
    {
        m_warnedEncoding = true;
        m_progress.message(at(m_line)
                           + (utf8 ? "warning: text that is not UTF-8 is saved as U+FFFD; "
                                     "name the input's encoding with --encoding"
                                   : "warning: text that is not valid " + encoding + " is saved as U+FFFD"));
    }

    void parse(const char* data, std::size_t size)
    {
        const std::size_t parsed = csv_parse(&m_parser, data, size, onField, onRecord, this);
        rethrow();
        if (parsed != size) {
            const int error = csv_error(&m_parser);
            if (error == CSV_ENOMEM) throw std::bad_alloc();
            throw InputError(at(m_line) + csv_strerror(error));
        }
    }

    static void onField(void* data, std::size_t size, void* self)
    {
        auto* parser = static_cast<Parser*>(self);
        if (parser->m_failure) return;
        try {
            if (parser->m_nonXml == 0) {
                parser->m_filler.addField(std::string_view(static_cast<const char*>(data), size));
            } else {
                std::string field(static_cast<const char*>(data), size);
                replaceNonXml(field);
                parser->m_filler.addField(field);
            }
        } catch (...) {
            parser->m_failure = std::current_exception();
        }
    }

    static void onRecord(int, void* self)
    {
        auto* parser = static_cast<Parser*>(self);
        if (parser->m_failure) return;
        try {
            parser->m_filler.endRecord();
        } catch (const std::length_error& error) {
            parser->m_failure = std::make_exception_ptr(InputError(parser->at(parser->m_line) + error.what()));
        } catch (...) {
            parser->m_failure = std::current_exception();
        }
    }

    // Exceptions never cross libcsv's C frames: the callbacks park them here.
    void rethrow()
    {
        if (m_failure) std::rethrow_exception(std::exchange(m_failure, nullptr));
    }

    std::string at(unsigned long line) const { return m_name + ":" + std::to_string(line) + ": "; }

    const std::string& m_name;
    const CsvFormat& m_format;
    TableFiller& m_filler;
    Progress& m_progress;
    csv_parser m_parser {};
    State m_state = State::RecordStart;
    long long m_skipLeft = 0;
    unsigned long m_line = 1;
    std::size_t m_lineStart = 0;      // where the current line starts in the current piece
    std::size_t m_columnsBefore = 0;  // its characters in earlier pieces
    bool m_special[256] = {};
    unsigned long m_quoteLine = 1;
    bool m_afterCr = false;
    bool m_warnedEncoding = false;
    unsigned long long m_nonXml = 0;
    unsigned long m_nonXmlLine = 0;
    std::exception_ptr m_failure;
};

}  // namespace

std::uint64_t readCsv(const std::string& path, const std::string& displayName, const CsvFormat& format,
                      TableFiller& filler, Progress& progress)
{
    InputText input(path, displayName, format.encoding, format.program);
    CsvFormat chosen = format;
    // The text the guess looks at is held back, then parsed first.
    std::string sample;
    std::size_t sampleReplaced = std::string::npos;
    if (format.detectDelimiter) {
        InputText::Piece piece;
        while (sample.size() < kDelimiterSampleBytes && !(piece = input.next()).text.empty()) {
            if (sampleReplaced == std::string::npos && piece.replaced != std::string::npos)
                sampleReplaced = sample.size() + piece.replaced;
            sample.append(piece.text);
        }
        chosen.delimiter = guessDelimiter(sample, piece.text.empty(), format.skipLines, format.comment);
        if (chosen.delimiter != ',')
            progress.note(format.program + ": " + displayName + ": fields separated by "
                          + delimiterName(chosen.delimiter) + " (found in the first records; -d chooses another)");
    }
    Parser parser(displayName, chosen, filler, progress);
    if (!sample.empty()) {
        parser.feed(sample, sampleReplaced, input.encoding(), input.utf8());
        progress.reading(input.bytesRead(), filler.bodyRows());
    }
    for (InputText::Piece piece; !(piece = input.next()).text.empty();) {
        parser.feed(piece.text, piece.replaced, input.encoding(), input.utf8());
        progress.reading(input.bytesRead(), filler.bodyRows());
    }
    parser.finish();
    return input.bytesRead();
}

}  // namespace csv2dez
