// Placeholder until the table model lands.
#include <dez/table.h>
#include <dez/style.h>

CZVTable::CZVTable() = default;
CZVTable::CZVTable(int, int) {}
CZVTable::~CZVTable() = default;
void CZVTable::setName(CString) {}
void CZVTable::setDefaultRowHeight(int) {}
void CZVTable::setDefaultHeadHeight(int) {}
void CZVTable::setDefaultColWidth(int) {}
void CZVTable::setColumnWidth(int, int) {}
void CZVTable::setRowHeight(int, int) {}
void CZVTable::setCellText(int, int, CString) {}
void CZVTable::setHeadRows(int) {}
void CZVTable::addHeadMerge(int, int, int, int) {}
void CZVTable::addMerge(int, int, int, int) {}
void CZVTable::SetRows(int) {}
void CZVTable::SetCols(int) {}
bool CZVTable::setSa(CZVF_StyleAttributes*) { return false; }
bool CZVTable::set_HeadSa(CZVF_StyleAttributes*) { return false; }
bool CZVTable::SetColumnSa(int, CZVF_StyleAttributes*) { return false; }
bool CZVTable::SetRowSa(int, CZVF_StyleAttributes*) { return false; }
bool CZVTable::SetCellSa(int, int, CZVF_StyleAttributes*) { return false; }
void CZVTable::save(CM_FileBuffer*) {}
