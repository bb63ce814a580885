// The library's entry points that belong to no class.
#include <dez/version.h>
#include <dez/export.h>

// Version of the loaded library, to compare with DEZ_VERSION_STRING of the headers.
extern "C" DEZ_API const char* dez_version()
{
    return DEZ_VERSION_STRING;
}
