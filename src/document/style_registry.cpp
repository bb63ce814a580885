#include "document/style_registry.h"

#include "output/file_buffer.h"

#include <dez/style.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <unordered_set>

namespace dez::detail {
namespace {
constexpr std::size_t kBuckets = 17;

std::size_t bucketOf(std::uint64_t hash)
{
    return (static_cast<std::uint32_t>(hash) >> 4) % kBuckets;
}
}  // namespace

StyleRegistry::~StyleRegistry()
{
    for (CZVF_StyleAttributes* style : m_objects) delete style;
}

StyleRegistry::Result StyleRegistry::add(CZVF_StyleAttributes* style)
{
    // Another document's set stays that document's: this one files a copy.
    if (style->m_pOwner && style->m_pOwner != this) return addCopy(*style);

    const auto hash = static_cast<std::uint64_t>(style->get_hashCode());
    const bool ours = style->m_pOwner == this;
    const auto [first, last] = m_index.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        CZVF_StyleAttributes* known = m_entries[it->second].style;
        // A set this registry holds is ours whatever it matched.
        if (known == style || known->sameAttributes(*style)) return {known, ours};
    }
    file(style, hash);
    return {style, true};
}

StyleRegistry::Result StyleRegistry::addCopy(CZVF_StyleAttributes& original)
{
    const auto hash = static_cast<std::uint64_t>(original.get_hashCode());
    const auto [first, last] = m_index.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        CZVF_StyleAttributes* known = m_entries[it->second].style;
        if (known->sameAttributes(original)) return {known, true};
    }
    auto copy = std::make_unique<CZVF_StyleAttributes>();
    copy->m_keyZero = original.m_keyZero;
    copy->m_keys = original.m_keys;
    copy->m_values = original.m_values;
    if (original.m_texts) copy->m_texts = std::make_unique<CZVF_StyleAttributes::Texts>(*original.m_texts);
    file(copy.get(), static_cast<std::uint64_t>(copy->get_hashCode()));
    return {copy.release(), true};
}

void StyleRegistry::file(CZVF_StyleAttributes* style, std::uint64_t hash)
{
    // Room for the new entry is made first, so that nothing can throw once the
    // set is filed. It grows by doubling: reserving one more each time would
    // copy every entry on every registration.
    if (m_entries.size() == m_entries.capacity())
        m_entries.reserve(std::max<std::size_t>(16, 2 * m_entries.size()));
    const bool firstFiling = m_objects.insert(style).second;
    try {
        m_index.emplace(hash, m_entries.size());
    } catch (...) {
        if (firstFiling) m_objects.erase(style);
        throw;
    }
    m_entries.push_back({hash, style});  // cannot throw after the reserve
    style->m_pOwner = this;
}

std::vector<CZVF_StyleAttributes*> StyleRegistry::walk() const
{
    // Counting sort by bucket; inside a bucket, later registrations first.
    std::array<std::size_t, kBuckets + 1> start {};
    for (const Entry& entry : m_entries) ++start[bucketOf(entry.hash) + 1];
    for (std::size_t b = 1; b <= kBuckets; ++b) start[b] += start[b - 1];
    std::vector<CZVF_StyleAttributes*> order(m_entries.size());
    std::array<std::size_t, kBuckets> fill {};
    for (std::size_t i = m_entries.size(); i-- > 0;) {
        const std::size_t b = bucketOf(m_entries[i].hash);
        order[start[b] + fill[b]++] = m_entries[i].style;
    }
    // A set filed twice (changed and registered again) keeps its first place only.
    if (m_objects.size() != m_entries.size()) {
        std::unordered_set<CZVF_StyleAttributes*> seen;
        seen.reserve(order.size());
        std::size_t kept = 0;
        for (CZVF_StyleAttributes* style : order)
            if (seen.insert(style).second) order[kept++] = style;
        order.resize(kept);
    }
    return order;
}

void StyleRegistry::assignIdentifiers()
{
    int number = 0;
    std::string id;
    for (CZVF_StyleAttributes* style : walk()) {
        id = "s" + std::to_string(number++);
        style->m_strStyleID = CString(id);
    }
}

void StyleRegistry::save(CM_FileBuffer* out) const
{
    out->m_nIndent += 4;
    out->writeLine("<Styles>");
    out->m_nIndent += 4;
    for (CZVF_StyleAttributes* style : walk()) style->save(out);
    out->m_nIndent -= 4;
    out->writeLine("</Styles>");
    out->m_nIndent -= 4;
}

}  // namespace dez::detail
