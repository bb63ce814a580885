// Input sources of the reader and the conversion of older producers' files.
#include "read/input.h"

#include "support/io.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dez::read_detail {

namespace {

// Every failure found while opening or reading a source is a ReadError with line and column 0,
// since no position in the text applies.
[[noreturn]] void fail(const std::string& name, const std::string& message)
{
    throw ReadError(name, 0, 0, message);
}

// Reads from a caller's byte view without copying it, so the bytes must outlive the source;
// rewinding just resets the offset.
class MemorySource final : public Source {
public:
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes) {}
    std::size_t read(char* buffer, std::size_t size) override
    {
        // m_at never passes the end, so count becomes 0 once everything is read, which signals end
        // of input.
        const std::size_t count = std::min(size, m_bytes.size() - m_at);
        std::memcpy(buffer, m_bytes.data() + m_at, count);
        m_at += count;
        return count;
    }
    void rewind() override { m_at = 0; }
    bool rewindable() const override { return true; }
    long long size() const override { return static_cast<long long>(m_bytes.size()); }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

// A descriptor this source owns: a regular file (rewindable) or a stream.
class FileSource final : public Source {
public:
    FileSource(int fd, std::string name, bool regular = true) : m_fd(fd), m_name(std::move(name)), m_regular(regular)
    {
        // Only regular files get the sequential-read hint; a stream's descriptor is left as it is.
        if (m_regular) ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    ~FileSource() override
    {
        // Standard input is shared with the rest of the process, so it is never closed here.
        if (m_fd != STDIN_FILENO) ::close(m_fd);
    }
    int descriptor() const { return m_fd; }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::size_t read(char* buffer, std::size_t size) override
    {
        for (;;) {
            // Reads interrupted by a signal are retried; any other error throws, and 0 comes back
            // at end of file.
            const ssize_t count = ::read(m_fd, buffer, size);
            if (count >= 0) return static_cast<std::size_t>(count);
            if (errno != EINTR) fail(m_name, std::string("cannot read: ") + std::strerror(errno));
        }
    }
    void rewind() override
    {
        // lseek returns the new offset, so any result but 0, including -1, counts as failure.
        if (::lseek(m_fd, 0, SEEK_SET) != 0) fail(m_name, std::string("cannot rewind: ") + std::strerror(errno));
    }
    bool rewindable() const override { return m_regular; }
    long long size() const override
    {
        struct stat info {};
        // -1 when fstat fails or the descriptor is not a regular file, so an unknown size is told
        // apart from an empty file.
        return ::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode) ? static_cast<long long>(info.st_size) : -1;
    }

private:
    int m_fd;
    std::string m_name;
    bool m_regular;
};

// An unnamed file only this process can reach.
int privateTempFile(const std::string& name)
{
    const int fd = dez::platform::openPrivateSpool();
    if (fd < 0)
        fail(name,
             "cannot make a temporary file in " + dez::platform::temporaryDirectory() + ": " + std::strerror(errno));
    return fd;
}

void writeAll(int fd, const char* data, std::size_t size, const std::string& name)
{
    // platform::writeAll returns 0 on success or an errno value, which becomes the message of the
    // ReadError.
    if (const int error = dez::platform::writeAll(fd, data, size))
        fail(name, std::string("cannot write the temporary file: ") + std::strerror(error));
}

// Bytes taken from the underlying input per read; the conversion buffer is four times this size.
constexpr std::size_t kChunk = 256 * 1024;

// A well-formed reference starts at text[at] (which is '&').
bool isReference(std::string_view text, std::size_t at)
{
    // Accepts "&#digits;", "&#xhex;" (lowercase x only) and the five predefined names; at least
    // one digit and a ';' are needed, so "&#x41;" passes while "&#;" and "&#12 " are bare.
    std::size_t i = at + 1;
    if (i < text.size() && text[i] == '#') {
        ++i;
        bool hex = i < text.size() && text[i] == 'x';
        if (hex) ++i;
        const std::size_t digits = i;
        while (i < text.size()
               && (hex ? std::isxdigit(static_cast<unsigned char>(text[i]))
                       : std::isdigit(static_cast<unsigned char>(text[i]))))
            ++i;
        return i > digits && i < text.size() && text[i] == ';';
    }
    for (const char* name : {"amp;", "lt;", "gt;", "quot;", "apos;"})
        if (text.compare(i, std::strlen(name), name) == 0) return true;
    return false;
}

// True when `text` is not XML character data (a bare '&' or '<', or in an
// attribute a '"').
bool needsRecovery(std::string_view text, bool attribute)
{
    // '>' is allowed in character data, so only '<', a bare '&' and, in attributes, '"' need
    // recovery.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<' || (attribute && text[i] == '"')) return true;
        if (text[i] == '&' && !isReference(text, i)) return true;
    }
    return false;
}

