#include <dez/table.h>

#include "table/records.h"

#include <atomic>
#include <utility>

using dez::detail::RowIndex;

namespace {
// Serial number for the next table's name. Atomic, so tables constructed on
// several threads at once still get distinct names.
std::atomic<int> s_nNextTableID {100000};

std::vector<CZVTableColumn> makeColumns(int count)
{
    return std::vector<CZVTableColumn>(count > 0 ? static_cast<std::size_t>(count) : 0);
}
}  // namespace

CZVTable::CZVTable() : CZVTable(20, 10) {}

CZVTable::CZVTable(int rows, int cols)
    : m_nRows(rows), m_nCols(cols), m_columns(makeColumns(cols)), m_rows(std::make_unique<RowIndex>())
{
    m_strName.Format("ID%d", s_nNextTableID.fetch_add(1, std::memory_order_relaxed));
}

CZVTable::~CZVTable() = default;

void CZVTable::setName(CString name)
{
    m_strName = std::move(name);
}

void CZVTable::setDefaultRowHeight(int height)
{
    m_nDefaultRowHeight = height;
}

void CZVTable::setDefaultHeadHeight(int height)
{
    m_nDefaultHeadHeight = height;
}

void CZVTable::setDefaultColWidth(int width)
{
    m_nDefaultColWidth = width;
}

void CZVTable::setColumnWidth(int column, int width)
{
    if (column < 0 || static_cast<std::size_t>(column) >= m_columns.size()) return;
    m_columns[static_cast<std::size_t>(column)].m_nWidth = width;
}

void CZVTable::setRowHeight(int row, int height)
{
    findOrMakeRow(row).m_nHeight = height;
}

// One lookup of the row: this runs once per cell of a table.
void CZVTable::setCellText(int row, int column, CString text)
{
    if (column < 0 || column >= m_nCols) return;
    rowWithCells(row).cell(column).m_strText = std::move(text);
}

void CZVTable::setHeadRows(int count)
{
    m_nHeadRows = count;
}

void CZVTable::addHeadMerge(int top, int left, int bottom, int right)
{
    m_headMerges.push_back({left, top, right, bottom});
}

void CZVTable::addMerge(int top, int left, int bottom, int right)
{
    m_merges.push_back({left, top, right, bottom});
}

void CZVTable::SetRows(int count)
{
    m_nRows = count;
}

void CZVTable::SetCols(int count)
{
    // Built aside first, so that running out of memory leaves the table as it was.
    std::vector<CZVTableColumn> columns = makeColumns(count);
    m_columns.swap(columns);
    m_nCols = count;
}

CZVTableRow& CZVTable::rowWithCells(int row)
{
    CZVTableRow* record = m_rows->find(row);
    if (!record) return m_rows->insert(row, CZVTableRow::make(m_nCols));
    if (record->cellCount() >= m_nCols) return *record;
    // Made before SetCols raised the count: the record moves into a larger one.
    return m_rows->replace(row, CZVTableRow::grown(std::move(*record), m_nCols));
}

CZVTableRow& CZVTable::findOrMakeRow(int row)
{
    if (CZVTableRow* record = m_rows->find(row)) return *record;
    return m_rows->insert(row, CZVTableRow::make(m_nCols));
}
