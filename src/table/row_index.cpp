/*
 * Each row record sits in one block, a fixed header followed by its cells. RowIndex files each
 * record under its row number: in a vector while the rows stay near its records, otherwise in a
 * hash map. Whenever the vector grows over rows the map holds, those rows move into it.
 */
#include "table/records.h"

#include <algorithm>
#include <climits>
#include <type_traits>

// The cells start at this + 1, so without this the first cell could be misaligned.
static_assert(sizeof(CZVTableRow) % alignof(CZVTableCell) == 0, "the cells follow the row record directly");
static_assert(std::is_nothrow_default_constructible_v<CZVTableCell>, "making the cells cannot fail half way");

std::unique_ptr<CZVTableRow> CZVTableRow::make(CZVTable* table, int cellCount)
{
    const std::size_t cells = cellCount > 0 ? static_cast<std::size_t>(cellCount) : 0;
    void* memory = ::operator new(sizeof(CZVTableRow) + cells * sizeof(CZVTableCell));
    // The unique_ptr runs the destructor and then the class's operator delete, which frees the
    // block with the ::operator delete matching this allocation.
    return std::unique_ptr<CZVTableRow>(new (memory) CZVTableRow(table, static_cast<int>(cells)));
}

std::unique_ptr<CZVTableRow> CZVTableRow::grown(CZVTableRow&& row, int cellCount)
{
    // The larger count wins, so no cell is dropped: a 5-cell row grown to 3 keeps 5.
    auto record = make(row.m_pTable, std::max(cellCount, row.m_nCells));
    record->m_nHeight = row.m_nHeight;
    record->m_pSa = row.m_pSa;
    for (int i = 0; i < row.m_nCells; ++i) record->cells()[i] = std::move(row.cells()[i]);
    return record;
}

CZVTableRow::CZVTableRow(CZVTable* table, int cellCount) noexcept : m_nCells(cellCount), m_pTable(table)
{
    auto* first = reinterpret_cast<CZVTableCell*>(this + 1);
    for (int i = 0; i < cellCount; ++i) new (first + i) CZVTableCell();
}

CZVTableRow::~CZVTableRow()
{
    for (int i = 0; i < m_nCells; ++i) cells()[i].~CZVTableCell();
}

namespace dez::detail {
namespace {
// Empty slots the dense vector may hold beyond twice its records, so that a
// small table fills a vector without ever touching the hash map.
constexpr std::size_t kDenseSlack = 4096;
constexpr std::size_t kRowNumbers = static_cast<std::size_t>(INT_MAX) + 1;
}  // namespace

bool RowIndex::fitsDense(int row) const
{
    // An empty index takes rows 0 to 4095 as dense; with 1000 records, rows up to 6095.
    return row >= 0 && static_cast<std::size_t>(row) < 2 * m_denseCount + kDenseSlack;
}

CZVTableRow& RowIndex::insert(int row, std::unique_ptr<CZVTableRow> record)
{
    const auto index = static_cast<std::size_t>(row);
    if (row >= 0 && (index < m_dense.size() || fitsDense(row))) {
        if (index >= m_dense.size()) {
            // Doubling keeps growth amortised, capped by the dense limit and by the count of
            // non-negative ints. E.g. size 4096, 3000 records, row 5000: max(5001, 8192) = 8192,
            // under the limit of 10096.
            const std::size_t limit = std::min(2 * m_denseCount + kDenseSlack, kRowNumbers);
            growDense(std::min(std::max(index + 1, 2 * m_dense.size()), limit));
        }
        m_dense[index] = std::move(record);
        ++m_denseCount;
        return *m_dense[index];
    }
    return *m_sparse.emplace(row, std::move(record)).first->second;
}

CZVTableRow& RowIndex::replace(int row, std::unique_ptr<CZVTableRow> record)
{
    // A row below the vector's size can only be in the vector, since growDense moves map rows into
    // it; otherwise at() throws std::out_of_range for a row without a record.
    std::unique_ptr<CZVTableRow>& slot = row >= 0 && static_cast<std::size_t>(row) < m_dense.size()
                                             ? m_dense[static_cast<std::size_t>(row)]
                                             : m_sparse.at(row);
    slot = std::move(record);
    return *slot;
}

// Rows the hash map held for the new slots move into them, so that every row
// below the vector's size is found in the vector.
void RowIndex::growDense(std::size_t size)
{
    const std::size_t old = m_dense.size();
    m_dense.resize(size);
    if (m_sparse.empty()) return;
    // Takes the cheaper walk: it probes each new slot when there are no more of them than map
    // entries, and otherwise scans the map once.
    if (size - old <= m_sparse.size()) {
        for (std::size_t index = old; index < size; ++index) {
            const auto it = m_sparse.find(static_cast<int>(index));
            if (it == m_sparse.end()) continue;
            m_dense[index] = std::move(it->second);
            m_sparse.erase(it);
            ++m_denseCount;
        }
        return;
    }
    for (auto it = m_sparse.begin(); it != m_sparse.end();) {
        const int row = it->first;
        if (row >= 0 && static_cast<std::size_t>(row) >= old && static_cast<std::size_t>(row) < size) {
            m_dense[static_cast<std::size_t>(row)] = std::move(it->second);
            it = m_sparse.erase(it);
            ++m_denseCount;
        } else {
            ++it;
        }
    }
}

}  // namespace dez::detail