// Escapes every '&', '<' and '>', including ones that began valid references, so "&amp;" becomes
// "&amp;amp;" and the whole text reads back exactly as it stood.
std::string literal(std::string_view text, bool attribute)
{
    std::string out;
    out.reserve(text.size() + 16);
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            if (attribute)
                out += "&quot;";
            else
                out += c;
            break;
        default: out += c;
        }
    }
    return out;
}

// The end of the line without its line break and trailing blanks.
std::size_t contentEnd(const std::string& line)
{
    // Stops at the first character from the end that is not a line break, space or tab; an
    // all-blank line gives 0.
    std::size_t end = line.size();
    while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r' || line[end - 1] == ' ' || line[end - 1] == '\t'))
        --end;
    return end;
}

// Replaces line[begin, end) with its escaped form only when that text is not valid character data,
// and sets column to the 1-based position where the text began.
bool replaceIfNeeded(std::string& line, std::size_t begin, std::size_t end, bool attribute, int& column)
{
    // An empty range passes on to needsRecovery and is left alone; only an inverted range is
    // rejected here.
    if (end < begin) return false;
    const std::string_view text(line.data() + begin, end - begin);
    if (!needsRecovery(text, attribute)) return false;
    line.replace(begin, end - begin, literal(text, attribute));
    column = static_cast<int>(begin) + 1;
    return true;
}

}  // namespace

// Repairs three shapes the writer puts alone on a line (text of a Cell or NumberFormat, a Table
// id, a Font name) by escaping the text in place; returns whether the line changed.
bool recoverLine(std::string& line, int& column)
{
    std::size_t start = line.find_first_not_of(" \t");
    // Only a line whose first non-blank character starts a tag is a candidate.
    if (start == std::string::npos || line[start] != '<') return false;
    // The content end excludes the line break and trailing blanks, so a closing tag must be the
    // last thing on the line.
    const std::size_t end = contentEnd(line);
    const std::string_view rest(line.data() + start, end - start);

    // Elements whose text stands between the start tag and a closing tag at the end of the line.
    for (const auto& [open, close] : {std::pair<std::string_view, std::string_view> {"<t:Cell", "</t:Cell>"},
                                      {"<c:NumberFormat", "</c:NumberFormat>"}}) {
        if (rest.substr(0, open.size()) != open || rest.size() < open.size() + close.size()) continue;
        const char after = rest[open.size()];
        // The character after the name must end it, so "<t:CellX" is not taken for "<t:Cell".
        if (after != '>' && after != ' ') continue;
        // A matching start tag without its closing tag at the line's end leaves the line alone,
        // and no other shape is tried.
        if (rest.substr(rest.size() - close.size()) != close) return false;
        const std::size_t tagEnd = line.find('>', start + open.size());
        const std::size_t textEnd = end - close.size();
        // For "<t:Cell></t:Cell>", tagEnd is 7 and textEnd is 8, so the empty text between them is
        // allowed and needs no change.
        if (tagEnd == std::string::npos || tagEnd + 1 > textEnd) return false;
        // Two elements on one line are markup, not a text to recover.
        if (std::string_view(line.data() + tagEnd + 1, textEnd - tagEnd - 1).find(close) != std::string_view::npos)
            return false;
        // The range is element text, so a '"' in it stays as it is.
        return replaceIfNeeded(line, tagEnd + 1, textEnd, false, column);
    }

    // <Table id="NAME">
    constexpr std::string_view tableOpen = "<Table id=\"";
    if (rest.substr(0, tableOpen.size()) == tableOpen && rest.size() >= tableOpen.size() + 2
        && rest.substr(rest.size() - 2) == "\">") {
        // The writer put the element alone on its line; more elements after
        // it mean markup that has nothing to recover.
        const std::string_view value = rest.substr(tableOpen.size(), rest.size() - tableOpen.size() - 2);
        if (value.find("\"><") != std::string_view::npos) return false;
        // The value runs from after the opening quote up to the final quote before '>'.
        return replaceIfNeeded(line, start + tableOpen.size(), end - 2, true, column);
    }

    // <c:Font fontName="NAME" size="..." ... />: the name ends before the
    // first attribute the writer puts after it, or before the tag's end.
    constexpr std::string_view fontOpen = "<c:Font fontName=\"";
    if (rest.substr(0, fontOpen.size()) == fontOpen) {
        const std::size_t from = start + fontOpen.size();
        std::size_t nameEnd = std::string::npos;
        for (const char* next : {"\" size=\"", "\" color=\"", "\" bold=\"", "\" weight=\"", "\" italic=\"",
                                 "\" underline=\"", "\" strikethrough=\"", "\" />", "\"/>"}) {
            const std::size_t at = line.find(next, from);
            // nameEnd becomes the earliest match of any separator after the name's start.
            if (at < nameEnd) nameEnd = at;
        }
        // No separator, or only one past the content's end, leaves the line unchanged.
        if (nameEnd == std::string::npos || nameEnd > end) return false;
        return replaceIfNeeded(line, from, nameEnd, true, column);
    }
    return false;
}

