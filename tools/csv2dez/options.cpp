/*
 * Turns argv into checked Options using CLI11. Options and flags write into Options fields or into
 * local strings and booleans. After parsing, the code checks combinations, turns the --delimiter
 * and --comment text into single bytes and fills in a default output path. Errors from CLI11 and
 * UsageError share one message format and exit status 2, except parse errors whose exit code is 0
 * (help, version), which app.exit handles. The delimiter must be settled before the comment is
 * checked, because the comment may not equal it.
 */
#include "options.h"

#include <dez/version.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace csv2dez {

namespace {

// A usage error that names what is wrong; reported like the parser's own errors.
struct UsageError {
    std::string message;
};

// The delimiter byte for a --delimiter value: one ASCII character, or "\t" / "tab".
char delimiterFrom(const std::string& text)
{
    // Accepts the two characters backslash and t as typed in a shell, the word tab, and an actual
    // tab byte.
    if (text == "\\t" || text == "tab" || text == "\t") return '\t';
    if (text.size() != 1)
        throw UsageError {"--delimiter takes one ASCII character (or \\t for tab), not \"" + text + "\""};
    const unsigned char c = static_cast<unsigned char>(text[0]);
    // A quote or a line break cannot separate fields, and a byte above 0x7F
    // would cut through characters.
    if (c == '"') throw UsageError {"--delimiter cannot be the double quote, which quotes fields"};
    if (c == '\r' || c == '\n') throw UsageError {"--delimiter cannot be a line break"};
    if (c >= 0x80 || c == 0) throw UsageError {"--delimiter takes an ASCII character"};
    return static_cast<char>(c);
}

// The --comment character: one ASCII character that is neither a quote, a
// line break, nor the delimiter.
char commentFrom(const std::string& text, char delimiter)
{
    if (text.size() != 1) throw UsageError {"--comment takes one ASCII character, not \"" + text + "\""};
    const unsigned char c = static_cast<unsigned char>(text[0]);
    if (c == '"' || c == '\r' || c == '\n' || c >= 0x80 || c == 0 || c == static_cast<unsigned char>(delimiter))
        throw UsageError {"--comment cannot be the double quote, a line break or the delimiter"};
    return static_cast<char>(c);
}

// The input's name with ".xml" in place of its extension, beside it.
std::string defaultOutputFor(const std::string& input)
{
    std::filesystem::path path(input);
    // Example: data.csv.gz first loses .gz, then .csv is replaced, giving data.xml; a name with no
    // extension, such as data, gets .xml appended.
    if (path.extension() == ".gz") path.replace_extension();
    path.replace_extension(".xml");
    return path.string();
}

}  // namespace

