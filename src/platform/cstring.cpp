/*
 * Formats printf-style text into m_text, trying a 256-byte stack buffer first and formatting again
 * at the exact length when it is too small.
 */
#include <dez/cstring.h>

#include <cstdarg>
#include <cstdio>

void CString::Format(const char* format, ...)
{
    if (!format) {
        m_text.clear();
        return;
    }
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    // A va_list is used up by one vsnprintf, so the second pass needs its own copy.
    va_copy(again, args);
    const int needed = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (needed < 0) {
        va_end(again);
        m_text.clear();
        return;
    }
    if (static_cast<std::size_t>(needed) < sizeof small) {
        m_text.assign(small, static_cast<std::size_t>(needed));
    } else {
        std::string text(static_cast<std::size_t>(needed), '\0');
        std::vsnprintf(text.data(), text.size() + 1, format, again);
        m_text = std::move(text);
    }
    va_end(again);
}
