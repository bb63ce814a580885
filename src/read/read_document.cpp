// The error and warning types, and readDocument() on top of the pull reader.
#include <dez/read.h>

#include <utility>

namespace dez {

namespace {

// Gives the "file:line:column: " prefix of a message. A line of zero or below gives only "file: ",
// which is how errors without a position (an empty file, out of memory) are printed.
std::string position(const std::string& file, int line, int column)
{
    if (line <= 0) return file + ": ";
    return file + ':' + std::to_string(line) + ':' + std::to_string(column) + ": ";
}

// Drains the reader into one Document, table by table, sorting each row into headRows or bodyRows
// by the section it came with. The warnings are read only after the last row, because the reader's
// list grows as later batches arrive.
Document collect(Reader reader)
{
    Document document;
    document.lastModified = reader.lastModified();
    document.styles = reader.styles();
    Table table;
    while (reader.nextTable(table)) {
        Row row;
        Section section;
        while (reader.nextRow(row, section))
            (section == Section::Head ? table.headRows : table.bodyRows).push_back(std::move(row));
        document.tables.push_back(std::move(table));
        // The table was moved from, so it is reset before the next table and its rows are filled
        // in.
        table = Table {};
    }
    for (const Warning& warning : reader.warnings()) document.warnings.push_back(warning.toString());
    return document;
}

}  // namespace

// what() carries the position prefix and the message together; the parts are also kept separately
// for callers that want them.
ReadError::ReadError(std::string file, int line, int column, const std::string& message, bool needsCodePage)
    : std::runtime_error(position(file, line, column) + message),
      m_file(std::move(file)),
      m_line(line),
      m_column(column),
      m_message(message),
      m_needsCodePage(needsCodePage)
{
}

std::string Warning::toString() const
{
    return position(file, line, column) + message;
}

Document readDocument(const std::string& path, const ReadOptions& options)
{
    return collect(Reader::open(path, options));
}

Document readDocumentFromMemory(std::string_view bytes, const ReadOptions& options, const std::string& name)
{
    return collect(Reader::fromMemory(bytes, options, name));
}

}  // namespace dez
