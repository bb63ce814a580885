/*
 * Implements dez info: reads every table of one document through a table view with styles and
 * merge blocks switched off. It counts each table's rows, head rows, width and merge blocks, and
 * keeps the texts of its last head row as column names. After the reader's warnings, it prints one
 * summary as aligned text or as a single JSON object. The output is opened before reading, so an
 * output that is the input is refused before any work.
 */
#include "info.h"

#include "common.h"
#include "json_text.h"
#include "terminal_text.h"

#include <CLI/CLI.hpp>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace dez::tool {

namespace {

struct InfoOptions {
    FileOptions files;
    bool json = false;
};

// rows counts every row, head rows included, so body rows are rows minus headRows.
struct TableInfo {
    std::string name;
    long long rows = 0, headRows = 0;
    std::size_t columns = 0, mergeBlocks = 0;
    std::vector<std::string> columnNames;  // the last head row's texts
};

void run(const InfoOptions& options)
{
    const std::string& file = options.files.files.front();
    // Opened before reading so an output that is the input is refused at once, as Output's
    // constructor checks.
    Output output(options.files.output, options.files.files);
    ViewOptions counting;  // rows and columns only
    counting.styles = false;
    counting.mergeBlocks = false;
    TableView view = openView(file, options.files.readOptions(), counting);
    const Reader& reader = view.reader();
    std::vector<TableInfo> tables;
    ViewRow row;
    try {
        while (view.nextTable()) {
            const Table& table = view.table();
            TableInfo info;
            info.name = table.name;
            info.columns = static_cast<std::size_t>(view.width());
            // Counted from the table's own merge lists, not from the view's rows.
            info.mergeBlocks = table.headMerges.size() + table.bodyMerges.size();
            while (view.nextRow(row)) {
                ++info.rows;
                if (row.section != Section::Head) continue;
                ++info.headRows;
                // Each head row replaces the names, so only the last one remains: head rows
                // "Sales","" then "Q1","Q2" leave Q1, Q2.
                info.columnNames.clear();
                for (const ViewCell& cell : row.cells) info.columnNames.push_back(cell.text);
            }
            tables.push_back(info);
        }
    } catch (const ReadError& error) {
        throw readFailure(error);
    }
    warnAll(view.warnings());
    // Stays -1 for standard input or when stat fails; JSON then shows null and the text omits the
    // Bytes line.
    long long bytes = -1;
    struct stat st {};
    if (file != "-" && ::stat(file.c_str(), &st) == 0) bytes = static_cast<long long>(st.st_size);

    std::string text;
    if (options.json) {
        // Every string from the document goes through jsonString, so names and texts cannot break
        // the JSON.
        text = "{\"file\":" + jsonString(file) + ",\"bytes\":" + (bytes >= 0 ? std::to_string(bytes) : "null")
               + ",\"lastModified\":" + jsonString(reader.lastModified())
               + ",\"styles\":" + std::to_string(reader.styles().size()) + ",\"tables\":[";
        for (std::size_t i = 0; i < tables.size(); ++i) {
            const TableInfo& t = tables[i];
            text += std::string(i ? "," : "") + "{\"name\":" + jsonString(t.name)
                    + ",\"rows\":" + std::to_string(t.rows) + ",\"columns\":" + std::to_string(t.columns)
                    + ",\"headRows\":" + std::to_string(t.headRows)
                    + ",\"mergeBlocks\":" + std::to_string(t.mergeBlocks) + ",\"columnNames\":[";
            for (std::size_t c = 0; c < t.columnNames.size(); ++c)
                text += (c ? "," : "") + jsonString(t.columnNames[c]);
            text += "]}";
        }
        text += "]}\n";
    } else {
        // The file name is shown as given, "-" as "(standard input)".
        text = "File:          " + (file == "-" ? std::string("(standard input)") : file) + "\n";
        if (bytes >= 0) text += "Bytes:         " + std::to_string(bytes) + "\n";
        text += "Last modified: " + reader.lastModified() + "\n";
        text += "Styles:        " + std::to_string(reader.styles().size()) + "\n";
        text += "Tables:        " + std::to_string(tables.size()) + "\n";
        for (std::size_t i = 0; i < tables.size(); ++i) {
            const TableInfo& t = tables[i];
            text += "  " + std::to_string(i + 1) + "  " + t.name + ": " + std::to_string(t.rows) + " rows ("
                    + std::to_string(t.headRows) + " head), " + std::to_string(t.columns) + " columns, "
                    + std::to_string(t.mergeBlocks) + " merge blocks\n";
            if (!t.columnNames.empty()) {
                text += "     columns: ";
                for (std::size_t c = 0; c < t.columnNames.size(); ++c)
                    text += (c ? ", " : "") + shownText(t.columnNames[c]);
                text += "\n";
            }
        }
    }
    output << text;
    output.commit();
}

}  // namespace

void addInfo(CLI::App& app)
{
    auto options = std::make_shared<InfoOptions>();
    CLI::App* command = app.add_subcommand("info", "Show the tables, styles and size of a document");
    addFileOptions(*command, options->files, OneFile | WithOutput | ReadingOptions);
    command->add_flag("--json", options->json, "One JSON object, for scripts");
    command->callback([options] { run(*options); });
}

}  // namespace dez::tool
