// The document's styles, each distinct set of attributes kept once.
#include "read/style_store.h"

#include <functional>
#include <limits>
#include <new>

namespace dez::read_detail {

namespace {

// Writes '-' for an absent value, else '+', the value and ';'. A string gets its length first, so
// a ';' inside it cannot make two keys equal: "a;" becomes "+2:a;;".
template <class T>
void put(std::string& key, const std::optional<T>& value)
{
    if (!value) {
        key += '-';
        return;
    }
    key += '+';
    if constexpr (std::is_same_v<T, std::string>) {
        key += std::to_string(value->size());
        key += ':';
        key += *value;
    } else if constexpr (std::is_same_v<T, Color>) {
        key += std::to_string(value->rgb());
    } else {
        key += std::to_string(*value);
    }
    key += ';';
}

// The attributes of a style as one string: equal keys, equal attributes.
std::string keyOf(const Style& s)
{
    std::string key;
    put(key, s.fontName);
    put(key, s.fontSize);
    put(key, s.fontColor);
    put(key, s.bold);
    put(key, s.weight);
    put(key, s.italic);
    put(key, s.underline);
    put(key, s.strikethrough);
    for (const Border& border : s.borders) {
        put(key, border.width);
        put(key, border.color);
        put(key, border.lineStyle);
    }
    put(key, s.backgroundColor);
    put(key, s.pattern);
    put(key, s.patternColor);
    put(key, s.horizontal);
    put(key, s.vertical);
    put(key, s.wrapText);
    put(key, s.rotate);
    put(key, s.lineSpace);
    put(key, s.shrink);
    put(key, s.clip);
    put(key, s.hidden);
    put(key, s.locked);
    put(key, s.numberFormat);
    return key;
}

std::size_t hashOf(std::string_view id)
{
    return std::hash<std::string_view>()(id);
}

}  // namespace

void StyleStore::reserve(std::size_t count)
{
    m_entries.reserve(count);
    // The slot count stays a power of two, at least 16 and at least twice count, so slotOf can
    // mask the hash. A count of 20 steps 16, 32, 64.
    std::size_t slots = 16;
    while (slots < count * 2) slots *= 2;
    m_slots.assign(slots, 0);
}

std::size_t StyleStore::slotOf(std::string_view id) const
{
    const std::size_t mask = m_slots.size() - 1;
    // Uses linear probing, wrapping by the mask. The loop ends because add keeps at least half the
    // slots empty.
    for (std::size_t slot = hashOf(id) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t entry = m_slots[slot];
        if (entry == 0 || m_entries[entry - 1].id == id) return slot;
    }
}

void StyleStore::grow()
{
    // Doubles the table (16 when empty), then re-probes every entry, since masked positions change
    // with the size.
    std::vector<std::uint32_t> old(std::max<std::size_t>(16, m_slots.size() * 2), 0);
    old.swap(m_slots);
    for (std::uint32_t entry : old)
        if (entry != 0) m_slots[slotOf(m_entries[entry - 1].id)] = entry;
}

bool StyleStore::add(Style style)
{
    // Grows before probing, so at most half the slots are full after the add. With 16 slots, the
    // ninth entry triggers growth.
    if ((m_entries.size() + 1) * 2 > m_slots.size()) grow();
    const std::size_t slot = slotOf(style.id);
    if (m_slots[slot] != 0) return false;
    // A slot holds the entry index plus one in 32 bits, and 0 means empty.
    if (m_entries.size() >= std::numeric_limits<std::uint32_t>::max() - 1) throw std::bad_alloc();

    std::string id = std::move(style.id);
    // With the id cleared, styles that differ only in id get one key and share one stored set.
    style.id.clear();
    // emplace keeps an existing key's index, so known->second is the set's index either way.
    const auto [known, added] = m_byKey.emplace(keyOf(style), static_cast<std::uint32_t>(m_attributes.size()));
    if (added) m_attributes.push_back(std::move(style));
    m_entries.push_back(Entry {std::move(id), known->second});
    m_slots[slot] = static_cast<std::uint32_t>(m_entries.size());
    return true;
}

const Style* StyleStore::find(std::string_view id) const
{
    // Before any reserve or add there are no slots, and the mask would be invalid.
    if (m_slots.empty()) return nullptr;
    const std::uint32_t entry = m_slots[slotOf(id)];
    return entry == 0 ? nullptr : &m_attributes[m_entries[entry - 1].attributes];
}

std::vector<Style> StyleStore::all() const
{
    std::vector<Style> styles;
    styles.reserve(m_entries.size());
    // Each style is a copy of its shared set with its own id put back.
    for (const Entry& entry : m_entries) {
        styles.push_back(m_attributes[entry.attributes]);
        styles.back().id = entry.id;
    }
    return styles;
}

}  // namespace dez::read_detail
