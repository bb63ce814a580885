// The advance widths of the page's font, as generated tables.
#ifndef DEZ_LAYOUT_TEXT_WIDTH_TABLE_H
#define DEZ_LAYOUT_TEXT_WIDTH_TABLE_H

#include <cstdint>

namespace dez::layout {

// Font units per em of the tables' font.
constexpr int kUnitsPerEm = 2048;

// The advances of the code points first..last, both included, in font units.
struct AdvanceBlock {
    char32_t first;
    char32_t last;
    const std::uint16_t* regular;
    const std::uint16_t* bold;
};

// Ordered by code point; the first block starts at U+0000 and covers ASCII.
extern const AdvanceBlock kAdvanceBlocks[];
extern const int kAdvanceBlockCount;

}  // namespace dez::layout

#endif
