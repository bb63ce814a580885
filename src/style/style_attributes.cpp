// Storage and setters of CZVF_StyleAttributes.
#include "document/style_registry.h"
#include "style/style_keys.h"

#include <cstring>
#include <utility>

using namespace dez::style;

CZVF_StyleAttributes::CZVF_StyleAttributes() = default;
CZVF_StyleAttributes::~CZVF_StyleAttributes() = default;

// A registered set tells its registry before it changes, so that lookups
// find it by its new content.
void CZVF_StyleAttributes::setValue(std::int64_t key, std::uint32_t value)
{
    // The registry is told before any state changes, including the key-zero path, and before
    // m_bChanged is set, so it still sees the old content and the old cached hash.
    if (m_pOwner) m_pOwner->contentChanging(this);
    // Marks the cached hash stale, so the next get_hashCode recomputes it from all keys.
    m_bChanged = true;
    // Out-of-range border positions reach here as key 0, because GetBorderKey returns 0 and the
    // border setters mask that 0. Only the m_keyZero flag is kept and the value is dropped.
    if (key == 0) {  // a bad border position: no attribute, only presence
        m_keyZero = true;
        return;
    }
    const auto bit = static_cast<std::uint64_t>(key);
    // The key must be a single bit. The index counts the number keys already stored below that
    // bit, so m_values stays in key-bit order. For example, if bits 0x1 and 0x4 are held and key
    // 0x2 arrives, bit - 1 = 0x1 gives index 1, so the new value goes between the other two.
    const auto index = static_cast<std::size_t>(bitCount(m_keys & kNumberKeys & (bit - 1)));
    // A held key is overwritten in place. A new key is inserted at its ordered slot, which keeps
    // m_values.size() equal to the count of number keys held.
    if (m_keys & bit) {
        m_values[index] = value;
    } else {
        m_values.insert(m_values.begin() + static_cast<std::ptrdiff_t>(index), value);
        m_keys |= bit;
    }
}

void CZVF_StyleAttributes::setBool(std::int64_t key, bool value)
{
    // The byte as passed, so that any non-zero byte reads as true later on.
    static_assert(sizeof(bool) == 1, "a bool is one byte");
    unsigned char byte = 0;
    std::memcpy(&byte, &value, 1);
    // Stored as a number from 0 to 255. sameAttributes, the hash and the writer all test it only
    // for non-zero.
    setValue(key, byte);
}

void CZVF_StyleAttributes::setText(std::int64_t key, CString&& text)
{
    if (m_pOwner) m_pOwner->contentChanging(this);
    m_bChanged = true;
    // The text storage is created lazily on the first text key and then kept. text() relies on it
    // existing once a text key is held.
    if (!m_texts) m_texts = std::make_unique<Texts>();
    (key == FONT_NAME ? m_texts->fontName : m_texts->numberFormat) = std::move(text);
    // Text keys are set in m_keys but lie outside kNumberKeys, so they never shift the m_values
    // indices. Any key other than FONT_NAME lands in numberFormat.
    m_keys |= static_cast<std::uint64_t>(key);
}

std::uint32_t CZVF_StyleAttributes::value(std::int64_t key) const
{
    const auto bit = static_cast<std::uint64_t>(key);
    // Callers check holds(key) first. The index is the same one setValue computed, so it addresses
    // this key's stored number.
    return m_values[static_cast<std::size_t>(bitCount(m_keys & kNumberKeys & (bit - 1)))];
}

const CString& CZVF_StyleAttributes::text(std::int64_t key) const
{
    // Valid only after setText has run, because m_texts is null until then.
    return key == FONT_NAME ? m_texts->fontName : m_texts->numberFormat;
}

