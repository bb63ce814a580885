// dez: looks into documents of the format, checks them and converts them.
// Each subcommand lives in a file pair of its own and registers itself here.
#include "check.h"
#include "common.h"
#include "from_csv.h"
#include "head.h"
#include "info.h"
#include "to_csv.h"
#include "to_html.h"
#include "to_json.h"
#include "to_xlsx.h"

#include <dez/version.h>

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <new>

int main(int argc, char** argv)
{
    using namespace dez::tool;
    CLI::App app {"Looks into dez documents, checks them and converts them.", "dez"};
    app.set_version_flag("--version",
                         std::string("dez ") + DEZ_VERSION_STRING + " (dez library " + dez_version() + ")");
    app.require_subcommand(1);
    app.get_formatter()->column_width(30);
    app.footer(
        "Run 'dez COMMAND --help' for a command's options.\n"
        "Exit status: 0 success, 1 failure, 2 usage error.\n");

    addToHtml(app);
    addToCsv(app);
    addToXlsx(app);
    addToJson(app);
    addCheck(app);
    addInfo(app);
    addHead(app);
    addFromCsv(app);

    // Whatever ends the command, the progress line goes before it speaks.
    struct ProgressEnd {
        ~ProgressEnd() { endProgress(); }
    };
    try {
        ProgressEnd progressEnd;
        app.parse(argc, argv);
    } catch (const CLI::Success& success) {  // --help, --version
        return app.exit(success) == 0 ? ExitSuccess : ExitFailure;
    } catch (const CLI::ParseError& error) {
        std::fprintf(stderr, "dez: %s\nRun 'dez --help' for usage.\n", error.what());
        return ExitUsage;
    } catch (const ExitWith& exit) {
        return exit.status;
    } catch (const UsageError& error) {
        std::fprintf(stderr, "dez: %s\n", error.what());
        return ExitUsage;
    } catch (const Failure& error) {
        std::fprintf(stderr, "dez: %s\n", error.what());
        return ExitFailure;
    } catch (const std::bad_alloc&) {
        std::fputs("dez: out of memory\n", stderr);
        return ExitFailure;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "dez: %s\n", error.what());
        return ExitFailure;
    }
    return ExitSuccess;
}
