// The names of the format, written once: its namespaces, and every element
// and attribute with the namespace it stands in and the qualified name the
// writer writes. The writer, the reader and "dez check" take their names
// from here; a test holds docs/schema/dez.rng to exactly these names.
#ifndef DEZ_FORMAT_VOCABULARY_H
#define DEZ_FORMAT_VOCABULARY_H

#include <cstddef>
#include <iterator>
#include <string_view>

namespace dez::format {

// The format's own namespaces. The host is a reserved name that can never
// belong to anyone else; readers match the URIs, they never fetch them.
#define DEZ_NAMESPACE_BASE "http://dez.invalid"
// Each URI is built at compile time by joining the base literal with a path segment; the base
// macro is undefined right after, so only these three arrays carry the URIs.
inline constexpr char kCommonNamespace[] = DEZ_NAMESPACE_BASE "/Common";
inline constexpr char kTableNamespace[] = DEZ_NAMESPACE_BASE "/Table";
inline constexpr char kFormNamespace[] = DEZ_NAMESPACE_BASE "/Form";
#undef DEZ_NAMESPACE_BASE

// The namespace a name stands in: none, or the one of the prefix c: or t:.
enum class Space : unsigned char {
    // None stands for an unprefixed name; Common and Table pair with the prefixes "c:" and "t:"
    // that DEZ_COMMON and DEZ_TABLE write into the qualified name.
    None,
    Common,
    Table
};

// Both views point into string literals, so a Name can be constexpr and stored in the tables below
// without owning memory. For example, DEZ_COMMON("Font") gives local "Font" and qualified
// "c:Font", while a DEZ_PLAIN name has equal local and qualified views.
struct Name {
    Space space;
    std::string_view local;
    std::string_view qualified;  // as the writer writes it
};

// The argument must be a string literal: the prefixed forms rely on adjacent literals joining, as
// in "c:" local, and a variable would not compile there.
#define DEZ_PLAIN(local)          \
    Name                          \
    {                             \
        Space::None, local, local \
    }
#define DEZ_COMMON(local)                \
    Name                                 \
    {                                    \
        Space::Common, local, "c:" local \
    }
#define DEZ_TABLE(local)                \
    Name                                \
    {                                   \
        Space::Table, local, "t:" local \
    }

namespace element {
// Unprefixed elements; kStyles.qualified is the wrapper that StyleRegistry::save writes around
// every style set it walks.
inline constexpr Name kDocRoot = DEZ_PLAIN("DocRoot");
inline constexpr Name kDocInfo = DEZ_PLAIN("DocInfo");
inline constexpr Name kStyles = DEZ_PLAIN("Styles");
// The plain Table carries an id attribute (detail::kIdOnly), unlike the t:Table grid below.
inline constexpr Name kTable = DEZ_PLAIN("Table");
inline constexpr Name kCreated = DEZ_COMMON("Created");
inline constexpr Name kCompany = DEZ_COMMON("Company");
inline constexpr Name kLastModified = DEZ_COMMON("LastModified");
// c:Style carries only the id attribute, the same list that Table uses.
inline constexpr Name kStyle = DEZ_COMMON("Style");
inline constexpr Name kFont = DEZ_COMMON("Font");
inline constexpr Name kBorders = DEZ_COMMON("Borders");
inline constexpr Name kBorder = DEZ_COMMON("Border");
inline constexpr Name kInterior = DEZ_COMMON("Interior");
inline constexpr Name kAlignment = DEZ_COMMON("Alignment");
inline constexpr Name kProtection = DEZ_COMMON("Protection");
inline constexpr Name kNumberFormat = DEZ_COMMON("NumberFormat");
inline constexpr Name kDataStyles = DEZ_TABLE("DataStyles");
inline constexpr Name kSheet = DEZ_TABLE("Sheet");
// Shares the local name "Table" with kTable and differs only in space, so a match on the local
// name alone cannot tell the two apart; the qualified "t:Table" does.
inline constexpr Name kGrid = DEZ_TABLE("Table");  // t:Table, the grid inside a Table
inline constexpr Name kColumnGroup = DEZ_TABLE("ColumnGroup");
inline constexpr Name kColumn = DEZ_TABLE("Column");
// Head and Body carry no attributes of their own; their rows use kRow's list.
inline constexpr Name kHead = DEZ_TABLE("Head");  // rows, and merge blocks
inline constexpr Name kBody = DEZ_TABLE("Body");  // rows, and merge blocks
inline constexpr Name kRow = DEZ_TABLE("Row");
inline constexpr Name kCell = DEZ_TABLE("Cell");
inline constexpr Name kSheetOptions = DEZ_TABLE("SheetOptions");
inline constexpr Name kGridLine = DEZ_TABLE("GridLine");
inline constexpr Name kPrintInfo = DEZ_TABLE("PrintInfo");
inline constexpr Name kActiveCell = DEZ_TABLE("ActiveCell");
inline constexpr Name kSelections = DEZ_TABLE("Selections");
inline constexpr Name kMergeBlocks = DEZ_TABLE("MergeBlocks");
inline constexpr Name kBlock = DEZ_TABLE("Block");
}  // namespace element

namespace attribute {
// Each comment names the elements that carry the attribute; kElementAttributes holds the
// authoritative pairing.
inline constexpr Name kVersion = DEZ_PLAIN("version");  // DocRoot
inline constexpr Name kId = DEZ_PLAIN("id");            // c:Style, Table
// c:Font
inline constexpr Name kFontName = DEZ_PLAIN("fontName");
inline constexpr Name kSize = DEZ_PLAIN("size");
// A single Name serves c:Font, c:Border and c:Interior, so kAttributes lists it once while three
// lists in detail point to it.
inline constexpr Name kColor = DEZ_PLAIN("color");  // also c:Border, c:Interior
inline constexpr Name kBold = DEZ_PLAIN("bold");
inline constexpr Name kWeight = DEZ_PLAIN("weight");
inline constexpr Name kItalic = DEZ_PLAIN("italic");
inline constexpr Name kUnderline = DEZ_PLAIN("underline");
inline constexpr Name kStrikethrough = DEZ_PLAIN("strikethrough");
// c:Border
inline constexpr Name kPosition = DEZ_PLAIN("position");
// Plain "width" belongs to c:Border; the column's own width is kColumnWidthOwn, "t:width", so the
// two share a local name in different spaces.
inline constexpr Name kWidth = DEZ_PLAIN("width");
inline constexpr Name kLineStyle = DEZ_PLAIN("lineStyle");
// c:Interior
inline constexpr Name kPattern = DEZ_PLAIN("pattern");
inline constexpr Name kPatternColor = DEZ_PLAIN("patternColor");
// c:Alignment
inline constexpr Name kHorizontal = DEZ_PLAIN("horizontal");
inline constexpr Name kVertical = DEZ_PLAIN("vertical");
inline constexpr Name kWrapText = DEZ_PLAIN("wrapText");
inline constexpr Name kRotate = DEZ_PLAIN("rotate");
inline constexpr Name kLineSpace = DEZ_PLAIN("lineSpace");
inline constexpr Name kShrink = DEZ_PLAIN("shrink");
inline constexpr Name kClip = DEZ_PLAIN("clip");
// c:Protection
inline constexpr Name kHidden = DEZ_PLAIN("hidden");
inline constexpr Name kLocked = DEZ_PLAIN("locked");
// The table namespace's
inline constexpr Name kName = DEZ_TABLE("name");  // t:Sheet
inline constexpr Name kRowHeight = DEZ_TABLE("rowHeight");
inline constexpr Name kHeadRowHeight = DEZ_TABLE("headRowHeight");
inline constexpr Name kColumnWidth = DEZ_TABLE("columnWidth");
// Carried by four elements (the grid, Column, Row and Cell) yet listed once in kAttributes.
inline constexpr Name kStyleId = DEZ_TABLE("styleID");       // t:Table, t:Column, t:Row, t:Cell
inline constexpr Name kColumnWidthOwn = DEZ_TABLE("width");  // t:Column
inline constexpr Name kMergeable = DEZ_TABLE("mergeable");
inline constexpr Name kGroup = DEZ_TABLE("group");
inline constexpr Name kResizeable = DEZ_TABLE("resizeable");
inline constexpr Name kMoveable = DEZ_TABLE("moveable");
inline constexpr Name kHeight = DEZ_TABLE("height");  // t:Row
inline constexpr Name kHeadVertical = DEZ_TABLE("headVertical");
inline constexpr Name kHeadHorizon = DEZ_TABLE("headHorizon");
inline constexpr Name kBodyVertical = DEZ_TABLE("bodyVertical");
inline constexpr Name kBodyHorizon = DEZ_TABLE("bodyHorizon");
// Local name "row" differs only in case from the element kRow's "Row"; the two are separate Names,
// and comparisons are case-sensitive as string_view equality is.
inline constexpr Name kActiveRow = DEZ_TABLE("row");  // t:ActiveCell
inline constexpr Name kActiveColumn = DEZ_TABLE("column");
inline constexpr Name kTop = DEZ_TABLE("top");  // t:Block
inline constexpr Name kLeft = DEZ_TABLE("left");
inline constexpr Name kRight = DEZ_TABLE("right");
inline constexpr Name kBottom = DEZ_TABLE("bottom");
}  // namespace attribute

#undef DEZ_PLAIN
#undef DEZ_COMMON
#undef DEZ_TABLE

// Every element and every attribute name, once each.
inline constexpr Name kElements[] = {
    element::kDocRoot,    element::kDocInfo,      element::kStyles,     element::kTable,       element::kCreated,
    element::kCompany,    element::kLastModified, element::kStyle,      element::kFont,        element::kBorders,
    element::kBorder,     element::kInterior,     element::kAlignment,  element::kProtection,  element::kNumberFormat,
    element::kDataStyles, element::kSheet,        element::kGrid,       element::kColumnGroup, element::kColumn,
    element::kHead,       element::kBody,         element::kRow,        element::kCell,        element::kSheetOptions,
    element::kGridLine,   element::kPrintInfo,    element::kActiveCell, element::kSelections,  element::kMergeBlocks,
    element::kBlock,
};
// Each attribute Name appears exactly once, even the ones several elements carry, so a check over
// this array sees each name a single time.
inline constexpr Name kAttributes[] = {
    attribute::kVersion,       attribute::kId,           attribute::kFontName,
    attribute::kSize,          attribute::kColor,        attribute::kBold,
    attribute::kWeight,        attribute::kItalic,       attribute::kUnderline,
    attribute::kStrikethrough, attribute::kPosition,     attribute::kWidth,
    attribute::kLineStyle,     attribute::kPattern,      attribute::kPatternColor,
    attribute::kHorizontal,    attribute::kVertical,     attribute::kWrapText,
    attribute::kRotate,        attribute::kLineSpace,    attribute::kShrink,
    attribute::kClip,          attribute::kHidden,       attribute::kLocked,
    attribute::kName,          attribute::kRowHeight,    attribute::kHeadRowHeight,
    attribute::kColumnWidth,   attribute::kStyleId,      attribute::kColumnWidthOwn,
    attribute::kMergeable,     attribute::kGroup,        attribute::kResizeable,
    attribute::kMoveable,      attribute::kHeight,       attribute::kHeadVertical,
    attribute::kHeadHorizon,   attribute::kBodyVertical, attribute::kBodyHorizon,
    attribute::kActiveRow,     attribute::kActiveColumn, attribute::kTop,
    attribute::kLeft,          attribute::kRight,        attribute::kBottom,
};

// The attributes each element of the format may carry.
struct ElementAttributes {
    // Points at one of the element constants, so entries can be matched by address as well as by
    // name.
    const Name* element;
    // Null with a count of zero for an element that carries nothing, so code walking this must go
    // by count and not read the pointer first.
    const Name* const* attributes;
    std::size_t count;
};

namespace detail {
using namespace attribute;
// The lists hold pointers to the single attribute objects rather than copies, and the
// using-directive lets them be named without the attribute:: prefix.
inline constexpr const Name* kDocRoot[] = {&kVersion};
// Shared by the plain Table and by c:Style, the two elements whose only attribute is id.
inline constexpr const Name* kIdOnly[] = {&kId};
inline constexpr const Name* kFont[] = {&kFontName, &kSize,   &kColor,     &kBold,
                                        &kWeight,   &kItalic, &kUnderline, &kStrikethrough};
inline constexpr const Name* kBorder[] = {&kPosition, &kWidth, &kColor, &kLineStyle};
inline constexpr const Name* kInterior[] = {&kColor, &kPattern, &kPatternColor};
inline constexpr const Name* kAlignment[] = {&kHorizontal, &kVertical, &kWrapText, &kRotate,
                                             &kLineSpace,  &kShrink,   &kClip};
inline constexpr const Name* kProtection[] = {&kHidden, &kLocked};
inline constexpr const Name* kSheet[] = {&kName};
// The t:Table grid's list: default sizes for its rows and columns plus its style reference.
inline constexpr const Name* kGrid[] = {&kRowHeight, &kHeadRowHeight, &kColumnWidth, &kStyleId};
// A column's own width is kColumnWidthOwn, "t:width", and not the grid's kColumnWidth default.
inline constexpr const Name* kColumn[] = {&kColumnWidthOwn, &kMergeable, &kGroup, &kResizeable, &kMoveable, &kStyleId};
inline constexpr const Name* kRow[] = {&kMergeable, &kResizeable, &kHeight, &kStyleId};
inline constexpr const Name* kCell[] = {&kStyleId};
// Four separate switches for grid lines, split by head and body and by direction.
inline constexpr const Name* kGridLine[] = {&kHeadVertical, &kHeadHorizon, &kBodyVertical, &kBodyHorizon};
inline constexpr const Name* kActiveCell[] = {&kActiveRow, &kActiveColumn};
inline constexpr const Name* kBlock[] = {&kTop, &kLeft, &kRight, &kBottom};
}  // namespace detail

// std::size takes the count from the array itself, so a list must be passed as an array; a pointer
// would not compile, and adding a name to a list in detail needs no second edit here.
#define DEZ_CARRIES(element, list)      \
    ElementAttributes                   \
    {                                   \
        &element, list, std::size(list) \
    }
// For elements with no attributes: null list, zero count.
#define DEZ_CARRIES_NONE(element) \
    ElementAttributes             \
    {                             \
        &element, nullptr, 0      \
    }
// One row per element, in the same order as kElements: DocRoot first and Block last, 31 rows in
// each, so a row's index here matches the element's index there.
inline constexpr ElementAttributes kElementAttributes[] = {
    DEZ_CARRIES(element::kDocRoot, detail::kDocRoot),
    DEZ_CARRIES_NONE(element::kDocInfo),
    DEZ_CARRIES_NONE(element::kStyles),
    DEZ_CARRIES(element::kTable, detail::kIdOnly),
    DEZ_CARRIES_NONE(element::kCreated),
    DEZ_CARRIES_NONE(element::kCompany),
    DEZ_CARRIES_NONE(element::kLastModified),
    DEZ_CARRIES(element::kStyle, detail::kIdOnly),
    DEZ_CARRIES(element::kFont, detail::kFont),
    DEZ_CARRIES_NONE(element::kBorders),
    DEZ_CARRIES(element::kBorder, detail::kBorder),
    DEZ_CARRIES(element::kInterior, detail::kInterior),
    DEZ_CARRIES(element::kAlignment, detail::kAlignment),
    DEZ_CARRIES(element::kProtection, detail::kProtection),
    DEZ_CARRIES_NONE(element::kNumberFormat),
    DEZ_CARRIES_NONE(element::kDataStyles),
    DEZ_CARRIES(element::kSheet, detail::kSheet),
    DEZ_CARRIES(element::kGrid, detail::kGrid),
    DEZ_CARRIES_NONE(element::kColumnGroup),
    DEZ_CARRIES(element::kColumn, detail::kColumn),
    DEZ_CARRIES_NONE(element::kHead),
    DEZ_CARRIES_NONE(element::kBody),
    DEZ_CARRIES(element::kRow, detail::kRow),
    DEZ_CARRIES(element::kCell, detail::kCell),
    DEZ_CARRIES_NONE(element::kSheetOptions),
    DEZ_CARRIES(element::kGridLine, detail::kGridLine),
    DEZ_CARRIES_NONE(element::kPrintInfo),
    DEZ_CARRIES(element::kActiveCell, detail::kActiveCell),
    DEZ_CARRIES_NONE(element::kSelections),
    DEZ_CARRIES_NONE(element::kMergeBlocks),
    DEZ_CARRIES(element::kBlock, detail::kBlock),
};
#undef DEZ_CARRIES
#undef DEZ_CARRIES_NONE

}  // namespace dez::format

#endif
