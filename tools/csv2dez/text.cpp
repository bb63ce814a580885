/*
 * Tests and rewrites for single fields. isNumber scans a decimal number by hand, and isValidUtf8
 * checks well-formed UTF-8 with an eight-byte ASCII fast path. toXmlText rebuilds a string one
 * character at a time, using isValidUtf8 on each multi-byte prefix to decide what is kept and what
 * becomes U+FFFD.
 */
#include "text.h"

#include <cstdint>
#include <algorithm>
#include <cstring>

namespace csv2dez {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Number of bytes of the UTF-8 sequence led by `lead`; 1 for a stray byte.
std::size_t sequenceLength(unsigned char lead)
{
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

}  // namespace

bool isNumber(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    // Digits are counted on both sides of the point, so "1." and ".5" pass while "." and "-" fail.
    std::size_t digits = 0;
    while (i < n && isDigit(text[i])) ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        // An exponent needs at least one digit: "1e" and "1e+" fail.
        if (i == n || !isDigit(text[i])) return false;
        while (i < n && isDigit(text[i])) ++i;
    }
    while (i < n && text[i] == ' ') ++i;
    return i == n;
}

bool isValidUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        // ASCII runs are the common case: step over eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            // A set high bit in any of the eight bytes means a non-ASCII byte, and the
            // byte-by-byte path below takes over from that word.
            if (word & 0x8080808080808080ull) break;
            p += 8;
        }
        if (p == end) break;
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        std::size_t length;
        std::uint32_t cp;
        // Starting the two-byte range at 0xC2 rejects the overlong leads 0xC0 and 0xC1, and ending
        // the four-byte range at 0xF4 rejects leads past U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF)
            length = 2, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            length = 3, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            length = 4, cp = c & 0x07;
        else
            return false;
        // A sequence cut short by the end of the text is invalid.
        if (end - p < static_cast<std::ptrdiff_t>(length)) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((p[k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF.
        if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += length;
    }
    return true;
}

std::string toXmlText(std::string_view text)
{
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string result;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                result += kReplacement;
            else
                result += static_cast<char>(c);
            ++i;
            continue;
        }
        // The longest prefix that is one valid character, tried from 4 bytes down.
        std::size_t length = 1;
        // Only the length the lead byte announces can match. For "\xC3(" that length is 2 and the
        // pair is invalid, so the lead alone becomes U+FFFD and '(' is kept on the next step.
        for (std::size_t n = std::min<std::size_t>(4, text.size() - i); n >= 2; --n) {
            if (sequenceLength(c) == n && isValidUtf8(text.substr(i, n))) {
                length = n;
                break;
            }
        }
        const std::string_view character = text.substr(i, length);
        if (length == 1 || character == "\xEF\xBF\xBE" || character == "\xEF\xBF\xBF")
            result += kReplacement;
        else
            result += character;
        i += length;
    }
    return result;
}

}  // namespace csv2dez
