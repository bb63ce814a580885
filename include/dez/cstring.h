// CString: the 8-bit text type used throughout the dez API.
#ifndef DEZ_CSTRING_H
#define DEZ_CSTRING_H

#include <dez/export.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

// Bytes in the document's code page. Holds any bytes, NUL included; the
// conversion to const char* stops at the first NUL like any C string.
class DEZ_API CString {
public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {}  // NOLINT: implicit on purpose
    CString(const char* text, int length)
        : m_text(text && length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string())
    {
    }
    CString(const std::string& text) : m_text(text) {}                 // NOLINT
    CString(std::string&& text) noexcept : m_text(std::move(text)) {}  // NOLINT
    CString(std::string_view text) : m_text(text) {}                   // NOLINT
    // `count` copies of `ch`; empty when count is below 1.
    CString(char ch, int count) : m_text(count > 0 ? static_cast<std::size_t>(count) : 0, ch) {}

    int GetLength() const noexcept { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const noexcept { return m_text.empty(); }
    void Empty() noexcept { m_text.clear(); }
    const char* GetString() const noexcept { return m_text.c_str(); }
    operator const char*() const noexcept { return m_text.c_str(); }  // NOLINT: implicit on purpose

    // printf-style formatting; replaces the current text.
    void Format(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    // One line each reads best for these small members.
    // clang-format off
    CString& operator+=(const CString& other) { m_text += other.m_text; return *this; }
    CString& operator+=(const char* text) { if (text) m_text += text; return *this; }
    CString& operator+=(char ch) { m_text += ch; return *this; }

    const std::string& str() const noexcept { return m_text; }
    std::string_view view() const noexcept { return m_text; }

    friend bool operator==(const CString& a, const CString& b) noexcept { return a.m_text == b.m_text; }
    friend bool operator!=(const CString& a, const CString& b) noexcept { return a.m_text != b.m_text; }
    friend bool operator<(const CString& a, const CString& b) noexcept { return a.m_text < b.m_text; }
    friend bool operator==(const CString& a, const char* b) noexcept { return a.m_text == (b ? b : ""); }
    friend bool operator!=(const CString& a, const char* b) noexcept { return !(a == b); }
    friend bool operator==(const char* a, const CString& b) noexcept { return b == a; }
    friend bool operator!=(const char* a, const CString& b) noexcept { return !(b == a); }
    friend CString operator+(CString a, const CString& b) { a += b; return a; }
    friend CString operator+(CString a, const char* b) { a += b; return a; }
    // clang-format on

private:
    std::string m_text;
};

#endif
