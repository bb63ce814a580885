#include "cell_style.h"

namespace dez::tool {
namespace {

template <typename T>
void overlay(std::optional<T>& into, const std::optional<T>& from)
{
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

Style combineStyles(const Style* table, const Style* column, const Style* row, const Style* cell)
{
    Style combined;
    for (const Style* style : {table, column, row, cell})
        if (style) overlay(combined, *style);
    return combined;
}

}  // namespace dez::tool
