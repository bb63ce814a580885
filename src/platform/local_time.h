// The local date and time as text, in the form the document records.
#ifndef DEZ_PLATFORM_LOCAL_TIME_H
#define DEZ_PLATFORM_LOCAL_TIME_H

#include <ctime>
#include <string>

namespace dez::platform {

// `when` as local time in the LC_TIME locale's "%c" form; in the C/POSIX
// locale the form is "MM/DD/YY HH:MM:SS".
std::string localTimeText(std::time_t when);

}  // namespace dez::platform

#endif
