/*
 * Writes every table of a document as one JSON object, streaming body rows straight to the output.
 * For each table, TableWriter writes the name and collects head rows in a spool, keeping the last
 * head row's texts as column names. At the first body row, or at the table's end, startBody writes
 * the columns, replays the spool and opens the rows array. With --records the keys come once per
 * table from those names and the view's width.
 */
#include "to_json.h"

#include "common.h"
#include "json_text.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace dez::tool {

namespace {

struct JsonOptions {
    FileOptions files;
    bool records = false;
};

// The keys of a table's records, already as JSON strings: the column names,
// an empty one as column_N (N the column's number from 1) and a repeated
// one as name_2, name_3, ... so that every key is different; `columns`
// keys in all, those beyond the names as column_N.
std::vector<std::string> recordKeys(const std::vector<std::string>& names, std::size_t columns)
{
    // used holds every key handed out, and nextNumber holds the next suffix to try for each base
    // name. The names a, a, "", a over five columns give a, a_2, column_3, a_3, column_5.
    std::unordered_set<std::string> used;
    std::unordered_map<std::string, long long> nextNumber;  // per name, so that many repeats stay linear
    std::vector<std::string> keys;
    for (std::size_t c = 0; c < columns; ++c) {
        const std::string base = c < names.size() && !names[c].empty() ? names[c] : "column_" + std::to_string(c + 1);
        std::string key = base;
        if (used.count(key) > 0) {
            long long& n = nextNumber.try_emplace(base, 2).first->second;
            // This skips suffixes already taken, for example by a literal name a_2 met before a
            // repeated a.
            do {
                key = base + "_" + std::to_string(n++);
            } while (used.count(key) > 0);
        }
        used.insert(key);
        keys.push_back(jsonString(key));
    }
    return keys;
}

// Writes one table: its name, its column names (the last head row's
// texts), its head rows and its body rows. The head rows wait in a spool
// until the names are known, so no part of the table is held in memory.
class TableWriter {
public:
    TableWriter(Output& output, bool records) : m_output(output), m_records(records) {}

    void write(TableView& view, bool first)
    {
        // Every table after the first is preceded by a comma, so the array stays valid JSON
        // without knowing the table count.
        m_output << (first ? "\n" : ",\n") << "{\"name\":" << jsonString(view.table().name);
        m_spool.clear();
        m_names.clear();
        bool bodyStarted = false, anyHead = false, anyBody = false;
        ViewRow row;
        while (view.nextRow(row)) {
            m_line.clear();
            if (row.section == Section::Head) {
                // Each head row replaces the names, so the last head row wins.
                m_names.clear();
                for (const ViewCell& cell : row.cells) m_names.push_back(cell.text);
                m_line += anyHead ? ",\n" : "\n";
                appendArray(row);
                m_spool << m_line;
                anyHead = true;
                continue;
            }
            if (!bodyStarted) {
                startBody(static_cast<std::size_t>(view.width()), anyHead);
                bodyStarted = true;
            }
            m_line += anyBody ? ",\n" : "\n";
            if (m_records)
                appendRecord(row);
            else
                appendArray(row);
            m_output << m_line;
            anyBody = true;
        }
        // A table without body rows still gets its columns, its head and an empty rows array.
        if (!bodyStarted) startBody(static_cast<std::size_t>(view.width()), anyHead);
        // A non-empty array closes on its own line; an empty one stays [].
        m_output << (anyBody ? "\n]}" : "]}");
    }

private:
    void startBody(std::size_t columns, bool anyHead)
    {
        std::string text = ",\"columns\":[";
        for (std::size_t c = 0; c < m_names.size(); ++c) {
            if (c > 0) text += ',';
            appendJsonString(text, m_names[c]);
        }
        text += "],\"head\":[";
        m_output << text;
        m_spool.copyTo(m_output);
        // Uses the same separator rule as write: the head array closes on a new line only when a
        // head row was spooled.
        m_output << (anyHead ? "\n],\"rows\":[" : "],\"rows\":[");
        // Keys are built once per table, one for each column of the view, and every record of the
        // table uses them.
        if (m_records) m_keys = recordKeys(m_names, columns);
    }

    void appendArray(const ViewRow& row)
    {
        m_line += '[';
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            if (c > 0) m_line += ',';
            appendJsonString(m_line, row.cells[c].text);
        }
        m_line += ']';
    }

    void appendRecord(const ViewRow& row)
    {
        m_line += '{';
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            if (c > 0) m_line += ',';
            // The keys are already quoted and escaped by recordKeys, so they go in as they are.
            m_line += m_keys[c];
            m_line += ':';
            appendJsonString(m_line, row.cells[c].text);
        }
        m_line += '}';
    }

    Output& m_output;
    bool m_records;
    // Holds the head rows' JSON until startBody, and is cleared at the start of each table.
    Spool m_spool;
    std::vector<std::string> m_names;
    std::vector<std::string> m_keys;
    std::string m_line;
};

void run(const JsonOptions& options)
{
    const std::string& file = options.files.files.front();
    Output output(options.files.output, options.files.files);
    ViewOptions plain;  // texts only, and every text kept
    plain.styles = false;
    plain.mergeBlocks = false;
    plain.hideCoveredTexts = false;
    TableView view = openView(file, options.files.readOptions(), plain);
    TableWriter writer(output, options.records);
    output << "{\"file\":" << jsonString(file) << ",\"tables\":[";
    bool first = true;
    try {
        while (view.nextTable()) {
            writer.write(view, first);
            first = false;
        }
    } catch (const ReadError& error) {
        throw readFailure(error);
    }
    // With no table the result is {"file":...,"tables":[]}; otherwise a newline comes before the
    // closing brackets.
    output << (first ? "]}\n" : "\n]}\n");
    warnAll(view.warnings());
    // Warnings are printed and the output committed only after every table was read; a ReadError
    // is thrown on as readFailure instead.
    output.commit();
}

}  // namespace

void addToJson(CLI::App& app)
{
    auto options = std::make_shared<JsonOptions>();
    CLI::App* command = app.add_subcommand("to-json", "Write every table's cells as JSON");
    addFileOptions(*command, options->files, OneFile | WithOutput | ReadingOptions,
                   "JSON file to write; - or none: standard output");
    command->add_flag("--records", options->records,
                      "Body rows as objects keyed by the column names instead of arrays");
    command->footer(
        "Writes {\"file\": ..., \"tables\": [{\"name\": ..., \"columns\": [...], \"head\": [[...]], \"rows\": "
        "[...]}]}\n"
        "in UTF-8; every cell is a string, every row as wide as the table. \"columns\" holds the last head\n"
        "row's texts. With --records a body row is an object: an empty or repeated name becomes column_N\n"
        "or name_2, a cell beyond the names column_N (N its column's number from 1).");
    // The callback shares ownership of the options, so they outlive this function while CLI11
    // fills them during parsing.
    command->callback([options] { run(*options); });
}

}  // namespace dez::tool
