#include "platform/code_page.h"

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

enum class Step { Valid, Invalid, Incomplete };

// Classifies the UTF-8 sequence at p: a valid character, an invalid maximal
// subpart, or a valid beginning cut off by `end`. `length` gets its byte count.
Step classify(const unsigned char* p, const unsigned char* end, std::size_t& length)
{
    const unsigned char lead = p[0];
    if (lead < 0x80) {
        length = 1;
        return Step::Valid;
    }
    std::size_t need;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        length = 1;
        return Step::Invalid;
    }
    std::size_t i = 1;
    for (; i <= need; ++i) {
        if (p + i >= end) {
            length = i;
            return Step::Incomplete;
        }
        const unsigned char c = p[i];
        const bool ok = i == 1 ? c >= low && c <= high : c >= 0x80 && c <= 0xBF;
        if (!ok) {
            length = i;
            return Step::Invalid;
        }
    }
    length = need + 1;
    // U+FFFE and U+FFFF are not XML characters.
    if (lead == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)) return Step::Invalid;
    return Step::Valid;
}

// Length of the leading run of `text` that is plain ASCII, eight bytes at a time.
std::size_t asciiPrefix(const unsigned char* p, std::size_t size)
{
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ull) break;
    }
    while (i < size && p[i] < 0x80) ++i;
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
    const std::string upper = normalized(name);
    for (const char* family : {"UTF16", "UTF32", "UCS2", "UCS4", "UTF7", "2022", "EBCDIC"})
        if (upper.find(family) != std::string::npos) return false;

    const iconv_t cd = ::iconv_open("UTF-8", name);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // Escaping and markup work on ASCII bytes, so each of them must mean itself.
    // Backslash and tilde are left out: Shift_JIS reads them as yen and
    // overline, and no markup uses them.
    char ascii[125];
    std::size_t count = 0;
    for (int c = 1; c < 128; ++c)
        if (c != '\\' && c != '~') ascii[count++] = static_cast<char>(c);
    char converted[512];
    char* in = ascii;
    std::size_t inLeft = sizeof ascii;
    char* out = converted;
    std::size_t outLeft = sizeof converted;
    const std::size_t rc = ::iconv(cd, &in, &inLeft, &out, &outLeft);
    const bool same = rc != static_cast<std::size_t>(-1) && inLeft == 0
                      && static_cast<std::size_t>(out - converted) == sizeof ascii
                      && std::memcmp(ascii, converted, sizeof ascii) == 0;
    ::iconv_close(cd);
    return same;
}

std::string defaultCodePage()
{
    const char* codeset = ::nl_langinfo(CODESET);
    if (!codeset || !*codeset) return "UTF-8";
    const std::string upper = normalized(codeset);
    if (upper == "ANSIX3.41968" || upper == "ASCII" || upper == "USASCII" || upper == "POSIX")
        return "UTF-8";
    return codeset;
}

std::string_view sanitizeUtf8(std::string_view text, std::string& pending, std::string& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    std::size_t i = 0;

    if (pending.empty()) {
        // Fast path: find the first byte that needs attention.
        while (true) {
            i += asciiPrefix(p + i, text.size() - i);
            if (i == text.size()) return text;
            std::size_t length = 0;
            if (classify(p + i, end, length) != Step::Valid) break;
            i += length;
        }
        out.assign(text.data(), i);
    } else {
        out.clear();
        // Join the held beginning with the first bytes of this piece.
        unsigned char joined[8];
        const std::size_t held = pending.size();
        const std::size_t take = std::min<std::size_t>(text.size(), 4);
        std::memcpy(joined, pending.data(), held);
        std::memcpy(joined + held, p, take);
        std::size_t length = 0;
        const Step step = classify(joined, joined + held + take, length);
        if (step == Step::Incomplete) {
            pending.assign(reinterpret_cast<const char*>(joined), held + take);
            return {};
        }
        if (step == Step::Valid)
            out.append(reinterpret_cast<const char*>(joined), length);
        else
            out.append(kReplacement, 3);
        pending.clear();
        i = length - held;  // the held bytes are a valid beginning, so length >= held
    }

    while (i < text.size()) {
        const std::size_t run = asciiPrefix(p + i, text.size() - i);
        out.append(text.data() + i, run);
        i += run;
        if (i == text.size()) break;
        std::size_t length = 0;
        switch (classify(p + i, end, length)) {
        case Step::Valid: out.append(text.data() + i, length); break;
        case Step::Invalid: out.append(kReplacement, 3); break;
        case Step::Incomplete: pending.assign(text.data() + i, length); break;
        }
        i += length;
    }
    return out;
}

Utf8Encoder::Utf8Encoder(const std::string& codePage)
{
    if (codePage.empty() || isUtf8Name(codePage)) return;
    const iconv_t cd = ::iconv_open("UTF-8", codePage.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("cannot convert from code page \"" + codePage + "\": " + std::strerror(errno));
    m_iconv = cd;
}

Utf8Encoder::~Utf8Encoder()
{
    if (m_iconv) ::iconv_close(static_cast<iconv_t>(m_iconv));
}

std::string_view Utf8Encoder::convert(const char* data, std::size_t size)
{
    if (!m_iconv) return sanitizeUtf8({data, size}, m_pending, m_out);
    return convertWithIconv(data, size);
}

std::string_view Utf8Encoder::convertWithIconv(const char* data, std::size_t size)
{
    const auto cd = static_cast<iconv_t>(m_iconv);
    if (!m_pending.empty()) {
        m_scratch = m_pending;
        m_scratch.append(data, size);
        m_pending.clear();
        data = m_scratch.data();
        size = m_scratch.size();
    }
    std::string converted(size * 3 + 16, '\0');
    char* in = const_cast<char*>(data);
    std::size_t inLeft = size;
    std::size_t produced = 0;
    while (inLeft > 0) {
        char* out = converted.data() + produced;
        std::size_t outLeft = converted.size() - produced;
        const std::size_t rc = ::iconv(cd, &in, &inLeft, &out, &outLeft);
        produced = converted.size() - outLeft;
        if (rc != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            converted.resize(converted.size() * 2);
        } else if (errno == EILSEQ) {
            if (converted.size() - produced < 3) converted.resize(converted.size() * 2);
            std::memcpy(converted.data() + produced, kReplacement, 3);
            produced += 3;
            ++in;
            --inLeft;
        } else {  // EINVAL: the piece ends inside a character
            m_pending.assign(in, inLeft);
            break;
        }
    }
    converted.resize(produced);
    std::string noPending;
    const std::string_view clean = sanitizeUtf8(converted, noPending, m_out);
    if (clean.data() == converted.data()) m_out = std::move(converted);
    return m_out;
}

std::string_view Utf8Encoder::finish()
{
    if (m_pending.empty()) return {};
    m_pending.clear();
    return {kReplacement, 3};
}

}  // namespace dez::platform
