// UTF-8 sequences, classified one at a time: shared by the library's text
// decoder and the tools that validate their input the same way.
#ifndef DEZ_SUPPORT_UTF8_H
#define DEZ_SUPPORT_UTF8_H

#include <cstddef>

namespace dez::platform {

enum class Utf8Step {
    Valid,
    Invalid,
    Incomplete
};

// Classifies the UTF-8 sequence at p: a valid character, an invalid maximal
// subpart, or a valid beginning cut off by `end`. `length` gets its byte count.
inline Utf8Step classifyUtf8(const unsigned char* p, const unsigned char* end, std::size_t& length)
{
    const unsigned char lead = p[0];
    if (lead < 0x80) {
        length = 1;
        return Utf8Step::Valid;
    }
    std::size_t need;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        length = 1;
        return Utf8Step::Invalid;
    }
    for (std::size_t i = 1; i <= need; ++i) {
        if (p + i >= end) {
            length = i;
            return Utf8Step::Incomplete;
        }
        const unsigned char c = p[i];
        const bool ok = i == 1 ? c >= low && c <= high : c >= 0x80 && c <= 0xBF;
        if (!ok) {
            length = i;
            return Utf8Step::Invalid;
        }
    }
    length = need + 1;
    return Utf8Step::Valid;
}

}  // namespace dez::platform

#endif