std::unique_ptr<Source> memorySource(std::string_view bytes)
{
    return std::make_unique<MemorySource>(bytes);
}

namespace {

// Makes a one-pass input rewindable: the first pass copies every byte it hands out into a private
// temporary file, and after a rewind all reads come from that copy.
class SpooledSource final : public Source {
public:
    SpooledSource(std::unique_ptr<Source> input, const std::string& name)
        : m_input(std::move(input)), m_name(name), m_copy(std::make_unique<FileSource>(privateTempFile(name), name))
    {
    }

    std::size_t read(char* buffer, std::size_t size) override
    {
        if (m_replaying) return m_copy->read(buffer, size);
        const std::size_t count = m_input->read(buffer, size);
        // Exactly the bytes handed to the caller are copied, so the copy always matches what was
        // read so far.
        writeAll(m_copy->descriptor(), buffer, count, m_name);
        return count;
    }

    void rewind() override
    {
        // A rewind before the input's end first drains the rest through read() so the copy is
        // complete; the original input is then released and never read again.
        if (!m_replaying) {
            std::unique_ptr<char[]> rest(new char[kChunk]);
            while (read(rest.get(), kChunk) > 0) {
            }
            m_input.reset();
            m_replaying = true;
        }
        // The copy is rewound on every call, so each later rewind replays it from the start.
        m_copy->rewind();
    }
    bool rewindable() const override { return true; }
    // The size stays unknown until the whole input is in the copy.
    long long size() const override { return m_replaying ? m_copy->size() : -1; }

private:
    std::unique_ptr<Source> m_input;
    std::string m_name;
    std::unique_ptr<FileSource> m_copy;
    bool m_replaying = false;
};

// Turns the input into UTF-8 with iconv when a code page is given, splits it into lines and, with
// recovery on, repairs each line with recoverLine, adding a Recovered warning for every line it
// changes; it can be read only once.
class ConvertedSource final : public Source {
public:
    ConvertedSource(std::unique_ptr<Source> input, const ReadOptions& options, const std::string& name,
                    std::vector<Warning>& warnings)
        : m_input(std::move(input)),
          m_codePage(options.codePage),
          m_recover(options.recover),
          m_name(name),
          m_warnings(warnings),
          m_in(new char[kChunk]),
          m_converted(new char[kChunk * 4])
    {
        // An empty code page leaves no converter, and the bytes then pass through unchanged.
        if (!m_codePage.empty()) {
            m_converter = ::iconv_open("UTF-8", m_codePage.c_str());
            if (m_converter == kNoConverter) fail(name, "unknown code page \"" + m_codePage + "\"");
        }
    }
    ~ConvertedSource() override
    {
        if (m_converter != kNoConverter) ::iconv_close(m_converter);
    }
    ConvertedSource(const ConvertedSource&) = delete;
    ConvertedSource& operator=(const ConvertedSource&) = delete;

    std::size_t read(char* buffer, std::size_t size) override
    {
        while (m_out.size() - m_outAt < size && !m_ended) convertMore();
        const std::size_t count = std::min(size, m_out.size() - m_outAt);
        std::memcpy(buffer, m_out.data() + m_outAt, count);
        m_outAt += count;
        // Once all buffered text is handed out the buffer is reset, so it never grows past unread
        // text plus one conversion.
        if (m_outAt == m_out.size()) {
            m_out.clear();
            m_outAt = 0;
        }
        return count;
    }
    void rewind() override { fail(m_name, "cannot rewind a converted input"); }
    bool rewindable() const override { return false; }

private:
    static inline const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

    void finishLine()
    {
        int column = 0;
        // The warning records the 1-based line number and the column where the repaired text
        // began.
        if (m_recover && recoverLine(m_line, column)) {
            Warning warning;
            warning.kind = Warning::Kind::Recovered;
            warning.file = m_name;
            warning.line = m_lineNumber;
            warning.column = column;
            warning.message = "a bare '&' or '<' in this text: read literally up to the closing tag";
            m_warnings.push_back(std::move(warning));
        }
        // Bytes already read are dropped before appending, so m_out holds only unread text from
        // m_outAt.
        if (m_outAt > 0) {
            m_out.erase(0, m_outAt);
            m_outAt = 0;
        }
        m_out += m_line;
        m_line.clear();
        ++m_lineNumber;
    }

