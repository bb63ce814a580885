#include "platform/file.h"

#include "platform/fault.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dez::platform {
namespace {

std::string quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

[[noreturn]] void fail(const std::string& what, const std::string& path, int error)
{
    throw FileError(what + " " + quoted(path) + ": " + std::strerror(error));
}

std::string directoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links so that a link keeps pointing at the replaced file.
// A dangling link resolves to the file it names.
std::string resolveLinks(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n < 0) return current;
        link.resize(static_cast<std::size_t>(n));
        current = link.front() == '/' ? link : directoryOf(current) + "/" + link;
    }
    return current;  // a loop: the open below reports it
}

std::string uniqueSuffix()
{
    static std::atomic<unsigned long> counter{0};
    const auto ticks = static_cast<unsigned long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    const unsigned long mixed = (ticks * 0x9E3779B97F4A7C15ull) ^ (counter.fetch_add(1) << 20)
                                ^ static_cast<unsigned long>(::getpid());
    char text[32];
    std::snprintf(text, sizeof text, "%012lx", mixed & 0xFFFFFFFFFFFFul);
    return text;
}

void checkFault(FileOp op, const std::string& what, const std::string& path)
{
    if (const int error = faultFor(op)) fail(what, path, error);
}

}  // namespace

void MemoryFile::Write(const void* data, std::size_t size)
{
    m_data.append(static_cast<const char*>(data), size);
}

SafeFile::~SafeFile()
{
    discard();
}

void SafeFile::open(const std::string& path)
{
    m_displayPath = path;
    if (path.empty()) throw FileError("cannot write \"\": no file name given");
    m_targetPath = resolveLinks(path);
    const std::string base = baseNameOf(m_targetPath);
    if (base.empty() || base == "." || base == "..") fail("cannot write", path, EISDIR);

    struct stat target {};
    const bool exists = ::stat(m_targetPath.c_str(), &target) == 0;
    if (!exists && errno != ENOENT) fail("cannot write", path, errno);
    if (exists) {
        if (S_ISDIR(target.st_mode)) fail("cannot write", path, EISDIR);
        if (!S_ISREG(target.st_mode)) throw FileError("cannot write " + quoted(path) + ": not a regular file");
        // A file without any write bit is refused even for root, like a read-only file elsewhere.
        if ((target.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, m_targetPath.c_str(), W_OK, AT_EACCESS) != 0)
            throw FileError("cannot write " + quoted(path) + ": the file is read-only or not writable");
    }

    const std::string prefix = directoryOf(m_targetPath) + "/." + base + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        checkFault(FileOp::Create, "cannot create a file beside", path);
        std::string candidate = prefix + uniqueSuffix() + ".tmp";
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_tempPath = std::move(candidate);
            break;
        }
        if (errno != EEXIST) fail("cannot create a file beside", path, errno);
    }
    if (m_fd < 0) fail("cannot create a file beside", path, EEXIST);

    if (exists) {
        // The replacement keeps the owner (where we may set it) and the permission bits.
        if (::fchown(m_fd, target.st_uid, target.st_gid) != 0) {
            // Not permitted for ordinary users; the new file then belongs to the caller.
        }
        if (::fchmod(m_fd, target.st_mode & 07777) != 0) fail("cannot set the permissions of", path, errno);
    }
}

void SafeFile::Write(const void* data, std::size_t size)
{
    checkFault(FileOp::Write, "cannot write", m_displayPath);
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write", m_displayPath, errno);
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
        m_written += static_cast<unsigned long long>(n);
    }
    paceWriteBack();
}

// A save syncs the whole file at the end anyway, so the write-back of every
// finished 8 MiB range starts at once, and the range before it is waited for
// and dropped from the page cache. A large save then keeps reusing a few warm
// pages instead of filling memory with dirty ones, and the final sync has
// little left to do.
void SafeFile::paceWriteBack()
{
#if defined(__linux__)
    constexpr unsigned long long kRange = 8ull << 20;
    while (m_pacing && m_written - m_writeBackFrom >= kRange) {
        const auto start = static_cast<off64_t>(m_writeBackFrom);
        if (::sync_file_range(m_fd, start, kRange, SYNC_FILE_RANGE_WRITE) != 0) {
            // File systems without the call keep the plain final sync.
            if (errno == EINVAL || errno == ENOSYS || errno == ESPIPE || errno == EOPNOTSUPP) {
                m_pacing = false;
                return;
            }
            fail("cannot write", m_displayPath, errno);
        }
        if (m_writeBackFrom >= kRange) {
            const off64_t previous = start - static_cast<off64_t>(kRange);
            // An error here would be consumed and might not be reported by the
            // final sync again, so it fails the save now.
            if (::sync_file_range(m_fd, previous, kRange,
                                  SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER)
                != 0)
                fail("cannot write", m_displayPath, errno);
            ::posix_fadvise(m_fd, previous, static_cast<off_t>(kRange), POSIX_FADV_DONTNEED);
        }
        m_writeBackFrom += kRange;
    }
#endif
}

void SafeFile::commit()
{
    checkFault(FileOp::Sync, "cannot sync", m_displayPath);
    if (::fsync(m_fd) != 0) fail("cannot sync", m_displayPath, errno);
    const int fd = m_fd;
    m_fd = -1;
    const int closeFault = faultFor(FileOp::Close);
    if (::close(fd) != 0 || closeFault != 0) fail("cannot close", m_displayPath, closeFault ? closeFault : errno);

    // Made before the rename: running out of memory after it would report a
    // failure with the new file already in place and the second name left behind.
    const std::string directory = directoryOf(m_targetPath);

    // Keep a second name for the old file until the new one is durable, so a
    // failed directory sync can put it back.
    const bool existed = ::access(m_targetPath.c_str(), F_OK) == 0;
    std::string backup;
    if (existed) {
        backup = m_tempPath + ".old";
        if (::link(m_targetPath.c_str(), backup.c_str()) != 0) backup.clear();
    }

    const int renameFault = faultFor(FileOp::Rename);
    if (renameFault != 0 || ::rename(m_tempPath.c_str(), m_targetPath.c_str()) != 0) {
        const int error = renameFault != 0 ? renameFault : errno;
        if (!backup.empty()) ::unlink(backup.c_str());
        fail("cannot replace", m_displayPath, error);
    }
    m_tempPath.clear();

    int syncError = faultFor(FileOp::DirectorySync);
    if (syncError == 0) {
        const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) {
            syncError = errno;
        } else {
            if (::fsync(dir) != 0 && errno != EINVAL) syncError = errno;
            ::close(dir);
        }
    }
    if (syncError == 0) {
        if (!backup.empty()) ::unlink(backup.c_str());
        return;
    }
    // Undo the replacement so that failure leaves the directory as it was.
    const bool undone = existed ? !backup.empty() && ::rename(backup.c_str(), m_targetPath.c_str()) == 0
                                : ::unlink(m_targetPath.c_str()) == 0;
    if (!undone && !backup.empty()) ::unlink(backup.c_str());
    if (undone) fail("cannot sync the directory of", m_displayPath, syncError);
    throw FileError("cannot sync the directory of " + quoted(m_displayPath) + ": " + std::strerror(syncError)
                    + " (the file was replaced but may not survive a crash)");
}

void SafeFile::discard() noexcept
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

}  // namespace dez::platform
