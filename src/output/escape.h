// XML escaping of host texts, shared by every element writer.
#ifndef DEZ_OUTPUT_ESCAPE_H
#define DEZ_OUTPUT_ESCAPE_H

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace dez::output {

// Where an escaped text lands.
enum class XmlContext {
    Content,    // between tags
    Attribute,  // inside a double-quoted attribute value
};

// Appends `text` to `out` so that it is well-formed in `context` and reads
// back as written. Text that is already valid passes unchanged:
// - "<" becomes "&lt;"; ">" becomes "&gt;" only where it ends "]]>";
// - "&" becomes "&amp;" unless it starts a well-formed reference (a
//   predefined entity, or a character reference to a character XML allows);
// - in attributes also '"' and TAB, LF, CR become references;
// - control bytes XML cannot carry become "&#xFFFD;".
// The text ends at its first NUL byte, as a C string would. With `literal`
// every "&" becomes "&amp;", so a text that looks like a reference reads
// back as typed.
void appendEscaped(std::string& out, std::string_view text, XmlContext context, bool literal = false);

// Returns `text` escaped for `context`.
std::string escaped(std::string_view text, XmlContext context, bool literal = false);

// Number of leading bytes of `text` that need no escaping in `context`.
std::size_t plainPrefix(std::string_view text, XmlContext context);

// Replacement for the byte at text[at], which plainPrefix stopped at, and how
// many bytes of `text` it stands for. An empty replacement with `consumed` 0
// means the text ends there (a NUL byte).
struct Escape {
    std::string_view replacement;
    std::size_t consumed;
};
Escape escapeAt(std::string_view text, std::size_t at, XmlContext context, bool literal = false);

// Feeds `text`, escaped for `context` (and `literal`), to append(const char*, std::size_t)
// in as few pieces as possible.
template <class Append>
void escapeInto(std::string_view text, XmlContext context, bool literal, Append&& append)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t run = plainPrefix(text.substr(i), context);
        if (run > 0) append(text.data() + i, run);
        i += run;
        if (i == text.size()) return;
        const Escape escape = escapeAt(text, i, context, literal);
        if (escape.consumed == 0) return;
        append(escape.replacement.data(), escape.replacement.size());
        i += escape.consumed;
    }
}

template <class Append>
void escapeInto(std::string_view text, XmlContext context, Append&& append)
{
    escapeInto(text, context, false, std::forward<Append>(append));
}

}  // namespace dez::output

#endif
