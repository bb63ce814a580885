#include "output/escape.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace dez::output {
namespace {

// Bytes that may need attention, per context: 1 in content, 2 in attributes only.
constexpr std::array<std::uint8_t, 256> makeSpecials()
{
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = 1;
    table['\t'] = 2;
    table['\n'] = 2;
    table['\r'] = 2;
    table['"'] = 2;
    table['<'] = 1;
    table['>'] = 1;
    table['&'] = 1;
    return table;
}
constexpr std::array<std::uint8_t, 256> kSpecials = makeSpecials();

bool isSpecial(unsigned char c, XmlContext context)
{
    const std::uint8_t kind = kSpecials[c];
    return kind == 1 || (kind == 2 && context == XmlContext::Attribute);
}

constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Non-zero when some byte of `word` is below `limit` (at most 0x80).
constexpr std::uint64_t bytesBelow(std::uint64_t word, unsigned limit)
{
    return (word - kEveryByte * limit) & ~word & kHighBits;
}

// Non-zero when some byte of `word` equals `byte`.
constexpr std::uint64_t bytesEqual(std::uint64_t word, unsigned char byte)
{
    return bytesBelow(word ^ (kEveryByte * byte), 1);
}

bool isXmlChar(unsigned long code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
           || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

int digitValue(char c, bool hex)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Length of the well-formed reference at the start of `text` ("&..;"), or 0.
std::size_t referenceLength(std::string_view text)
{
    for (const std::string_view entity : {"&lt;", "&gt;", "&amp;", "&quot;", "&apos;"})
        if (text.substr(0, entity.size()) == entity) return entity.size();
    if (text.size() < 4 || text[1] != '#') return 0;
    const bool hex = text[2] == 'x';
    std::size_t i = hex ? 3 : 2;
    const std::size_t firstDigit = i;
    unsigned long code = 0;
    for (; i < text.size() && text[i] != ';'; ++i) {
        const int digit = digitValue(text[i], hex);
        if (digit < 0) return 0;
        code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
        if (code > 0x10FFFF) return 0;
    }
    if (i == text.size() || i == firstDigit || !isXmlChar(code)) return 0;
    return i + 1;
}

}  // namespace

std::size_t plainPrefix(std::string_view text, XmlContext context)
{
    const char* const data = text.data();
    const std::size_t size = text.size();
    const bool attribute = context == XmlContext::Attribute;
    std::size_t i = 0;
    while (true) {
        // Eight bytes at a time while none of them can need attention.
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, data + i, 8);
            std::uint64_t hits = bytesBelow(word, 0x20) | bytesEqual(word, '<') | bytesEqual(word, '>')
                                 | bytesEqual(word, '&');
            if (attribute) hits |= bytesEqual(word, '"');
            if (hits) break;
        }
        // The word that may hold one, byte by byte (in content TAB, LF and CR
        // flag a word but need nothing), or the last few bytes.
        const std::size_t stop = std::min(size, i + 8);
        for (; i < stop; ++i)
            if (isSpecial(static_cast<unsigned char>(data[i]), context)) return i;
        if (i == size) return i;
    }
}

Escape escapeAt(std::string_view text, std::size_t at, XmlContext context, bool literal)
{
    const bool attribute = context == XmlContext::Attribute;
    switch (text[at]) {
    case '\0': return {{}, 0};
    case '<': return {"&lt;", 1};
    case '>':
        if (at >= 2 && text[at - 1] == ']' && text[at - 2] == ']') return {"&gt;", 1};
        return {">", 1};
    case '&': {
        const std::size_t reference = literal ? 0 : referenceLength(text.substr(at));
        if (reference == 0) return {"&amp;", 1};
        return {text.substr(at, reference), reference};
    }
    case '"': return {attribute ? "&quot;" : "\"", 1};
    case '\t': return {attribute ? "&#9;" : "\t", 1};
    case '\n': return {attribute ? "&#10;" : "\n", 1};
    case '\r': return {attribute ? "&#13;" : "\r", 1};
    default: return {"&#xFFFD;", 1};  // a control byte XML cannot carry
    }
}

void appendEscaped(std::string& out, std::string_view text, XmlContext context, bool literal)
{
    escapeInto(text, context, literal, [&out](const char* data, std::size_t size) { out.append(data, size); });
}

std::string escaped(std::string_view text, XmlContext context, bool literal)
{
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text, context, literal);
    return out;
}

}  // namespace dez::output
