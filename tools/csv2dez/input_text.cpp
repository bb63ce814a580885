#include "input_text.h"

#include "csv_reader.h"
#include "support/utf8.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>

namespace csv2dez {

namespace {

using dez::platform::classifyUtf8;
using dez::platform::Utf8Step;

constexpr std::size_t kBlockSize = 256 * 1024;
constexpr std::size_t kLookahead = 64 * 1024;    // what the binary test looks at
constexpr std::size_t kBinaryNuls = 32;          // fewer NUL bytes than this are never binary
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
constexpr auto npos = std::string_view::npos;

std::string normalized(const std::string& name)
{
    std::string result;
    for (const char c : name)
        if (c != '-' && c != '_') result += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

bool isUtf8(const std::string& encoding)
{
    return encoding.empty() || normalized(encoding) == "UTF8";
}

// Bytes per code unit of an encoding whose text is full of NUL bytes.
std::size_t unitOf(const std::string& encoding)
{
    const std::string name = normalized(encoding);
    if (name.find("UTF16") != std::string::npos || name.find("UCS2") != std::string::npos) return 2;
    if (name.find("UTF32") != std::string::npos || name.find("UCS4") != std::string::npos) return 4;
    return 1;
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

    [[noreturn]] void fail(const char* what, const std::string& reason)
    {
        if (m_owned) ::close(m_fd);
        m_owned = false;
        throw InputError(m_program + ": " + what + " \"" + m_name + "\": " + reason);
    }

private:
    [[noreturn]] void fail(const char* what) { fail(what, std::strerror(errno)); }

    std::string m_name;
    std::string m_program;
    int m_fd = -1;
    bool m_owned = false;
};

}  // namespace

// The input's bytes, unpacked on the way when they start with a gzip header.
class ByteSource {
public:
    ByteSource(const std::string& path, const std::string& displayName, const std::string& program)
        : m_file(path, displayName, program), m_raw(kBlockSize)
    {
        // Two bytes tell gzip, even from a pipe that delivers one at a time.
        while (m_rawSize < 2) {
            const std::size_t n = m_file.read(m_raw.data() + m_rawSize, m_raw.size() - m_rawSize);
            if (n == 0) break;
            m_rawSize += n;
        }
        m_bytesRead = m_rawSize;
        m_gzip = m_rawSize >= 2 && static_cast<unsigned char>(m_raw[0]) == 0x1F
                 && static_cast<unsigned char>(m_raw[1]) == 0x8B;
        if (!m_gzip) return;
        // 16 + window bits: a gzip wrapper, checked, around deflate data.
        if (::inflateInit2(&m_zip, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
        m_zipOpen = true;
        m_zip.next_in = reinterpret_cast<Bytef*>(m_raw.data());
        m_zip.avail_in = static_cast<uInt>(m_rawSize);
    }
    ~ByteSource()
    {
        if (m_zipOpen) ::inflateEnd(&m_zip);
    }
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    std::uint64_t bytesRead() const { return m_bytesRead; }

    // Reads up to `size` bytes of content; 0 at its end.
    std::size_t read(char* buffer, std::size_t size)
    {
        if (!m_gzip) {
            if (m_rawPos < m_rawSize) {
                const std::size_t n = std::min(size, m_rawSize - m_rawPos);
                std::memcpy(buffer, m_raw.data() + m_rawPos, n);
                m_rawPos += n;
                return n;
            }
            const std::size_t n = m_file.read(buffer, size);
            m_bytesRead += n;
            return n;
        }
        m_zip.next_out = reinterpret_cast<Bytef*>(buffer);
        m_zip.avail_out = static_cast<uInt>(std::min<std::size_t>(size, UINT32_MAX));
        const uInt room = m_zip.avail_out;
        while (m_zip.avail_out == room) {
            if (m_zip.avail_in == 0) {
                const std::size_t n = m_file.read(m_raw.data(), m_raw.size());
                m_bytesRead += n;
                if (n == 0) {
                    if (m_inMember) m_file.fail("cannot read", "the compressed data ends early");
                    break;
                }
                m_zip.next_in = reinterpret_cast<Bytef*>(m_raw.data());
                m_zip.avail_in = static_cast<uInt>(n);
            }
            // Concatenated gzip files are one stream, as gunzip reads them.
            if (!m_inMember) {
                ::inflateReset(&m_zip);
                m_inMember = true;
            }
            const int status = ::inflate(&m_zip, Z_NO_FLUSH);
            if (status == Z_STREAM_END) {
                m_inMember = false;
            } else if (status == Z_MEM_ERROR) {
                throw std::bad_alloc();
            } else if (status != Z_OK && !(status == Z_BUF_ERROR && m_zip.avail_in == 0)) {
                m_file.fail("cannot read",
                            std::string("the gzip data is damaged (") + (m_zip.msg ? m_zip.msg : "unreadable") + ")");
            }
        }
        return room - m_zip.avail_out;
    }

private:
    InputFile m_file;
    std::vector<char> m_raw;
    std::size_t m_rawSize = 0;
    std::size_t m_rawPos = 0;
    std::uint64_t m_bytesRead = 0;
    bool m_gzip = false;
    z_stream m_zip {};
    bool m_zipOpen = false;
    bool m_inMember = true;
};

bool isKnownEncoding(const std::string& encoding)
{
    if (isUtf8(encoding)) return true;
    const iconv_t cd = ::iconv_open("UTF-8", encoding.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    ::iconv_close(cd);
    return true;
}

InputText::InputText(const std::string& path, const std::string& displayName, const std::string& encoding,
                     const std::string& program)
    : m_source(std::make_unique<ByteSource>(path, displayName, program)),
      m_encoding(encoding.empty() ? "UTF-8" : encoding),
      m_in(kBlockSize)
{
    detect(displayName, program);
}

InputText::~InputText()
{
    if (m_iconv) ::iconv_close(static_cast<iconv_t>(m_iconv));
}

std::uint64_t InputText::bytesRead() const
{
    return m_source->bytesRead();
}

namespace {

struct Signature {
    std::string_view bytes;
    const char* what;
};

// Formats that are evidently not text, by the bytes they begin with.
const char* binaryFormat(std::string_view head)
{
    using namespace std::string_view_literals;
    static const Signature signatures[] = {
        {"PK\x03\x04"sv, "is a ZIP archive (a workbook or another zipped file)"},
        {"PK\x05\x06"sv, "is an empty ZIP archive"},
        {"%PDF-"sv, "is a PDF document"},
        {"\x89PNG\r\n\x1A\n"sv, "is a PNG image"},
        {"\xFF\xD8\xFF"sv, "is a JPEG image"},
        {"\x7F"
         "ELF"sv,
         "is a program (ELF)"},
        {"\xFD"
         "7zXZ\0"sv,
         "is xz-compressed; unpack it first (gzip is the one compression read as it is)"},
        {"\x28\xB5\x2F\xFD"sv, "is zstd-compressed; unpack it first (gzip is the one compression read as it is)"},
        // Seen only in unpacked bytes: a plain gzip header is unpacked on the way.
        {"\x1F\x8B\x08"sv, "is gzip-compressed twice; unpack it once first"},
    };
    for (const Signature& signature : signatures)
        if (head.substr(0, signature.bytes.size()) == signature.bytes) return signature.what;
    // "BZh" is also how a line of text may begin: the block size digit and the
    // first block's magic number make sure.
    if (head.size() >= 10 && head.substr(0, 3) == "BZh" && head[3] >= '1' && head[3] <= '9'
        && head.substr(4, 6) == "\x31\x41\x59\x26\x53\x59"sv)
        return "is bzip2-compressed; unpack it first (gzip is the one compression read as it is)";
    return nullptr;
}

}  // namespace

void InputText::detect(const std::string& displayName, const std::string& program)
{
    std::size_t size = 0;
    for (std::size_t n; size < kLookahead && (n = m_source->read(m_in.data() + size, kLookahead - size)) > 0;)
        size += n;
    m_lookahead = size;
    if (size < kLookahead) m_ended = true;  // the whole input is in the look-ahead
    const std::string_view head(m_in.data(), size);

    // A byte-order mark says what the text is, whatever --encoding said.
    using namespace std::string_view_literals;
    static const struct {
        std::string_view mark;
        const char* encoding;
    } marks[] = {{"\xEF\xBB\xBF"sv, "UTF-8"},
                 {"\xFF\xFE\0\0"sv, "UTF-32LE"},
                 {"\0\0\xFE\xFF"sv, "UTF-32BE"},
                 {"\xFF\xFE"sv, "UTF-16LE"},
                 {"\xFE\xFF"sv, "UTF-16BE"}};
    for (const auto& mark : marks) {
        if (head.substr(0, mark.mark.size()) == mark.mark) {
            m_encoding = mark.encoding;
            m_skip = mark.mark.size();
            break;
        }
    }
    m_unit = unitOf(m_encoding);

    const std::string quoted = "\"" + displayName + "\" ";
    if (const char* format = binaryFormat(head)) throw InputError(program + ": " + quoted + format + ", not CSV text");
    if (m_unit == 1) {
        // Text in a one-byte or multi-byte encoding has no NUL bytes to speak
        // of; binary data and UTF-16 without a mark are full of them. A few
        // in a short text are stray bytes, read as U+FFFD with a warning.
        std::size_t even = 0, odd = 0;
        for (std::size_t i = m_skip; i < size; ++i)
            if (head[i] == '\0') ++(i % 2 ? odd : even);
        const std::size_t nuls = even + odd;
        if (nuls * 100 > size - m_skip && nuls >= kBinaryNuls) {
            std::string why = "holds " + std::to_string(nuls) + " NUL bytes in its first "
                              + std::to_string(size - m_skip) + " bytes, ";
            // UTF-16 text of Latin script has its NULs in every second byte.
            if (odd > 9 * even && odd * 4 > size)
                why += "as UTF-16LE text without a byte-order mark does; if it is, name it with --encoding UTF-16LE";
            else if (even > 9 * odd && even * 4 > size)
                why += "as UTF-16BE text without a byte-order mark does; if it is, name it with --encoding UTF-16BE";
            else
                why += "so it is binary data, not CSV text";
            throw InputError(program + ": " + quoted + why);
        }
    }

    if (!isUtf8(m_encoding)) {
        const iconv_t cd = ::iconv_open("UTF-8", m_encoding.c_str());
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw InputError(program + ": unknown encoding \"" + m_encoding + "\"");
        m_iconv = cd;
    }
}

InputText::Piece InputText::next()
{
    for (;;) {
        std::size_t size;
        bool last;
        if (m_lookahead > 0) {
            // The look-ahead goes first, without its byte-order mark.
            size = m_lookahead;
            m_lookahead = 0;
            last = m_ended;
            if (m_skip > 0) {
                std::memmove(m_in.data(), m_in.data() + m_skip, size - m_skip);
                size -= m_skip;
            }
        } else {
            if (m_ended) return {{}, npos};
            const std::size_t n = m_source->read(m_in.data() + m_carry, m_in.size() - m_carry);
            size = m_carry + n;
            last = n == 0;
        }
        if (last) m_ended = true;
        m_carry = 0;
        const Piece piece = decode(m_in.data(), size, last);
        if (!piece.text.empty() || last) return piece;
    }
}

InputText::Piece InputText::decode(const char* data, std::size_t size, bool last)
{
    return m_iconv ? decodeIconv(data, size, last) : decodeUtf8(data, size, last);
}

InputText::Piece InputText::decodeUtf8(const char* data, std::size_t size, bool last)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const unsigned char* end = p + size;
    std::size_t i = 0;
    bool copying = false;  // once a byte is replaced, the piece is built in m_out
    std::size_t replaced = npos;
    std::size_t runStart = 0;
    while (i < size) {
        // ASCII runs are the common case: step over eight bytes at a time.
        while (size - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i == size) break;
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        const Utf8Step step = classifyUtf8(p + i, end, length);
        if (step == Utf8Step::Valid) {
            i += length;
            continue;
        }
        if (!copying) {
            m_out.clear();
            copying = true;
        }
        m_out.append(data + runStart, i - runStart);
        if (step == Utf8Step::Incomplete && !last) {
            // The rest of the character comes with the next read.
            std::memmove(m_in.data(), data + i, size - i);
            m_carry = size - i;
            return {m_out, replaced};
        }
        if (replaced == npos) replaced = m_out.size();
        m_out += kReplacement;
        i += length;
        runStart = i;
    }
    if (!copying) return {std::string_view(data, size), npos};
    m_out.append(data + runStart, size - runStart);
    return {m_out, replaced};
}

InputText::Piece InputText::decodeIconv(const char* data, std::size_t size, bool last)
{
    const auto cd = static_cast<iconv_t>(m_iconv);
    m_out.resize(size * 3 + 16);
    std::size_t replaced = npos;
    char* in = const_cast<char*>(data);
    std::size_t inLeft = size;
    std::size_t used = 0;
    while (inLeft > 0) {
        char* out = m_out.data() + used;
        std::size_t outLeft = m_out.size() - used;
        const std::size_t result = ::iconv(cd, &in, &inLeft, &out, &outLeft);
        used = m_out.size() - outLeft;
        if (result != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            m_out.resize(m_out.size() * 2);
            continue;
        }
        if (errno == EINVAL && !last) {
            // A character cut by the end of the read.
            std::memmove(m_in.data(), in, inLeft);
            m_carry = inLeft;
            break;
        }
        // A sequence that is not valid in the encoding, or one the input
        // ends in the middle of: one replacement character per code unit.
        if (m_out.size() - used < 3) m_out.resize(m_out.size() * 2);
        if (replaced == npos) replaced = used;
        std::memcpy(m_out.data() + used, kReplacement, 3);
        used += 3;
        const std::size_t skip = std::min(m_unit, inLeft);
        in += skip;
        inLeft -= skip;
    }
    if (last) {
        // An encoding with shift states may owe a closing sequence.
        m_out.resize(used + 16);
        char* out = m_out.data() + used;
        std::size_t outLeft = 16;
        ::iconv(cd, nullptr, nullptr, &out, &outLeft);
        used += 16 - outLeft;
    }
    m_out.resize(used);
    return {m_out, replaced};
}

}  // namespace csv2dez
