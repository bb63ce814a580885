#include "to_html.h"

#include "common.h"
#include "html_style.h"
#include "layout/text_width.h"
#include "merge_blocks.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <vector>

namespace dez::tool {

namespace {

// The page's own rules. Rules on plain elements sit in :where() so that they
// weigh nothing: a cell's class (.sN) always wins, whatever the order.
constexpr const char* kBaseCss =
    ":root{font-family:\"DejaVu Sans\",sans-serif;font-size:10pt;color:#000;background:#fff}\n"
    "body{margin:16px}\n"
    "h1{font-size:14pt}\n"
    "h2{font-size:12pt;margin:24px 0 8px}\n"
    ":where(table.dez){border-collapse:collapse;table-layout:fixed}\n"
    ":where(table.dez) td{padding:1px 4px;overflow:hidden;text-overflow:ellipsis;white-space:pre;vertical-align:bottom;"
    "box-sizing:border-box;text-align:left}\n"
    ":where(table.dez) > tbody > tr > td{height:var(--row-height)}\n"
    ":where(table.dez) > thead > tr > td{height:var(--head-row-height);background:#fff}\n"
    ":where(table.dez) > thead{position:sticky;top:0;z-index:1}\n"
    ":where(table.dez td) > span{display:inline-block;transform:rotate(var(--dez-rotate,0deg))}\n"
    ":where(table.head-v) > thead > tr > td{border-left:1px solid #c8c8c8;border-right:1px solid #c8c8c8}\n"
    ":where(table.head-h) > thead > tr > td{border-top:1px solid #c8c8c8;border-bottom:1px solid #c8c8c8}\n"
    ":where(table.body-v) > tbody > tr > td{border-left:1px solid #c8c8c8;border-right:1px solid #c8c8c8}\n"
    ":where(table.body-h) > tbody > tr > td{border-top:1px solid #c8c8c8;border-bottom:1px solid #c8c8c8}\n"
    "@media print{:where(table.dez) > thead{position:static}nav{display:none}}\n";

// Scripts, frames, fonts, images and every remote load are forbidden; the
// page's own styles are inline.
constexpr const char* kPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; script-src 'none'; object-src 'none'; base-uri 'none'; "
    "form-action 'none'";

struct HtmlOptions {
    FileOptions files;
};

constexpr int kDefaultColumnWidth = 100;

// The width in pixels the page gives a column.
int shownWidth(const Table& table, const Column& column)
{
    const int defaultWidth = table.columnWidth > 0 ? std::min(table.columnWidth, 100000) : kDefaultColumnWidth;
    return column.width >= 0 ? std::min(column.width, 100000) : defaultWidth;
}

// Whether `text` is wider than a cell `width` pixels wide shows, by the rule
// csv2dez sizes columns with. It measures bold, the wider face, so that a cut
// text is never missed.
bool isCut(const std::string& text, long long width)
{
    return dez::layout::textWidth(text, true) + dez::layout::kCellPadding > width;
}

// Writes one table part (head or body) row by row. Its merge blocks are
// decided once the part's row count is known; when the reader cannot say it
// before the rows, rows wait until every block that could be kept has ended
// above them (only as many rows as the tallest such block spans are held).
class PartWriter {
public:
    PartWriter(Spool& out, StyleClasses& classes, const Table& table, const std::vector<MergeBlock>& blocks,
               int firstRow, long long knownEndRow, const char* part)
        : m_out(out),
          m_classes(classes),
          m_table(table),
          m_blocks(blocks),
          m_columns(static_cast<int>(table.columns.size())),
          m_firstRow(firstRow),
          m_received(firstRow),
          m_next(firstRow),
          m_part(part),
          m_plainClasses(table.columns.size()),
          m_plainStamps(table.columns.size(), 0)
    {
        m_leftEdges.reserve(table.columns.size() + 1);
        m_leftEdges.push_back(0);
        for (const Column& column : table.columns)
            m_leftEdges.push_back(m_leftEdges.back() + shownWidth(table, column));
        if (knownEndRow != kRowsUnknown) {
            decide(knownEndRow);
            return;
        }
        // The last row a block that may be kept covers.
        long long last = -1;
        for (const MergeBlock& b : m_blocks)
            if (b.top <= b.bottom && b.left <= b.right && b.top >= m_firstRow && b.left >= 0 && b.right < m_columns)
                last = std::max<long long>(last, b.bottom);
        m_holdUntil = last;
        if (m_received > m_holdUntil) decide(kRowsUnknown);
    }

    void add(Row&& row)
    {
        ++m_received;
        if (m_decided) {
            write(row);
            return;
        }
        m_waiting.push_back(std::move(row));
        if (m_received > m_holdUntil) {
            decide(kRowsUnknown);
            flush();
        }
    }

    void finish()
    {
        if (!m_decided) decide(m_received);
        flush();
        for (std::size_t i = 0; i < m_blocks.size(); ++i) {
            const std::string problem = mergeBlockProblem(m_blocks[i], m_fates[i], m_columns, m_firstRow, m_received);
            if (!problem.empty()) warn(m_table.name + ": " + m_part + " " + problem + "; left out");
        }
    }

