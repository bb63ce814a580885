// The width rule that sizes columns for the page.
#include "layout/text_width.h"

#include <gtest/gtest.h>

#include <string>

using dez::layout::columnWidthFor;
using dez::layout::textWidth;

namespace {

struct WidthCase {
    const char* label;
    std::string text;
    bool bold;
    int pixels;
};

}  // namespace

// Expected figures are the font's advances (2048 units to the em) at 40/3 px
// to the em, summed, then rounded up.
TEST(TextWidth, SumsTheFontsAdvancesPerLine)
{
    const WidthCase cases[] = {
        {"empty", "", false, 0},
        {"one letter", "a", false, 9},                // 1255
        {"capitals are wider", "WWW", false, 40},     // 3 x 2025
        {"bold is wider", "WWW", true, 45},           // 3 x 2259
        {"digits", "0123456789", false, 85},          // 10 x 1303
        {"accented letter", "\xC3\xA9", false, 9},    // é 1260
        {"Latin Extended-A", "\xC5\x92", false, 15},  // Œ 2191
        {"em dash", "\xE2\x80\x94", false, 14},       // 2048
        {"CJK: two em each", "\xE6\x9D\xB1\xE4\xBA\xAC", false, 54},
        {"unknown script: one em", "\xE0\xB8\x81", false, 14},
        {"byte that is not UTF-8: one em", "\xFF", false, 14},
        {"cut-off sequence: one em", "a\xE6\x9D", false, 22},
        {"widest line counts", "i\nWWW\r\nii", false, 40},
        {"lone CR ends a line", "WWW\rWW", false, 40},
        {"tab to the next stop", "a\tb", false, 43},                         // 8 x 651, then 1300
        {"tab less than half a digit before a stop", "aaaa\tb", false, 77},  // to the second stop
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(textWidth(c.text, c.bold), c.pixels);
    }
}

TEST(TextWidth, ColumnWidthAddsPaddingWithinTheLimits)
{
    const int cases[][2] = {{0, 40},    {29, 40},   {30, 41},   {100, 111},
                            {388, 399}, {389, 400}, {390, 400}, {1 << 30, 400}};
    for (const auto& c : cases) EXPECT_EQ(columnWidthFor(c[0]), c[1]) << c[0];
}

TEST(TextWidth, LongTextsDoNotOverflow)
{
    const std::string text(std::size_t {1} << 28, 'W');
    EXPECT_GT(textWidth(text, true), 1 << 30);
}
