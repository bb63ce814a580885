/*
 * Turns a cell's combined Style into CSS declarations built only from checked values, and numbers
 * the distinct results as classes. cssDeclarations emits declarations in a fixed order, each
 * ending in ';'. StyleClasses caches the class of each style index, so every style is converted
 * once. Two styles whose declarations are identical share one class, and css() lists the classes
 * in the order they were handed out. appendEscaped replaces the five characters that are special
 * in HTML text and attributes.
 */
#include "html_style.h"

#include <algorithm>
#include <cctype>

namespace dez::tool {

namespace {

bool isColour(const std::optional<Color>& value)
{
    return value.has_value();
}

// Expects low <= high; e.g. clamp(500, 1, 400) gives 400.
int clamp(int value, int low, int high)
{
    return std::min(std::max(value, low), high);
}

// A font family name with every character outside letters, digits, space and
// '-' dropped, in quotes; "" when nothing is left.
std::string fontFamily(const std::string& name)
{
    // E.g. "  Arial; Bold " keeps "  Arial Bold ", is trimmed to "Arial Bold" and returned as
    // "\"Arial Bold\"".
    std::string kept;
    for (unsigned char c : name)
        if (std::isalnum(c) || c == ' ' || c == '-') kept += static_cast<char>(c);
    const auto first = kept.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    kept = kept.substr(first, kept.find_last_not_of(' ') - first + 1);
    return "\"" + kept + "\"";
}

const char* lineStyle(const std::optional<int>& code)
{
    // An absent code, 1 and any code other than 0, 2, 3 or 4 all give "solid".
    if (!code) return "solid";
    switch (*code) {
    case 0: return "none";
    case 2: return "dashed";
    case 3: return "dotted";
    case 4: return "double";
    default: return "solid";  // 1, and codes this version does not name
    }
}

}  // namespace

std::string cssDeclarations(const Style& s)
{
    std::string css;
    auto add = [&css](const std::string& declaration) { css += declaration + ";"; };
    if (s.fontName) {
        const std::string family = fontFamily(*s.fontName);
        if (!family.empty()) add("font-family:" + family);
    }
    // Only positive sizes are written, capped at 400: a size of 999 gives "font-size:400pt".
    if (s.fontSize && *s.fontSize > 0) add("font-size:" + std::to_string(clamp(*s.fontSize, 1, 400)) + "pt");
    if (isColour(s.fontColor)) add("color:" + s.fontColor->hex());
    // An explicit bold flag, even false, wins; the numeric weight is used only when bold is unset.
    if (s.bold)
        add(std::string("font-weight:") + (*s.bold ? "bold" : "normal"));
    else if (s.weight && *s.weight > 0)
        add("font-weight:" + std::to_string(clamp(*s.weight, 1, 1000)));
    if (s.italic) add(std::string("font-style:") + (*s.italic ? "italic" : "normal"));
    // Either flag being set, even to false, writes a declaration: both false gives
    // "text-decoration:none", underline true with strikethrough false gives
    // "text-decoration:underline".
    if (s.underline || s.strikethrough) {
        std::string lines;
        if (s.underline.value_or(false)) lines += " underline";
        if (s.strikethrough.value_or(false)) lines += " line-through";
        add("text-decoration:" + (lines.empty() ? std::string("none") : lines.substr(1)));
    }
    static const char* const sides[] = {"top", "left", "bottom", "right"};
    for (int i = 0; i < 4; ++i) {
        const Border& b = s.borders[static_cast<std::size_t>(i)];
        // A side with none of its three values is skipped; a side given only a colour gets "1px
        // solid" in that colour.
        if (!b.width && !b.color && !b.lineStyle) continue;
        const char* style = lineStyle(b.lineStyle);
        std::string value = std::string(style);
        if (std::string(style) != "none") {
            // A width of 0 becomes 1, and double lines need at least 3px: a double border of width
            // 1 with no colour gives "3px double #000000".
            int width = clamp(b.width.value_or(1), 0, 100);
            if (width == 0) width = 1;
            if (std::string(style) == "double") width = std::max(width, 3);
            value = std::to_string(width) + "px " + style + " " + (isColour(b.color) ? b.color->hex() : "#000000");
        }
        add(std::string("border-") + sides[i] + ":" + value);
    }
    // A pattern of 0 suppresses the background colour; an absent pattern still lets the colour
    // through.
    const bool fill = !s.pattern || *s.pattern != 0;
    if (fill && isColour(s.backgroundColor)) add("background-color:" + s.backgroundColor->hex());
    if (s.pattern && *s.pattern >= 2 && isColour(s.patternColor))
        add("background-image:repeating-linear-gradient(45deg," + s.patternColor->hex()
            + " 0 1px,transparent 1px 4px)");
    if (s.horizontal) {
        // Codes outside 0 to 2 write nothing rather than index past the table.
        static const char* const h[] = {"left", "center", "right"};
        if (*s.horizontal >= 0 && *s.horizontal <= 2) add(std::string("text-align:") + h[*s.horizontal]);
    }
    if (s.vertical) {
        static const char* const v[] = {"top", "middle", "bottom"};
        if (*s.vertical >= 0 && *s.vertical <= 2) add(std::string("vertical-align:") + v[*s.vertical]);
    }
    if (s.wrapText) add(std::string("white-space:") + (*s.wrapText ? "pre-wrap" : "pre"));
    if (s.lineSpace && *s.lineSpace > 0)
        add("line-height:calc(1.2em + " + std::to_string(clamp(*s.lineSpace, 0, 400)) + "pt)");
    // Whole turns are skipped; the value is clamped to ±360 and negated, so 90 gives
    // "--dez-rotate:-90deg".
    if (s.rotate && *s.rotate % 360 != 0) {
        // Counter-clockwise in the file, clockwise in CSS.
        add("--dez-rotate:" + std::to_string(-clamp(*s.rotate, -360, 360)) + "deg");
    }
    return css;
}

int StyleClasses::classFor(std::uint32_t style, const std::vector<Style>& styles)
{
    // A cached entry is returned at once; growing the cache fills the new slots with -1, meaning
    // not yet known.
    if (style < m_byStyle.size() && m_byStyle[style] >= 0) return m_byStyle[style];
    if (style >= m_byStyle.size()) m_byStyle.resize(style + 1, -1);

    // at() throws std::out_of_range for an index past the styles.
    const std::string declarations = cssDeclarations(styles.at(style));
    int number = 0;
    // A style that shows nothing gets class 0, which is cached too, so it is never converted
    // again.
    if (!declarations.empty()) {
        const auto found = m_byDeclarations.find(declarations);
        if (found != m_byDeclarations.end()) {
            number = found->second;
        } else {
            m_declarations.push_back(declarations);
            m_rotates.push_back(declarations.find("--dez-rotate") != std::string::npos);
            // The number is the size after the push, so classes start at 1, matching ".sN" and
            // m_rotates[N - 1].
            number = static_cast<int>(m_declarations.size());
            m_byDeclarations.emplace(declarations, number);
        }
    }
    m_byStyle[style] = number;
    return number;
}

std::string StyleClasses::css() const
{
    std::string css;
    // Class N's declarations sit at index N - 1.
    for (std::size_t i = 0; i < m_declarations.size(); ++i)
        css += ".s" + std::to_string(i + 1) + "{" + m_declarations[i] + "}\n";
    return css;
}

void appendEscaped(std::string& out, const std::string& text)
{
    // Works byte by byte; bytes of multibyte UTF-8 never equal these ASCII characters, so they
    // pass through unchanged.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
}

}  // namespace dez::tool
