// Command line of csv2dez.
#ifndef CSV2DEZ_OPTIONS_H
#define CSV2DEZ_OPTIONS_H

#include <optional>
#include <string>
#include <vector>

namespace csv2dez {

// What the user asked for, checked and completed (the output path is filled in).
struct Options {
    std::string program = "csv2dez";  // names the program in messages
    std::vector<std::string> inputs;  // "-" stands for standard input
    std::string output;
    std::string name;  // table name for a single input; empty: the file's stem
    char delimiter = ',';
    bool detectDelimiter = true;  // neither --delimiter nor --tsv was given
    std::string encoding;         // empty: UTF-8
    bool lenient = false;         // libcsv's lenient reading of text after a closing quote
    char comment = 0;             // records that begin with it are skipped; 0: none
    long long skipLines = 0;      // physical lines skipped above the header
    int headRows = 1;
    bool autoWidth = true;
    bool grid = true;
    bool quiet = false;
};

// Options to run with, or the exit status when the program is done already:
// 0 after --help or --version, 2 after a usage error (reported on stderr).
struct ParsedCommandLine {
    std::optional<Options> options;
    int exitStatus = 0;
};

// `programName` names the program in --help, --version and usage errors.
ParsedCommandLine parseCommandLine(int argc, char** argv, const std::string& programName);

}  // namespace csv2dez

#endif
