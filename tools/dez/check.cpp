#include "check.h"

#include "common.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace dez::tool {

void addCheck(CLI::App& app)
{
    auto options = std::make_shared<FileOptions>();
    CLI::App* command = app.add_subcommand("check", "Check documents against the format's schema and rules");
    addFileOptions(*command, *options, OneFile | WithOutput | ReadingOptions);
    command->callback([options] { throw Failure("check is not built yet"); });
}

}  // namespace dez::tool
