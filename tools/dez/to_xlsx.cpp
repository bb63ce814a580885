#include "to_xlsx.h"

#include "common.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace dez::tool {

void addToXlsx(CLI::App& app)
{
    auto options = std::make_shared<FileOptions>();
    CLI::App* command = app.add_subcommand("to-xlsx", "Write a document as a workbook");
    addFileOptions(*command, *options, OneFile | WithOutput | ReadingOptions, "Workbook to write");
    command->callback([options] { throw Failure("to-xlsx is not available in this build"); });
}

}  // namespace dez::tool
