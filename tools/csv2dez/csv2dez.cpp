// csv2dez: converts CSV files into one dez XML document, one table per file.
#include "csv2dez.h"

#include "csv_reader.h"
#include "layout.h"
#include "options.h"
#include "progress.h"
#include "table_filler.h"
#include "text.h"

#include <dez/dez.h>

#include <iconv.h>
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

bool isUtf8Name(std::string name)
{
    name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '-' || c == '_'; }),
               name.end());
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name == "utf8";
}

// `text` (UTF-8, as file names and arguments are) in the document's code page;
// characters the code page lacks become "_".
std::string inCodePage(const std::string& text, const std::string& codePage, bool utf8)
{
    const bool ascii = std::all_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x80; });
    if (utf8 || ascii) return text;
    std::string converted;
    iconv_t cd = ::iconv_open(codePage.c_str(), "UTF-8");
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        std::string in = text;
        converted.resize(in.size() * 4);
        char* from = in.data();
        std::size_t fromLeft = in.size();
        char* to = converted.data();
        std::size_t toLeft = converted.size();
        const bool ok = ::iconv(cd, &from, &fromLeft, &to, &toLeft) != static_cast<std::size_t>(-1) &&
                        ::iconv(cd, nullptr, nullptr, &to, &toLeft) != static_cast<std::size_t>(-1);
        ::iconv_close(cd);
        if (ok) {
            converted.resize(converted.size() - toLeft);
            return converted;
        }
    }
    converted = text;
    for (char& c : converted)
        if (static_cast<unsigned char>(c) >= 0x80) c = '_';
    return converted;
}

// One name per input: --name, or the file's stem ("stdin" for -), made
// unique with "-2", "-3", ... so that every table id differs.
std::vector<std::string> tableNames(const csv2dez::Options& options)
{
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (const std::string& input : options.inputs) {
        std::string base = !options.name.empty() ? options.name
                           : input == "-"        ? std::string("stdin")
                                                 : std::filesystem::path(input).stem().string();
        if (base.empty()) base = "table";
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
    struct stat target {};
    const bool outputExists = ::stat(options.output.c_str(), &target) == 0;
    std::uint64_t total = 0;
    bool sized = true;
    for (const std::string& input : options.inputs) {
        struct stat st {};
        if (input == "-") {
            // Standard input redirected from a file has a size; a pipe has none.
            if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) total += static_cast<std::uint64_t>(st.st_size);
            else sized = false;
            continue;
        }
        if (::stat(input.c_str(), &st) != 0)
            throw InputError(options.program + ": cannot open \"" + input + "\": " + std::strerror(errno));
        if (S_ISDIR(st.st_mode)) throw InputError(options.program + ": cannot read \"" + input + "\": Is a directory");
        if (outputExists && st.st_dev == target.st_dev && st.st_ino == target.st_ino)
            throw InputError(options.program + ": the output \"" + options.output + "\" is the input \"" + input +
                             "\"; name another output with -o");
        if (S_ISREG(st.st_mode)) total += static_cast<std::uint64_t>(st.st_size);
        else sized = false;
    }
    return sized ? total : 0;
}

int convert(const csv2dez::Options& options)
{
    // The document lives until the process ends: taking millions of cells
    // apart one by one would add a tenth to a large run, and the system
    // takes the memory back at once. The static reference keeps it reachable.
    static CZVF& document = *new CZVF;
    const std::string codePage = options.encoding.empty() ? "UTF-8" : options.encoding;
    if (!document.setCodePage(codePage.c_str())) {
        std::fprintf(stderr,
                     "%s: unknown or unsupported encoding \"%s\" (name an ASCII-based encoding as iconv "
                     "knows it, such as CP1252, ISO-8859-15 or SHIFT_JIS)\n",
                     options.program.c_str(), codePage.c_str());
        return 1;
    }
    const bool utf8 = isUtf8Name(codePage);
    const csv2dez::CsvFormat format{options.delimiter, utf8, options.program};
    const csv2dez::LayoutOptions layout{options.headRows, options.autoWidth};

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
            std::string tableName = inCodePage(names[i], codePage, utf8);
            csv2dez::escapeAmpersands(tableName);
            table->setName(tableName);
            const std::string& input = options.inputs[i];
            csv2dez::TableFiller filler(*table, options.headRows, utf8);
            const std::uint64_t bytes =
                csv2dez::readCsv(input, input == "-" ? "<stdin>" : input, format, filler, progress);
            filler.finish();
            csv2dez::applyLayout(*table, filler, layout);
            progress.inputDone(bytes, filler.rows());
            rows += filler.rows();
        }
    } catch (const InputError& error) {
        progress.message(error.what());
        return 1;
    } catch (const std::bad_alloc&) {
        progress.message(options.program + ": out of memory while reading the input");
        return 1;
    }

    if (!options.grid) document.setZVTShowGrid(false);
    progress.saving(options.output);
    if (!document.SaveAsDEZ(options.output.c_str())) {
        progress.message(options.program + ": " + document.getLastError());
        return 1;
    }
    progress.saved(options.output, options.inputs.size(), rows);
    return 0;
}

}  // namespace

int csv2dezMain(int argc, char** argv, const std::string& programName)
{
    const csv2dez::ParsedCommandLine command = csv2dez::parseCommandLine(argc, argv, programName);
    if (!command.options) return command.exitStatus;
    return convert(*command.options);
}
