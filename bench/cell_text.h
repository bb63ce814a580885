// The cell texts of the benchmarks, "r<row>c<col>", made without printf so
// that the time measured is the library's, not the formatting's. dez-bench
// and lxw-bench use this same function.
#ifndef DEZ_BENCH_CELL_TEXT_H
#define DEZ_BENCH_CELL_TEXT_H

#include <cstddef>

namespace bench {

// Writes the digits of `value` (not negative) at `at`; returns the end.
inline char* putDigits(char* at, long long value)
{
    char reversed[24];
    std::size_t count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0) *at++ = reversed[--count];
    return at;
}

// "r<row>c<col>" into `text` (room for 48 bytes), NUL-terminated; returns its length.
inline int cellText(char* text, long long row, long long col)
{
    char* at = text;
    *at++ = 'r';
    at = putDigits(at, row);
    *at++ = 'c';
    at = putDigits(at, col);
    *at = '\0';
    return static_cast<int>(at - text);
}

}  // namespace bench

#endif
