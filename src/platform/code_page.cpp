#include "platform/code_page.h"

#include "support/utf8.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include <iconv.h>
#include <langinfo.h>

namespace dez::platform {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

std::string normalized(std::string_view name)
{
    std::string result;
    for (const char c : name) {
        if (c == '-' || c == '_') continue;
        result += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return result;
}

// Length of the leading run of `text` that is ASCII without NUL, eight bytes at a time.
std::size_t asciiPrefix(const unsigned char* p, std::size_t size)
{
    constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        // A byte with its high bit set, or a zero byte, ends the run.
        if ((word | ((word - kEveryByte) & ~word)) & kHighBits) break;
    }
    while (i < size && p[i] != 0 && p[i] < 0x80) ++i;
    return i;
}

}  // namespace

bool isUtf8Name(std::string_view name)
{
    return normalized(name) == "UTF8";
}

bool isUsableCodePage(const char* name)
{
    if (!name || !*name) return false;
    if (isUtf8Name(name)) return true;
    // Every character of these takes two or four bytes, so texts hold NUL bytes.
    const std::string upper = normalized(name);
    for (const char* family : {"UTF16", "UTF32", "UCS2", "UCS4", "UNICODE"})
        if (upper.find(family) != std::string::npos) return false;
    const iconv_t cd = ::iconv_open("UTF-8", name);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    ::iconv_close(cd);
    // Aliases hide the family ("10646-1:1993" is UCS-4), so write a letter in
    // the code page and look for a NUL byte.
    const iconv_t back = ::iconv_open(name, "UTF-8");
    if (back == reinterpret_cast<iconv_t>(-1)) return true;  // cannot tell: the name said enough
    char letter[] = "A";
    char encoded[32];
    char* in = letter;
    std::size_t inLeft = 1;
    char* out = encoded;
    std::size_t outLeft = sizeof encoded;
    const bool converted = ::iconv(back, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1)
                           && ::iconv(back, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1);
    ::iconv_close(back);
    return !converted || std::memchr(encoded, 0, static_cast<std::size_t>(out - encoded)) == nullptr;
}

std::string defaultCodePage()
{
    const char* codeset = ::nl_langinfo(CODESET);
    if (!codeset || !*codeset) return "UTF-8";
    const std::string upper = normalized(codeset);
    if (upper == "ANSIX3.41968" || upper == "ASCII" || upper == "USASCII" || upper == "POSIX") return "UTF-8";
    return codeset;
}

std::string_view validUtf8(std::string_view text, std::string& out, bool endAtNul)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    std::size_t i = 0;
    // Fast path: find the first byte that needs attention.
    while (true) {
        i += asciiPrefix(p + i, text.size() - i);
        if (i == text.size()) return text;
        if (p[i] == 0) {
            if (endAtNul) return text.substr(0, i);
            ++i;
            continue;
        }
        std::size_t length = 0;
        if (classifyUtf8(p + i, end, length) != Utf8Step::Valid) break;
        i += length;
    }
    out.assign(text.data(), i);
    while (i < text.size()) {
        const std::size_t run = asciiPrefix(p + i, text.size() - i);
        out.append(text.data() + i, run);
        i += run;
        if (i == text.size()) break;
        if (p[i] == 0) {
            if (endAtNul) break;
            out += '\0';
            ++i;
            continue;
        }
        std::size_t length = 0;
        if (classifyUtf8(p + i, end, length) == Utf8Step::Valid)
            out.append(text.data() + i, length);
        else
            out.append(kReplacement, 3);  // an invalid or cut-off sequence
        i += length;
    }
    return out;
}

TextDecoder::TextDecoder(const std::string& codePage)
{
    if (codePage.empty() || isUtf8Name(codePage)) return;
    const iconv_t cd = ::iconv_open("UTF-8", codePage.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("cannot convert from code page \"" + codePage + "\": " + std::strerror(errno));
    m_iconv = cd;
}

TextDecoder::~TextDecoder()
{
    if (m_iconv) ::iconv_close(static_cast<iconv_t>(m_iconv));
}

std::string_view TextDecoder::decode(std::string_view text)
{
    if (!m_iconv) return validUtf8(text, m_out);
    return decodeWithIconv(text.substr(0, std::min(text.size(), text.find('\0'))));
}

std::string_view TextDecoder::decodeWithIconv(std::string_view text)
{
    const auto cd = static_cast<iconv_t>(m_iconv);
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);  // the initial shift state
    m_converted.resize(text.size() * 3 + 16);
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    std::size_t produced = 0;
    while (true) {
        char* out = m_converted.data() + produced;
        std::size_t outLeft = m_converted.size() - produced;
        // With the text used up, one more call hands out what the converter
        // holds back (a base letter waiting for a combining mark, a shift back).
        const bool draining = inLeft == 0;
        const std::size_t rc =
            draining ? ::iconv(cd, nullptr, nullptr, &out, &outLeft) : ::iconv(cd, &in, &inLeft, &out, &outLeft);
        produced = m_converted.size() - outLeft;
        if (rc != static_cast<std::size_t>(-1)) {
            if (draining) break;
            continue;
        }
        if (errno == E2BIG) {
            m_converted.resize(m_converted.size() * 2);
            continue;
        }
        if (draining) break;
        // EILSEQ, a byte the code page cannot read, or EINVAL, a character cut
        // off by the end of the text: U+FFFD stands for the one byte.
        if (m_converted.size() - produced < 3) m_converted.resize(m_converted.size() * 2);
        std::memcpy(m_converted.data() + produced, kReplacement, 3);
        produced += 3;
        ++in;
        --inLeft;
    }
    m_converted.resize(produced);
    // iconv writes values beyond U+10FFFF (from UCS-4, say) as sequences
    // UTF-8 does not allow; those become U+FFFD like any other bad input.
    return validUtf8(m_converted, m_out, false);
}

}  // namespace dez::platform
