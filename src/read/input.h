// Where the reader's bytes come from: a file, memory, or a private temporary
// file that holds standard input or a converted copy of the input.
#ifndef DEZ_READ_INPUT_H
#define DEZ_READ_INPUT_H

#include <dez/read.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dez::read_detail {

// Bytes read front to back, any number of times.
class Source {
public:
    virtual ~Source() = default;
    // Up to `size` bytes into `buffer`; 0 at the end. Throws ReadError.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
    // Back to the first byte.
    virtual void rewind() = 0;
    // The number of bytes, or -1 when it is not known.
    virtual long long size() const = 0;
};

std::unique_ptr<Source> memorySource(std::string_view bytes);

// Opens `path` ("-": standard input, spooled to a private temporary file).
std::unique_ptr<Source> fileSource(const std::string& path, const std::string& name);

// A private temporary file with the input converted to UTF-8 from
// `options.codePage` (when set) and, with `options.recover`, the texts of
// lines that older writers left unescaped made literal. One Recovered
// warning per such line goes to `warnings`.
std::unique_ptr<Source> convertedSource(Source& input, const ReadOptions& options, const std::string& name,
                                        std::vector<Warning>& warnings);

// Makes line a literal text where an older writer left a bare '&' or '<' in
// a cell, a table name, a font name or a number format; false when the line
// needs nothing. `column` is where the text starts (1-based).
bool recoverLine(std::string& line, int& column);

}  // namespace dez::read_detail

#endif
