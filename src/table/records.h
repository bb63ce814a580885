// The records a table keeps for its columns, rows and cells, and its row index.
#ifndef DEZ_TABLE_RECORDS_H
#define DEZ_TABLE_RECORDS_H

#include <dez/cstring.h>

#include <cstddef>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

class CZVF_StyleAttributes;

// One column: its width (-1 while unset) and style.
class CZVTableColumn {
public:
    int m_nWidth = -1;
    CZVF_StyleAttributes* m_pSa = nullptr;  // not owned
};

// One cell: its text and style; a short text lives inside the record itself.
class CZVTableCell {
public:
    CString m_strText;
    CZVF_StyleAttributes* m_pSa = nullptr;  // not owned
};

// One row and its cells, in one block of memory: the cells follow the record
// itself, so a row costs one allocation and no more than its cells need. The
// cell count is fixed when the record is made; a larger record replaces it.
class CZVTableRow {
public:
    // A record with `cellCount` empty cells (none when it is below 1).
    static std::unique_ptr<CZVTableRow> make(int cellCount);
    // A record with `row`'s height, style and cells, and empty cells up to
    // `cellCount`. `row` is left with empty cells only when this succeeds.
    static std::unique_ptr<CZVTableRow> grown(CZVTableRow&& row, int cellCount);
    ~CZVTableRow();
    CZVTableRow(const CZVTableRow&) = delete;
    CZVTableRow& operator=(const CZVTableRow&) = delete;
    // The block is freed as it was taken, whatever its size.
    static void operator delete(void* memory) noexcept { ::operator delete(memory); }

    int cellCount() const { return m_nCells; }
    bool hasCell(int column) const { return column >= 0 && column < m_nCells; }
    // The cell of `column`, which hasCell accepts.
    CZVTableCell& cell(int column) { return cells()[column]; }
    const CZVTableCell& cell(int column) const { return const_cast<CZVTableRow*>(this)->cells()[column]; }

    int m_nHeight = -1;  // kept for the API; never written
private:
    int m_nCells;  // beside the height, so the record takes 16 bytes
public:
    CZVF_StyleAttributes* m_pSa = nullptr;  // not owned

private:
    explicit CZVTableRow(int cellCount) noexcept;
    CZVTableCell* cells() { return std::launder(reinterpret_cast<CZVTableCell*>(this + 1)); }
};

namespace dez::detail {

// Row records by row number, found or made in O(1). Rows from 0 up live in a
// vector indexed by row number as long as that vector stays about half full;
// every other row (negative, or far beyond the rows filled so far) lives in a
// hash map, so a single text at row 2000000000 costs one record, not a vector
// of two billion slots.
class RowIndex {
public:
    // The record of `row`, or null when it has none.
    CZVTableRow* find(int row) const
    {
        if (row >= 0 && static_cast<std::size_t>(row) < m_dense.size()) return m_dense[row].get();
        if (m_sparse.empty()) return nullptr;
        const auto it = m_sparse.find(row);
        return it == m_sparse.end() ? nullptr : it->second.get();
    }

    // Stores `record` for `row`, which has none yet, and returns it.
    CZVTableRow& insert(int row, std::unique_ptr<CZVTableRow> record);
    // Stores `record` in place of the record `row` has, and returns it.
    CZVTableRow& replace(int row, std::unique_ptr<CZVTableRow> record);

private:
    bool fitsDense(int row) const;
    void growDense(std::size_t size);

    std::vector<std::unique_ptr<CZVTableRow>> m_dense;  // rows 0 to size - 1
    std::size_t m_denseCount = 0;                       // records held in m_dense
    std::unordered_map<int, std::unique_ptr<CZVTableRow>> m_sparse;
};

}  // namespace dez::detail

#endif
