/*
 * Adds the from-csv subcommand, which hands every raw argument to csv2dezMainOnce and ends with
 * ExitWith when it returns nonzero.
 */
#include "from_csv.h"

#include "common.h"

#include <csv2dez.h>

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace dez::tool {

void addFromCsv(CLI::App& app)
{
    // Every argument after the subcommand, --help included, is csv2dez's.
    CLI::App* command = app.add_subcommand("from-csv", "Convert CSV files into a document (as csv2dez does)");
    // With no name given, the help flag is removed, so --help is collected with the extra
    // arguments.
    command->set_help_flag();
    command->prefix_command();
    command->allow_extras();
    command->callback([command] {
        std::vector<std::string> args = command->remaining();
        std::string program = "dez from-csv";
        // The pointers point into `program` and `args`, which live until the call returns; the
        // trailing null is not counted in argc.
        std::vector<char*> argv {program.data()};
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int status = csv2dezMainOnce(static_cast<int>(argv.size() - 1), argv.data(), "dez from-csv");
        if (status != 0) throw ExitWith {status};
    });
}

}  // namespace dez::tool
