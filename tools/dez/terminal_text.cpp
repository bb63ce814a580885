/*
 * Makes cell texts printable on a terminal and measures them in columns. shownText, displayWidth
 * and cutToWidth walk the text a character at a time through decode and take widths from
 * charWidth. cutToWidth measures the whole shown text first and cuts only when it is too wide.
 */
#include "terminal_text.h"

#include "support/utf8.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace dez::tool {

namespace {

// Decodes the character at text[i] (valid UTF-8) and moves i past it.
char32_t decode(std::string_view text, std::size_t& i)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + i;
    std::size_t length = 1;
    if (platform::classifyUtf8(p, reinterpret_cast<const unsigned char*>(text.data()) + text.size(), length)
        != platform::Utf8Step::Valid) {
        // A byte that does not start a valid sequence is taken alone as U+FFFD, so the walk always
        // moves on.
        ++i;
        return 0xFFFD;
    }
    i += length;
    if (length == 1) return p[0];
    // The lead byte keeps its low 7 minus length bits: for C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) |
    // 0x29 gives U+00E9.
    char32_t c = p[0] & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (p[k] & 0x3F);
    return c;
}

// wcwidth() as the C.UTF-8 locale knows it, whatever the environment's locale.
int charWidth(char32_t c)
{
    // Set once, at the first width asked for, and this changes LC_CTYPE for the whole process;
    // without that locale every non-ASCII character counts as one column.
    static const bool utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    if (c < 0x80) return c >= 0x20 && c != 0x7F ? 1 : -1;
    if (!utf8) return 1;
    return ::wcwidth(static_cast<wchar_t>(c));
}

bool isBidiControl(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string shownText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t c = decode(text, i);
        char escape[16];
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(c));
            out += escape;
        } else if ((c >= 0x80 && c <= 0x9F) || isBidiControl(c) || charWidth(c) < 0) {
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        } else {
            out.append(text, start, i - start);
        }
    }
    return out;
}

int displayWidth(std::string_view shown)
{
    int width = 0;
    for (std::size_t i = 0; i < shown.size();) {
        const int w = charWidth(decode(shown, i));
        // Controls and characters of unknown width add no columns.
        width += w > 0 ? w : 0;
    }
    return width;
}

std::string cutToWidth(std::string_view shown, int width)
{
    if (displayWidth(shown) <= width) return std::string(shown);
    std::string out;
    int used = 0;
    for (std::size_t i = 0; i < shown.size();) {
        const std::size_t start = i;
        const int w = charWidth(decode(shown, i));
        // One column stays free for the ellipsis: "abcdefg" cut to 5 keeps abcd and adds the
        // ellipsis, five columns in all. The first character that does not fit ends the text.
        if (used + (w > 0 ? w : 0) > width - 1) break;
        used += w > 0 ? w : 0;
        out.append(shown, start, i - start);
    }
    return out + "\xE2\x80\xA6";  // …
}

int terminalWidth()
{
    if (::isatty(STDOUT_FILENO) != 1) return 0;
    struct winsize size {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    if (const char* columns = std::getenv("COLUMNS")) {
        const long value = std::strtol(columns, nullptr, 10);
        if (value > 0 && value < 100000) return static_cast<int>(value);
    }
    return 80;
}

}  // namespace dez::tool
