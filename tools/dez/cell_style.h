// The style a cell shows, by the rule docs/format.md gives: shared by the
// page and the workbook the dez command writes.
#ifndef DEZ_TOOL_CELL_STYLE_H
#define DEZ_TOOL_CELL_STYLE_H

#include <dez/read.h>

#include <string_view>
#include <unordered_map>
#include <vector>

namespace dez::tool {

// The table's style, then the column's, the row's and the cell's, each
// attribute taken from the most specific style that sets it. Null arguments
// are styles not set.
Style combineStyles(const Style* table, const Style* column, const Style* row, const Style* cell);

// The styles of a document by id. Ids of the form sN, which writers use,
// cost a slot of a table each; other ids a hash map entry. When two styles
// share an id, the first one counts.
class StyleIndex {
public:
    explicit StyleIndex(const std::vector<Style>& styles);

    // The style's number: its position in the document's styles from 1; 0
    // for "" and for an id that names no style. Equal numbers, equal styles.
    int number(std::string_view id) const;
    // The style of a number; null for 0.
    const Style* style(int number) const
    {
        return number > 0 ? &(*m_styles)[static_cast<std::size_t>(number - 1)] : nullptr;
    }
    const Style* find(std::string_view id) const { return style(number(id)); }

private:
    const std::vector<Style>* m_styles;
    std::vector<int> m_bySerial;  // N of "sN" -> number
    std::unordered_map<std::string_view, int> m_byId;
};

}  // namespace dez::tool

#endif
