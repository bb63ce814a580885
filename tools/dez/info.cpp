#include "info.h"

#include "common.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace dez::tool {

void addInfo(CLI::App& app)
{
    auto options = std::make_shared<FileOptions>();
    CLI::App* command = app.add_subcommand("info", "Show the tables, styles and size of a document");
    addFileOptions(*command, *options, OneFile | WithOutput | ReadingOptions);
    command->callback([options] { throw Failure("info is not built yet"); });
}

}  // namespace dez::tool
