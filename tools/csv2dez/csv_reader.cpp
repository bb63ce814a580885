#include "csv_reader.h"

#include "progress.h"
#include "table_filler.h"
#include "text.h"

#include <csv.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace csv2dez {

namespace {

constexpr std::size_t kBlockSize = 256 * 1024;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// Every byte belongs to its field: RFC 4180 keeps the spaces around values.
int noSpaces(unsigned char)
{
    return 0;
}

// Closes a descriptor it opened, never standard input.
class InputFile {
public:
    InputFile(const std::string& path, const std::string& displayName, const std::string& program)
        : m_name(displayName), m_program(program)
    {
        if (path == "-") {
            m_fd = STDIN_FILENO;
            return;
        }
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) fail("cannot open");
        m_owned = true;
        struct stat st {};
        if (::fstat(m_fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            fail("cannot read");
        }
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    ~InputFile()
    {
        if (m_owned) ::close(m_fd);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads up to `size` bytes into `buffer`; 0 at the end of the input.
    std::size_t read(char* buffer, std::size_t size)
    {
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, size);
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) fail("cannot read");
        }
    }

private:
    [[noreturn]] void fail(const char* what)
    {
        const std::string reason = std::strerror(errno);
        if (m_owned) ::close(m_fd);
        m_owned = false;
        throw InputError(m_program + ": " + what + " \"" + m_name + "\": " + reason);
    }

    std::string m_name;
    std::string m_program;
    int m_fd = -1;
    bool m_owned = false;
};

// Feeds libcsv one line at a time so that every record and every quoted
// field can be placed on its line for messages.
class Parser {
public:
    Parser(const std::string& displayName, const CsvFormat& format, TableFiller& filler, Progress& progress)
        : m_name(displayName), m_format(format), m_filler(filler), m_progress(progress)
    {
        if (csv_init(&m_parser, 0) != 0) throw std::bad_alloc();
        csv_set_delim(&m_parser, static_cast<unsigned char>(format.delimiter));
        csv_set_space_func(&m_parser, noSpaces);
    }
    ~Parser() { csv_free(&m_parser); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    void feed(const char* data, std::size_t size)
    {
        while (size > 0) {
            const void* lf = std::memchr(data, '\n', size);
            const std::size_t piece = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1 : size;
            feedLine(data, piece);
            if (lf) ++m_line;
            data += piece;
            size -= piece;
        }
    }

    // Ends the input: a last record without a line break is stored, and a
    // quoted field still open is an error that names the line it began on.
    void finish()
    {
        // A line break after the end closes any record in progress. libcsv
        // then leaves a field open only when its closing quote never came.
        feedLine("\n", 1);
        if (m_parser.quoted)
            throw InputError(at(m_quoteLine) + "unterminated quoted field (its closing quote is missing)");
        csv_fini(&m_parser, onField, onRecord, this);
        rethrow();
    }

private:
    void feedLine(const char* data, std::size_t size)
    {
        // A field still open from an earlier line began there.
        if (!m_parser.quoted) m_quoteLine = m_line;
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
            const std::string_view text(static_cast<const char*>(data), size);
            if (parser->m_format.utf8 && !parser->m_warnedEncoding && !isValidUtf8(text)) {
                parser->m_warnedEncoding = true;
                parser->m_progress.message(parser->at(parser->m_line) +
                                           "warning: text that is not UTF-8 is saved as U+FFFD; "
                                           "name the input's encoding with --encoding");
            }
            parser->m_filler.addField(text);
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
    unsigned long m_line = 1;
    unsigned long m_quoteLine = 1;
    bool m_warnedEncoding = false;
    std::exception_ptr m_failure;
};

}  // namespace

std::uint64_t readCsv(const std::string& path, const std::string& displayName, const CsvFormat& format,
                      TableFiller& filler, Progress& progress)
{
    InputFile input(path, displayName, format.program);
    Parser parser(displayName, format, filler, progress);
    std::vector<char> block(kBlockSize);
    std::uint64_t total = 0;

    // The first block holds at least the three bytes of a byte-order mark
    // when the input is that long, even from a pipe that delivers less.
    std::size_t size = 0;
    for (std::size_t n; size < 3 && (n = input.read(block.data() + size, block.size() - size)) > 0;) size += n;
    std::size_t skip = 0;
    if (format.utf8 && size >= 3 && std::memcmp(block.data(), kByteOrderMark, 3) == 0) skip = 3;

    while (size > 0) {
        parser.feed(block.data() + skip, size - skip);
        total += size;
        progress.reading(total, filler.rows());
        skip = 0;
        size = input.read(block.data(), block.size());
    }
    parser.finish();
    return total;
}

}  // namespace csv2dez
