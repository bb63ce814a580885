// Symbol export control for the dez shared library.
#ifndef DEZ_EXPORT_H
#define DEZ_EXPORT_H

// Everything is hidden by default; DEZ_API marks the classes hosts may use.
#if defined(DEZ_STATIC)
#define DEZ_API
#elif defined(_WIN32)
#if defined(DEZ_BUILDING)
#define DEZ_API __declspec(dllexport)
#else
#define DEZ_API __declspec(dllimport)
#endif
#else
#define DEZ_API __attribute__((visibility("default")))
#endif

// DEZ_READ_API does the same for the reader library (dez_read).
#if defined(DEZ_STATIC)
#define DEZ_READ_API
#elif defined(_WIN32)
#if defined(DEZ_READ_BUILDING)
#define DEZ_READ_API __declspec(dllexport)
#else
#define DEZ_READ_API __declspec(dllimport)
#endif
#else
#define DEZ_READ_API __attribute__((visibility("default")))
#endif

#endif
