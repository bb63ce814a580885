// The c:Style element of CZVF_StyleAttributes.
#include "output/file_buffer.h"
#include "style/style_keys.h"

#include <string>

using namespace dez::style;
using Tag = CM_FileBuffer::Tag;

namespace {

// An attribute holding a key's 32-bit value as the signed number it was given.
void intAttribute(Tag& tag, std::string_view name, std::uint32_t value)
{
    tag.attribute(name, static_cast<long long>(static_cast<std::int32_t>(value)));
}

void boolAttribute(Tag& tag, std::string_view name, std::uint32_t value)
{
    tag.attribute(name, value != 0);
}

// "#rrggbb" from an already inverted colour.
void colourAttribute(Tag& tag, std::string_view name, int rgb)
{
    static constexpr char kHex[] = "0123456789abcdef";
    char text[7] = {'#'};
    const auto value = static_cast<std::uint32_t>(rgb);
    for (int i = 0; i < 6; ++i) text[1 + i] = kHex[(value >> (20 - 4 * i)) & 0xF];
    tag.attribute(name, std::string_view(text, sizeof text));
}

constexpr const char* kBorderWords[6] = {"top", "left", "bottom", "right", "diagonalleft", "diagonalright"};

}  // namespace

void CZVF_StyleAttributes::save(CM_FileBuffer* out)
{
    const auto id = [this](Tag& tag) { tag.attribute("id", m_strStyleID.view()); };
    if (m_keys == 0 && !m_keyZero) {
        out->emptyElement("c:Style", id);
        return;
    }
    out->element("c:Style", id, [&] {
        writeFontSa(out);
        writeBordersSa(out);
        writeInteriorSa(out);
        writeAlignSa(out);
        writeProtectSa(out);
        if (holds(NUMBER_FORMAT)) out->textElement("c:NumberFormat", text(NUMBER_FORMAT).view());
    });
}

void CZVF_StyleAttributes::writeFontSa(CM_FileBuffer* out)
{
    if (!holds(kFontMask)) return;
    out->emptyElement("c:Font", [this](Tag& tag) {
        if (holds(FONT_NAME)) tag.textAttribute("fontName", text(FONT_NAME).view());
        if (holds(FONT_SIZE)) intAttribute(tag, "size", value(FONT_SIZE));
        if (holds(FONT_COLOR)) colourAttribute(tag, "color", inverseColor(static_cast<int>(value(FONT_COLOR))));
        if (holds(FONT_BOLD)) boolAttribute(tag, "bold", value(FONT_BOLD));
        if (holds(FONT_ITALIC)) boolAttribute(tag, "italic", value(FONT_ITALIC));
        if (holds(FONT_UNDERLINE)) boolAttribute(tag, "underline", value(FONT_UNDERLINE));
        if (holds(FONT_STRIKETHROUGH)) boolAttribute(tag, "strikethrough", value(FONT_STRIKETHROUGH));
    });
}

void CZVF_StyleAttributes::writeBordersSa(CM_FileBuffer* out)
{
    if (!holds(kBordersMask)) return;
    out->element("c:Borders", [&] {
        for (int position = 0; position < 6; ++position) {
            if (!holds(GetBorderKey(position))) continue;
            const std::int64_t width = BORDER_TOP_WIDTH << (4 * position);
            const std::int64_t style = BORDER_TOP_STYLE << (4 * position);
            const std::int64_t color = BORDER_TOP_COLOR << (4 * position);
            out->emptyElement("c:Border", [&](Tag& tag) {
                tag.attribute("position", kBorderWords[position]);
                if (holds(width)) intAttribute(tag, "width", value(width));
                if (holds(color)) colourAttribute(tag, "color", inverseColor(static_cast<int>(value(color))));
                if (holds(style)) intAttribute(tag, "lineStyle", value(style));
            });
        }
    });
}

void CZVF_StyleAttributes::writeInteriorSa(CM_FileBuffer* out)
{
    if (!holds(kInteriorMask)) return;
    out->emptyElement("c:Interior", [this](Tag& tag) {
        if (holds(BACKGROUP_COLOR))
            colourAttribute(tag, "color", inverseColor(static_cast<int>(value(BACKGROUP_COLOR))));
        if (holds(PATTERN_INTERIOR)) intAttribute(tag, "pattern", value(PATTERN_INTERIOR));
        if (holds(PATTERN_COLOR))
            colourAttribute(tag, "patternColor", inverseColor(static_cast<int>(value(PATTERN_COLOR))));
    });
}

CString CZVF_StyleAttributes::getAlignStr(int code, bool horizontal)
{
    static constexpr const char* kWords[2][3] = {{"top", "middle", "bottom"}, {"left", "center", "right"}};
    if (code >= 0 && code <= 2) return CString(kWords[horizontal ? 1 : 0][code]);
    return CString(std::to_string(code));  // no word: the number itself
}

void CZVF_StyleAttributes::writeAlignSa(CM_FileBuffer* out)
{
    if (!holds(kAlignmentMask)) return;
    out->emptyElement("c:Alignment", [this](Tag& tag) {
        if (holds(HORIZONTAL_ALIGN))
            tag.attribute("horizontal", getAlignStr(static_cast<int>(value(HORIZONTAL_ALIGN)), true).view());
        if (holds(VERTICAL_ALIGN))
            tag.attribute("vertical", getAlignStr(static_cast<int>(value(VERTICAL_ALIGN)), false).view());
        if (holds(WRAP_TEXT)) boolAttribute(tag, "wrapText", value(WRAP_TEXT));
        if (holds(ROTATION)) intAttribute(tag, "rotate", value(ROTATION));
        if (holds(LINE_SPACING)) intAttribute(tag, "lineSpace", value(LINE_SPACING));
        if (holds(SHRINK_TEXT)) boolAttribute(tag, "shrink", value(SHRINK_TEXT));
        if (holds(AUTO_CLIP)) boolAttribute(tag, "clip", value(AUTO_CLIP));
    });
}

void CZVF_StyleAttributes::writeProtectSa(CM_FileBuffer* out)
{
    if (!holds(kProtectionMask)) return;
    out->emptyElement("c:Protection", [this](Tag& tag) {
        if (holds(PROTECTION_HIDDED)) boolAttribute(tag, "hidden", value(PROTECTION_HIDDED));
        if (holds(PROTECTION_LOCKED)) boolAttribute(tag, "locked", value(PROTECTION_LOCKED));
    });
}
