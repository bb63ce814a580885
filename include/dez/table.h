// CZVTable: one table of a document, with its texts, sizes, head rows, merge blocks and styles.
#ifndef DEZ_TABLE_H
#define DEZ_TABLE_H

#include <dez/cstring.h>
#include <dez/export.h>

class CM_FileBuffer;
class CZVF;
class CZVF_StyleAttributes;

// Placeholder: the table's fields are filled in with the table model.
class DEZ_API CZVTable {
public:
    CZVTable();
    CZVTable(int rows, int cols);
    virtual ~CZVTable();
    CZVTable(const CZVTable&) = delete;
    CZVTable& operator=(const CZVTable&) = delete;

    void setName(CString name);
    void setDefaultRowHeight(int height);
    void setDefaultHeadHeight(int height);
    void setDefaultColWidth(int width);
    void setColumnWidth(int column, int width);
    void setRowHeight(int row, int height);
    void setCellText(int row, int column, CString text);
    void setHeadRows(int count);
    void addHeadMerge(int top, int left, int bottom, int right);
    void addMerge(int top, int left, int bottom, int right);
    void SetRows(int count);
    void SetCols(int count);

    bool setSa(CZVF_StyleAttributes* sa);
    bool set_HeadSa(CZVF_StyleAttributes* sa);
    bool SetColumnSa(int column, CZVF_StyleAttributes* sa);
    bool SetRowSa(int row, CZVF_StyleAttributes* sa);
    bool SetCellSa(int row, int column, CZVF_StyleAttributes* sa);

protected:
    // Writes the Table element; called by the document while it saves.
    void save(CM_FileBuffer* out);

private:
    friend class CZVF;

    CZVF* m_pDoc = nullptr;
};

#endif
