#include "format/vocabulary.h"
#include "document/style_registry.h"

#include "output/file_buffer.h"
#include "style/style_keys.h"

#include <dez/style.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

namespace {
namespace element = dez::format::element;
namespace attribute = dez::format::attribute;
}  // namespace

namespace dez::detail {
namespace {
constexpr std::size_t kBuckets = 17;

std::size_t bucketOf(std::uint64_t hash)
{
    return (static_cast<std::uint32_t>(hash) >> 4) % kBuckets;
}

std::uint64_t mix(std::uint64_t state, std::uint64_t word)
{
    state = (state ^ word) * 0xFF51AFD7ED558CCDull;
    return state ^ (state >> 33);
}
}  // namespace

// A hash of everything sameAttributes compares: the held keys, each value (a
// bool as 0 or 1) and each text. Unlike the identity hash it spreads sets
// that differ anywhere.
std::uint64_t StyleRegistry::contentHash(const CZVF_StyleAttributes& style)
{
    using namespace dez::style;
    std::uint64_t state = mix(0x9E3779B97F4A7C15ull, style.m_keys);
    state = mix(state, style.m_keyZero);
    std::uint64_t numbers = style.m_keys & kNumberKeys;
    for (std::size_t i = 0; numbers != 0; ++i, numbers &= numbers - 1) {
        const std::uint32_t value = style.m_values[i];
        state = mix(state, (kBoolKeys >> lowestBit(numbers)) & 1 ? value != 0 : value);
    }
    for (const std::int64_t textKey : {CZVF_StyleAttributes::FONT_NAME, CZVF_StyleAttributes::NUMBER_FORMAT})
        if (style.holds(textKey)) state = mix(state, std::hash<std::string_view>()(style.text(textKey).view()));
    state = (state ^ (state >> 33)) * 0xC4CEB9FE1A85EC53ull;
    return state ^ (state >> 33);
}

// A registered set equal to `style`: filed under the same identity hash and
// content, and holding that content still.
CZVF_StyleAttributes* StyleRegistry::find(const CZVF_StyleAttributes& style, std::uint64_t hash,
                                          std::uint64_t content) const
{
    const auto [first, last] = m_byContent.equal_range(content);
    for (auto it = first; it != last; ++it) {
        const Entry& entry = m_entries[it->second];
        ++m_comparisons;
        if (entry.hash == hash && (entry.style == &style || entry.style->sameAttributes(style))) return entry.style;
    }
    return nullptr;
}

StyleRegistry::~StyleRegistry()
{
    for (const auto& object : m_objects) delete object.first;
}

void StyleRegistry::contentChanging(CZVF_StyleAttributes* style)
{
    m_changed.insert(style);
}

void StyleRegistry::reindexChanged()
{
    // A set leaves the list only once all its entries are filed anew, so that
    // a failed allocation leaves it to the next lookup.
    while (!m_changed.empty()) {
        const auto changed = m_changed.begin();
        const std::uint64_t content = contentHash(**changed);
        for (std::size_t i = m_objects.at(*changed); i != kNoEntry; i = m_entries[i].previous) {
            Entry& entry = m_entries[i];
            if (entry.content == content) continue;
            m_byContent.emplace(content, i);
            const auto [first, last] = m_byContent.equal_range(entry.content);
            for (auto it = first; it != last; ++it) {
                if (it->second == i) {
                    m_byContent.erase(it);
                    break;
                }
            }
            entry.content = content;
        }
        m_changed.erase(changed);
    }
}

StyleRegistry::Result StyleRegistry::add(CZVF_StyleAttributes* style)
{
    // Another document's set stays that document's: this one files a copy.
    if (style->m_pOwner && style->m_pOwner != this) return addCopy(*style);

    reindexChanged();
    const auto hash = static_cast<std::uint64_t>(style->get_hashCode());
    const std::uint64_t content = contentHash(*style);
    // A set this registry holds is ours whatever it matched.
    if (CZVF_StyleAttributes* known = find(*style, hash, content)) return {known, style->m_pOwner == this};
    file(style, hash, content);
    return {style, true};
}

StyleRegistry::Result StyleRegistry::addCopy(CZVF_StyleAttributes& original)
{
    reindexChanged();
    const auto hash = static_cast<std::uint64_t>(original.get_hashCode());
    const std::uint64_t content = contentHash(original);
    if (CZVF_StyleAttributes* known = find(original, hash, content)) return {known, true};
    auto copy = std::make_unique<CZVF_StyleAttributes>();
    copy->m_keyZero = original.m_keyZero;
    copy->m_keys = original.m_keys;
    copy->m_values = original.m_values;
    if (original.m_texts) copy->m_texts = std::make_unique<CZVF_StyleAttributes::Texts>(*original.m_texts);
    file(copy.get(), hash, content);
    return {copy.release(), true};
}

void StyleRegistry::file(CZVF_StyleAttributes* style, std::uint64_t hash, std::uint64_t content)
{
    // Room for the new entry is made first, so that nothing can throw once the
    // set is filed. It grows by doubling: reserving one more each time would
    // copy every entry on every registration.
    if (m_entries.size() == m_entries.capacity()) m_entries.reserve(std::max<std::size_t>(16, 2 * m_entries.size()));
    const auto [object, firstFiling] = m_objects.emplace(style, kNoEntry);
    try {
        m_byContent.emplace(content, m_entries.size());
    } catch (...) {
        if (firstFiling) m_objects.erase(object);
        throw;
    }
    m_entries.push_back({hash, content, object->second, style});  // cannot throw after the reserve
    object->second = m_entries.size() - 1;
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

std::string_view StyleRegistry::idOf(const CZVF_StyleAttributes& style)
{
    return style.m_strStyleID.view();
}

void StyleRegistry::save(CM_FileBuffer* out) const
{
    out->element(element::kStyles.qualified, [&] {
        for (CZVF_StyleAttributes* style : walk()) style->save(out);
    });
}

}  // namespace dez::detail
