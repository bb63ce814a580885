// The csv2dez converter as a function, so that other commands can offer it
// with the same options.
#ifndef CSV2DEZ_CSV2DEZ_H
#define CSV2DEZ_CSV2DEZ_H

#include <string>

// Runs csv2dez on the command line `argv` (argv[0] is skipped) and returns
// the exit status: 0 done, 1 failed, 2 usage error. `programName` ("csv2dez",
// "dez from-csv") names the program in --help, usage and error messages.
// Everything it made is freed before it returns.
int csv2dezMain(int argc, char** argv, const std::string& programName);

// The same for a process that ends right after: the document is left for the
// system to take back at exit.
int csv2dezMainOnce(int argc, char** argv, const std::string& programName);

#endif
