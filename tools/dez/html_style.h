// Styles as CSS for dez to-html: one combined style per cell, turned into
// declarations from validated values only.
#ifndef DEZ_TOOL_HTML_STYLE_H
#define DEZ_TOOL_HTML_STYLE_H

#include <dez/read.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace dez::tool {

// CSS declarations for a style ("" when it shows nothing). Colours must be
// #rrggbb, font names keep letters, digits, space and '-' only, numbers are
// clamped to sane ranges; nothing else of the file reaches the CSS.
std::string cssDeclarations(const Style& style);

// Hands out the page's classes s1, s2, ...: one per distinct set of
// declarations, found from the style ids of a cell's table, column, row and
// cell.
class StyleClasses {
public:
    explicit StyleClasses(const Reader& reader);

    // 0 for a cell that shows no style, else N of class sN.
    int classFor(const std::string& table, const std::string& column, const std::string& row, const std::string& cell);
    // ".s1{...}" lines for every class handed out.
    std::string css() const;
    // Whether class N turns its text (the text then needs a box of its own).
    bool rotates(int number) const { return number > 0 && m_rotates[static_cast<std::size_t>(number - 1)]; }

private:
    const Style* find(const std::string& id) const;

    const Reader& m_reader;
    const std::string m_none;
    std::unordered_map<std::string, int> m_byIds;           // "table\ncolumn\nrow\ncell" -> class
    std::unordered_map<std::string, int> m_byDeclarations;  // declarations -> class
    std::vector<std::string> m_declarations;                // of class N + 1
    std::vector<bool> m_rotates;                            // of class N + 1
};

// Text escaped for HTML content and attribute values.
void appendEscaped(std::string& out, const std::string& text);

}  // namespace dez::tool

#endif
