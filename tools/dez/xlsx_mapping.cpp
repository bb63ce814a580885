#include "xlsx_mapping.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cctype>
#include <cwctype>
#include <locale.h>

namespace dez::xlsx {

namespace {

// Decodes one UTF-8 character at `i`; a bad byte decodes as itself.
char32_t decode(std::string_view text, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) {
        ++i;
        return c;
    }
    char32_t value = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return c;
        }
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    i += length;
    return value;
}

// Case folding as a workbook compares sheet names: by character, with the
// Unicode case tables of the C.UTF-8 locale where the system has them.
std::u32string folded(std::string_view text)
{
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    std::u32string result;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = decode(text, i);
        if (utf8)
            c = static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), utf8));
        else if (c < 0x80)
            c = static_cast<char32_t>(std::tolower(static_cast<int>(c)));
        result.push_back(c);
    }
    return result;
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One attribute of a style key: absent, or its value after a type letter.
// Strings carry their length, so no text can imitate another attribute.
void put(std::string& key, const std::optional<std::string>& value)
{
    if (!value) {
        key += '-';
        return;
    }
    key += 's';
    key += std::to_string(value->size());
    key += ':';
    key += *value;
}

void put(std::string& key, const std::optional<int>& value)
{
    key += value ? 'i' + std::to_string(*value) + ';' : std::string("-");
}

void put(std::string& key, const std::optional<dez::Color>& value)
{
    key += value ? 'c' + std::to_string(value->rgb()) + ';' : std::string("-");
}
void put(std::string& key, const std::optional<bool>& value)
{
    key += !value ? '-' : *value ? 'T' : 'F';
}

}  // namespace

std::size_t utf16Length(std::string_view text)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) units += decode(text, i) > 0xFFFF ? 2 : 1;
    return units;
}

std::string_view cutToUnits(std::string_view text, std::size_t units)
{
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t next = i;
        const std::size_t size = decode(text, next) > 0xFFFF ? 2 : 1;
        if (used + size > units) break;
        used += size;
        i = next;
    }
    return text.substr(0, i);
}

SheetNamer::SheetNamer()
{
    m_taken.insert(folded("History"));
}

std::string SheetNamer::add(const std::string& tableName, int position)
{
    std::string name;
    for (char c : tableName) name += std::string_view("[]:*?/\\").find(c) == std::string_view::npos ? c : '_';
    const auto trimQuotes = [](std::string& text) {
        const std::size_t first = text.find_first_not_of('\'');
        if (first == std::string::npos) {
            text.clear();
            return;
        }
        text = text.substr(first, text.find_last_not_of('\'') - first + 1);
    };
    trimQuotes(name);
    if (name.empty()) name = "Table " + std::to_string(position);
    name = std::string(cutToUnits(name, maxSheetNameUnits));
    trimQuotes(name);  // a cut can leave a quote at the end

    std::u32string key = folded(name);
    if (m_taken.insert(key).second) return name;
    // The suffixes tried for this name before are taken still.
    int& next = m_nextSuffix.try_emplace(std::move(key), 2).first->second;
    for (;;) {
        const std::string suffix = " (" + std::to_string(next++) + ")";
        std::string candidate = std::string(cutToUnits(name, maxSheetNameUnits - suffix.size())) + suffix;
        if (m_taken.insert(folded(candidate)).second) return candidate;
    }
}

std::string workbookText(std::string_view text, bool& cut)
{
    // "_xHHHH_" is an escape in the workbook format, so a literal one gets its
    // underscore escaped ("_x005F_xHHHH_"). The escapes count towards the
    // limit, which is why the text is cut and escaped in one pass.
    static constexpr std::string_view underscore = "_x005F";
    std::string result;
    result.reserve(std::min(text.size(), maxTextUnits));
    std::size_t units = 0;
    cut = false;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const std::size_t size = decode(text, i) > 0xFFFF ? 2 : 1;
        const bool escape = text[start] == '_' && start + 6 < text.size() && text[start + 1] == 'x'
                            && isHex(text[start + 2]) && isHex(text[start + 3]) && isHex(text[start + 4])
                            && isHex(text[start + 5]) && text[start + 6] == '_';
        const std::size_t added = size + (escape ? underscore.size() : 0);
        if (units + added > maxTextUnits) {
            cut = true;
            break;
        }
        if (escape) result += underscore;
        result.append(text.substr(start, i - start));
        units += added;
    }
    return result;
}

std::string decimalFormat(std::size_t decimals)
{
    return decimals == 0 ? "0" : "0." + std::string(decimals, '0');
}

std::optional<unsigned> parseColor(const std::optional<dez::Color>& color)
{
    if (!color) return std::nullopt;
    return color->rgb();
}

std::string styleKey(const dez::Style& s)
{
    std::string key;
    put(key, s.fontName);
    put(key, s.fontSize);
    put(key, s.fontColor);
    put(key, s.bold);
    put(key, s.weight);
    put(key, s.italic);
    put(key, s.underline);
    put(key, s.strikethrough);
    for (const dez::Border& border : s.borders) {
        put(key, border.width);
        put(key, border.color);
        put(key, border.lineStyle);
    }
    put(key, s.backgroundColor);
    put(key, s.pattern);
    put(key, s.patternColor);
    put(key, s.horizontal);
    put(key, s.vertical);
    put(key, s.wrapText);
    put(key, s.rotate);
    put(key, s.lineSpace);
    put(key, s.shrink);
    put(key, s.clip);
    put(key, s.hidden);
    put(key, s.locked);
    put(key, s.numberFormat);
    return key;
}

BorderStyle borderStyle(const dez::Border& border)
{
    // A border without a line style is drawn solid when it has a width; a
    // width of 0 draws nothing, whatever the style.
    if (!border.lineStyle && !border.width) return BorderStyle::None;
    const int width = border.width.value_or(1);
    if (width <= 0) return BorderStyle::None;
    const bool wide = width >= 2;
    switch (border.lineStyle.value_or(1)) {
    case 0: return BorderStyle::None;
    case 2: return wide ? BorderStyle::MediumDashed : BorderStyle::Dashed;
    case 3: return BorderStyle::Dotted;
    case 4: return BorderStyle::Double;
    default:  // 1, and the codes the format leaves open: a solid line
        return width >= 3 ? BorderStyle::Thick : wide ? BorderStyle::Medium : BorderStyle::Thin;
    }
}

std::string defaultOutputPath(const std::string& input)
{
    const std::size_t slash = input.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = input.find_last_of('.');
    // A leading dot names a hidden file, not an extension.
    if (dot == std::string::npos || dot <= nameStart) return input + ".xlsx";
    return input.substr(0, dot) + ".xlsx";
}

}  // namespace dez::xlsx
