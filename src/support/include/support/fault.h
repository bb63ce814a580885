// Test seam that makes a chosen file operation of a save fail.
#ifndef DEZ_SUPPORT_FAULT_H
#define DEZ_SUPPORT_FAULT_H

namespace dez::platform {

// The file operations of a save, in the order a save performs them.
enum class FileOp {
    Create,
    Write,
    Sync,
    Attributes,
    Link,
    Close,
    Rename,
    DirectorySync
};

#ifdef DEZ_FAULT_SEAM  // test builds only

// Counts one file operation. Returns an errno value to fail it with, or 0 to
// let it run. Without an armed fault this is one relaxed atomic increment.
int faultFor(FileOp op);

// Test control: the n-th operation counted from now (1-based) fails with
// `error`; n = 0 disarms. Counting restarts on every call.
void armFileFault(long n, int error);
// Operations counted since the last armFileFault call.
long fileOpsCounted();

// Test control: true makes saves write under a temporary name, as on file
// systems that cannot make an unnamed file.
void forceNamedFiles(bool on);
bool namedFilesForced();

#else

// The shipped library: no operation fails on purpose, and asking costs nothing.
inline int faultFor(FileOp)
{
    return 0;
}
inline bool namedFilesForced()
{
    return false;
}

#endif

}  // namespace dez::platform

#endif
