// Where the reader's bytes come from: a file, memory, or a stream that is
// kept in a private temporary file while the first pass reads it, so that
// the second pass can read it again.
#ifndef DEZ_READ_INPUT_H
#define DEZ_READ_INPUT_H

#include <dez/read.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dez::read_detail {

// Bytes read front to back.
class Source {
public:
    virtual ~Source() = default;
    // Up to `size` bytes into `buffer`; 0 at the end. Throws ReadError.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
    // Back to the first byte. Only a source that is rewindable() can, and
    // a spooled one once it has been read to its end.
    virtual void rewind() = 0;
    virtual bool rewindable() const = 0;
    // The number of bytes, or -1 while it is not known (a stream before
    // its end).
    virtual long long size() const { return -1; }
};

std::unique_ptr<Source> memorySource(std::string_view bytes);

// Opens `path` ("-": standard input). A regular file is read in place; a
// pipe, a terminal or a device is a stream to be spooled.
std::unique_ptr<Source> fileSource(const std::string& path, const std::string& name);

// Copies what `input` hands out into a private temporary file as it goes,
// so that the first pass stops as soon as the parser does and the copy
// never holds more than was parsed. rewind() reads the rest of `input`
// and then serves the copy.
std::unique_ptr<Source> spooledSource(std::unique_ptr<Source> input, const std::string& name);

// The input converted to UTF-8 from `options.codePage` (when set) and, with
// `options.recover`, the texts of lines that older writers left unescaped
// made literal, a line at a time as it is read. One Recovered warning per
// such line goes to `warnings`. Not rewindable: spool it.
std::unique_ptr<Source> convertedSource(std::unique_ptr<Source> input, const ReadOptions& options,
                                        const std::string& name, std::vector<Warning>& warnings);

// Makes line a literal text where an older writer left a bare '&' or '<' in
// a cell, a table name, a font name or a number format; false when the line
// needs nothing. `column` is where the text starts (1-based).
bool recoverLine(std::string& line, int& column);

}  // namespace dez::read_detail

#endif
