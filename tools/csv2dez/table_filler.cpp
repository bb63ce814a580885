/*
 * Fills a table one CSV record at a time. addField copies each field into a reused slot, and
 * endRecord moves the fields into the table's next row while updating each column's width and
 * number statistics. finish sets the final row count once the last record is in.
 */
#include "table_filler.h"

#include "layout/text_width.h"
#include "text.h"

#include <dez/table.h>

#include <climits>
#include <stdexcept>
#include <utility>

namespace csv2dez {

TableFiller::TableFiller(CZVTable& table, int headRows) : m_table(table), m_headRows(headRows) {}

void TableFiller::addField(std::string_view text)
{
    // Slots are only ever added here, so a slot keeps its string's capacity for the field at the
    // same position in the next record.
    if (m_fieldCount == m_fields.size()) m_fields.emplace_back();
    std::string& field = m_fields[m_fieldCount++];
    field.assign(text.data(), text.size());
}

void TableFiller::endRecord()
{
    if (m_rows == INT_MAX) throw std::length_error("more rows than a table can hold");
    if (m_fieldCount > static_cast<std::size_t>(INT_MAX)) throw std::length_error("more columns than a table can hold");
    if (m_fieldCount > m_columns.size()) {
        // Only the column records are replaced; the widths and styles they
        // would lose are set after the last row.
        m_columns.resize(m_fieldCount);
        m_table.SetCols(static_cast<int>(m_fieldCount));
    }
    // With headRows 1, row 0 is a head row and rows 1 onward are body rows.
    const bool body = m_rows >= m_headRows;
    for (std::size_t c = 0; c < m_fieldCount; ++c) {
        std::string& field = m_fields[c];
        // An empty field sets no cell and counts toward neither the width, the value count nor the
        // number test.
        if (field.empty()) continue;
        ColumnStats& column = m_columns[c];
        // A column at the width cap cannot grow.
        if (column.widestText < dez::layout::kMaxColumnWidth) {
            const int width = dez::layout::textWidth(field, !body);
            if (width > column.widestText) column.widestText = width;
        }
        if (body) {
            ++column.bodyValues;
            if (column.bodyAllNumbers && !isNumber(field)) column.bodyAllNumbers = false;
        }
        m_table.setCellText(m_rows, static_cast<int>(c), CString(std::move(field)));
        // clear() leaves the moved-from slot in a known empty state for reuse.
        field.clear();
    }
    m_fieldCount = 0;
    ++m_rows;
}

void TableFiller::finish()
{
    m_table.SetRows(m_rows);
}

}  // namespace csv2dez
