// The table view: every table of a document as its outputs show it. Included
// by <dez/read.h>; part of the dez_read library.
//
// A TableView reads through a Reader and applies the document's rules once,
// so that every output (a page, CSV, a workbook, a summary) shows the same
// thing:
// - each cell's effective style, combined from the table's, the column's,
//   the row's and the cell's style (each attribute from the most specific
//   style that sets it), handed out as a small index into styles();
// - merge blocks checked under one policy: a block that is inverted, lies
//   outside its part of the table (head or body) or overlaps a block kept
//   before it is left out with a warning; a kept block marks its first cell
//   with its spans and hides the cells it covers;
// - rows longer than the table's columns: the table widens to its widest
//   row, with one warning per table, so no cell is dropped.
// Rows come out in order, each exactly width() cells wide, one at a time:
// the reader's first pass counts each part's rows and finds the widest row,
// so the table's width and the fate of every merge block are known before
// its first row, and the view holds no more than the reader does. Further
// facts known before the first row (about each column, say) come the same
// way, from the first pass through Table.
#ifndef DEZ_TABLE_VIEW_H
#define DEZ_TABLE_VIEW_H

#include <dez/read.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dez {

// Where a cell stands among the table's kept merge blocks.
enum class CellPlace : unsigned char {
    Shown,       // no block covers it
    BlockStart,  // the first (top left) cell of a block: it shows for the block
    Hidden       // under a block, not its first cell: outputs that merge do not show it
};

// One cell of a view row.
struct ViewCell {
    std::string text;
    // Index into TableView::styles(); 0 is the style that sets nothing.
    std::uint32_t style = 0;
    CellPlace place = CellPlace::Shown;
    // For BlockStart: the block's height in rows and width in columns.
    int rowSpan = 1, colSpan = 1;
    // The cell's column, from 0.
    int column = 0;
};

// One row as every output shows it.
struct ViewRow {
    Section section = Section::Body;
    // Counted from the table's top, head rows included (as merge blocks count).
    int number = 0;
    int line = 0;  // where the row's start tag stands in the file
    // Exactly TableView::width() cells, in column order; a cell the file does
    // not hold is empty. With ViewOptions::listHidden false, the cells hidden
    // under a merge block are left out.
    std::vector<ViewCell> cells;
};

struct ViewOptions {
    // Combine styles; false: every cell has style 0 (outputs that show no
    // styles save the work).
    bool styles = true;
    // Apply merge blocks; false: every cell is Shown and no block is checked
    // (outputs that have no merged cells).
    bool mergeBlocks = true;
    // The text of a cell hidden under a merge block is emptied, with one
    // warning per table that counts such texts. Outputs that have no merged
    // cells (CSV) keep the texts instead: nothing is lost there.
    bool hideCoveredTexts = true;
    // List the cells hidden under merge blocks; false leaves them out of
    // ViewRow::cells (a cell's column says where it stands), so that a row
    // costs its shown cells and the blocks over it, not the table's width:
    // for outputs that skip hidden cells anyway.
    bool listHidden = true;
};

// Reads a document table by table and row by row, as described above. Every
// error throws ReadError; what the view leaves out or changes is a Warning.
class DEZ_READ_API TableView {
public:
    explicit TableView(Reader reader, const ViewOptions& options = {});
    TableView(TableView&&) noexcept;
    TableView& operator=(TableView&&) noexcept;
    ~TableView();

    // Opens a file as Reader::open does.
    static TableView open(const std::string& path, const ReadOptions& readOptions = {},
                          const ViewOptions& options = {});

    const Reader& reader() const;

    // Moves to the next table; false after the last. table() then holds its
    // options and columns (head and body rows stay empty); the columns are
    // widened to width() with columns that set nothing (width -1, no style),
    // and so are its decimalColumns.
    bool nextTable();
    const Table& table() const;
    // The table's position, from 1.
    int position() const;
    // The number of columns the file declares for the current table.
    int declaredColumns() const;
    // Cells per row: the declared columns or the widest row, the larger.
    int width() const;

    // The next row of the current table, head rows first; false after its
    // last row.
    bool nextRow(ViewRow& row);

    // The combined styles handed out so far, by index. [0] sets nothing. The
    // list only grows; an index, once given, keeps its style. Colours are as
    // the reader gives them.
    const std::vector<Style>& styles() const;

    // The reader's warnings and the view's own, in the order they arose.
    const std::vector<Warning>& warnings() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The fate of a merge block under the view's rule.
enum class BlockFate : unsigned char {
    Kept,
    OneCell,  // merges nothing, and keeps no later block out
    Inverted,
    Outside,
    Overlaps,
};

// The fate of each block of a part (head or body) whose rows are firstRow to
// endRow - 1, counted from the top of the table as blocks count them, in a
// table of `columns` columns. Blocks are taken in file order; a block is left
// out when it is inverted, lies outside its part, or overlaps a block kept
// before it. Costs O(n log² n) time and O(n) memory for n blocks, whatever
// their sizes.
DEZ_READ_API std::vector<BlockFate> decideMergeBlocks(const std::vector<MergeBlock>& blocks, int columns, int firstRow,
                                                      long long endRow);

// Why a block is left out: "merge block (top 1, left 0, right 4, bottom 2)
// is inverted", "... lies outside the table part (rows 0 to 1, columns 0 to
// 2)", "... overlaps an earlier block"; "" for a block kept or of one cell.
DEZ_READ_API std::string mergeBlockProblem(const MergeBlock& block, BlockFate fate, int columns, int firstRow,
                                           long long endRow);

// The style a cell shows: the table's, then the column's, the row's and the
// cell's, each attribute taken from the most specific style that sets it.
// Null arguments are styles not set. The result has no id or position.
DEZ_READ_API Style combineStyles(const Style* table, const Style* column, const Style* row, const Style* cell);

}  // namespace dez

#endif
