// The pieces of `dez to-xlsx` that decide what the workbook holds, apart from
// the library that writes it: sheet names, numbers, text limits, the style
// combination of a cell and the translation of a style into workbook terms.
#ifndef DEZ_TOOL_XLSX_MAPPING_H
#define DEZ_TOOL_XLSX_MAPPING_H

#include <dez/read.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace dez::xlsx {

// A workbook holds at most this many rows and columns per sheet, and this
// many UTF-16 units per cell text.
constexpr long long maxRows = 1048576;
constexpr int maxColumns = 16384;
constexpr std::size_t maxTextUnits = 32767;
constexpr std::size_t maxSheetNameUnits = 31;

// Gives the tables of one workbook their sheet names, table after table:
// valid in a workbook (at most 31 UTF-16 units, each of []:*?/\ made "_",
// no ' at either end, not empty, not "History", which applications reserve)
// and unique regardless of case, the name cut to make room for " (2)",
// " (3)", ... on a clash. Each name costs expected constant time.
class SheetNamer {
public:
    SheetNamer();
    // `position` counts tables from 1; an empty name becomes "Table N".
    std::string add(const std::string& tableName, int position);

private:
    std::unordered_set<std::u32string> m_taken;            // case-folded
    std::unordered_map<std::u32string, int> m_nextSuffix;  // case-folded name -> the first N of " (N)" not tried
};

// UTF-16 units of a UTF-8 text (a bad byte counts as one unit).
std::size_t utf16Length(std::string_view text);
// The longest prefix of `text` of at most `units` UTF-16 units, ending on a
// character boundary.
std::string_view cutToUnits(std::string_view text, std::size_t units);

// A cell text as the workbook stores it: a literal "_xHHHH_", which the
// format reads as an escape, escaped itself ("_x005F_xHHHH_"), and cut to the
// 32,767 UTF-16 units a cell holds (`cut` tells whether anything was dropped).
std::string workbookText(std::string_view text, bool& cut);

// With --numbers: the number format that shows a plain decimal (see
// dez::isPlainDecimal()) with `decimals` digits after its point exactly as
// written: "0", "0.0", "0.00", ...
std::string decimalFormat(std::size_t decimals);

// "#rrggbb" as 0xRRGGBB.
std::optional<unsigned> parseColor(const std::optional<dez::Color>& color);

// A canonical text of every attribute of `style` (not its id or position):
// equal keys make one workbook format.
std::string styleKey(const dez::Style& style);

// Workbook border styles, numbered as the workbook format numbers them.
enum class BorderStyle {
    None,
    Thin,
    Medium,
    Dashed,
    Dotted,
    Thick,
    Double,
    Hair,
    MediumDashed,
    DashDot,
    MediumDashDot,
    DashDotDot,
    MediumDashDotDot,
    SlantDashDot
};

// The workbook style nearest to a border of the document: its line style
// (0 none, 1 solid, 2 dashed, 3 dotted, 4 double, anything else solid) and
// its width in pixels (1 thin, 2 medium, 3 and more thick where the workbook
// has the style in several weights).
BorderStyle borderStyle(const dez::Border& border);

// The default name of the output: FILE with ".xlsx" in place of its extension.
std::string defaultOutputPath(const std::string& input);

}  // namespace dez::xlsx

#endif
