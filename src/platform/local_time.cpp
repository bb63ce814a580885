/*
 * Turns a time_t into local time text, using a fixed numeric form when the LC_TIME locale is C or
 * POSIX and the locale's own "%c" form otherwise.
 */
#include "platform/local_time.h"

#include <clocale>
#include <cstring>

namespace dez::platform {

std::string localTimeText(std::time_t when)
{
    std::tm local {};
    if (!::localtime_r(&when, &local)) return std::string();
    const char* locale = std::setlocale(LC_TIME, nullptr);
    const bool plain = !locale || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0;
    char text[256];
    // strftime returns 0 when the text does not fit the 256 bytes, and that gives an empty string.
    const std::size_t length = std::strftime(text, sizeof text, plain ? "%m/%d/%y %H:%M:%S" : "%c", &local);
    return std::string(text, length);
}

}  // namespace dez::platform
