// Input sources of the reader and the conversion of older producers' files.
#include "read/input.h"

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

[[noreturn]] void fail(const std::string& name, const std::string& message)
{
    throw ReadError(name, 0, 0, message);
}

class MemorySource final : public Source {
public:
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes) {}
    std::size_t read(char* buffer, std::size_t size) override
    {
        const std::size_t count = std::min(size, m_bytes.size() - m_at);
        std::memcpy(buffer, m_bytes.data() + m_at, count);
        m_at += count;
        return count;
    }
    void rewind() override { m_at = 0; }
    long long size() const override { return static_cast<long long>(m_bytes.size()); }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

class FileSource final : public Source {
public:
    FileSource(int fd, std::string name) : m_fd(fd), m_name(std::move(name))
    {
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    ~FileSource() override { ::close(m_fd); }
    int descriptor() const { return m_fd; }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::size_t read(char* buffer, std::size_t size) override
    {
        for (;;) {
            const ssize_t count = ::read(m_fd, buffer, size);
            if (count >= 0) return static_cast<std::size_t>(count);
            if (errno != EINTR) fail(m_name, std::string("cannot read: ") + std::strerror(errno));
        }
    }
    void rewind() override
    {
        if (::lseek(m_fd, 0, SEEK_SET) != 0) fail(m_name, std::string("cannot rewind: ") + std::strerror(errno));
    }
    long long size() const override
    {
        struct stat info {};
        return ::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode) ? static_cast<long long>(info.st_size) : -1;
    }

private:
    int m_fd;
    std::string m_name;
};

// An unnamed file only this process can reach: O_TMPFILE where the file
// system has it, otherwise a file made with mode 0600 and unlinked at once.
int privateTempFile(const std::string& name)
{
    const char* dir = std::getenv("TMPDIR");
    std::string base = dir && *dir ? dir : "/tmp";
#ifdef O_TMPFILE
    const int fd = ::open(base.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    std::string path = base + "/dez-read.XXXXXX";
    const int made = ::mkostemp(path.data(), O_CLOEXEC);
    if (made < 0) fail(name, "cannot make a temporary file in " + base + ": " + std::strerror(errno));
    ::unlink(path.c_str());
    return made;
}

void writeAll(int fd, const char* data, std::size_t size, const std::string& name)
{
    while (size > 0) {
        const ssize_t count = ::write(fd, data, size);
        if (count < 0) {
            if (errno == EINTR) continue;
            fail(name, std::string("cannot write the temporary file: ") + std::strerror(errno));
        }
        data += count;
        size -= static_cast<std::size_t>(count);
    }
}

constexpr std::size_t kChunk = 256 * 1024;

// A well-formed reference starts at text[at] (which is '&').
bool isReference(std::string_view text, std::size_t at)
{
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
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<' || (attribute && text[i] == '"')) return true;
        if (text[i] == '&' && !isReference(text, i)) return true;
    }
    return false;
}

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
    std::size_t end = line.size();
    while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r' || line[end - 1] == ' ' || line[end - 1] == '\t'))
        --end;
    return end;
}

bool replaceIfNeeded(std::string& line, std::size_t begin, std::size_t end, bool attribute, int& column)
{
    if (end < begin) return false;
    const std::string_view text(line.data() + begin, end - begin);
    if (!needsRecovery(text, attribute)) return false;
    line.replace(begin, end - begin, literal(text, attribute));
    column = static_cast<int>(begin) + 1;
    return true;
}

}  // namespace

bool recoverLine(std::string& line, int& column)
{
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] != '<') return false;
    const std::size_t end = contentEnd(line);
    const std::string_view rest(line.data() + start, end - start);

    // Elements whose text stands between the start tag and a closing tag at the end of the line.
    for (const auto& [open, close] : {std::pair<std::string_view, std::string_view> {"<t:Cell", "</t:Cell>"},
                                      {"<c:NumberFormat", "</c:NumberFormat>"}}) {
        if (rest.substr(0, open.size()) != open || rest.size() < open.size() + close.size()) continue;
        const char after = rest[open.size()];
        if (after != '>' && after != ' ') continue;
        if (rest.substr(rest.size() - close.size()) != close) return false;
        const std::size_t tagEnd = line.find('>', start + open.size());
        const std::size_t textEnd = end - close.size();
        if (tagEnd == std::string::npos || tagEnd + 1 > textEnd) return false;
        // Two elements on one line are markup, not a text to recover.
        if (std::string_view(line.data() + tagEnd + 1, textEnd - tagEnd - 1).find(close) != std::string_view::npos)
            return false;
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
            if (at < nameEnd) nameEnd = at;
        }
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

