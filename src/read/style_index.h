// The styles of a document by id, for the table view.
#ifndef DEZ_READ_STYLE_INDEX_H
#define DEZ_READ_STYLE_INDEX_H

#include <dez/read.h>

#include <string_view>
#include <unordered_map>
#include <vector>

namespace dez::read_detail {

// Ids of the form sN, which writers use, cost a slot of a table each; other
// ids a hash map entry. When two styles share an id, the first one counts.
class StyleIndex {
public:
    explicit StyleIndex(const std::vector<Style>& styles);

    // The style's position in the document's styles; -1 for "" and for an
    // id that names no style.
    int position(std::string_view id) const;

private:
    std::vector<int> m_bySerial;  // N of "sN" -> position + 1, 0: none
    std::unordered_map<std::string_view, int> m_byId;
};

}  // namespace dez::read_detail

#endif
