// Attaching style sets to a table, its head rows, columns, rows and cells.
#include <dez/document.h>
#include <dez/style.h>
#include <dez/table.h>

#include "document/style_registry.h"
#include "table/records.h"

// Every refusal is decided before anything is touched: a refused call makes
// no row record and registers nothing.
bool CZVTable::attachStyle(CZVF_StyleAttributes*& target, CZVF_StyleAttributes* sa)
{
    const auto result = m_pDoc->m_styleMap->add(sa);
    target = result.style;
    return result.registered;
}

bool CZVTable::setSa(CZVF_StyleAttributes* sa)
{
    if (!m_pDoc || !sa) return false;
    return attachStyle(m_pSa, sa);
}

bool CZVTable::set_HeadSa(CZVF_StyleAttributes* sa)
{
    if (!m_pDoc || !sa) return false;
    return attachStyle(m_pHeadSa, sa);
}

bool CZVTable::SetColumnSa(int column, CZVF_StyleAttributes* sa)
{
    if (!m_pDoc || !sa || column < 0 || static_cast<std::size_t>(column) >= m_columns.size()) return false;
    return attachStyle(m_columns[static_cast<std::size_t>(column)].m_pSa, sa);
}

// The row record is made before the set is registered: if making it throws,
// the set has not been taken over and is still the caller's to delete.
bool CZVTable::SetRowSa(int row, CZVF_StyleAttributes* sa)
{
    if (!m_pDoc || !sa) return false;
    return attachStyle(findOrMakeRow(row).m_pSa, sa);
}

bool CZVTable::SetCellSa(int row, int column, CZVF_StyleAttributes* sa)
{
    if (!m_pDoc || !sa || column < 0 || column >= m_nCols) return false;
    return attachStyle(rowWithCells(row).cell(column).m_pSa, sa);
}
