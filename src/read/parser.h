// One parse of the input with libxml2's SAX2 parser, which reads it through
// a callback. The first pass (`optionsPass`) checks everything and keeps only
// what a caller needs before a table's rows; the second sends the events.
#ifndef DEZ_READ_PARSER_H
#define DEZ_READ_PARSER_H

#include "read/events.h"
#include "read/input.h"
#include "read/style_store.h"

#include <dez/read.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dez::read_detail {

class Parser {
public:
    // `converted`: the input was converted to UTF-8 from a code page the
    // caller named, so that the file's own encoding declaration is moot.
    Parser(Source& source, const std::string& name, bool optionsPass, bool converted);
    ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Second pass, before run(): the first pass's options, where the events
    // go, the store the styles fill (then only read, on both threads), and
    // the conversion's warnings, merged in by line.
    void connect(const std::vector<TableOptions>& options, Channel& channel, StyleStore& styles,
                 std::vector<Warning> recovered);
    // Parses the whole input. Throws ReadError.
    void run();
    // Second pass: sends what is left, and why the pass ended if it failed.
    void sendLast(std::optional<ReadError> error);

    // First pass, after run(): the options of every table, in file order,
    // and the number of styles.
    std::vector<TableOptions> takeOptions();
    std::size_t styleCount() const;
    // First pass, before run(): told the bytes read so far after each chunk
    // (on the caller's thread).
    void onProgress(std::function<void(long long)> progress);

private:
    class Sax;
    std::unique_ptr<Sax> m_sax;
};

}  // namespace dez::read_detail

#endif
