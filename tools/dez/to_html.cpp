#include "to_html.h"

#include "common.h"
#include "html_style.h"
#include "merge_blocks.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <climits>
#include <deque>
#include <map>
#include <memory>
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
    ":where(table.dez) td{padding:1px 4px;overflow:hidden;white-space:pre;vertical-align:bottom;"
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

// Writes one table part (head or body) row by row. A merge block can only be
// kept or left out once it is known whether its last row exists, so rows wait
// while a block that starts at or above them is undecided: only as many rows
// as the tallest such block spans are ever held.
class PartWriter {
public:
    PartWriter(Spool& out, StyleClasses& classes, const Table& table, const std::vector<MergeBlock>& blocks,
               int firstRow, const char* part)
        : m_out(out),
          m_classes(classes),
          m_table(table),
          m_blocks(blocks),
          m_firstRow(firstRow),
          m_received(firstRow),
          m_next(firstRow),
          m_part(part),
          m_filter(static_cast<int>(table.columns.size())),
          m_marks(table.columns.size())
    {
        // The smallest top among blocks[i..]: rows above it wait for nothing.
        m_minTopFrom.assign(m_blocks.size() + 1, INT_MAX);
        for (std::size_t i = m_blocks.size(); i-- > 0;)
            m_minTopFrom[i] = std::min(m_minTopFrom[i + 1], m_blocks[i].top);
    }

    void add(Row&& row)
    {
        m_waiting.push_back(std::move(row));
        ++m_received;
        decide(false);
        flush();
    }

    void finish()
    {
        decide(true);
        flush();
    }

    int endRow() const { return m_received; }
    // Rows with more cells than the table has columns (the extra cells are not shown).
    long long longRows() const { return m_longRows; }

private:
    struct Mark {
        int rowSpan = 0, colSpan = 0;  // at a block's first cell
        bool covered = false;
    };

    void decide(bool ended)
    {
        const int columns = static_cast<int>(m_table.columns.size());
        while (m_decided < m_blocks.size()) {
            const MergeBlock& b = m_blocks[m_decided];
            const bool knowable = ended || b.bottom < m_received || b.top > b.bottom || b.left > b.right || b.left < 0
                                  || b.right >= columns || b.top < m_firstRow;
            if (!knowable) break;
            const std::string problem = m_filter.add(b, m_firstRow, m_received);
            if (problem.empty())
                m_pending.emplace(b.top, b);
            else
                warn(m_table.name + ": " + m_part + " " + problem + "; left out");
            ++m_decided;
        }
    }

    void flush()
    {
        while (!m_waiting.empty() && m_minTopFrom[m_decided] > m_next) {
            write(m_waiting.front());
            m_waiting.pop_front();
            ++m_next;
        }
    }

    void write(const Row& row)
    {
        const int r = m_next;
        for (auto it = m_pending.begin(); it != m_pending.end() && it->first <= r;) {
            m_active.push_back(it->second);
            it = m_pending.erase(it);
        }
        m_active.erase(
            std::remove_if(m_active.begin(), m_active.end(), [r](const MergeBlock& b) { return b.bottom < r; }),
            m_active.end());
        std::fill(m_marks.begin(), m_marks.end(), Mark {});
        for (const MergeBlock& b : m_active) {
            for (int c = b.left; c <= b.right; ++c) m_marks[static_cast<std::size_t>(c)].covered = true;
            if (b.top == r) {
                Mark& first = m_marks[static_cast<std::size_t>(b.left)];
                first.covered = false;
                first.rowSpan = b.bottom - b.top + 1;
                first.colSpan = b.right - b.left + 1;
            }
        }

        if (row.cells.size() > m_marks.size()) ++m_longRows;
        m_line.assign("<tr>");
        const std::string& tableStyle = m_table.styleId;
        // The classes of cells without a style of their own, kept while rows share a style.
        if (!m_plainKnown || row.styleId != m_plainRowStyle) {
            static const std::string none;
            for (std::size_t c = 0; c < m_plainClasses.size(); ++c)
                m_plainClasses[c] = m_classes.classFor(tableStyle, m_table.columns[c].styleId, row.styleId, none);
            m_plainRowStyle = row.styleId;
            m_plainKnown = true;
        }
        for (std::size_t c = 0; c < m_marks.size(); ++c) {
            const Mark& mark = m_marks[c];
            if (mark.covered) continue;
            const Cell* cell = c < row.cells.size() ? &row.cells[c] : nullptr;
            const int number = cell && !cell->styleId.empty() ? m_classes.classFor(
                                   tableStyle, m_table.columns[c].styleId, row.styleId, cell->styleId)
                                                              : m_plainClasses[c];
            m_line += "<td";
            if (number > 0) m_line += " class=\"s" + std::to_string(number) + "\"";
            if (mark.rowSpan > 1) m_line += " rowspan=\"" + std::to_string(mark.rowSpan) + "\"";
            if (mark.colSpan > 1) m_line += " colspan=\"" + std::to_string(mark.colSpan) + "\"";
            m_line += '>';
            if (cell && !cell->text.empty()) {
                const bool box = m_classes.rotates(number);
                if (box) m_line += "<span>";
                appendEscaped(m_line, cell->text);
                if (box) m_line += "</span>";
            }
            m_line += "</td>";
        }
        m_line += "</tr>\n";
        m_out << m_line;
    }

    Spool& m_out;
    StyleClasses& m_classes;
    const Table& m_table;
    const std::vector<MergeBlock>& m_blocks;
    const int m_firstRow;
    int m_received;  // rows seen, counted from the table's top
    int m_next;      // the next row to write
    const char* m_part;
    MergeBlockFilter m_filter;
    std::size_t m_decided = 0;  // blocks[0 .. m_decided) are kept or left out
    std::vector<int> m_minTopFrom;
    std::multimap<int, MergeBlock> m_pending;  // kept, not begun yet, by top
    std::vector<MergeBlock> m_active;
    std::deque<Row> m_waiting;
    std::vector<Mark> m_marks;
    std::string m_line;
    std::vector<int> m_plainClasses = std::vector<int>(m_table.columns.size());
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
            const int defaultWidth = table.columnWidth > 0 ? std::min(table.columnWidth, 100000) : kDefaultColumnWidth;
            for (const Column& column : table.columns) {
                const int width = column.width >= 0 ? std::min(column.width, 100000) : defaultWidth;
                totalWidth += width;
                cols += "<col style=\"width:" + std::to_string(width) + "px\">";
            }
            cols += "</colgroup>\n";
            text += "\" style=\"width:" + std::to_string(totalWidth) + "px;--row-height:"
                    + std::to_string(std::clamp(table.rowHeight, 0, 10000)) + "px;--head-row-height:"
                    + std::to_string(std::clamp(table.headRowHeight, 0, 10000)) + "px\">\n" + cols;
            body << text;

            std::unique_ptr<PartWriter> head, rows;
            head = std::make_unique<PartWriter>(body, classes, table, table.headMerges, 0, "head");
            bool inHead = true;
            body << "<thead>\n";
            while (reader.nextRow(row, section)) {
                if (section == Section::Body && inHead) {
                    head->finish();
                    body << "</thead>\n<tbody>\n";
                    rows = std::make_unique<PartWriter>(body, classes, table, table.bodyMerges, head->endRow(), "body");
                    inHead = false;
                }
                (inHead ? head : rows)->add(std::move(row));
            }
            if (inHead) {
                head->finish();
                body << "</thead>\n<tbody>\n";
                rows = std::make_unique<PartWriter>(body, classes, table, table.bodyMerges, head->endRow(), "body");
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
