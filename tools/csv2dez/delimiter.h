// Finds the field delimiter of an input that names none.
#ifndef CSV2DEZ_DELIMITER_H
#define CSV2DEZ_DELIMITER_H

#include <cstddef>
#include <string>
#include <string_view>

namespace csv2dez {

// How much of an input's beginning the guess looks at, at most.
constexpr std::size_t kDelimiterSampleBytes = 1024 * 1024;
// The records of the sample that must agree.
constexpr int kDelimiterSampleRecords = 20;

// The delimiter among comma, semicolon, tab and pipe that splits each of the
// first records of `sample` (at most kDelimiterSampleRecords; quotes respected)
// into the same number of fields, at least two. When several do, the one that
// gives the most fields, then the first in that order; when none does, comma.
// `complete` says that `sample` is the whole input, so that a last record
// without a line break counts. The first `skipLines` lines and the lines that
// begin with `comment` (0: none) are left out, as the reading leaves them out.
char guessDelimiter(std::string_view sample, bool complete, long long skipLines, char comment);

// The delimiter as messages show it: "tab", or the character in quotes.
std::string delimiterName(char delimiter);

}  // namespace csv2dez

#endif
