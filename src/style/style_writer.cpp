// The c:Style element of CZVF_StyleAttributes.
#include "output/file_buffer.h"
#include "style/style_keys.h"

#include <string>

using dez::output::XmlContext;
using namespace dez::style;

namespace {

// Attribute pieces: `name="value" `; `open` is the name with `="`.
void intPiece(CM_FileBuffer* out, std::string_view open, std::uint32_t value)
{
    out->append(open);
    out->appendInt(static_cast<std::int32_t>(value));
    out->append("\" ", 2);
}

void boolPiece(CM_FileBuffer* out, std::string_view open, std::uint32_t value)
{
    out->append(open);
    out->append(value != 0 ? std::string_view("true\" ") : std::string_view("false\" "));
}

// "#rrggbb" from an already inverted colour.
void colourPiece(CM_FileBuffer* out, std::string_view open, int rgb)
{
    static constexpr char kHex[] = "0123456789abcdef";
    char text[9] = {'#', 0, 0, 0, 0, 0, 0, '"', ' '};
    const auto value = static_cast<std::uint32_t>(rgb);
    for (int i = 0; i < 6; ++i) text[1 + i] = kHex[(value >> (20 - 4 * i)) & 0xF];
    out->append(open);
    out->append(text, sizeof text);
}

constexpr const char* kBorderWords[6] = {"top", "left", "bottom", "right", "diagonalleft", "diagonalright"};

}  // namespace

void CZVF_StyleAttributes::save(CM_FileBuffer* out)
{
    out->beginLine();
    out->append("<c:Style id=\"");
    out->append(m_strStyleID.view());
    if (m_keys == 0 && !m_keyZero) {
        out->append("\" />");
        out->endLine();
        return;
    }
    out->append("\">");
    out->endLine();
    out->m_nIndent += 4;
    writeFontSa(out);
    writeBordersSa(out);
    writeInteriorSa(out);
    writeAlignSa(out);
    writeProtectSa(out);
    if (holds(NUMBER_FORMAT)) {
        out->beginLine();
        out->append("<c:NumberFormat>");
        out->appendEscaped(text(NUMBER_FORMAT).view(), XmlContext::Content);
        out->append("</c:NumberFormat>");
        out->endLine();
    }
    out->m_nIndent -= 4;
    out->writeLine("</c:Style>");
}

void CZVF_StyleAttributes::writeFontSa(CM_FileBuffer* out)
{
    if (!hasAttributes(kFontMask)) return;
    out->beginLine();
    out->append("<c:Font ");
    if (holds(FONT_NAME)) {
        out->append("fontName=\"");
        out->appendEscaped(text(FONT_NAME).view(), XmlContext::Attribute);
        out->append("\" ");
    }
    if (holds(FONT_SIZE)) intPiece(out, "size=\"", value(FONT_SIZE));
    if (holds(FONT_COLOR)) colourPiece(out, "color=\"", inverseColor(static_cast<int>(value(FONT_COLOR))));
    if (holds(FONT_BOLD)) boolPiece(out, "bold=\"", value(FONT_BOLD));
    if (holds(FONT_WEIGHT)) intPiece(out, "weight=\"", value(FONT_WEIGHT));
    if (holds(FONT_ITALIC)) boolPiece(out, "italic=\"", value(FONT_ITALIC));
    if (holds(FONT_UNDERLINE)) boolPiece(out, "underline=\"", value(FONT_UNDERLINE));
    if (holds(FONT_STRIKETHROUGH)) boolPiece(out, "strikethrough=\"", value(FONT_STRIKETHROUGH));
    out->append("/>");
    out->endLine();
}

void CZVF_StyleAttributes::writeBordersSa(CM_FileBuffer* out)
{
    if (!hasAttributes(kBordersMask)) return;
    out->writeLine("<c:Borders>");
    out->m_nIndent += 4;
    for (int position = 0; position < 6; ++position) {
        if (!hasAttributes(GetBorderKey(position))) continue;
        const std::int64_t width = BORDER_TOP_WIDTH << (4 * position);
        const std::int64_t style = BORDER_TOP_STYLE << (4 * position);
        const std::int64_t color = BORDER_TOP_COLOR << (4 * position);
        out->beginLine();
        out->append("<c:Border position=\"");
        out->append(kBorderWords[position]);
        out->append("\" ", 2);
        if (holds(width)) intPiece(out, "width=\"", value(width));
        if (holds(color)) colourPiece(out, "color=\"", inverseColor(static_cast<int>(value(color))));
        if (holds(style)) intPiece(out, "lineStyle=\"", value(style));
        out->append("/>");
        out->endLine();
    }
    out->m_nIndent -= 4;
    out->writeLine("</c:Borders>");
}

void CZVF_StyleAttributes::writeInteriorSa(CM_FileBuffer* out)
{
    if (!hasAttributes(kInteriorMask)) return;
    out->beginLine();
    out->append("<c:Interior ");
    if (holds(BACKGROUP_COLOR))
        colourPiece(out, "color=\"", inverseColor(static_cast<int>(value(BACKGROUP_COLOR))));
    if (holds(PATTERN_INTERIOR)) intPiece(out, "pattern=\"", value(PATTERN_INTERIOR));
    if (holds(PATTERN_COLOR))
        colourPiece(out, "patternColor=\"", inverseColor(static_cast<int>(value(PATTERN_COLOR))));
    out->append("/>");
    out->endLine();
}

CString CZVF_StyleAttributes::getAlignStr(int code, bool horizontal)
{
    static constexpr const char* kWords[2][3] = {{"top", "middle", "bottom"}, {"left", "center", "right"}};
    CString piece(horizontal ? "horizontal=\"" : "vertical=\"");
    if (code >= 0 && code <= 2)
        piece += kWords[horizontal ? 1 : 0][code];
    else
        piece += CString(std::to_string(code));  // no word: the number itself
    piece += "\" ";
    return piece;
}

void CZVF_StyleAttributes::writeAlignSa(CM_FileBuffer* out)
{
    if (!hasAttributes(kAlignmentMask)) return;
    out->beginLine();
    out->append("<c:Alignment ");
    if (holds(HORIZONTAL_ALIGN))
        out->append(getAlignStr(static_cast<int>(value(HORIZONTAL_ALIGN)), true).view());
    if (holds(VERTICAL_ALIGN))
        out->append(getAlignStr(static_cast<int>(value(VERTICAL_ALIGN)), false).view());
    if (holds(WRAP_TEXT)) boolPiece(out, "wrapText=\"", value(WRAP_TEXT));
    if (holds(ROTATION)) intPiece(out, "rotate=\"", value(ROTATION));
    if (holds(LINE_SPACING)) intPiece(out, "lineSpace=\"", value(LINE_SPACING));
    if (holds(SHRINK_TEXT)) boolPiece(out, "shrink=\"", value(SHRINK_TEXT));
    if (holds(AUTO_CLIP)) boolPiece(out, "clip=\"", value(AUTO_CLIP));
    out->append("/>");
    out->endLine();
}

void CZVF_StyleAttributes::writeProtectSa(CM_FileBuffer* out)
{
    if (!hasAttributes(kProtectionMask)) return;
    out->beginLine();
    out->append("<c:Protection ");
    if (holds(PROTECTION_HIDDED)) boolPiece(out, "hidden=\"", value(PROTECTION_HIDDED));
    if (holds(PROTECTION_LOCKED)) boolPiece(out, "locked=\"", value(PROTECTION_LOCKED));
    out->append("/>");
    out->endLine();
}
