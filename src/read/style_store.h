// The styles of a document, kept small: each distinct set of attributes once,
// and per style id only the id and the number of its set. A million styles
// with the same attributes cost little more than their ids.
#ifndef DEZ_READ_STYLE_STORE_H
#define DEZ_READ_STYLE_STORE_H

#include <dez/read.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dez::read_detail {

class StyleStore {
public:
    // Room for `count` styles, as the first pass counted them.
    void reserve(std::size_t count);
    // Adds `style` under its id; false (and nothing added) when the id is
    // defined already, since the first definition counts.
    bool add(Style style);
    // The attributes of the style `id` names (their id empty); null when none.
    const Style* find(std::string_view id) const;
    std::size_t size() const { return m_entries.size(); }
    // Every style with its id, in file order.
    std::vector<Style> all() const;

private:
    struct Entry {
        std::string id;
        std::uint32_t attributes;  // index in m_attributes
    };

    // The slot of `id` in m_slots: the one holding it, or the empty one where it goes.
    std::size_t slotOf(std::string_view id) const;
    void grow();

    std::vector<Style> m_attributes;                         // distinct sets, ids empty
    std::unordered_map<std::string, std::uint32_t> m_byKey;  // a set's key -> its index
    std::vector<Entry> m_entries;                            // in file order
    std::vector<std::uint32_t> m_slots;                      // open addressing: entry index + 1, 0 empty
};

}  // namespace dez::read_detail

#endif
