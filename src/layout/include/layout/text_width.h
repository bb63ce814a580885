// How wide a text is on the page, and the column width that shows it whole.
// csv2dez, `dez from-csv` and the Python package size their columns with it;
// the page (`dez to-html`) draws cells in the font and padding it assumes.
#ifndef DEZ_LAYOUT_TEXT_WIDTH_H
#define DEZ_LAYOUT_TEXT_WIDTH_H

#include <string_view>

namespace dez::layout {

constexpr int kMinColumnWidth = 40;
constexpr int kMaxColumnWidth = 400;

// What a cell adds to its text's width on the page: 4 px of padding and a
// 1 px grid line on each side, and a pixel for the browser's rounding.
constexpr int kCellPadding = 11;

// Width in pixels of the widest line of `utf8` drawn in DejaVu Sans at 10 pt
// (13 1/3 px), bold or regular, rounded up. Lines end at LF, CR or CR LF; a tab
// moves to the next stop of eight spaces. East Asian wide characters count two
// em, characters the table does not know one em, and a byte that is not UTF-8
// one em. Kerning and ligatures only ever make the drawn text narrower.
int textWidth(std::string_view utf8, bool bold);

// Column width in pixels for a text `textPixels` wide: the text plus the
// cell's padding, never below kMinColumnWidth nor above kMaxColumnWidth.
int columnWidthFor(int textPixels);

}  // namespace dez::layout

#endif