    int endRow() const { return m_received; }
    // Rows with more cells than the table has columns (the extra cells are not shown).
    long long longRows() const { return m_longRows; }

private:
    void decide(long long endRow)
    {
        m_fates = decideMergeBlocks(m_blocks, m_columns, m_firstRow, endRow);
        for (std::size_t i = 0; i < m_blocks.size(); ++i)
            if (m_fates[i] == BlockFate::Kept) m_starting.push_back(&m_blocks[i]);
        std::stable_sort(m_starting.begin(), m_starting.end(),
                         [](const MergeBlock* a, const MergeBlock* b) { return a->top < b->top; });
        m_decided = true;
    }

    void flush()
    {
        for (const Row& row : m_waiting) write(row);
        m_waiting.clear();
    }

    // The class of column c's cell in a row of the given style without a
    // style of its own, kept while rows share a style.
    int plainClass(std::size_t c, const std::string& rowStyle)
    {
        if (m_plainStamps[c] != m_plainStamp) {
            static const std::string none;
            m_plainClasses[c] = m_classes.classFor(m_table.styleId, m_table.columns[c].styleId, rowStyle, none);
            m_plainStamps[c] = m_plainStamp;
        }
        return m_plainClasses[c];
    }

    void writeCell(const Row& row, std::size_t c, const MergeBlock* anchor)
    {
        const Cell* cell = c < row.cells.size() ? &row.cells[c] : nullptr;
        const int number = cell && !cell->styleId.empty() ? m_classes.classFor(
                               m_table.styleId, m_table.columns[c].styleId, row.styleId, cell->styleId)
                                                          : plainClass(c, row.styleId);
        m_line += "<td";
        if (number > 0) m_line += " class=\"s" + std::to_string(number) + "\"";
        if (anchor) {
            if (anchor->bottom > anchor->top)
                m_line += " rowspan=\"" + std::to_string(anchor->bottom - anchor->top + 1) + "\"";
            if (anchor->right > anchor->left)
                m_line += " colspan=\"" + std::to_string(anchor->right - anchor->left + 1) + "\"";
        }
        // A text the cell cuts (with an ellipsis) shows whole as the cell's tooltip.
        const int span = anchor ? anchor->right - anchor->left + 1 : 1;
        if (cell && !cell->text.empty() && isCut(cell->text, spanWidth(c, span))) {
            m_line += " title=\"";
            appendEscaped(m_line, cell->text);
            m_line += '"';
        }
        m_line += '>';
        if (cell && !cell->text.empty()) {
            const bool box = m_classes.rotates(number);
            if (box) m_line += "<span>";
            appendEscaped(m_line, cell->text);
            if (box) m_line += "</span>";
        }
        m_line += "</td>";
    }

    // The width of `span` columns from `first`, at least one.
    long long spanWidth(std::size_t first, int span) const
    {
        const std::size_t last = std::min(m_table.columns.size(), first + static_cast<std::size_t>(std::max(span, 1)));
        return m_leftEdges[last] - m_leftEdges[first];
    }

    // Costs the row's cells and live blocks, not the table's columns: the
    // columns under a block are skipped as one range.
    void write(const Row& row)
    {
        const int r = m_next++;
        while (!m_ends.empty() && m_ends.top().first < r) {
            m_live.erase(m_ends.top().second);
            m_ends.pop();
        }
        while (m_nextStarting < m_starting.size() && m_starting[m_nextStarting]->top <= r) {
            const MergeBlock* b = m_starting[m_nextStarting++];
            m_live.emplace(b->left, b);
            m_ends.emplace(b->bottom, b->left);
        }
        if (row.cells.size() > static_cast<std::size_t>(m_columns)) ++m_longRows;
        if (!m_plainKnown || row.styleId != m_plainRowStyle) {
            ++m_plainStamp;
            m_plainRowStyle = row.styleId;
            m_plainKnown = true;
        }

        m_line.assign("<tr>");
        std::size_t c = 0;
        for (const auto& [left, block] : m_live) {
            for (; c < static_cast<std::size_t>(left); ++c) writeCell(row, c, nullptr);
            if (block->top == r) writeCell(row, c, block);
            c = static_cast<std::size_t>(block->right) + 1;
        }
        for (; c < static_cast<std::size_t>(m_columns); ++c) writeCell(row, c, nullptr);
        m_line += "</tr>\n";
        m_out << m_line;
    }

    Spool& m_out;
    StyleClasses& m_classes;
    const Table& m_table;
    const std::vector<MergeBlock>& m_blocks;
    const int m_columns;
    const int m_firstRow;
    int m_received;  // rows seen, counted from the table's top
    int m_next;      // the next row to write
    const char* m_part;

    long long m_holdUntil = -1;  // while undecided, rows wait until this one has arrived
    bool m_decided = false;
    std::vector<BlockFate> m_fates;
    std::vector<const MergeBlock*> m_starting;  // kept blocks by top
    std::size_t m_nextStarting = 0;
    std::map<int, const MergeBlock*> m_live;  // kept blocks over the current row, by left column
    std::priority_queue<std::pair<int, int>, std::vector<std::pair<int, int>>, std::greater<>> m_ends;  // bottom, left
    std::vector<Row> m_waiting;

