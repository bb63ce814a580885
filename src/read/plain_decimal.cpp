#include <dez/read.h>

namespace dez {

bool isPlainDecimal(std::string_view text)
{
    if (text.empty() || text.size() > 40) return false;
    std::size_t i = text[0] == '-' ? 1 : 0;
    const std::size_t integerStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    const std::size_t integerDigits = i - integerStart;
    if (integerDigits == 0 || (integerDigits > 1 && text[integerStart] == '0')) return false;
    if (i < text.size()) {
        if (text[i] != '.') return false;
        const std::size_t fractionStart = ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        // A number format shows at most 30 decimals.
        if (i == fractionStart || i != text.size() || i - fractionStart > 30) return false;
    }
    // Significant digits: from the first digit that is not 0 to the last one.
    std::size_t first = text.size(), last = 0;
    for (std::size_t k = integerStart; k < text.size(); ++k)
        if (text[k] >= '1' && text[k] <= '9') {
            if (first == text.size()) first = k;
            last = k;
        }
    if (first == text.size()) return integerStart == 0;  // zero, but -0 would show as 0
    const bool pointBetween = text.find('.', first) < last;
    return last - first + 1 - (pointBetween ? 1 : 0) <= 15;
}

}  // namespace dez
