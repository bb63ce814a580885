// The bytes of one input as UTF-8 text: unpacked when gzip-compressed,
// converted from its encoding, refused when it is evidently not text.
#ifndef CSV2DEZ_INPUT_TEXT_H
#define CSV2DEZ_INPUT_TEXT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace csv2dez {

class ByteSource;

// Reads an input in pieces of UTF-8. Bytes that are not valid in the input's
// encoding become U+FFFD; each piece says where the first of them is.
class InputText {
public:
    // Opens `path` ("-": standard input) and looks at its beginning: a gzip
    // header, a byte-order mark (which overrides `encoding`; empty means
    // UTF-8), and the signs of binary data. Throws InputError for an input
    // that cannot be opened or is not text.
    InputText(const std::string& path, const std::string& displayName, const std::string& encoding,
              const std::string& program);
    ~InputText();
    InputText(const InputText&) = delete;
    InputText& operator=(const InputText&) = delete;

    struct Piece {
        std::string_view text;  // empty at the end of the input
        std::size_t replaced;   // offset in `text` of the first U+FFFD made here, or npos
    };
    // The next piece; valid until the next call.
    Piece next();

    // Bytes read from the input so far: compressed ones for gzip.
    std::uint64_t bytesRead() const;
    // The encoding the text is read in, as given or found from a byte-order mark.
    const std::string& encoding() const { return m_encoding; }
    bool utf8() const { return m_iconv == nullptr; }

private:
    void detect(const std::string& displayName, const std::string& program);
    Piece decode(const char* data, std::size_t size, bool last);
    Piece decodeUtf8(const char* data, std::size_t size, bool last);
    Piece decodeIconv(const char* data, std::size_t size, bool last);

    std::unique_ptr<ByteSource> m_source;
    std::string m_encoding;
    void* m_iconv = nullptr;      // iconv_t, when the input is not UTF-8
    std::size_t m_unit = 1;       // code unit size: 2 for UTF-16, 4 for UTF-32
    std::vector<char> m_in;       // bytes read, after what the last piece left unfinished
    std::size_t m_carry = 0;      // unfinished character kept at the start of m_in
    std::size_t m_lookahead = 0;  // bytes at the start of m_in read by detect()
    std::size_t m_skip = 0;       // byte-order mark to skip in the look-ahead
    bool m_ended = false;
    std::string m_out;
};

}  // namespace csv2dez

#endif
