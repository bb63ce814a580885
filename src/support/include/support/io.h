// Small file operations the library, the reader and the tools share: the
// write that takes everything, the private temporary file, and the check
// that an output is not one of the inputs.
#ifndef DEZ_SUPPORT_IO_H
#define DEZ_SUPPORT_IO_H

#include <cstddef>
#include <string>
#include <vector>

namespace dez::platform {

// Writes all `size` bytes to `fd`, going on after an interrupted or short
// write. Returns 0, or the errno value of the write that failed (EIO for one
// that wrote nothing).
int writeAll(int fd, const void* data, std::size_t size);

// Where temporary files go: $TMPDIR when it is set and not empty, else /tmp.
std::string temporaryDirectory();

// A new file without a name in temporaryDirectory(), open for reading and
// writing, closed on exec and reachable by this process only: O_TMPFILE
// where the file system has it, else a file made with mode 0600 and
// unlinked at once. -1 with errno set when it cannot be made.
int openPrivateSpool();

// The position in `inputs` ("-" being standard input) of the file that
// `output` names now, links followed ("-" or "" being standard output, which
// counts only when it is a regular file); inputs.size() when it is none of
// them or does not exist.
std::size_t inputThatIsTheOutput(const std::string& output, const std::vector<std::string>& inputs);

}  // namespace dez::platform

#endif
