// Cell texts made safe and measured for a terminal.
#ifndef DEZ_TOOL_TERMINAL_TEXT_H
#define DEZ_TOOL_TERMINAL_TEXT_H

#include <string>
#include <string_view>

namespace dez::tool {

// `text` (valid UTF-8) as a terminal may show it: nothing in it can move the
// cursor, change colours or reorder the line. Tab, LF and CR become \t, \n
// and \r; other C0 controls, DEL and C1 controls become \xHH; bidirectional
// controls and every other character the terminal would not print become
// \uXXXX. A backslash stays as it is, so the result is for the eye only.
std::string shownText(std::string_view text);

// The columns a shown text takes: a wide (East Asian) character two, a
// combining mark none.
int displayWidth(std::string_view shown);

// A shown text cut to at most `width` columns, its end marked with "…"
// when it was cut; `width` at least 1.
std::string cutToWidth(std::string_view shown, int width);

// The width of the terminal on standard output; 0 when standard output is
// not a terminal. Where the terminal does not tell, $COLUMNS, then 80.
int terminalWidth();

}  // namespace dez::tool

#endif
