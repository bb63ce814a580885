// The identity hash of CZVF_StyleAttributes.
#include "style/style_keys.h"

namespace dez::style {

std::int32_t textHash(std::string_view text)
{
    std::uint32_t h = 0;
    // Each byte is sign-extended before it is added, so 0xE9 counts as -23. For example, "ab"
    // gives 97 * 31 + 98 = 3105.
    for (const char byte : text)
        h = h * 31 + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(byte)));
    return static_cast<std::int32_t>(h);
}

std::int64_t entryHashCode(std::int64_t key, std::uint32_t value, std::string_view text)
{
    const auto bit = static_cast<std::uint64_t>(key);
    std::int32_t x = 0;
    // A text key is tested first, then bool, then int or colour. A key of none of these kinds
    // leaves x at 0, so the result is the key itself.
    if (bit & kTextKeys)
        x = textHash(text);
    else if (bit & kBoolKeys)
        x = value != 0 ? 1231 : 1237;
    else if (bit & (kIntKeys | kColourKeys))
        x = static_cast<std::int32_t>(value);
    // Sign extension fills the upper half with ones for a negative x.
    return static_cast<std::int64_t>(bit ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(x)));
}

}  // namespace dez::style

using namespace dez::style;

std::int64_t CZVF_StyleAttributes::getEntryHashCode(std::int64_t key) const
{
    if (!holds(key)) return key;  // no value: x is 0 (key 0 thus adds 0)
    // Text keys hash their string, and the numeric value argument is unused.
    if (static_cast<std::uint64_t>(key) & kTextKeys) return entryHashCode(key, 0, text(key).view());
    return entryHashCode(key, value(key), {});
}

std::int64_t CZVF_StyleAttributes::get_hashCode()
{
    // The cache stays valid until a setter sets m_bChanged.
    if (!m_bChanged) return m_hashCode;
    std::uint64_t sum = 0;  // wraps modulo 2^64
    // Only bits of m_keys are summed. The key-zero flag is not a bit, so it never changes the
    // hash.
    for (std::uint64_t keys = m_keys; keys != 0; keys &= keys - 1) {
        const auto key = static_cast<std::int64_t>(std::uint64_t {1} << lowestBit(keys));
        // Addition makes the sum independent of key order. Any two non-zero bool bytes hash alike,
        // which matches how sameAttributes compares them.
        sum += static_cast<std::uint64_t>(getEntryHashCode(key));
    }
    m_hashCode = static_cast<std::int64_t>(sum);
    m_bChanged = false;
    return m_hashCode;
}
