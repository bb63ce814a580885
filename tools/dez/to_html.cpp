#include "to_html.h"

#include "common.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace dez::tool {

void addToHtml(CLI::App& app)
{
    auto options = std::make_shared<FileOptions>();
    CLI::App* command = app.add_subcommand("to-html", "Write a document as one self-contained HTML page");
    addFileOptions(*command, *options, OneFile | WithOutput | ReadingOptions);
    command->callback([options] { throw Failure("to-html is not built yet"); });
}

}  // namespace dez::tool