    void takeText(const char* data, std::size_t size)
    {
        // Each '\n' stays in its line and finishes it; a trailing fragment waits in m_line for
        // more text.
        while (size > 0) {
            const char* newline = static_cast<const char*>(std::memchr(data, '\n', size));
            const std::size_t count = newline ? static_cast<std::size_t>(newline - data) + 1 : size;
            m_line.append(data, count);
            data += count;
            size -= count;
            if (newline) finishLine();
        }
    }

    // Reads one chunk of the input and converts what it completes.
    void convertMore()
    {
        // New bytes go after the pending bytes of an incomplete character carried over from the
        // last chunk.
        const std::size_t count = m_input->read(m_in.get() + m_pending, kChunk - m_pending);
        const std::size_t available = m_pending + count;
        if (m_converter == kNoConverter) {
            // Without a converter all bytes are taken as they are, and nothing is left pending.
            takeText(m_in.get(), available);
            m_pending = 0;
        } else {
            char* from = m_in.get();
            std::size_t left = available;
            while (left > 0) {
                char* to = m_converted.get();
                std::size_t room = kChunk * 4;
                // iconv advances from and to and shrinks left and room by what it consumed and
                // produced.
                const std::size_t rc = ::iconv(m_converter, &from, &left, &to, &room);
                // Output is taken before the result is checked, so text converted before an error
                // or a full buffer is kept.
                takeText(m_converted.get(), static_cast<std::size_t>(to - m_converted.get()));
                if (rc != static_cast<std::size_t>(-1)) continue;
                // E2BIG means the output buffer filled; it was just emptied into the line, so
                // conversion goes on.
                if (errno == E2BIG) continue;
                // EINVAL is an incomplete sequence at the chunk's end, and its bytes move to the
                // front of m_in; at end of input (count 0) it is reported as bad bytes instead.
                if (errno == EINVAL && count > 0) break;  // completed by the next read
                // The column is one past the converted text of the current line, where the bad
                // character would begin.
                const int column = static_cast<int>(m_line.size()) + 1;
                throw ReadError(m_name, m_lineNumber, column, "bytes that are not " + m_codePage + " text");
            }
            // memmove is used because the leftover bytes and the front of m_in may overlap.
            std::memmove(m_in.get(), from, left);
            m_pending = left;
        }
        if (count == 0) {
            // A last line without a line break is still finished and recovered.
            if (!m_line.empty()) finishLine();
            m_ended = true;
        }
    }

    std::unique_ptr<Source> m_input;
    std::string m_codePage;
    bool m_recover;
    std::string m_name;
    std::vector<Warning>& m_warnings;
    iconv_t m_converter = kNoConverter;
    std::unique_ptr<char[]> m_in;
    std::unique_ptr<char[]> m_converted;
    std::size_t m_pending = 0;  // bytes of an incomplete character kept at the front of m_in
    std::string m_line;
    int m_lineNumber = 1;
    std::string m_out;  // converted lines not yet read, from m_outAt
    std::size_t m_outAt = 0;
    bool m_ended = false;
};

}  // namespace

std::unique_ptr<Source> fileSource(const std::string& path, const std::string& name)
{
    // "-" means standard input, which is read as a stream whatever it is connected to, so it
    // cannot be rewound.
    if (path == "-") return std::make_unique<FileSource>(STDIN_FILENO, name, false);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(name, std::string("cannot open: ") + std::strerror(errno));
    struct stat info {};
    // Opening a directory read-only can succeed, so directories are rejected here.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        // errno is saved before close can change it.
        const int error = errno;
        ::close(fd);
        // When fstat fails, info is still zeroed, so S_ISDIR is false and the saved errno message
        // is used.
        fail(name, S_ISDIR(info.st_mode) ? "cannot read: is a directory"
                                         : std::string("cannot read: ") + std::strerror(error));
    }
    // A pipe, a terminal or a device cannot be read twice.
    return std::make_unique<FileSource>(fd, name, S_ISREG(info.st_mode));
}

std::unique_ptr<Source> spooledSource(std::unique_ptr<Source> input, const std::string& name)
{
    return std::make_unique<SpooledSource>(std::move(input), name);
}

std::unique_ptr<Source> convertedSource(std::unique_ptr<Source> input, const ReadOptions& options,
                                        const std::string& name, std::vector<Warning>& warnings)
{
    // The warnings vector is held by reference, so it must outlive the returned source.
    return std::make_unique<ConvertedSource>(std::move(input), options, name, warnings);
}

}  // namespace dez::read_detail
