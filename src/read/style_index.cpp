/*
 * Maps style ids to their positions in a style list. An id "sN" whose N is below the style count
 * goes into a vector indexed by N, and any other id goes into a hash map. Both store the position
 * plus one, so a 0 in the vector means no style. The map holds views of the styles' own id
 * strings, so that style vector must outlive the index unchanged.
 */
#include "read/style_index.h"

namespace dez::read_detail {

namespace {

// N of an id "sN" (N without leading zeros) below `limit`; -1 otherwise.
long serialOf(std::string_view id, std::size_t limit)
{
    // A leading zero is refused unless N is 0. So "s07" goes to the map and never shares slot 7
    // with "s7".
    if (id.size() < 2 || id.size() > 11 || id[0] != 's' || (id[1] == '0' && id.size() > 2)) return -1;
    long n = 0;
    for (std::size_t i = 1; i < id.size(); ++i) {
        if (id[i] < '0' || id[i] > '9') return -1;
        n = n * 10 + (id[i] - '0');
    }
    // With 3 styles, "s2" gives 2, but "s3" gives -1 and is looked up in the map.
    return static_cast<std::size_t>(n) < limit ? n : -1;
}

}  // namespace

StyleIndex::StyleIndex(const std::vector<Style>& styles) : m_bySerial(styles.size(), 0)
{
    for (std::size_t i = 0; i < styles.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        const long serial = serialOf(styles[i].id, styles.size());
        if (serial >= 0) {
            int& slot = m_bySerial[static_cast<std::size_t>(serial)];
            // The first style with a given N keeps the slot, and emplace below likewise keeps the
            // first id.
            if (slot == 0) slot = number;
        } else {
            m_byId.emplace(styles[i].id, number);
        }
    }
}

int StyleIndex::position(std::string_view id) const
{
    if (id.empty()) return -1;
    const long serial = serialOf(id, m_bySerial.size());
    if (serial >= 0) return m_bySerial[static_cast<std::size_t>(serial)] - 1;
    const auto found = m_byId.find(id);
    return found == m_byId.end() ? -1 : found->second - 1;
}

}  // namespace dez::read_detail
