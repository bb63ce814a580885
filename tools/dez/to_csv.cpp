#include "to_csv.h"

#include "common.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dez::tool {

namespace {

struct CsvOptions {
    FileOptions files;
    std::string table;
    bool bom = false;
    bool safeFormulas = false;
    bool all = false;
};

// An optional sign, digits, and an optional point with digits.
bool isPlainDecimal(const std::string& text)
{
    std::size_t i = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i > start;
    };
    if (!digits()) return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    return i == text.size();
}

// Whether a spreadsheet application would take the field for a formula: it
// begins with =, +, -, @, tab or CR and is not a plain decimal number.
bool looksLikeFormula(const std::string& text)
{
    return !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos
           && !isPlainDecimal(text);
}

// Appends one field: quoted only when it holds a quote, a comma, CR or LF.
void appendField(std::string& line, const std::string& text, bool safeFormulas)
{
    const bool formula = safeFormulas && looksLikeFormula(text);
    if (text.find_first_of("\",\r\n") == std::string::npos) {
        if (formula) line += '\'';
        line += text;
        return;
    }
    line += '"';
    if (formula) line += '\'';
    for (char c : text) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

// A table's name as part of a file name: '/', control characters and
// leading dots become '_' (a dot inside stays), at most 200 bytes cut on a
// character's boundary; an empty name is "table".
std::string fileNamePart(const std::string& name)
{
    std::string part;
    bool leading = true;  // only dots so far
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        leading = leading && c == '.';
        part += c == '/' || u < 0x20 || u == 0x7F || leading ? '_' : c;
    }
    if (part.size() > 200) {
        std::size_t end = 200;
        while (end > 0 && (static_cast<unsigned char>(part[end]) & 0xC0) == 0x80) --end;
        part.resize(end);
    }
    return part.empty() ? "table" : part;
}

// The position a --table value names when it is a number (0 when it is not).
std::size_t positionOf(const std::string& text)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    return static_cast<std::size_t>(std::strtoul(text.c_str(), nullptr, 10));
}

std::string tableList(const std::vector<std::string>& names)
{
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) list += "\n  " + std::to_string(i + 1) + "  " + names[i];
    return list;
}

// Writes the current table's rows to `sink` (a Spool or an Output).
template <class Sink>
void writeTable(TableView& view, Sink& sink, const CsvOptions& options)
{
    if (options.bom) sink << "\xEF\xBB\xBF";
    ViewRow row;
    std::string line;
    while (view.nextRow(row)) {
        line.clear();
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            if (c > 0) line += ',';
            appendField(line, row.cells[c].text, options.safeFormulas);
        }
        // An empty line is no field at all to CSV readers.
        if (line.empty() && row.cells.size() == 1) line = "\"\"";
        line += "\r\n";
        sink << line;
    }
}

void runAll(const CsvOptions& options);

void run(const CsvOptions& options)
{
    if (options.all) {
        runAll(options);
        return;
    }
    const std::string& file = options.files.files.front();
    Output output(options.files.output, options.files.files);
    ViewOptions plain;  // a CSV file shows neither styles nor merged cells, and keeps every text
    plain.styles = false;
    plain.mergeBlocks = false;
    plain.hideCoveredTexts = false;
    TableView view = openView(file, options.files.readOptions(), plain);

    // A table is chosen only once every table has been seen (a later table
    // may bear the name asked for), so the CSV of the best candidate so far
    // waits in a spool.
    Spool spool;
    const std::size_t position = positionOf(options.table);
    std::vector<std::string> names;
    int nameMatches = 0;
    bool written = false;        // the spool holds a candidate
    bool writtenByName = false;  // ... chosen by its name

    try {
        while (view.nextTable()) {
            const Table& table = view.table();
            names.push_back(table.name);
            bool take = false;
            if (options.table.empty()) {
                take = names.size() == 1;
            } else if (table.name == options.table) {
                take = ++nameMatches == 1;
            } else if (names.size() == position && nameMatches == 0) {
                take = true;
            }
            if (!take) continue;
            if (written) spool.clear();
            written = true;
            writtenByName = !options.table.empty() && table.name == options.table;
            writeTable(view, spool, options);
        }
    } catch (const ReadError& error) {
        throw readFailure(error);
    }

    if (names.empty()) throw Failure(file + ": the document has no table");
    if (options.table.empty() && names.size() > 1)
        throw UsageError(file + " has " + std::to_string(names.size())
                         + " tables; choose one with --table NAME or --table NUMBER:" + tableList(names));
    if (nameMatches > 1)
        throw UsageError(std::to_string(nameMatches) + " tables of " + file + " are named \"" + options.table
                         + "\"; choose one with --table NUMBER:" + tableList(names));
    if (!options.table.empty() && !writtenByName && !(position >= 1 && position <= names.size()))
        throw UsageError(file + " has no table \"" + options.table + "\"; its tables:" + tableList(names));

    warnAll(view.warnings());
    spool.copyTo(output);
    output.commit();
}

void runAll(const CsvOptions& options)
{
    if (!options.table.empty()) throw UsageError("to-csv: --all writes every table; it takes no --table");
    const std::string& directory = options.files.output;
    if (directory.empty() || directory == "-") throw UsageError("to-csv: --all needs -o DIR, the folder to write into");
    const std::string& file = options.files.files.front();
    ViewOptions plain;
    plain.styles = false;
    plain.mergeBlocks = false;
    plain.hideCoveredTexts = false;
    TableView view = openView(file, options.files.readOptions(), plain);

    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error || !std::filesystem::is_directory(directory))
        throw Failure(directory + ": cannot make the folder" + (error ? ": " + error.message() : std::string()));
    const std::size_t digits = std::to_string(view.reader().tableCount()).size();
    int written = 0;
    try {
        while (view.nextTable()) {
            std::string number = std::to_string(view.position());
            if (number.size() < digits) number.insert(0, digits - number.size(), '0');
            Output output(directory + "/" + number + "-" + fileNamePart(view.table().name) + ".csv",
                          options.files.files);
            writeTable(view, output, options);
            output.commit();
            ++written;
        }
    } catch (const ReadError& readError) {
        throw readFailure(readError);
    }
    if (written == 0) throw Failure(file + ": the document has no table");
    warnAll(view.warnings());
}

}  // namespace

void addToCsv(CLI::App& app)
{
    auto options = std::make_shared<CsvOptions>();
    CLI::App* command = app.add_subcommand("to-csv", "Write one table of a document as CSV");
    addFileOptions(*command, options->files, OneFile | WithOutput | ReadingOptions,
                   "CSV file to write; - or none: standard output");
    command
        ->add_option("--table", options->table,
                     "The table, by name or by position from 1 (a name wins); needed when there are several")
        ->type_name("NAME|NUMBER");
    command->add_flag("--all", options->all,
                      "Write every table, as DIR/NN-NAME.csv (NN its number, NAME its name made safe), "
                      "into the folder -o DIR (made when missing)");
    command->add_flag("--bom", options->bom, "Start with a UTF-8 byte-order mark");
    command->add_flag("--safe-formulas", options->safeFormulas,
                      "Put ' before fields that begin with =, +, -, @, tab or CR (plain decimal numbers "
                      "excepted), so spreadsheets do not run them");
    command->footer(
        "Writes RFC 4180 CSV in UTF-8: CR LF line ends, a field quoted only when it holds a quote,\n"
        "a comma, CR or LF; head rows first; every row with the table's column count, or as many\n"
        "fields as its widest row when that is wider.");
    command->callback([options] { run(*options); });
}

}  // namespace dez::tool
