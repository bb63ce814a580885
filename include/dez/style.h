// CZVF_StyleAttributes: a set of cell formatting attributes shared by identity.
#ifndef DEZ_STYLE_H
#define DEZ_STYLE_H

#include <dez/cstring.h>
#include <dez/export.h>

#include <cstdint>
#include <memory>
#include <vector>

class CM_FileBuffer;

namespace dez::detail {
class StyleRegistry;
}

// The attributes the host set, each under its 64-bit key (one bit each). An
// attribute never set is absent and is not written. Setting one again replaces
// its value. Two sets are one style when their identity hashes are equal and
// their attributes write alike.
class DEZ_API CZVF_StyleAttributes {
public:
    // Attribute keys. Font: bits 0-7.
    static constexpr std::int64_t FONT_NAME = 0x1;
    static constexpr std::int64_t FONT_SIZE = 0x2;
    static constexpr std::int64_t FONT_COLOR = 0x4;
    static constexpr std::int64_t FONT_BOLD = 0x8;
    static constexpr std::int64_t FONT_WEIGHT = 0x10;  // no setter stores it
    static constexpr std::int64_t FONT_ITALIC = 0x20;
    static constexpr std::int64_t FONT_UNDERLINE = 0x40;
    static constexpr std::int64_t FONT_STRIKETHROUGH = 0x80;
    // Borders: bits 8-31, one 4-bit group per position (width, style, colour).
    static constexpr std::int64_t BORDER_TOP_WIDTH = 0x100;
    static constexpr std::int64_t BORDER_TOP_STYLE = 0x200;
    static constexpr std::int64_t BORDER_TOP_COLOR = 0x400;
    static constexpr std::int64_t BORDER_LEFT_WIDTH = 0x1000;
    static constexpr std::int64_t BORDER_LEFT_STYLE = 0x2000;
    static constexpr std::int64_t BORDER_LEFT_COLOR = 0x4000;
    static constexpr std::int64_t BORDER_BOTTOM_WIDTH = 0x10000;
    static constexpr std::int64_t BORDER_BOTTOM_STYLE = 0x20000;
    static constexpr std::int64_t BORDER_BOTTOM_COLOR = 0x40000;
    static constexpr std::int64_t BORDER_RIGHT_WIDTH = 0x100000;
    static constexpr std::int64_t BORDER_RIGHT_STYLE = 0x200000;
    static constexpr std::int64_t BORDER_RIGHT_COLOR = 0x400000;
    static constexpr std::int64_t BORDER_DIAGONALLEFT_WIDTH = 0x1000000;
    static constexpr std::int64_t BORDER_DIAGONALLEFT_STYLE = 0x2000000;
    static constexpr std::int64_t BORDER_DIAGONALLEFT_COLOR = 0x4000000;
    static constexpr std::int64_t BORDER_DIAGONALRIGHT_WIDTH = 0x10000000;
    static constexpr std::int64_t BORDER_DIAGONALRIGHT_STYLE = 0x20000000;
    static constexpr std::int64_t BORDER_DIAGONALRIGHT_COLOR = 0x40000000;
    // Interior: bits 32-34; number format: bit 36.
    static constexpr std::int64_t BACKGROUP_COLOR = 0x100000000;
    static constexpr std::int64_t PATTERN_INTERIOR = 0x200000000;
    static constexpr std::int64_t PATTERN_COLOR = 0x400000000;
    static constexpr std::int64_t NUMBER_FORMAT = 0x1000000000;
    // Protection: bits 40-41.
    static constexpr std::int64_t PROTECTION_LOCKED = 0x10000000000;
    static constexpr std::int64_t PROTECTION_HIDDED = 0x20000000000;
    // Alignment: bits 44-50.
    static constexpr std::int64_t HORIZONTAL_ALIGN = 0x100000000000;
    static constexpr std::int64_t VERTICAL_ALIGN = 0x200000000000;
    static constexpr std::int64_t WRAP_TEXT = 0x400000000000;
    static constexpr std::int64_t SHRINK_TEXT = 0x800000000000;
    static constexpr std::int64_t ROTATION = 0x1000000000000;
    static constexpr std::int64_t LINE_SPACING = 0x2000000000000;
    static constexpr std::int64_t AUTO_CLIP = 0x4000000000000;

