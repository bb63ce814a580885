// Turning a document into a workbook, streamed table by table and row by row.
#ifndef DEZ_TOOL_XLSX_CONVERT_H
#define DEZ_TOOL_XLSX_CONVERT_H

#include <dez/read.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace dez::xlsx {

// True when this build can write workbooks.
bool available();

struct ConvertOptions {
    std::string input;     // "-": standard input
    std::string output;    // the workbook to write
    bool numbers = false;  // plain decimal texts become numbers
    dez::ReadOptions read;
};

// A conversion that could not be done; what() is one line.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Converts, reporting each warning (one line, no prefix) through `warn`. The
// output appears whole or not at all. Throws ConvertError, dez::ReadError, or
// the safe file's error.
void convert(const ConvertOptions& options, const std::function<void(const std::string&)>& warn);

}  // namespace dez::xlsx

#endif
