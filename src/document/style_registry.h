// The document's registry of distinct style sets.
#ifndef DEZ_DOCUMENT_STYLE_REGISTRY_H
#define DEZ_DOCUMENT_STYLE_REGISTRY_H

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CM_FileBuffer;
class CZVF_StyleAttributes;

namespace dez::detail {

// Keeps one set per distinct style, keyed by identity hash. Its walk order
// decides the style identifiers and the order of the Styles section: 17
// buckets by ((uint32)hash >> 4) % 17, buckets 0 to 16, and inside a bucket
// the entry registered last first. Lookups go through a hash index, so
// registration stays O(1) however many styles there are.
class StyleRegistry {
public:
    StyleRegistry() = default;
    ~StyleRegistry();  // deletes every registered set once
    StyleRegistry(const StyleRegistry&) = delete;
    StyleRegistry& operator=(const StyleRegistry&) = delete;

    struct Result {
        CZVF_StyleAttributes* style;  // the set the target should use
        bool registered;              // true when the given set is a document's now: the caller must not delete it
    };

    // Registers `style` under its current hash, unless a set with the same hash
    // and equal attributes (or the very same object) is registered already.
    // A set another registry owns is left to it: an equal set of this
    // registry, or else a copy filed here, is used instead.
    Result add(CZVF_StyleAttributes* style);

    // Gives each registered set its identifier "s0", "s1", ... in walk order;
    // a set filed under two hashes is numbered once, at its first place.
    void assignIdentifiers();

    // Writes the Styles section.
    void save(CM_FileBuffer* out) const;

    std::size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        std::uint64_t hash;
        CZVF_StyleAttributes* style;
    };

    Result addCopy(CZVF_StyleAttributes& original);
    // Files `style` under `hash` and takes it over.
    void file(CZVF_StyleAttributes* style, std::uint64_t hash);

    // Every distinct set once, in walk order.
    std::vector<CZVF_StyleAttributes*> walk() const;

    std::vector<Entry> m_entries;  // in registration order
    std::unordered_multimap<std::uint64_t, std::size_t> m_index;  // hash -> entry
    std::unordered_set<CZVF_StyleAttributes*> m_objects;          // each registered set once
};

}  // namespace dez::detail

#endif
