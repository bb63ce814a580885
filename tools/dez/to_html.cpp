#include "to_html.h"

#include "common.h"
#include "html_style.h"
#include "layout/text_width.h"

#include <CLI/CLI.hpp>

#include <algorithm>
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

// Appends one row, whose cells hidden under merge blocks are left out: the
// block's first cell spans them. `edges` holds the page's column edges in
// pixels (edges[c] is the left edge of column c, the last the table's width).
void appendRow(std::string& line, const ViewRow& row, StyleClasses& classes, const std::vector<Style>& styles,
               const std::vector<long long>& edges)
{
    line += "<tr>";
    for (const ViewCell& cell : row.cells) {
        const int number = classes.classFor(cell.style, styles);
        line += "<td";
        if (number > 0) line += " class=\"s" + std::to_string(number) + "\"";
        if (cell.rowSpan > 1) line += " rowspan=\"" + std::to_string(cell.rowSpan) + "\"";
        if (cell.colSpan > 1) line += " colspan=\"" + std::to_string(cell.colSpan) + "\"";
        // A text the cell cuts (with an ellipsis) shows whole as the cell's tooltip.
        const auto c = static_cast<std::size_t>(cell.column);
        if (!cell.text.empty() && isCut(cell.text, edges[c + static_cast<std::size_t>(cell.colSpan)] - edges[c])) {
            line += " title=\"";
            appendEscaped(line, cell.text);
            line += '"';
        }
        line += '>';
        if (!cell.text.empty()) {
            const bool box = classes.rotates(number);
            if (box) line += "<span>";
            appendEscaped(line, cell.text);
            if (box) line += "</span>";
        }
        line += "</td>";
    }
    line += "</tr>\n";
}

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
    ViewOptions shown;  // a cell under a merge block has no td: the block's first cell spans it
    shown.listHidden = false;
    TableView view = openView(file, options.files.readOptions(), shown);
    StyleClasses classes;

    // The page's head (its styles, the list of tables) is known only at the
    // end; the tables wait in a spool.
    Spool body;
    std::vector<std::string> names;
    ViewRow row;
    std::string text;
    std::vector<long long> edges;
    try {
        while (view.nextTable()) {
            const Table& table = view.table();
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
            edges.assign(1, 0);
            for (const Column& column : table.columns) {
                const int width = shownWidth(table, column);
                totalWidth += width;
                edges.push_back(totalWidth);
                cols += "<col style=\"width:" + std::to_string(width) + "px\">";
            }
            cols += "</colgroup>\n";
            text += "\" style=\"width:" + std::to_string(totalWidth) + "px;--row-height:"
                    + std::to_string(std::clamp(table.rowHeight, 0, 10000)) + "px;--head-row-height:"
                    + std::to_string(std::clamp(table.headRowHeight, 0, 10000)) + "px\">\n" + cols + "<thead>\n";
            body << text;

            bool inHead = true;
            while (view.nextRow(row)) {
                text.clear();
                if (row.section == Section::Body && inHead) {
                    text += "</thead>\n<tbody>\n";
                    inHead = false;
                }
                appendRow(text, row, classes, view.styles(), edges);
                body << text;
            }
            if (inHead) body << "</thead>\n<tbody>\n";
            body << "</tbody>\n</table>\n</section>\n";
        }
    } catch (const ReadError& error) {
        throw readFailure(error);
    }
    warnAll(view.warnings());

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
