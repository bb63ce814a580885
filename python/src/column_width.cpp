#include "column_width.h"

#include <algorithm>

namespace dez::python::width {
namespace {

constexpr int kPixelsPerCharacter = 7;
constexpr int kPadding = 16;

}  // namespace

int textWidth(std::string_view utf8, bool bold)
{
    // One character per byte that does not continue a UTF-8 sequence; past
    // the widest column the count no longer matters.
    int characters = 0;
    for (const char byte : utf8) {
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++characters;
        if (characters > kMaxColumnWidth) break;
    }
    const int pixels = characters * kPixelsPerCharacter;
    return bold ? pixels + pixels / 10 : pixels;
}

int columnWidthFor(int textPixels)
{
    return std::clamp(std::min(textPixels, kMaxColumnWidth) + kPadding, kMinColumnWidth, kMaxColumnWidth);
}

}  // namespace dez::python::width
