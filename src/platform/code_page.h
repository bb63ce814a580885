// Conversion of host text from its code page to valid UTF-8.
#ifndef DEZ_PLATFORM_CODE_PAGE_H
#define DEZ_PLATFORM_CODE_PAGE_H

#include <cstddef>
#include <string>
#include <string_view>

namespace dez::platform {

// True when `name` names a code page we can convert from in which no text
// holds a NUL byte (host texts are C strings, so UTF-16 and UTF-32 are out).
bool isUsableCodePage(const char* name);

// The codeset of the current LC_CTYPE locale; "UTF-8" for the C/POSIX locale.
std::string defaultCodePage();

// True for the spellings of UTF-8 ("UTF-8", "utf8", ...).
bool isUtf8Name(std::string_view name);

// Decodes host texts from one code page to UTF-8, each text on its own: a
// text ends at its first NUL byte, starts in the code page's initial shift
// state and leaves nothing behind for the next one. Bytes the code page
// cannot read, and UTF-8 sequences that are ill-formed (surrogates included),
// become U+FFFD. The result is well-formed UTF-8 but may hold any character,
// control characters and U+FFFE included: making it fit for XML is the
// escaper's job, not the decoder's.
class TextDecoder {
public:
    // Throws std::runtime_error for a code page iconv cannot open.
    explicit TextDecoder(const std::string& codePage);
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    // UTF-8 for `text`. The view is valid until the next call and points
    // into `text` itself when nothing had to change.
    std::string_view decode(std::string_view text);

private:
    std::string_view decodeWithIconv(std::string_view text);

    void* m_iconv = nullptr;  // iconv_t, null for UTF-8 input
    std::string m_out;
    std::string m_converted;
};

// Makes `text` well-formed UTF-8, using `out` as storage; with `endAtNul`
// the text ends at its first NUL byte. Returns a view of the result: of
// `text` itself when it needed no change.
std::string_view validUtf8(std::string_view text, std::string& out, bool endAtNul = true);

}  // namespace dez::platform

#endif
