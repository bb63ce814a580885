// The kinds of value per attribute key, and the identity-hash rules for one
// attribute, shared by the style set's storage, hash and writer.
#ifndef DEZ_STYLE_STYLE_KEYS_H
#define DEZ_STYLE_STYLE_KEYS_H

#include <dez/style.h>

#include <cstdint>
#include <string_view>

namespace dez::style {

using Sa = CZVF_StyleAttributes;

// Key sets by kind of value, as bit masks over the key space.
constexpr std::uint64_t kTextKeys = Sa::FONT_NAME | Sa::NUMBER_FORMAT;
constexpr std::uint64_t kBoolKeys = Sa::FONT_BOLD | Sa::FONT_ITALIC | Sa::FONT_UNDERLINE | Sa::FONT_STRIKETHROUGH
                                    | Sa::PROTECTION_LOCKED | Sa::PROTECTION_HIDDED | Sa::WRAP_TEXT | Sa::SHRINK_TEXT
                                    | Sa::AUTO_CLIP;
constexpr std::uint64_t kColourKeys = Sa::FONT_COLOR | Sa::BORDER_TOP_COLOR | Sa::BORDER_LEFT_COLOR
                                      | Sa::BORDER_BOTTOM_COLOR | Sa::BORDER_RIGHT_COLOR | Sa::BORDER_DIAGONALLEFT_COLOR
                                      | Sa::BORDER_DIAGONALRIGHT_COLOR | Sa::BACKGROUP_COLOR | Sa::PATTERN_COLOR;
constexpr std::uint64_t kIntKeys =
    Sa::FONT_SIZE | Sa::FONT_WEIGHT | Sa::BORDER_TOP_WIDTH | Sa::BORDER_TOP_STYLE | Sa::BORDER_LEFT_WIDTH
    | Sa::BORDER_LEFT_STYLE | Sa::BORDER_BOTTOM_WIDTH | Sa::BORDER_BOTTOM_STYLE | Sa::BORDER_RIGHT_WIDTH
    | Sa::BORDER_RIGHT_STYLE | Sa::BORDER_DIAGONALLEFT_WIDTH | Sa::BORDER_DIAGONALLEFT_STYLE
    | Sa::BORDER_DIAGONALRIGHT_WIDTH | Sa::BORDER_DIAGONALRIGHT_STYLE | Sa::PATTERN_INTERIOR | Sa::HORIZONTAL_ALIGN
    | Sa::VERTICAL_ALIGN | Sa::ROTATION | Sa::LINE_SPACING;
// Keys whose value is one 32-bit number.
constexpr std::uint64_t kNumberKeys = kBoolKeys | kColourKeys | kIntKeys;

static_assert((kTextKeys & kNumberKeys) == 0 && (kBoolKeys & kColourKeys) == 0 && (kBoolKeys & kIntKeys) == 0
                  && (kColourKeys & kIntKeys) == 0,
              "a key has one kind");
static_assert(__builtin_popcountll(kTextKeys | kNumberKeys) == 39, "39 attribute keys");

// Group masks the element writer asks about.
constexpr std::int64_t kFontMask = 0xFF;
constexpr std::int64_t kBordersMask = 0xFFFFFF00;
constexpr std::int64_t kInteriorMask = 0xF00000000;
constexpr std::int64_t kProtectionMask = 0xF0000000000;
constexpr std::int64_t kAlignmentMask = 0xFF00000000000;

inline int bitCount(std::uint64_t bits)
{
    return __builtin_popcountll(bits);
}
inline int lowestBit(std::uint64_t bits)
{
    return __builtin_ctzll(bits);
}  // bits != 0

// The string hash: h = h * 31 + byte, bytes read as signed 8-bit numbers,
// wrapping modulo 2^32, over every byte of `text`.
std::int32_t textHash(std::string_view text);

// One attribute's contribution to the identity hash: key XOR the
// sign-extended 32-bit x that its kind takes from the stored value (`value`
// for a number key, `text` for a text key; a bool counts as true for any
// non-zero byte). Key 0 and unknown keys give the key itself.
std::int64_t entryHashCode(std::int64_t key, std::uint32_t value, std::string_view text);

}  // namespace dez::style

#endif
