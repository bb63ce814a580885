// Reads one CSV input through libcsv and hands its records to a TableFiller.
#ifndef CSV2DEZ_CSV_READER_H
#define CSV2DEZ_CSV_READER_H

#include <cstdint>
#include <stdexcept>
#include <string>

namespace csv2dez {

class Progress;
class TableFiller;

// A problem with an input that stops the conversion; what() is the whole
// message, "FILE:LINE: ..." when it points into the file.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CsvFormat {
    char delimiter = ',';
    bool utf8 = true;  // skip a byte-order mark and check that the text is UTF-8
    std::string program = "csv2dez";  // starts messages that do not point into the input
};

// Reads `path` ("-" for standard input) to its end and passes every record
// to `filler`; `displayName` names the input in messages. Reports the bytes
// and rows read, and warnings (text that is not UTF-8), through `progress`.
// Returns the number of bytes read. Throws InputError for a file that cannot
// be read, an unterminated quoted field, or a table that overflows.
std::uint64_t readCsv(const std::string& path, const std::string& displayName, const CsvFormat& format,
                      TableFiller& filler, Progress& progress);

}  // namespace csv2dez

#endif