    std::vector<long long> m_leftEdges;  // where each column starts on the page, and where the last ends
    std::string m_line;
    std::vector<int> m_plainClasses;
    std::vector<unsigned> m_plainStamps;
    unsigned m_plainStamp = 1;
    std::string m_plainRowStyle;
    bool m_plainKnown = false;
    long long m_longRows = 0;
};

std::string displayName(const std::string& file)
{
    if (file == "-") return "standard input";
    const auto slash = file.find_last_of('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

void run(const HtmlOptions& options)
{
    const std::string& file = options.files.files.front();
    Output output(options.files.output, options.files.files);
    Reader reader = openReader(file, options.files.readOptions());
    StyleClasses classes(reader);

    // The page's head (its styles, the list of tables) is known only at the
    // end; the tables wait in a spool.
    Spool body;
    std::vector<std::string> names;
    Table table;
    Row row;
    Section section;
    std::string text;
    try {
        while (reader.nextTable(table)) {
            names.push_back(table.name);
            const std::string anchor = "table-" + std::to_string(names.size());
            text.assign("<section id=\"" + anchor + "\">\n<h2>");
            appendEscaped(text, table.name);
            text += "</h2>\n<table class=\"dez";
            if (table.headVertical) text += " head-v";
            if (table.headHorizontal) text += " head-h";
            if (table.bodyVertical) text += " body-v";
            if (table.bodyHorizontal) text += " body-h";
            long long totalWidth = 0;
            std::string cols = "<colgroup>";
            for (const Column& column : table.columns) {
                const int width = shownWidth(table, column);
                totalWidth += width;
                cols += "<col style=\"width:" + std::to_string(width) + "px\">";
            }
            cols += "</colgroup>\n";
            text += "\" style=\"width:" + std::to_string(totalWidth) + "px;--row-height:"
                    + std::to_string(std::clamp(table.rowHeight, 0, 10000)) + "px;--head-row-height:"
                    + std::to_string(std::clamp(table.headRowHeight, 0, 10000)) + "px\">\n" + cols;
            body << text;

            const std::optional<PartRows> counts = rowCounts(reader, table);
            const long long headEnd = counts ? counts->head : kRowsUnknown;
            const auto bodyEnd = [&](int firstRow) { return counts ? firstRow + counts->body : kRowsUnknown; };
            std::unique_ptr<PartWriter> head, rows;
            head = std::make_unique<PartWriter>(body, classes, table, table.headMerges, 0, headEnd, "head");
            bool inHead = true;
            body << "<thead>\n";
            while (reader.nextRow(row, section)) {
                if (section == Section::Body && inHead) {
                    head->finish();
                    body << "</thead>\n<tbody>\n";
                    rows = std::make_unique<PartWriter>(body, classes, table, table.bodyMerges, head->endRow(),
                                                        bodyEnd(head->endRow()), "body");
                    inHead = false;
                }
                (inHead ? head : rows)->add(std::move(row));
            }
            if (inHead) {
                head->finish();
                body << "</thead>\n<tbody>\n";
                rows = std::make_unique<PartWriter>(body, classes, table, table.bodyMerges, head->endRow(),
                                                    bodyEnd(head->endRow()), "body");
            }
            rows->finish();
            body << "</tbody>\n</table>\n</section>\n";
            if (const long long extra = head->longRows() + rows->longRows())
                warn(table.name + ": " + std::to_string(extra) + " rows have more cells than the table's "
                     + std::to_string(table.columns.size()) + " columns; the extra cells are not shown");
        }
    } catch (const ReadError& error) {
        throw Failure(error.what());
    }
    warnAll(reader);

    std::string page =
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"";
    page += kPolicy;
    page += "\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    appendEscaped(page, displayName(file));
    page += "</title>\n<style>\n";
    page += kBaseCss;
    page += classes.css();
    page += "</style>\n</head>\n<body>\n<h1>";
    appendEscaped(page, displayName(file));
    page += "</h1>\n";
    if (names.size() > 1) {
        page += "<nav>\n<ul>\n";
        for (std::size_t i = 0; i < names.size(); ++i) {
            page += "<li><a href=\"#table-" + std::to_string(i + 1) + "\">";
            appendEscaped(page, names[i].empty() ? "Table " + std::to_string(i + 1) : names[i]);
            page += "</a></li>\n";
        }
        page += "</ul>\n</nav>\n";
    }
    output << page;
    body.copyTo(output);
    output << "</body>\n</html>\n";
    output.commit();
}

}  // namespace

void addToHtml(CLI::App& app)
{
    auto options = std::make_shared<HtmlOptions>();
    CLI::App* command = app.add_subcommand("to-html", "Write a document as one self-contained HTML page");
    addFileOptions(*command, options->files, OneFile | WithOutput | ReadingOptions,
                   "Page to write; - or none: standard output");
    command->callback([options] { run(*options); });
}

}  // namespace dez::tool