ParsedCommandLine parseCommandLine(int argc, char** argv, const std::string& programName)
{
    Options options;
    options.program = programName;
    std::string delimiter;
    std::string comment;
    bool tsv = false;
    bool noAutoWidth = false;
    bool noGrid = false;

    CLI::App app {"Converts CSV files into one dez XML document: each input becomes a table.", programName};
    const std::string& p = programName;
    app.footer("Examples:\n"
               "  " + p + " sales.csv                    writes sales.xml\n"
               "  " + p + " jan.csv feb.csv -o q1.xml    two tables in one document\n"
               "  " + p + " --tsv --encoding CP1252 export.txt -o export.xml\n"
               "  some-command | " + p + " - --name report -o report.xml\n");
    app.get_formatter()->column_width(28);
    app.add_option("INPUT", options.inputs, "CSV files, converted in order; - reads standard input")
        ->required()
        ->type_name("");
    app.add_option("-o,--output", options.output,
                   "Document to write, - for standard output (default: the first input's name with .xml)")
        ->type_name("OUT.xml");
    app.add_option("--name", options.name, "Table name for a single input (default: the file's stem)")
        ->type_name("NAME");
    // The option pointers are kept so that count() can tell after parsing whether each option was
    // given at all, which the string values alone cannot.
    auto* delimiterOption =
        app.add_option("-d,--delimiter", delimiter,
                       "Field delimiter (default: comma, semicolon, tab or pipe, whichever splits the first records "
                       "evenly; else comma)")
            ->type_name("C");
    auto* tsvOption = app.add_flag("--tsv", tsv, "Tab-separated input (the same as --delimiter '\\t')");
    app.add_option("--encoding", options.encoding,
                   "Encoding of input without a byte-order mark when it is not UTF-8, e.g. CP1252, CP932, "
                   "UTF-16LE")
        ->type_name("NAME");
    app.add_flag("--lenient", options.lenient,
                 "Read text after a closing quote as part of the field instead of failing");
    app.add_option("--skip-lines", options.skipLines, "Skip N lines at the top, before the header")->type_name("N");
    app.add_option("--comment", comment, "Skip records that begin with this character, e.g. #")->type_name("C");
    app.add_option("--head-rows", options.headRows, "Rows at the top styled as the table's head (default 1)")
        ->type_name("N");
    app.add_flag("--no-auto-width", noAutoWidth, "Keep the default column width instead of fitting the text");
    app.add_flag("--no-grid", noGrid, "Hide the grid lines");
    app.add_flag("-q,--quiet", options.quiet, "Show no progress, even on a terminal");
    app.set_version_flag("--version", programName + " " + DEZ_VERSION_STRING + " (dez library " + dez_version() + ")");

    try {
        app.parse(argc, argv);
        // This uses count() rather than the values, so --tsv together with --delimiter is refused
        // even when both name a tab.
        if (tsvOption->count() > 0 && delimiterOption->count() > 0)
            throw UsageError {"--tsv and --delimiter cannot be combined"};
        if (options.headRows < 0) throw UsageError {"--head-rows takes a number of rows, 0 or more"};
        if (tsv) options.delimiter = '\t';
        // Runs after the --tsv line; by now at most one of the two was given, so neither overrides
        // the other.
        if (delimiterOption->count() > 0) options.delimiter = delimiterFrom(delimiter);
        options.detectDelimiter = tsvOption->count() == 0 && delimiterOption->count() == 0;
        // When detection is on, the delimiter checked here is still the default ',', so --comment
        // , is refused even if detection later picks another delimiter.
        if (!comment.empty()) options.comment = commentFrom(comment, options.delimiter);
        if (options.skipLines < 0) throw UsageError {"--skip-lines takes a number of lines, 0 or more"};
        if (!options.name.empty() && options.inputs.size() > 1)
            throw UsageError {"--name names the table of a single input; leave it out for several inputs"};
        // Example: the inputs a.csv - - hold two dashes and fail here.
        if (std::count(options.inputs.begin(), options.inputs.end(), "-") > 1)
            throw UsageError {"standard input (-) can be read only once"};
        if (options.output.empty()) {
            // Standard input has no file name from which to derive a default output.
            if (options.inputs.front() == "-")
                throw UsageError {"name the output with -o when the first input is standard input"};
            options.output = defaultOutputFor(options.inputs.front());
        }
    } catch (const CLI::ParseError& error) {
        // CLI11 reports --help and --version as a ParseError with exit code 0; app.exit prints
        // their text and returns that status, so no options are returned.
        if (error.get_exit_code() == 0) return {std::nullopt, app.exit(error)};
        std::fprintf(stderr, "%s: %s (see %s --help)\n", programName.c_str(), error.what(), programName.c_str());
        return {std::nullopt, 2};
    } catch (const UsageError& error) {
        std::fprintf(stderr, "%s: %s (see %s --help)\n", programName.c_str(), error.message.c_str(),
                     programName.c_str());
        return {std::nullopt, 2};
    }
    // These are set only after a successful parse; every early return above carries no options.
    options.autoWidth = !noAutoWidth;
    options.grid = !noGrid;
    return {std::move(options), 0};
}

}  // namespace csv2dez
