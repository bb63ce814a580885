// Reading documents back: a document model of plain value types, a streaming
// pull reader for files of any size, and readDocument() built on it.
// Part of the dez_read library (dez::read); the writer does not depend on it.
#ifndef DEZ_READ_H
#define DEZ_READ_H

#include <dez/export.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dez {

// One cell: its text as read (references decoded) and the id of the style
// the file names for it (empty: none).
struct Cell {
    std::string text;
    std::string styleId;
};

struct Row {
    std::string styleId;
    std::vector<Cell> cells;
    int line = 0;  // where the row's start tag stands in the file
};

struct Column {
    int width = -1;  // -1: not set
    std::string styleId;
};

// As written, unchecked (blocks may be inverted, negative or outside the
// table). Rows count from the top of the whole table, head rows included:
// the row numbers the host gave setCellText, for head and body blocks alike.
// Right and bottom are inclusive.
struct MergeBlock {
    int top = 0, left = 0, right = 0, bottom = 0;
    int line = 0, column = 0;  // where the block stands in the file
};

// One border position of a style.
struct Border {
    std::optional<int> width;
    std::optional<std::string> color;  // "#rrggbb"
    std::optional<int> lineStyle;
};

// Positions of Style::borders, in the order the file writes them.
enum BorderPosition {
    BorderTop,
    BorderLeft,
    BorderBottom,
    BorderRight,
    BorderDiagonalLeft,
    BorderDiagonalRight
};

// A style as written: every attribute is absent unless the file holds it.
// Colours are "#rrggbb", alignments are codes (0 left/top, 1 center/middle,
// 2 right/bottom, or the number written).
struct Style {
    std::string id;
    // c:Font
    std::optional<std::string> fontName;
    std::optional<int> fontSize;
    std::optional<std::string> fontColor;
    std::optional<bool> bold;
    std::optional<int> weight;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<bool> strikethrough;
    // c:Borders
    std::array<Border, 6> borders;
    // c:Interior
    std::optional<std::string> backgroundColor;
    std::optional<int> pattern;
    std::optional<std::string> patternColor;
    // c:Alignment
    std::optional<int> horizontal;
    std::optional<int> vertical;
    std::optional<bool> wrapText;
    std::optional<int> rotate;
    std::optional<int> lineSpace;
    std::optional<bool> shrink;
    std::optional<bool> clip;
    // c:Protection
    std::optional<bool> hidden;
    std::optional<bool> locked;
    // c:NumberFormat
    std::optional<std::string> numberFormat;

    int line = 0, column = 0;  // where the c:Style element stands
};

struct Table {
    std::string name, styleId;
    int rowHeight = 0, headRowHeight = 0, columnWidth = 0;
    std::vector<Column> columns;
    std::vector<Row> headRows, bodyRows;
    std::vector<MergeBlock> headMerges, bodyMerges;
    bool headVertical = true, headHorizontal = true, bodyVertical = true, bodyHorizontal = true;
    // From the reader's first pass, known before the first row: the number
    // of head and body rows, and the most cells any row holds.
    long long headRowCount = 0, bodyRowCount = 0, widestRow = 0;
    int line = 0, column = 0;  // where the Table element stands
};

struct Document {
    std::string lastModified;
    std::vector<Style> styles;
    std::vector<Table> tables;
    std::vector<std::string> warnings;  // "FILE:LINE:COLUMN: message"
};

// How far reading has come, for a progress display. A reader reads the
// file twice: pass 1 checks it and finds each table's options (which stand
// after its rows), pass 2 hands out the rows.
struct ReadProgress {
    int pass = 1;
    int passes = 2;
    long long bytesRead = 0;    // in this pass
    long long bytesTotal = -1;  // -1: not known
};

struct ReadOptions {
    // The file's code page (an iconv name). Empty: the file must be UTF-8.
    std::string codePage;
    // Read texts with a bare '&' or '<' literally up to the closing tag on
    // the same line, as files from writers that did not escape need.
    bool recover = false;
    // Called on the caller's thread as reading goes on: during pass 1 after
    // each chunk of about 256 KiB (within Reader::open), during pass 2 as
    // rows are handed out. Empty: not called.
    std::function<void(const ReadProgress&)> progress;
};

// The file is not a document of this format, or cannot be read. what() is
// "FILE:LINE:COLUMN: message", or "FILE: message" for an error that has no
// place in the file (line() is 0), such as a file that cannot be opened or
// is empty.
class DEZ_READ_API ReadError : public std::runtime_error {
public:
    ReadError(std::string file, int line, int column, const std::string& message);
    const std::string& file() const noexcept { return m_file; }
    int line() const noexcept { return m_line; }
    int column() const noexcept { return m_column; }
    // The message without the position.
    const std::string& message() const noexcept { return m_message; }

private:
    std::string m_file;
    int m_line;
    int m_column;
    std::string m_message;
};

// Something the reader passed over or could not resolve; reading goes on.
struct DEZ_READ_API Warning {
    enum class Kind {
        UnknownName,     // an element or attribute this version does not know, skipped
        UndefinedStyle,  // a t:styleID that names no style
        Recovered,       // a text read literally (ReadOptions::recover)
        MergeBlock,      // a merge block left out, or texts under blocks not shown (TableView)
        LongRow,         // rows longer than the table's columns: the table widened (TableView)
        Other,
    };
    Kind kind = Kind::Other;
    std::string file;
    int line = 0, column = 0;
    std::string message;
    // "FILE:LINE:COLUMN: message"
    std::string toString() const;
};

// Which part of a table a row belongs to.
enum class Section {
    Head,
    Body
};

// A pull reader: open, then the document information and the styles, then
// table after table and, within a table, row after row. A table's columns,
// options and merge blocks are known before its first row. At most one row
// and the styles are held at a time. Every error throws ReadError.
class DEZ_READ_API Reader {
public:
    // Opens a file; "-" reads standard input. Standard input, a pipe or a
    // device is copied to a private temporary file while the first pass
    // reads it, since a table's options stand after its rows; the copy stops
    // where the first error does.
    static Reader open(const std::string& path, const ReadOptions& options = {});
    // Reads bytes held by the caller, who keeps them alive while reading.
    static Reader fromMemory(std::string_view bytes, const ReadOptions& options = {},
                             const std::string& name = "<memory>");

    Reader(Reader&&) noexcept;
    Reader& operator=(Reader&&) noexcept;
    ~Reader();

    const std::string& fileName() const;
    const std::string& lastModified() const;
    const std::vector<Style>& styles() const;
    // How many tables the document holds, known from the first pass.
    int tableCount() const;

    // Moves to the next table and fills `table` with everything but its rows
    // (headRows and bodyRows stay empty). False after the last table.
    bool nextTable(Table& table);
    // The next row of the current table, head rows first. False after the
    // table's last row.
    bool nextRow(Row& row, Section& section);

    // The warnings so far, in file order.
    const std::vector<Warning>& warnings() const;

private:
    struct Impl;
    explicit Reader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// The whole document in memory. Throws ReadError.
DEZ_READ_API Document readDocument(const std::string& path, const ReadOptions& options = {});
DEZ_READ_API Document readDocumentFromMemory(std::string_view bytes, const ReadOptions& options = {},
                                             const std::string& name = "<memory>");

}  // namespace dez

#include <dez/table_view.h>

#endif
