#include "head.h"

#include "common.h"
#include "terminal_text.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace dez::tool {

namespace {

struct HeadOptions {
    FileOptions files;
    std::string table;
    int rows = 10;
};

// The rows shown of one table: its head rows (at most `rows` of them) and its
// first `rows` body rows, every text already made safe for a terminal.
struct Shown {
    std::vector<std::vector<std::string>> rows;
    std::size_t headRows = 0;
    bool found = false;
};

std::size_t positionOf(const std::string& text)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    return static_cast<std::size_t>(std::strtoul(text.c_str(), nullptr, 10));
}

// Reads the current table's rows up to the limits; the rest is not read.
Shown takeRows(TableView& view, int limit)
{
    Shown shown;
    shown.found = true;
    const auto wanted = static_cast<std::size_t>(limit);
    ViewRow row;
    std::size_t bodyRows = 0;
    while (bodyRows < wanted && view.nextRow(row)) {
        if (row.section == Section::Head && shown.headRows >= wanted) continue;
        std::vector<std::string> texts;
        texts.reserve(row.cells.size());
        for (const ViewCell& cell : row.cells) texts.push_back(shownText(cell.text));
        shown.rows.push_back(std::move(texts));
        if (row.section == Section::Head)
            ++shown.headRows;
        else
            ++bodyRows;
    }
    return shown;
}

// The widest a column may be so that a line fits `available` columns: the
// largest cap that fits, at least 1. Columns narrower than it keep their width.
int columnCap(const std::vector<int>& widths, int available)
{
    int low = 1, high = 1;
    for (int w : widths) high = std::max(high, w);
    const auto lineWidth = [&](int cap) {
        long long total = 2LL * (static_cast<long long>(widths.size()) - 1);
        for (int w : widths) total += std::min(w, cap);
        return total;
    };
    if (lineWidth(high) <= available) return high;
    while (low < high) {  // the largest cap whose line fits, or 1
        const int middle = low + (high - low + 1) / 2;
        if (lineWidth(middle) <= available)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

void run(const HeadOptions& options)
{
    const std::string& file = options.files.files.front();
    ViewOptions plain;  // texts only: every cell as the file holds it
    plain.styles = false;
    plain.mergeBlocks = false;
    plain.hideCoveredTexts = false;
    TableView view = openView(file, options.files.readOptions(), plain);

    // A name wins over a position, as in to-csv: a table taken by its
    // position is kept only until a table of that name turns up.
    const std::size_t position = positionOf(options.table);
    std::vector<std::string> names;
    Shown shown;
    try {
        while (view.nextTable()) {
            names.push_back(view.table().name);
            if (options.table.empty() || view.table().name == options.table) {
                shown = takeRows(view, options.rows);
                break;
            }
            if (names.size() == position) shown = takeRows(view, options.rows);
        }
    } catch (const ReadError& error) {
        throw readFailure(error);
    }
    if (names.empty()) throw Failure(file + ": the document has no table");
    if (!shown.found) {
        std::string list;
        for (std::size_t i = 0; i < names.size(); ++i)
            list += "\n  " + std::to_string(i + 1) + "  " + shownText(names[i]);
        throw UsageError(file + " has no table \"" + options.table + "\"; its tables:" + list);
    }

    std::vector<int> widths;
    for (const auto& texts : shown.rows) {
        if (widths.size() < texts.size()) widths.resize(texts.size(), 0);
        for (std::size_t c = 0; c < texts.size(); ++c) widths[c] = std::max(widths[c], displayWidth(texts[c]));
    }
    if (const int terminal = terminalWidth(); terminal > 0 && !widths.empty()) {
        const int cap = columnCap(widths, terminal);
        for (int& w : widths) w = std::min(w, cap);
    }

    Output output("", options.files.files);
    std::string line;
    const auto put = [&](const std::vector<std::string>& texts) {
        line.clear();
        for (std::size_t c = 0; c < texts.size(); ++c) {
            const std::string cell = cutToWidth(texts[c], widths[c]);
            line += cell;
            if (c + 1 < texts.size()) line.append(static_cast<std::size_t>(widths[c] - displayWidth(cell) + 2), ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        output << line << "\n";
    };
    for (std::size_t r = 0; r < shown.rows.size(); ++r) {
        put(shown.rows[r]);
        if (r + 1 == shown.headRows) {  // a rule under the head rows
            line.clear();
            for (std::size_t c = 0; c < widths.size(); ++c) {
                if (c > 0) line += "  ";
                line.append(static_cast<std::size_t>(std::max(widths[c], 1)), '-');
            }
            output << line << "\n";
        }
    }
    warnAll(view.warnings());
    output.commit();
}

}  // namespace

void addHead(CLI::App& app)
{
    auto options = std::make_shared<HeadOptions>();
    CLI::App* command = app.add_subcommand("head", "Show the first rows of a table as aligned columns");
    addFileOptions(*command, options->files, OneFile | ReadingOptions);
    command
        ->add_option("--table", options->table,
                     "The table, by name or by position from 1 (a name wins); default: the first")
        ->type_name("NAME|NUMBER");
    command->add_option("-n,--rows", options->rows, "How many body rows to show (and head rows at most)")
        ->type_name("ROWS")
        ->check(CLI::NonNegativeNumber);
    command->footer(
        "Shows the head rows, a rule, then the first body rows; reading stops there. On a terminal every\n"
        "cell is cut (with ...) so that a line fits its width. Control characters show as \\t, \\n, \\r,\n"
        "\\xHH or \\uXXXX, never raw.");
    command->callback([options] { run(*options); });
}

}  // namespace dez::tool
