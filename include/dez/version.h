// Version of the dez library these headers belong to.
#ifndef DEZ_VERSION_H
#define DEZ_VERSION_H

#define DEZ_VERSION_MAJOR 0
#define DEZ_VERSION_MINOR 1
#define DEZ_VERSION_PATCH 0
// Single number for comparisons: 10000 * major + 100 * minor + patch.
#define DEZ_VERSION (DEZ_VERSION_MAJOR * 10000 + DEZ_VERSION_MINOR * 100 + DEZ_VERSION_PATCH)
#define DEZ_VERSION_STRING "0.1.0"

#include <dez/export.h>

// Version of the library actually loaded, to compare with DEZ_VERSION_STRING.
extern "C" DEZ_API const char* dez_version();

#endif