// Everything `input` still holds, in a private temporary file.
std::unique_ptr<Source> spool(int input, const std::string& name)
{
    auto copy = std::make_unique<FileSource>(privateTempFile(name), name);
    const int fd = copy->descriptor();
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    for (;;) {
        const ssize_t count = ::read(input, buffer.get(), kChunk);
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            fail(name, std::string("cannot read: ") + std::strerror(errno));
        }
        writeAll(fd, buffer.get(), static_cast<std::size_t>(count), name);
    }
    copy->rewind();
    return copy;
}

}  // namespace

std::unique_ptr<Source> fileSource(const std::string& path, const std::string& name)
{
    if (path == "-") return spool(STDIN_FILENO, name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(name, std::string("cannot open: ") + std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int error = errno;
        ::close(fd);
        fail(name, S_ISDIR(info.st_mode) ? "cannot read: is a directory"
                                         : std::string("cannot read: ") + std::strerror(error));
    }
    if (!S_ISREG(info.st_mode)) {
        // A pipe, a terminal or a socket cannot be read twice.
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer {fd};
        return spool(fd, name);
    }
    return std::make_unique<FileSource>(fd, name);
}

std::unique_ptr<Source> convertedSource(Source& input, const ReadOptions& options, const std::string& name,
                                        std::vector<Warning>& warnings)
{
    iconv_t converter = reinterpret_cast<iconv_t>(-1);
    if (!options.codePage.empty()) {
        converter = ::iconv_open("UTF-8", options.codePage.c_str());
        if (converter == reinterpret_cast<iconv_t>(-1)) fail(name, "unknown code page \"" + options.codePage + "\"");
    }
    struct Closer {
        iconv_t cd;
        ~Closer()
        {
            if (cd != reinterpret_cast<iconv_t>(-1)) ::iconv_close(cd);
        }
    } closer {converter};

    const int fd = privateTempFile(name);
    auto output = std::make_unique<FileSource>(fd, name);
    std::unique_ptr<char[]> in(new char[kChunk]);
    std::unique_ptr<char[]> converted(new char[kChunk * 4]);
    std::size_t pending = 0;  // bytes of an incomplete character kept at the front of `in`
    std::string line;
    int lineNumber = 1;
    std::string out;

    auto finishLine = [&] {
        int column = 0;
        if (options.recover && recoverLine(line, column)) {
            Warning warning;
            warning.kind = Warning::Kind::Recovered;
            warning.file = name;
            warning.line = lineNumber;
            warning.column = column;
            warning.message = "a bare '&' or '<' in this text: read literally up to the closing tag";
            warnings.push_back(std::move(warning));
        }
        out += line;
        line.clear();
        ++lineNumber;
        if (out.size() >= kChunk) {
            writeAll(fd, out.data(), out.size(), name);
            out.clear();
        }
    };
    auto takeText = [&](const char* data, std::size_t size) {
        while (size > 0) {
            const char* newline = static_cast<const char*>(std::memchr(data, '\n', size));
            const std::size_t count = newline ? static_cast<std::size_t>(newline - data) + 1 : size;
            line.append(data, count);
            data += count;
            size -= count;
            if (newline) finishLine();
        }
    };

    for (;;) {
        const std::size_t count = input.read(in.get() + pending, kChunk - pending);
        const std::size_t available = pending + count;
        if (converter == reinterpret_cast<iconv_t>(-1)) {
            takeText(in.get(), available);
            pending = 0;
        } else {
            char* from = in.get();
            std::size_t left = available;
            while (left > 0) {
                char* to = converted.get();
                std::size_t room = kChunk * 4;
                const std::size_t rc = ::iconv(converter, &from, &left, &to, &room);
                takeText(converted.get(), static_cast<std::size_t>(to - converted.get()));
                if (rc != static_cast<std::size_t>(-1)) continue;
                if (errno == E2BIG) continue;
                if (errno == EINVAL && count > 0) break;  // completed by the next read
                const int column = static_cast<int>(line.size()) + 1;
                throw ReadError(name, lineNumber, column, "bytes that are not " + options.codePage + " text");
            }
            std::memmove(in.get(), from, left);
            pending = left;
        }
        if (count == 0) break;
    }
    if (!line.empty()) finishLine();
    writeAll(fd, out.data(), out.size(), name);
    output->rewind();
    return output;
}

}  // namespace dez::read_detail
