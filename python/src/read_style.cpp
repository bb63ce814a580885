#include "read_style.h"

namespace dez::python {
namespace {

template <typename T>
void overlay(std::optional<T>& into, const std::optional<T>& from)
{
    if (from) into = from;
}

void overlay(dez::Style& into, const dez::Style& from)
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

std::optional<std::uint32_t> colorOf(const std::optional<dez::Color>& color)
{
    if (!color) return std::nullopt;
    return color->rgb();
}

}  // namespace

dez::Style combineStyles(const dez::Style* table, const dez::Style* column, const dez::Style* row,
                         const dez::Style* cell)
{
    dez::Style combined;
    for (const dez::Style* style : {table, column, row, cell})
        if (style) overlay(combined, *style);
    return combined;
}

StyleValue styleValueOf(const dez::Style& style)
{
    StyleValue value;
    value.font = style.fontName;
    value.size = style.fontSize;
    value.color = colorOf(style.fontColor);
    value.bold = style.bold;
    value.italic = style.italic;
    value.underline = style.underline;
    value.strikethrough = style.strikethrough;
    for (std::size_t i = 0; i < style.borders.size(); ++i) {
        value.borders[i].width = style.borders[i].width;
        value.borders[i].lineStyle = style.borders[i].lineStyle;
        value.borders[i].color = colorOf(style.borders[i].color);
    }
    value.background = colorOf(style.backgroundColor);
    value.pattern = style.pattern;
    value.patternColor = colorOf(style.patternColor);
    value.align = style.horizontal;
    value.valign = style.vertical;
    value.wrap = style.wrapText;
    value.shrink = style.shrink;
    value.clip = style.clip;
    value.rotation = style.rotate;
    value.lineSpacing = style.lineSpace;
    value.numberFormat = style.numberFormat;
    value.locked = style.locked;
    value.hidden = style.hidden;
    return value;
}

}  // namespace dez::python
