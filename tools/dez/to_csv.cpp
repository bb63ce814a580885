#include "to_csv.h"

#include "common.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace dez::tool {

void addToCsv(CLI::App& app)
{
    auto options = std::make_shared<FileOptions>();
    CLI::App* command = app.add_subcommand("to-csv", "Write one table of a document as CSV");
    addFileOptions(*command, *options, OneFile | WithOutput | ReadingOptions);
    command->callback([options] { throw Failure("to-csv is not built yet"); });
}

}  // namespace dez::tool
