#include "output/escape.h"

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
    std::size_t i = 0;
    while (i < text.size() && !isSpecial(static_cast<unsigned char>(text[i]), context)) ++i;
    return i;
}

Escape escapeAt(std::string_view text, std::size_t at, XmlContext context)
{
    const bool attribute = context == XmlContext::Attribute;
    switch (text[at]) {
    case '\0': return {{}, 0};
    case '<': return {"&lt;", 1};
    case '>':
        if (at >= 2 && text[at - 1] == ']' && text[at - 2] == ']') return {"&gt;", 1};
        return {">", 1};
    case '&': {
        const std::size_t reference = referenceLength(text.substr(at));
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

void appendEscaped(std::string& out, std::string_view text, XmlContext context)
{
    escapeInto(text, context, [&out](const char* data, std::size_t size) { out.append(data, size); });
}

std::string escaped(std::string_view text, XmlContext context)
{
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text, context);
    return out;
}

}  // namespace dez::output
