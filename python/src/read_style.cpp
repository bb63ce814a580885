/*
 * Turns a style read from a document into the StyleValue behind dez.Style, copying each attribute
 * into the field of the same meaning, so reading gives back the same kind of value that Python
 * code builds.
 */
#include "read_style.h"

namespace dez::python {
namespace {

// An absent colour stays absent, so the attribute reads back as None; a present one becomes the
// number its rgb() gives.
std::optional<std::uint32_t> colorOf(const std::optional<dez::Color>& color)
{
    if (!color) return std::nullopt;
    return color->rgb();
}

}  // namespace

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
    // Copied by index: the reader's border at position i lands at BorderIndex position i of the
    // value.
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
