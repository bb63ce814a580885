// Styles as CSS for dez to-html: one combined style per cell, turned into
// declarations from validated values only.
#ifndef DEZ_TOOL_HTML_STYLE_H
#define DEZ_TOOL_HTML_STYLE_H

#include <dez/read.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace dez::tool {

// CSS declarations for a style ("" when it shows nothing). Colours must be
// #rrggbb, font names keep letters, digits, space and '-' only, numbers are
// clamped to sane ranges; nothing else of the file reaches the CSS.
std::string cssDeclarations(const Style& style);

// Hands out the page's classes s1, s2, ...: one per distinct set of
// declarations, found from a cell's combined style in the table view.
class StyleClasses {
public:
    // 0 for a cell that shows no style, else N of class sN. `style` indexes
    // `styles`, the view's combined styles.
    int classFor(std::uint32_t style, const std::vector<Style>& styles);
    // ".s1{...}" lines for every class handed out.
    std::string css() const;
    // Whether class N turns its text (the text then needs a box of its own).
    bool rotates(int number) const { return number > 0 && m_rotates[static_cast<std::size_t>(number - 1)]; }

private:
    std::vector<int> m_byStyle;                             // combined style -> class, -1: not yet known
    std::unordered_map<std::string, int> m_byDeclarations;  // declarations -> class
    std::vector<std::string> m_declarations;                // of class N + 1
    std::vector<bool> m_rotates;                            // of class N + 1
};

// Text escaped for HTML content and attribute values.
void appendEscaped(std::string& out, const std::string& text);

}  // namespace dez::tool

#endif
