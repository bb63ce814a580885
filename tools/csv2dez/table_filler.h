// Streams CSV records into a table, row by row, and measures its columns.
#ifndef CSV2DEZ_TABLE_FILLER_H
#define CSV2DEZ_TABLE_FILLER_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CZVTable;

namespace csv2dez {

// What the layout needs to know about one column once all rows are in.
struct ColumnStats {
    int widestText = 0;          // page width in pixels of its widest line, head rows (bold) included
    std::size_t bodyValues = 0;  // non-empty values below the head rows
    bool bodyAllNumbers = true;  // every one of those values is a number
};

// Holds only the record being read; every finished record goes straight into
// the table. A record wider than any before raises the table's column count;
// rows already made keep their shorter cell lists, which the table writes out
// with empty cells, so ragged input needs no second pass.
class TableFiller {
public:
    // `headRows` rows at the top are left out of the number test and
    // measured in bold, as the page draws them.
    TableFiller(CZVTable& table, int headRows);

    // Appends a field to the record being read.
    void addField(std::string_view text);
    // Stores the record as the table's next row. Throws std::length_error
    // when the table cannot hold another row.
    void endRecord();
    // Sets the table's row count; call once after the last record.
    void finish();

    int rows() const { return m_rows; }
    // Rows below the head rows: the records of data.
    int bodyRows() const { return m_rows > m_headRows ? m_rows - m_headRows : 0; }
    int columns() const { return static_cast<int>(m_columns.size()); }
    const std::vector<ColumnStats>& columnStats() const { return m_columns; }

private:
    CZVTable& m_table;
    int m_headRows;
    int m_rows = 0;
    std::vector<ColumnStats> m_columns;
    // Fields of the current record; the slots are reused from record to record.
    std::vector<std::string> m_fields;
    std::size_t m_fieldCount = 0;
};

}  // namespace csv2dez

#endif
