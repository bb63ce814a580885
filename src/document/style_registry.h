// The document's registry of distinct style sets.
#ifndef DEZ_DOCUMENT_STYLE_REGISTRY_H
#define DEZ_DOCUMENT_STYLE_REGISTRY_H

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CM_FileBuffer;
class CZVF_StyleAttributes;

namespace dez::detail {

// Keeps one set per distinct style, keyed by identity hash. Its walk order
// decides the style identifiers and the order of the Styles section: 17
// buckets by ((uint32)hash >> 4) % 17, buckets 0 to 16, and inside a bucket
// the entry registered last first. Lookups go through an index keyed by a
// hash of the sets' full content, so registration stays O(1) however many
// styles there are and however many of them share an identity hash. A set
// changed after registration tells its registry, which files it under its
// new content before the next lookup: lookups compare current content.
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

    // Registers `style` under its current hash, unless a set with equal
    // attributes (or the very same object) is registered already.
    // A set another registry owns is left to it: an equal set of this
    // registry, or else a copy filed here, is used instead.
    Result add(CZVF_StyleAttributes* style);

    // Gives each registered set its identifier "s0", "s1", ... in walk order;
    // a set filed under two hashes is numbered once, at its first place.
    void assignIdentifiers();

    // Writes the Styles section.
    void save(CM_FileBuffer* out) const;

    // The identifier assignIdentifiers gave `style`.
    static std::string_view idOf(const CZVF_StyleAttributes& style);

    // Called by a registered set's setters before they change it.
    void contentChanging(CZVF_StyleAttributes* style);

    std::size_t size() const { return m_entries.size(); }
    // Registered sets compared with a set being registered, so far.
    std::size_t comparisons() const { return m_comparisons; }

private:
    static constexpr std::size_t kNoEntry = ~std::size_t {0};

    struct Entry {
        std::uint64_t hash;     // the identity hash when filed
        std::uint64_t content;  // the content hash the index holds for it
        std::size_t previous;   // the same set's entry filed before, or kNoEntry
        CZVF_StyleAttributes* style;
    };

    Result addCopy(CZVF_StyleAttributes& original);
    static std::uint64_t contentHash(const CZVF_StyleAttributes& style);
    CZVF_StyleAttributes* find(const CZVF_StyleAttributes& style, std::uint64_t hash, std::uint64_t content) const;
    // Files `style` under its identity hash and content hash, and takes it over.
    void file(CZVF_StyleAttributes* style, std::uint64_t hash, std::uint64_t content);
    // Files every set changed since the last lookup under its current content.
    void reindexChanged();

    // Every distinct set once, in walk order.
    std::vector<CZVF_StyleAttributes*> walk() const;

    std::vector<Entry> m_entries;                                      // in registration order
    std::unordered_multimap<std::uint64_t, std::size_t> m_byContent;   // content hash -> entry
    std::unordered_map<CZVF_StyleAttributes*, std::size_t> m_objects;  // each registered set: its last entry
    std::unordered_set<CZVF_StyleAttributes*> m_changed;               // sets changed since the last lookup
    mutable std::size_t m_comparisons = 0;
};

}  // namespace dez::detail

#endif
