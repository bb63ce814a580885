/*
 * Resolves the style a cell shows and looks styles up by id. combineStyles layers the table,
 * column, row and cell styles in that order through overlay, so an attribute set by a later style
 * wins. StyleIndex maps ids to 1-based positions, keeping sN ids in a vector indexed by N and
 * other ids in a hash map.
 */
#include "cell_style.h"

namespace dez::tool {
namespace {

template <typename T>
void overlay(std::optional<T>& into, const std::optional<T>& from)
{
    // An unset `from` leaves `into` as it was, so earlier layers show through.
    if (from) into = from;
}

void overlay(Style& into, const Style& from)
{
    overlay(into.fontName, from.fontName);
    overlay(into.fontSize, from.fontSize);
    overlay(into.fontColor, from.fontColor);
    overlay(into.bold, from.bold);
    overlay(into.weight, from.weight);
    overlay(into.italic, from.italic);
    overlay(into.underline, from.underline);
    overlay(into.strikethrough, from.strikethrough);
    for (std::size_t i = 0; i < into.borders.size(); ++i) {
        overlay(into.borders[i].width, from.borders[i].width);
        overlay(into.borders[i].color, from.borders[i].color);
        overlay(into.borders[i].lineStyle, from.borders[i].lineStyle);
    }
    overlay(into.backgroundColor, from.backgroundColor);
    overlay(into.pattern, from.pattern);
    overlay(into.patternColor, from.patternColor);
    overlay(into.horizontal, from.horizontal);
    overlay(into.vertical, from.vertical);
    overlay(into.wrapText, from.wrapText);
    overlay(into.rotate, from.rotate);
    overlay(into.lineSpace, from.lineSpace);
    overlay(into.shrink, from.shrink);
    overlay(into.clip, from.clip);
    overlay(into.hidden, from.hidden);
    overlay(into.locked, from.locked);
    overlay(into.numberFormat, from.numberFormat);
}

}  // namespace

namespace {

// N of an id "sN" (N without leading zeros) below `limit`; -1 otherwise.
long serialOf(std::string_view id, std::size_t limit)
{
    // Leading zeros such as "s01" are refused so that each N has one spelling, and at most 10
    // digits are read. With 20 styles "s12" gives 12; with 5 styles it gives -1.
    if (id.size() < 2 || id.size() > 11 || id[0] != 's' || (id[1] == '0' && id.size() > 2)) return -1;
    long n = 0;
    for (std::size_t i = 1; i < id.size(); ++i) {
        if (id[i] < '0' || id[i] > '9') return -1;
        n = n * 10 + (id[i] - '0');
    }
    return static_cast<std::size_t>(n) < limit ? n : -1;
}

}  // namespace

StyleIndex::StyleIndex(const std::vector<Style>& styles) : m_styles(&styles), m_bySerial(styles.size(), 0)
{
    for (std::size_t i = 0; i < styles.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        const long serial = serialOf(styles[i].id, styles.size());
        if (serial >= 0) {
            int& slot = m_bySerial[static_cast<std::size_t>(serial)];
            if (slot == 0) slot = number;
        } else {
            // The map's keys view the ids stored in `styles`, so that vector must outlive the
            // index unchanged. emplace keeps the first entry for a repeated id.
            m_byId.emplace(styles[i].id, number);
        }
    }
}

int StyleIndex::number(std::string_view id) const
{
    if (id.empty()) return 0;
    const long serial = serialOf(id, m_bySerial.size());
    // This uses the same limit as the constructor, so an sN past the style count is looked up in
    // the map, where the constructor put it.
    if (serial >= 0) return m_bySerial[static_cast<std::size_t>(serial)];
    const auto found = m_byId.find(id);
    return found == m_byId.end() ? 0 : found->second;
}

Style combineStyles(const Style* table, const Style* column, const Style* row, const Style* cell)
{
    Style combined;
    for (const Style* style : {table, column, row, cell})
        if (style) overlay(combined, *style);
    return combined;
}

}  // namespace dez::tool
