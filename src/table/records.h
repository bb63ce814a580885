// The records a table keeps for its columns, rows and cells, and its row index.
#ifndef DEZ_TABLE_RECORDS_H
#define DEZ_TABLE_RECORDS_H

#include <dez/cstring.h>

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

class CZVF_StyleAttributes;
class CZVTable;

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

// One row: its cells, side by side in one block. The cell count is fixed
// when the record is made.
class CZVTableRow {
public:
    CZVTableRow(CZVTable* table, int cellCount)
        : m_cells(cellCount > 0 ? static_cast<std::size_t>(cellCount) : 0), m_pTable(table)
    {
    }

    int cellCount() const { return static_cast<int>(m_cells.size()); }
    bool hasCell(int column) const { return column >= 0 && column < cellCount(); }

    int m_nHeight = -1;                     // kept for the API; never written
    CZVF_StyleAttributes* m_pSa = nullptr;  // not owned
    std::vector<CZVTableCell> m_cells;      // index = column number
    CZVTable* m_pTable;                     // the table that made the record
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

private:
    bool fitsDense(int row) const;
    void growDense(std::size_t size);

    std::vector<std::unique_ptr<CZVTableRow>> m_dense;  // rows 0 to size - 1
    std::size_t m_denseCount = 0;                        // records held in m_dense
    std::unordered_map<int, std::unique_ptr<CZVTableRow>> m_sparse;
};

}  // namespace dez::detail

#endif
