/*
 * Registers the to-xlsx subcommand and, when it is chosen, runs one conversion from the options
 * parsed into a shared object. The run checks the output path, deriving a default from the input
 * when none is given, and refuses an output that is the input. It then converts and rethrows the
 * read, conversion and file errors as the tool's failures.
 */
#include "to_xlsx.h"

#include "common.h"
#include "xlsx_convert.h"
#include "xlsx_mapping.h"

#include "support/file.h"
#include "support/io.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <memory>

namespace dez::tool {

namespace {

struct ToXlsxOptions {
    FileOptions files;
    bool numbers = false;
};

// The workbook must not replace the document it is made from.
void refuseInput(const std::string& input, const std::string& output)
{
    if (platform::inputThatIsTheOutput(output, {input}) == 0)
        throw Failure("the output " + output + " is the input "
                      + (input == "-" ? std::string("(standard input)") : input) + "; it would be destroyed");
}

void run(const ToXlsxOptions& options)
{
    xlsx::ConvertOptions convert;
    // at(0) throws if no file was parsed; the OneFile option given at registration supplies
    // exactly one.
    convert.input = options.files.files.at(0);
    convert.output = options.files.output;
    convert.numbers = options.numbers;
    convert.read = options.files.readOptions();
    if (convert.output == "-")
        throw UsageError("to-xlsx writes a workbook file, not standard output: give -o OUT.xlsx");
    if (convert.output.empty()) {
        if (convert.input == "-") throw UsageError("to-xlsx needs -o OUT.xlsx to read standard input");
        // For example "dir/report.dez" becomes "dir/report.xlsx"; standard input has no name to
        // derive from, hence the check above.
        convert.output = xlsx::defaultOutputPath(convert.input);
    }
    if (!xlsx::available()) throw Failure("this build cannot write workbooks: it was built without libxlsxwriter");
    // Done after defaulting, so a derived path is checked too.
    refuseInput(convert.input, convert.output);
    try {
        xlsx::convert(convert, warn);
    } catch (const ReadError& error) {
        throw readFailure(error);
    } catch (const xlsx::ConvertError& error) {
        throw Failure(error.what());
    } catch (const platform::FileError& error) {
        throw Failure(error.what());
    }
}

}  // namespace

void addToXlsx(CLI::App& app)
{
    // Shared so the options outlive this function: the flags write into it while parsing, and the
    // callback reads it afterwards.
    auto options = std::make_shared<ToXlsxOptions>();
    CLI::App* command = app.add_subcommand("to-xlsx", "Write a document as a workbook for spreadsheet applications");
    addFileOptions(*command, options->files, OneFile | WithOutput | ReadingOptions,
                   "Workbook to write (default: FILE with .xlsx in place of its extension)");
    command->add_flag("--numbers", options->numbers,
                      "Write texts that are plain decimal numbers as numbers, so that number formats apply");
    command->callback([options] { run(*options); });
}

}  // namespace dez::tool
