// Conversion of host text from its code page to valid UTF-8.
#ifndef DEZ_PLATFORM_CODE_PAGE_H
#define DEZ_PLATFORM_CODE_PAGE_H

#include <cstddef>
#include <string>
#include <string_view>

namespace dez::platform {

// True when `name` names a code page we can convert from and in which the
// ASCII bytes stand for themselves without shift states.
bool isUsableCodePage(const char* name);

// The codeset of the current LC_CTYPE locale; "UTF-8" for the C/POSIX locale.
std::string defaultCodePage();

// True for the spellings of UTF-8 ("UTF-8", "utf8", ...).
bool isUtf8Name(std::string_view name);

// Turns a stream of code-page bytes into valid XML-safe UTF-8, one piece at a
// time. A character split between two pieces is joined; bytes that are not
// valid in the code page, and U+FFFE, U+FFFF and surrogates, become U+FFFD.
class Utf8Encoder {
public:
    // Throws std::runtime_error for a code page iconv cannot open.
    explicit Utf8Encoder(const std::string& codePage);
    ~Utf8Encoder();
    Utf8Encoder(const Utf8Encoder&) = delete;
    Utf8Encoder& operator=(const Utf8Encoder&) = delete;

    // UTF-8 for `size` more bytes. The view is valid until the next call and
    // may point into `data` itself when nothing had to change.
    std::string_view convert(const char* data, std::size_t size);
    // UTF-8 for what an unfinished character left at the end of the text.
    std::string_view finish();

private:
    std::string_view convertWithIconv(const char* data, std::size_t size);

    void* m_iconv = nullptr;  // iconv_t, null for UTF-8 input
    std::string m_pending;    // start of a character whose rest has not come yet
    std::string m_out;
    std::string m_scratch;
};

// Makes `text` valid UTF-8 (see Utf8Encoder), using `out` as storage; the tail of an
// unfinished character is kept in `pending` for the next call.
// Returns a view of the result: of `text` itself when it needed no change.
std::string_view sanitizeUtf8(std::string_view text, std::string& pending, std::string& out);

}  // namespace dez::platform

#endif
