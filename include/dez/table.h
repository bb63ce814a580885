// CZVTable: one table of a document, with its texts, sizes, head rows, merge blocks and styles.
#ifndef DEZ_TABLE_H
#define DEZ_TABLE_H

#include <dez/cstring.h>
#include <dez/export.h>

#include <memory>
#include <vector>

class CM_FileBuffer;
class CZVF;
class CZVF_StyleAttributes;
class CZVTableColumn;
class CZVTableRow;

namespace dez::detail {
class RowIndex;
class TableAccess;
struct TableSaveContext;
}  // namespace dez::detail

// A grid of rows and columns. Every column has a record from the moment the
// column count is set; a row gets a record only when an operation touches it.
// Rows 0 to the head row count - 1 form the head, the rest of the first
// row count rows the body; a negative head row count counts as none, so no
// row below 0 is written. Calls with a column outside the table are ignored;
// negative counts write nothing.
class DEZ_API CZVTable {
public:
    // 20 rows and 10 columns.
    CZVTable();
    CZVTable(int rows, int cols);
    virtual ~CZVTable();
    CZVTable(const CZVTable&) = delete;
    CZVTable& operator=(const CZVTable&) = delete;

    // Replaces the serial name "ID100000", "ID100001", ... given at construction.
    void setName(CString name);
    void setDefaultRowHeight(int height);
    void setDefaultHeadHeight(int height);
    void setDefaultColWidth(int width);
    void setColumnWidth(int column, int width);
    // Makes the row's record; the height itself is kept but not written.
    void setRowHeight(int row, int height);
    void setCellText(int row, int column, CString text);
    void setHeadRows(int count);
    void addHeadMerge(int top, int left, int bottom, int right);
    void addMerge(int top, int left, int bottom, int right);
    // Sets the row count only: row records are neither made nor removed.
    void SetRows(int count);
    // Replaces every column record, so earlier widths and column styles are
    // lost. Rows keep their cells; a row made before takes texts and cell
    // styles in the new columns too.
    void SetCols(int count);

    // Attach a style set to the table, its head rows, a column, a row or a
    // cell. True when the document holds the set: it took it over, or held it
    // already (attached before), or it belongs to another document, whose set
    // stays its own while this document uses an equal copy. Never delete a set
    // once an attach returned true for it. False when an equal registered set
    // is used instead (the given one stays the caller's) or when the call was
    // refused (no document, a null set, a column outside the table), in which
    // case nothing is stored.
    bool setSa(CZVF_StyleAttributes* sa);
    bool set_HeadSa(CZVF_StyleAttributes* sa);
    bool SetColumnSa(int column, CZVF_StyleAttributes* sa);
    bool SetRowSa(int row, CZVF_StyleAttributes* sa);
    bool SetCellSa(int row, int column, CZVF_StyleAttributes* sa);

protected:
    // Writes the Table element; called by the document while it saves.
    void save(CM_FileBuffer* out);

private:
    friend class dez::detail::TableAccess;

    // A merged range, kept in the order left, top, right, bottom.
    struct MergeBlock {
        int left;
        int top;
        int right;
        int bottom;
    };

    CZVTableRow& findOrMakeRow(int row);
    // The record of `row` with a cell for every column, made or grown as needed.
    CZVTableRow& rowWithCells(int row);
    // Registers `sa` with the document and points `target` at the set to use.
    bool attachStyle(CZVF_StyleAttributes*& target, CZVF_StyleAttributes* sa);

    // The Table element of a save with `context`.
    void saveElement(CM_FileBuffer* out, const dez::detail::TableSaveContext& context);
    void save_Table(CM_FileBuffer* out);
    void save_TableHead(CM_FileBuffer* out);
    void save_TableBody(CM_FileBuffer* out);
    void save_TableRow(CM_FileBuffer* out, int row);
    void save_Option(CM_FileBuffer* out, bool showGrid);

    int m_nDefaultRowHeight = 20;
    int m_nDefaultHeadHeight = 22;
    int m_nDefaultColWidth = 100;
    CString m_strName;
    CZVF_StyleAttributes* m_pSa = nullptr;  // not owned
    int m_nRows;
    int m_nCols;
    std::vector<CZVTableColumn> m_columns;  // one per column, index = column number
    std::unique_ptr<dez::detail::RowIndex> m_rows;
    int m_nHeadRows = 0;
    std::vector<MergeBlock> m_headMerges;
    std::vector<MergeBlock> m_merges;
    CZVF* m_pDoc = nullptr;                     // set by CZVF::addTable
    CZVF_StyleAttributes* m_pHeadSa = nullptr;  // not owned
};

#endif
