// Version of the dez library these headers belong to. The one place the
// version is written: CMake reads the three numbers from here.
#ifndef DEZ_VERSION_H
#define DEZ_VERSION_H

#define DEZ_VERSION_MAJOR 0
#define DEZ_VERSION_MINOR 1
#define DEZ_VERSION_PATCH 0
// Single number for comparisons: 10000 * major + 100 * minor + patch.
#define DEZ_VERSION (DEZ_VERSION_MAJOR * 10000 + DEZ_VERSION_MINOR * 100 + DEZ_VERSION_PATCH)
#define DEZ_VERSION_TEXT_(number) #number
#define DEZ_VERSION_TEXT(number) DEZ_VERSION_TEXT_(number)
#define DEZ_VERSION_STRING \
    DEZ_VERSION_TEXT(DEZ_VERSION_MAJOR) "." DEZ_VERSION_TEXT(DEZ_VERSION_MINOR) "." DEZ_VERSION_TEXT(DEZ_VERSION_PATCH)

#include <dez/export.h>

// Version of the library actually loaded, to compare with DEZ_VERSION_STRING.
extern "C" DEZ_API const char* dez_version();

#endif
