// Small text measures and rewrites applied to each CSV field.
#ifndef CSV2DEZ_TEXT_H
#define CSV2DEZ_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace csv2dez {

// True for a plain decimal number: optional sign, digits with an optional
// decimal point, an optional exponent, and spaces around it. Thousands
// separators, currency signs, percentages, hex, "inf" and "nan" do not count.
bool isNumber(std::string_view text);

// True when `text` is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

// `text` as valid UTF-8 that XML can carry: bytes that are not UTF-8, control
// characters other than tab and line breaks, U+FFFE and U+FFFF become U+FFFD.
std::string toXmlText(std::string_view text);

}  // namespace csv2dez

#endif