    CZVF_StyleAttributes();
    virtual ~CZVF_StyleAttributes();
    CZVF_StyleAttributes(const CZVF_StyleAttributes&) = delete;
    CZVF_StyleAttributes& operator=(const CZVF_StyleAttributes&) = delete;

    // Setters: none checks or converts its value. Colours are 0x00BBGGRR.
    void SetInterior_BackColor(unsigned long color);
    void SetInterior_PatternColor(unsigned long color);
    void SetInterior_Pattern(int pattern);
    void SetFont_Name(CString name);
    void SetFont_Size(int size);
    void SetFont_Color(unsigned long color);
    void SetFont_Bold(bool bold);
    void SetFont_Italic(bool italic);
    void SetFont_UnderLine(bool underline);
    void SetFont_Strikethrough(bool strikethrough);
    void SetAlign_Hori(int code);  // 0 left, 1 center, 2 right
    void SetAlign_Vert(int code);  // 0 top, 1 middle, 2 bottom
    void SetAlign_Wrap(bool wrap);
    void SetAlign_Shrink(bool shrink);
    void SetAlign_Clip(bool clip);
    void SetAlign_Rotaition(int rotation);
    void SetAlign_LineSpacing(int spacing);
    void SetNumberFormat(CString format);
    void SetLocked(bool locked);
    void SetHidded(bool hidden);
    // Border positions: 0 top, 1 left, 2 bottom, 3 right, 4 diagonal-left,
    // 5 diagonal-right. Any other position stores a value under key 0, which
    // is no attribute but makes the set non-empty.
    void SetBorder_Color(int position, unsigned long color);
    void SetBorder_Style(int position, int style);
    void SetBorder_Width(int position, int width);

    // The identity hash: the sum, modulo 2^64, of key XOR (sign-extended
    // 32-bit value hash) over the attributes held. Cached until a setter runs.
    std::int64_t get_hashCode();

    // Writes the c:Style element at the writer's indentation. Public only for
    // the old API: hosts cannot make the CM_FileBuffer it takes.
    void save(CM_FileBuffer* out);

private:
    friend class CZVF;
    friend class dez::detail::StyleRegistry;

    // The two texts a set can hold, made only when one is set.
    struct Texts {
        CString fontName;
        CString numberFormat;
    };

    static std::int64_t GetBorderKey(int position);
    // 0x00BBGGRR to 0x00RRGGBB; the top byte is dropped.
    static int inverseColor(int color);
    // The hash contribution of the attribute held under `key`.
    std::int64_t getEntryHashCode(std::int64_t key) const;
    // The value of the horizontal or vertical alignment attribute for a code.
    static CString getAlignStr(int code, bool horizontal);
    void writeFontSa(CM_FileBuffer* out);
    void writeBordersSa(CM_FileBuffer* out);
    void writeInteriorSa(CM_FileBuffer* out);
    void writeAlignSa(CM_FileBuffer* out);
    void writeProtectSa(CM_FileBuffer* out);

    // True when both sets hold the same attributes with values that write alike.
    bool sameAttributes(const CZVF_StyleAttributes& other) const;

    void setValue(std::int64_t key, std::uint32_t value);
    void setBool(std::int64_t key, bool value);
    void setText(std::int64_t key, CString&& text);
    std::uint32_t value(std::int64_t key) const;  // key held, not a text key
    const CString& text(std::int64_t key) const;  // key held, a text key
    // True when some held key shares a bit with `key`, a key or a mask of keys.
    bool holds(std::int64_t key) const { return (m_keys & static_cast<std::uint64_t>(key)) != 0; }

    bool m_bChanged = true;
    // Storage: a bit per held key; the 32-bit values of the held non-text
    // keys in key order (ints and colours as passed, a bool as its byte);
    // the texts apart. Key 0 holds no value, only its presence.
    bool m_keyZero = false;
    std::int64_t m_hashCode = 0;
    std::uint64_t m_keys = 0;
    std::vector<std::uint32_t> m_values;
    std::unique_ptr<Texts> m_texts;
    CString m_strStyleID;                            // "s0", "s1", ... given by the style registry before a save
    dez::detail::StyleRegistry* m_pOwner = nullptr;  // the registry that owns the set, once one does
};

#endif
