#include "from_csv.h"

#include "common.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace dez::tool {

void addFromCsv(CLI::App& app)
{
    auto options = std::make_shared<FileOptions>();
    CLI::App* command = app.add_subcommand("from-csv", "Convert CSV files into a document (as csv2dez does)");
    addFileOptions(*command, *options, OneFile | WithOutput | ReadingOptions);
    command->callback([options] { throw Failure("from-csv is not built yet"); });
}

}  // namespace dez::tool
