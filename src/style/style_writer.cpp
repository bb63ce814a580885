// The c:Style element of CZVF_StyleAttributes.
#include "format/vocabulary.h"
#include "output/file_buffer.h"
#include "style/style_keys.h"

#include <string>

namespace {
namespace element = dez::format::element;
namespace attribute = dez::format::attribute;
}  // namespace

using namespace dez::style;
using Tag = CM_FileBuffer::Tag;

namespace {

// An attribute holding a key's 32-bit value as the signed number it was given.
void intAttribute(Tag& tag, std::string_view name, std::uint32_t value)
{
    // The value is reinterpreted as signed 32-bit, so a rotation stored as 0xFFFFFFD3 is written
    // as -45.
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
    // The remaining six bytes are zero-initialised here and then all overwritten by the loop.
    char text[7] = {'#'};
    const auto value = static_cast<std::uint32_t>(rgb);
    // Nibbles are taken from bit 20 down to bit 0, so 0x332211 becomes "#332211" and the top byte
    // is ignored.
    for (int i = 0; i < 6; ++i) text[1 + i] = kHex[(value >> (20 - 4 * i)) & 0xF];
    // The view has an explicit length of 7, so no terminator is needed.
    tag.attribute(name, std::string_view(text, sizeof text));
}

// Indexed by the same 0–5 positions that GetBorderKey accepts.
constexpr const char* kBorderWords[6] = {"top", "left", "bottom", "right", "diagonalleft", "diagonalright"};

}  // namespace

void CZVF_StyleAttributes::save(CM_FileBuffer* out)
{
    const auto id = [this](Tag& tag) { tag.attribute(attribute::kId.qualified, m_strStyleID.view()); };
    // With no keys and no key-zero flag, the element is written empty. A set with only the
    // key-zero flag gets the full element, but none of the group writers find anything to emit.
    if (m_keys == 0 && !m_keyZero) {
        out->emptyElement(element::kStyle.qualified, id);
        return;
    }
    // Children are written in a fixed order: font, borders, interior, alignment, protection, then
    // number format.
    out->element(element::kStyle.qualified, id, [&] {
        writeFontSa(out);
        writeBordersSa(out);
        writeInteriorSa(out);
        writeAlignSa(out);
        writeProtectSa(out);
        if (holds(NUMBER_FORMAT)) out->textElement(element::kNumberFormat.qualified, text(NUMBER_FORMAT).view());
    });
}

void CZVF_StyleAttributes::writeFontSa(CM_FileBuffer* out)
{
    if (!holds(kFontMask)) return;
    out->emptyElement(element::kFont.qualified, [this](Tag& tag) {
        if (holds(FONT_NAME)) tag.textAttribute(attribute::kFontName.qualified, text(FONT_NAME).view());
        if (holds(FONT_SIZE)) intAttribute(tag, attribute::kSize.qualified, value(FONT_SIZE));
        // Stored colours are inverted first, so the byte kept in the low position ends up as the
        // last two hex digits.
        if (holds(FONT_COLOR))
            colourAttribute(tag, attribute::kColor.qualified, inverseColor(static_cast<int>(value(FONT_COLOR))));
        if (holds(FONT_BOLD)) boolAttribute(tag, attribute::kBold.qualified, value(FONT_BOLD));
        if (holds(FONT_ITALIC)) boolAttribute(tag, attribute::kItalic.qualified, value(FONT_ITALIC));
        if (holds(FONT_UNDERLINE)) boolAttribute(tag, attribute::kUnderline.qualified, value(FONT_UNDERLINE));
        if (holds(FONT_STRIKETHROUGH))
            boolAttribute(tag, attribute::kStrikethrough.qualified, value(FONT_STRIKETHROUGH));
    });
}

