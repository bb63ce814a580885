// csv2dez: converts CSV files into one dez XML document, one table per file.
#include "csv2dez.h"

#include "csv_reader.h"
#include "layout.h"
#include "options.h"
#include "progress.h"
#include "table_filler.h"
#include "text.h"

#include "support/io.h"

#include <dez/dez.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace {

using csv2dez::InputError;

// The file name `input` without its directory and its extensions: ".gz"
// and then one more ("sales.csv.gz" gives "sales").
std::string stemOf(const std::string& input)
{
    std::filesystem::path path = std::filesystem::path(input).filename();
    if (path.extension() == ".gz") path = path.stem();
    return path.stem().string();
}

// One name per input: --name, or the file's stem ("stdin" for -), as the
// document will hold it (valid UTF-8 that XML can carry), then made unique
// with "-2", "-3", ... so that every table id differs.
std::vector<std::string> tableNames(const csv2dez::Options& options)
{
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (const std::string& input : options.inputs) {
        std::string base = !options.name.empty() ? options.name : input == "-" ? std::string("stdin") : stemOf(input);
        if (base.empty()) base = "table";
        base = csv2dez::toXmlText(base);
        std::string name = base;
        for (int n = 2; !taken.insert(name).second; ++n) name = base + "-" + std::to_string(n);
        names.push_back(name);
    }
    return names;
}

// Checks every input before the first is read, so that a missing file late
// in the list does not cost the reading of the ones before it. Returns the
// total size of the inputs, or 0 when one of them has no known size.
std::uint64_t checkInputs(const csv2dez::Options& options)
{
    // Standard output is replaced by the shell before we start, if at all.
    const std::size_t same = options.output == "-"
                                 ? options.inputs.size()
                                 : dez::platform::inputThatIsTheOutput(options.output, options.inputs);
    std::uint64_t total = 0;
    bool sized = true;
    for (std::size_t i = 0; i < options.inputs.size(); ++i) {
        const std::string& input = options.inputs[i];
        struct stat st {};
        if (input == "-") {
            if (i == same)
                throw InputError(options.program + ": the output \"" + options.output
                                 + "\" is the file on standard input; name another output with -o");
            // Standard input redirected from a file has a size; a pipe has none.
            if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode))
                total += static_cast<std::uint64_t>(st.st_size);
            else
                sized = false;
            continue;
        }
        if (::stat(input.c_str(), &st) != 0)
            throw InputError(options.program + ": cannot open \"" + input + "\": " + std::strerror(errno));
        if (S_ISDIR(st.st_mode)) throw InputError(options.program + ": cannot read \"" + input + "\": Is a directory");
        if (i == same)
            throw InputError(options.program + ": the output \"" + options.output + "\" is the input \"" + input
                             + "\"; name another output with -o");
        if (S_ISREG(st.st_mode))
            total += static_cast<std::uint64_t>(st.st_size);
        else
            sized = false;
    }
    return sized ? total : 0;
}

int convert(const csv2dez::Options& options, CZVF& document)
{
    // The reader hands every input over as UTF-8, whatever its encoding.
    document.setCodePage("UTF-8");
    // Cell texts and names are the CSV's own: an "&" is never a reference.
    document.setLiteralText(true);
    if (!csv2dez::isKnownEncoding(options.encoding)) {
        std::fprintf(stderr,
                     "%s: unknown encoding \"%s\" (name an encoding as iconv knows it, such as CP1252, "
                     "ISO-8859-15, CP932 or UTF-16LE; iconv -l lists them)\n",
                     options.program.c_str(), options.encoding.c_str());
        return 1;
    }
    csv2dez::CsvFormat format;
    format.delimiter = options.delimiter;
    format.detectDelimiter = options.detectDelimiter;
    format.encoding = options.encoding;
    format.lenient = options.lenient;
    format.comment = options.comment;
    format.skipLines = options.skipLines;
    format.program = options.program;
    const csv2dez::LayoutOptions layout {options.headRows, options.autoWidth};

    std::uint64_t totalBytes = 0;
    try {
        totalBytes = checkInputs(options);
    } catch (const InputError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }

    csv2dez::Progress progress(options.program, csv2dez::progressWanted(options.quiet), totalBytes);
    long long rows = 0;
    try {
        const std::vector<std::string> names = tableNames(options);
        for (std::size_t i = 0; i < options.inputs.size(); ++i) {
            auto* table = new CZVTable(0, 0);
            document.addTable(table);
            table->setName(names[i]);
            const std::string& input = options.inputs[i];
            csv2dez::TableFiller filler(*table, options.headRows);
            const std::uint64_t bytes =
                csv2dez::readCsv(input, input == "-" ? "<stdin>" : input, format, filler, progress);
            filler.finish();
            csv2dez::applyLayout(*table, filler, layout);
            progress.inputDone(bytes, filler.bodyRows());
            rows += filler.bodyRows();
        }
    } catch (const InputError& error) {
        progress.message(error.what());
        return 1;
    } catch (const std::bad_alloc&) {
        progress.message(options.program + ": out of memory while reading the input");
        return 1;
    }

    if (!options.grid) document.setZVTShowGrid(false);
    const bool toStdout = options.output == "-";
    const std::string shownOutput = toStdout ? "standard output" : options.output;
    progress.saving(shownOutput);
    if (toStdout) {
        // A pipe cannot be taken back: a failure midway leaves what was
        // written, and the exit status tells.
        int writeError = 0;
        const bool saved = document.saveTo([&writeError](const char* data, std::size_t size) {
            writeError = dez::platform::writeAll(STDOUT_FILENO, data, size);
            return writeError == 0;
        });
        if (!saved) {
            progress.message(options.program + ": "
                             + (writeError
                                    ? std::string("cannot write to standard output: ") + std::strerror(writeError)
                                    : std::string(document.getLastError())));
            return 1;
        }
    } else if (!document.SaveAsDEZ(options.output.c_str())) {
        progress.message(options.program + ": " + document.getLastError());
        return 1;
    }
    progress.saved(shownOutput, options.inputs.size(), rows);
    return 0;
}

int run(int argc, char** argv, const std::string& programName, CZVF& document)
{
    const csv2dez::ParsedCommandLine command = csv2dez::parseCommandLine(argc, argv, programName);
    if (!command.options) return command.exitStatus;
    return convert(*command.options, document);
}

}  // namespace

int csv2dezMain(int argc, char** argv, const std::string& programName)
{
    CZVF document;
    return run(argc, argv, programName, document);
}

int csv2dezMainOnce(int argc, char** argv, const std::string& programName)
{
    // Taking millions of cells apart one by one would add a tenth to a large
    // run, and the system takes the memory back at once. The static pointer
    // keeps the document reachable; volatile, so that the store is not
    // dropped as one nothing reads.
    static CZVF* volatile document = nullptr;
    document = new CZVF;
    return run(argc, argv, programName, *document);
}
