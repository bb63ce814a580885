#include "layout/text_width.h"

#include "layout/text_width_table.h"
#include "support/utf8.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace dez::layout {

namespace {

// 10 pt is 40/3 px: a width in font units times 40 / (3 * 2048) is pixels.
constexpr std::int64_t kPixelNumerator = 40;
constexpr std::int64_t kPixelDenominator = 3 * kUnitsPerEm;

// Wide (two-em) ranges of East Asian scripts, full-width forms and emoji.
bool isWide(char32_t cp)
{
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF && cp != 0x303F)
           || (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F)
           || (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1F64F)
           || (cp >= 0x20000 && cp <= 0x3FFFD);
}

int advance(char32_t cp, bool bold)
{
    if (isWide(cp)) return 2 * kUnitsPerEm;
    for (int b = 0; b < kAdvanceBlockCount; ++b) {
        const AdvanceBlock& block = kAdvanceBlocks[b];
        if (cp < block.first) break;
        if (cp <= block.last) return (bold ? block.bold : block.regular)[cp - block.first];
    }
    return kUnitsPerEm;
}

char32_t decode(const unsigned char* p, std::size_t length)
{
    char32_t cp = length == 2 ? p[0] & 0x1F : length == 3 ? p[0] & 0x0F : p[0] & 0x07;
    for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (p[k] & 0x3F);
    return cp;
}

// The widest line from `p` on, in font units, the current line being `line` wide so far.
// Kept out of line: the common case in textWidth stays small.
[[gnu::noinline]] std::int64_t widestFrom(const unsigned char* p, const unsigned char* end, bool bold,
                                          std::int64_t line)
{
    const std::uint16_t* ascii = bold ? kAdvanceBlocks[0].bold : kAdvanceBlocks[0].regular;
    const std::int64_t tabStop = 8 * std::int64_t {ascii[std::size_t {' '}]};
    const std::int64_t halfDigit = ascii[std::size_t {'0'}] / 2;  // half of CSS's "ch"
    std::int64_t widest = 0;
    while (p < end) {
        const unsigned char c = *p;
        if (c >= 0x20 && c < 0x80) {
            line += ascii[c];
            ++p;
            continue;
        }
        if (c == '\n' || c == '\r') {
            widest = std::max(widest, line);
            line = 0;
            ++p;
            continue;
        }
        if (c == '\t') {
            // The next stop at least half a "ch" away.
            line = (line + halfDigit) / tabStop * tabStop + tabStop;
            ++p;
            continue;
        }
        std::size_t length = 1;
        if (platform::classifyUtf8(p, end, length) == platform::Utf8Step::Valid)
            line += advance(c < 0x80 ? c : decode(p, length), bold);
        else
            line += kUnitsPerEm;
        p += length;
    }
    return std::max(widest, line);
}

}  // namespace

int textWidth(std::string_view utf8, bool bold)
{
    const std::uint16_t* ascii = bold ? kAdvanceBlocks[0].bold : kAdvanceBlocks[0].regular;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    // Printable ASCII, the common case, needs the table only: four bytes at a time, then the rest.
    std::int64_t units = 0;
    for (std::uint32_t word; end - p >= 4; p += 4) {
        std::memcpy(&word, p, 4);
        // The high bit of each byte that is 0x80 or above, or below 0x20.
        if (((word | ((word - 0x20202020u) & ~word)) & 0x80808080u) != 0) break;
        units += ascii[p[0]] + ascii[p[1]] + ascii[p[2]] + ascii[p[3]];
    }
    for (; p < end && *p >= 0x20 && *p < 0x80; ++p) units += ascii[*p];
    if (p < end) units = widestFrom(p, end, bold, units);
    const std::int64_t pixels = (units * kPixelNumerator + kPixelDenominator - 1) / kPixelDenominator;
    return static_cast<int>(std::min<std::int64_t>(pixels, INT_MAX));
}

int columnWidthFor(int textPixels)
{
    if (textPixels > kMaxColumnWidth) return kMaxColumnWidth;
    return std::clamp(textPixels + kCellPadding, kMinColumnWidth, kMaxColumnWidth);
}

}  // namespace dez::layout