void CZVF_StyleAttributes::writeBordersSa(CM_FileBuffer* out)
{
    if (!holds(kBordersMask)) return;
    out->element(element::kBorders.qualified, [&] {
        for (int position = 0; position < 6; ++position) {
            // Positions holding none of their three keys produce no Border element.
            if (!holds(GetBorderKey(position))) continue;
            // A position's keys are the top-border keys shifted left by 4 bits per position, the
            // same layout GetBorderKey uses. For example, position 3 shifts by 12.
            const std::int64_t width = BORDER_TOP_WIDTH << (4 * position);
            const std::int64_t style = BORDER_TOP_STYLE << (4 * position);
            const std::int64_t color = BORDER_TOP_COLOR << (4 * position);
            out->emptyElement(element::kBorder.qualified, [&](Tag& tag) {
                tag.attribute(attribute::kPosition.qualified, kBorderWords[position]);
                if (holds(width)) intAttribute(tag, attribute::kWidth.qualified, value(width));
                if (holds(color))
                    colourAttribute(tag, attribute::kColor.qualified, inverseColor(static_cast<int>(value(color))));
                if (holds(style)) intAttribute(tag, attribute::kLineStyle.qualified, value(style));
            });
        }
    });
}

void CZVF_StyleAttributes::writeInteriorSa(CM_FileBuffer* out)
{
    if (!holds(kInteriorMask)) return;
    out->emptyElement(element::kInterior.qualified, [this](Tag& tag) {
        if (holds(BACKGROUP_COLOR))
            colourAttribute(tag, attribute::kColor.qualified, inverseColor(static_cast<int>(value(BACKGROUP_COLOR))));
        if (holds(PATTERN_INTERIOR)) intAttribute(tag, attribute::kPattern.qualified, value(PATTERN_INTERIOR));
        if (holds(PATTERN_COLOR))
            colourAttribute(tag, attribute::kPatternColor.qualified,
                            inverseColor(static_cast<int>(value(PATTERN_COLOR))));
    });
}

CString CZVF_StyleAttributes::getAlignStr(int code, bool horizontal)
{
    // Row 0 is vertical and row 1 is horizontal. For example, code 1 horizontal gives "center" and
    // code 2 vertical gives "bottom".
    static constexpr const char* kWords[2][3] = {{"top", "middle", "bottom"}, {"left", "center", "right"}};
    if (code >= 0 && code <= 2) return CString(kWords[horizontal ? 1 : 0][code]);
    // Codes outside 0 to 2, negative ones included, are written as their decimal digits, so -1
    // gives "-1".
    return CString(std::to_string(code));  // no word: the number itself
}

void CZVF_StyleAttributes::writeAlignSa(CM_FileBuffer* out)
{
    if (!holds(kAlignmentMask)) return;
    out->emptyElement(element::kAlignment.qualified, [this](Tag& tag) {
        if (holds(HORIZONTAL_ALIGN))
            tag.attribute(attribute::kHorizontal.qualified,
                          getAlignStr(static_cast<int>(value(HORIZONTAL_ALIGN)), true).view());
        if (holds(VERTICAL_ALIGN))
            tag.attribute(attribute::kVertical.qualified,
                          getAlignStr(static_cast<int>(value(VERTICAL_ALIGN)), false).view());
        if (holds(WRAP_TEXT)) boolAttribute(tag, attribute::kWrapText.qualified, value(WRAP_TEXT));
        if (holds(ROTATION)) intAttribute(tag, attribute::kRotate.qualified, value(ROTATION));
        if (holds(LINE_SPACING)) intAttribute(tag, attribute::kLineSpace.qualified, value(LINE_SPACING));
        if (holds(SHRINK_TEXT)) boolAttribute(tag, attribute::kShrink.qualified, value(SHRINK_TEXT));
        if (holds(AUTO_CLIP)) boolAttribute(tag, attribute::kClip.qualified, value(AUTO_CLIP));
    });
}

void CZVF_StyleAttributes::writeProtectSa(CM_FileBuffer* out)
{
    if (!holds(kProtectionMask)) return;
    out->emptyElement(element::kProtection.qualified, [this](Tag& tag) {
        // Hidden is written before locked.
        if (holds(PROTECTION_HIDDED)) boolAttribute(tag, attribute::kHidden.qualified, value(PROTECTION_HIDDED));
        if (holds(PROTECTION_LOCKED)) boolAttribute(tag, attribute::kLocked.qualified, value(PROTECTION_LOCKED));
    });
}
