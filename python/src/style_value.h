// dez.Style and dez.Border: style values that Python code makes, compares
// and attaches, and that reading gives back.
#ifndef DEZ_PYTHON_STYLE_VALUE_H
#define DEZ_PYTHON_STYLE_VALUE_H

#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CZVF_StyleAttributes;

namespace dez::python {

// One border position. Colours are 0xRRGGBB.
struct BorderValue {
    std::optional<int> width;
    std::optional<int> lineStyle;
    std::optional<std::uint32_t> color;

    bool empty() const { return !width && !lineStyle && !color; }
    bool operator==(const BorderValue& other) const;
};

// Border positions, in the order the library numbers them.
enum BorderIndex {
    kTop,
    kLeft,
    kBottom,
    kRight,
    kDiagonalLeft,
    kDiagonalRight,
    kBorderCount
};

// Every attribute a style can set; absent ones are not set. Colours are
// 0xRRGGBB, alignments the library's codes (0 left/top, 1 center/middle,
// 2 right/bottom).
struct StyleValue {
    std::optional<std::string> font;
    std::optional<int> size;
    std::optional<std::uint32_t> color;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<bool> strikethrough;
    std::array<BorderValue, kBorderCount> borders;
    std::optional<std::uint32_t> background;
    std::optional<int> pattern;
    std::optional<std::uint32_t> patternColor;
    std::optional<int> align;
    std::optional<int> valign;
    std::optional<bool> wrap;
    std::optional<bool> shrink;
    std::optional<bool> clip;
    std::optional<int> rotation;
    std::optional<int> lineSpacing;
    std::optional<std::string> numberFormat;
    std::optional<bool> locked;
    std::optional<bool> hidden;

    bool operator==(const StyleValue& other) const;
};

// A new set of the library holding the value's attributes, for one attach.
std::unique_ptr<CZVF_StyleAttributes> makeStyleAttributes(const StyleValue& style);

// "#rrggbb" for 0xRRGGBB, and back (ValueError for anything else).
std::string colorText(std::uint32_t color);
std::uint32_t parseColor(const std::string& text);

// Registers dez.Style and dez.Border.
void bindStyles(pybind11::module_& module);

}  // namespace dez::python

#endif
