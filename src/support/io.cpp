/*
 * Small POSIX file helpers. writeAll keeps calling write until every byte is out. openPrivateSpool
 * makes an unnamed read-write file in the temporary directory. inputThatIsTheOutput compares
 * device and inode numbers, so any path or link that reaches an input is caught.
 */
#include "support/io.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dez::platform {

int writeAll(int fd, const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A write that makes no progress would otherwise loop forever, so it ends as an I/O error.
        if (n == 0) return EIO;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

std::string temporaryDirectory()
{
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

int openPrivateSpool()
{
    const std::string base = temporaryDirectory();
#ifdef O_TMPFILE
    const int fd = ::open(base.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // If this open fails, for instance where the file system lacks O_TMPFILE, the named file below
    // is made instead.
    if (fd >= 0) return fd;
#endif
    std::string path = base + "/dez-spool.XXXXXX";
    const int made = ::mkostemp(path.data(), O_CLOEXEC);  // mode 0600
    if (made < 0) return -1;
    ::unlink(path.c_str());
    return made;
}

namespace {

// The file `path` names ("-": standard input); false when there is none.
bool identify(const std::string& path, struct stat& info)
{
    if (path == "-") return ::fstat(STDIN_FILENO, &info) == 0;
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

std::size_t inputThatIsTheOutput(const std::string& output, const std::vector<std::string>& inputs)
{
    struct stat target {};
    if (output.empty() || output == "-") {
        // A terminal or a pipe on both sides is fine: only a regular file can be both.
        if (::fstat(STDOUT_FILENO, &target) != 0 || !S_ISREG(target.st_mode)) return inputs.size();
    } else if (::stat(output.c_str(), &target) != 0) {
        return inputs.size();
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        struct stat info {};
        // Device and inode together name one file, so "in.csv", "./in.csv" and a link to it all
        // match.
        if (identify(inputs[i], info) && info.st_dev == target.st_dev && info.st_ino == target.st_ino) return i;
    }
    return inputs.size();
}

}  // namespace dez::platform
