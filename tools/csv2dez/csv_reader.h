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
    bool detectDelimiter = false;     // guess the delimiter from the first records (see guessDelimiter)
    std::string encoding;             // of the input as iconv names it; empty: UTF-8
    bool lenient = false;             // text after a closing quote goes on the field instead of failing
    char comment = 0;                 // a record that begins with it is skipped; 0: none
    long long skipLines = 0;          // physical lines skipped at the top
    std::string program = "csv2dez";  // starts messages that do not point into the input
};

// True when iconv can convert `encoding` to UTF-8 ("" means UTF-8).
bool isKnownEncoding(const std::string& encoding);

// Reads `path` ("-" for standard input) to its end and passes every record
// to `filler`. Gzip-compressed input is unpacked, a byte-order mark picks the
// encoding, and the text reaches the parser as UTF-8. `displayName` names the
// input in messages. Reports the bytes read (compressed ones for gzip), the
// rows, and warnings through `progress`. Returns the number of bytes read.
// Throws InputError for a file that cannot be read, binary input, malformed
// CSV, or a table that overflows.
std::uint64_t readCsv(const std::string& path, const std::string& displayName, const CsvFormat& format,
                      TableFiller& filler, Progress& progress);

}  // namespace csv2dez

#endif