void CZVF_StyleAttributes::SetInterior_BackColor(unsigned long color)
{
    setValue(BACKGROUP_COLOR, static_cast<std::uint32_t>(color));
}
void CZVF_StyleAttributes::SetInterior_PatternColor(unsigned long color)
{
    setValue(PATTERN_COLOR, static_cast<std::uint32_t>(color));
}
void CZVF_StyleAttributes::SetInterior_Pattern(int pattern)
{
    setValue(PATTERN_INTERIOR, static_cast<std::uint32_t>(pattern));
}
void CZVF_StyleAttributes::SetFont_Name(CString name)
{
    setText(FONT_NAME, std::move(name));
}
void CZVF_StyleAttributes::SetFont_Size(int size)
{
    setValue(FONT_SIZE, static_cast<std::uint32_t>(size));
}
void CZVF_StyleAttributes::SetFont_Color(unsigned long color)
{
    setValue(FONT_COLOR, static_cast<std::uint32_t>(color));
}
void CZVF_StyleAttributes::SetFont_Bold(bool bold)
{
    setBool(FONT_BOLD, bold);
}
void CZVF_StyleAttributes::SetFont_Italic(bool italic)
{
    setBool(FONT_ITALIC, italic);
}
void CZVF_StyleAttributes::SetFont_UnderLine(bool underline)
{
    setBool(FONT_UNDERLINE, underline);
}
void CZVF_StyleAttributes::SetFont_Strikethrough(bool strikethrough)
{
    setBool(FONT_STRIKETHROUGH, strikethrough);
}
void CZVF_StyleAttributes::SetAlign_Hori(int code)
{
    setValue(HORIZONTAL_ALIGN, static_cast<std::uint32_t>(code));
}
void CZVF_StyleAttributes::SetAlign_Vert(int code)
{
    setValue(VERTICAL_ALIGN, static_cast<std::uint32_t>(code));
}
void CZVF_StyleAttributes::SetAlign_Wrap(bool wrap)
{
    setBool(WRAP_TEXT, wrap);
}
void CZVF_StyleAttributes::SetAlign_Shrink(bool shrink)
{
    setBool(SHRINK_TEXT, shrink);
}
void CZVF_StyleAttributes::SetAlign_Clip(bool clip)
{
    setBool(AUTO_CLIP, clip);
}
void CZVF_StyleAttributes::SetAlign_Rotaition(int rotation)
{
    setValue(ROTATION, static_cast<std::uint32_t>(rotation));
}
void CZVF_StyleAttributes::SetAlign_LineSpacing(int spacing)
{
    setValue(LINE_SPACING, static_cast<std::uint32_t>(spacing));
}
void CZVF_StyleAttributes::SetNumberFormat(CString format)
{
    setText(NUMBER_FORMAT, std::move(format));
}
void CZVF_StyleAttributes::SetLocked(bool locked)
{
    setBool(PROTECTION_LOCKED, locked);
}
void CZVF_StyleAttributes::SetHidded(bool hidden)
{
    setBool(PROTECTION_HIDDED, hidden);
}

// The border keys of a position are its group's lowest three bits.
void CZVF_StyleAttributes::SetBorder_Width(int position, int width)
{
    // For example, position 2 gives 0xF0000. Masking with 0x11111100 keeps 0x10000 as the width
    // key, 0x22222200 keeps 0x20000 as the style key, and 0x44444400 keeps 0x40000 as the colour
    // key.
    setValue(GetBorderKey(position) & 0x11111100, static_cast<std::uint32_t>(width));
}

void CZVF_StyleAttributes::SetBorder_Style(int position, int style)
{
    setValue(GetBorderKey(position) & 0x22222200, static_cast<std::uint32_t>(style));
}

void CZVF_StyleAttributes::SetBorder_Color(int position, unsigned long color)
{
    setValue(GetBorderKey(position) & 0x44444400, static_cast<std::uint32_t>(color));
}

std::int64_t CZVF_StyleAttributes::GetBorderKey(int position)
{
    // Each position owns one 4-bit group starting at bit 8: position 0 gives 0xF00 and position 5
    // gives 0xF0000000. Any other position, negative included, gives 0.
    return position >= 0 && position <= 5 ? std::int64_t {0xF00} << (4 * position) : 0;
}

int CZVF_StyleAttributes::inverseColor(int color)
{
    const auto c = static_cast<std::uint32_t>(color);
    // Swaps the low and high bytes of the low 24 bits, keeps the middle byte and drops the top
    // byte. For example, 0x00112233 gives 0x11 + 0x330000 + 0x2200 = 0x00332211.
    return static_cast<int>(((c >> 16) & 0xFF) + ((c & 0xFF) << 16) + (c & 0xFF00));
}

bool CZVF_StyleAttributes::sameAttributes(const CZVF_StyleAttributes& other) const
{
    // The key-zero flag counts too, so a set that only saw a bad border position differs from an
    // empty one.
    if (m_keys != other.m_keys || m_keyZero != other.m_keyZero) return false;
    // Same keys, so the values line up; a bool compares by truthiness.
    std::uint64_t numbers = m_keys & kNumberKeys;
    // Clearing the lowest set bit each pass walks the number keys in ascending order. That is the
    // order both m_values vectors use, so index i refers to the same key in both sets.
    for (std::size_t i = 0; numbers != 0; ++i, numbers &= numbers - 1) {
        const std::uint32_t a = m_values[i];
        const std::uint32_t b = other.m_values[i];
        const bool isBool = (kBoolKeys >> lowestBit(numbers)) & 1;
        if (isBool ? (a != 0) != (b != 0) : a != b) return false;
    }
    // Because the key sets are equal, the other set holds the text too.
    if (holds(FONT_NAME) && text(FONT_NAME) != other.text(FONT_NAME)) return false;
    if (holds(NUMBER_FORMAT) && text(NUMBER_FORMAT) != other.text(NUMBER_FORMAT)) return false;
    return true;
}
