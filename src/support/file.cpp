#include "support/file.h"

#include "support/fault.h"
#include "support/io.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// A file descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : m_fd(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            reset(other.m_fd);
            other.m_fd = -1;
        }
        return *this;
    }
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// A directory with the sticky bit that others may write to, such as /tmp:
// there a name may have been planted by another user.
bool sharedSticky(const struct stat& directory)
{
    return (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Whether an entry of `directory` owned by `owner` may be followed or
// replaced: anywhere but in a shared sticky directory, and there when it
// belongs to the caller or to the directory's owner.
bool trustedEntry(const struct stat& directory, uid_t owner)
{
    return !sharedSticky(directory) || owner == ::geteuid() || owner == directory.st_uid;
}

std::string joinPath(const std::string& directory, const std::string& name)
{
    if (directory.empty()) return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// Appends the names of `path` to `parts`; a trailing slash adds ".", so that
// the name before it must be a directory.
void splitPath(const std::string& path, std::vector<std::string>& parts)
{
    for (std::size_t at = 0; at < path.size();) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        if (end > at) parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    if (!path.empty() && path.back() == '/') parts.emplace_back(".");
}

// The target's directory, held open, and the target's name in it.
struct Location {
    Descriptor directory;
    std::string directoryPath;  // the directory's path without any link in it
    std::string name;
};

// Finds where the file `path` names lives, following each symbolic link on
// the way itself, one name at a time on the directory descriptor in hand, so
// that a link keeps pointing at the replaced file and a dangling link makes
// the file it names. In a shared sticky directory a link is followed only
// when it belongs to the caller or to the directory's owner.
Location locate(const std::string& path)
{
    const auto cannotCreate = [&path](int error) { fail("cannot create a file beside", path, error); };
    std::vector<std::string> pending;  // names still to walk, the next one last
    splitPath(path, pending);
    std::reverse(pending.begin(), pending.end());

    Location here;
    const bool absolute = path.front() == '/';
    here.directory.reset(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (here.directory.get() < 0) cannotCreate(errno);
    here.directoryPath = absolute ? "/" : ".";
    for (int links = 0;;) {
        if (pending.empty()) fail("cannot write", path, EISDIR);
        const std::string name = std::move(pending.back());
        pending.pop_back();
        const bool last = pending.empty();
        if (name == "." || name == "..") {
            if (last) fail("cannot write", path, EISDIR);
            if (name == "..") {
                here.directory.reset(::openat(here.directory.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (here.directory.get() < 0) cannotCreate(errno);
                here.directoryPath = joinPath(here.directoryPath, "..");
            }
            continue;
        }
        Descriptor entry(::openat(here.directory.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (entry.get() < 0) {
            if (errno == ENOENT && last) {
                here.name = name;
                return here;
            }
            // A missing name before a trailing slash: one cannot make a directory.
            if (errno == ENOENT
                && std::all_of(pending.begin(), pending.end(), [](const std::string& p) { return p == "."; }))
                fail("cannot write", path, EISDIR);
            cannotCreate(errno);
        }
        struct stat info {};
        if (::fstat(entry.get(), &info) != 0) cannotCreate(errno);
        if (S_ISLNK(info.st_mode)) {
            if (++links > 40) fail("cannot write", path, ELOOP);
            struct stat directory {};
            if (::fstat(here.directory.get(), &directory) != 0) cannotCreate(errno);
            if (!trustedEntry(directory, info.st_uid))
                throw FileError("cannot write " + quoted(path) + ": the link "
                                + quoted(joinPath(here.directoryPath, name))
                                + " belongs to another user of a shared directory with the sticky bit");
            std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
            const ssize_t n = ::readlinkat(entry.get(), "", target.data(), target.size());
            if (n < 0) cannotCreate(errno);
            if (n == 0) cannotCreate(ENOENT);
            target.resize(static_cast<std::size_t>(n));
            std::vector<std::string> parts;
            splitPath(target, parts);
            pending.insert(pending.end(), parts.rbegin(), parts.rend());
            if (target.front() == '/') {
                here.directory.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (here.directory.get() < 0) cannotCreate(errno);
                here.directoryPath = "/";
            }
            continue;
        }
        if (last) {
            here.name = name;
            return here;
        }
        if (!S_ISDIR(info.st_mode)) cannotCreate(ENOTDIR);
        here.directory = std::move(entry);
        here.directoryPath = joinPath(here.directoryPath, name);
    }
}

std::string uniqueSuffix()
{
    static std::atomic<unsigned long> counter {0};
    const auto ticks = static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count());
    const unsigned long mixed =
        (ticks * 0x9E3779B97F4A7C15ull) ^ (counter.fetch_add(1) << 20) ^ static_cast<unsigned long>(::getpid());
    char text[32];
    std::snprintf(text, sizeof text, "%012lx", mixed & 0xFFFFFFFFFFFFul);
    return text;
}

// ".NAME.<12 hex digits>.tmp", with NAME cut short and marked by a hash of
// the whole name where the result would not fit the directory's limit.
std::string temporaryName(const std::string& base, long nameMax)
{
    const std::string suffix = "." + uniqueSuffix() + ".tmp";
    const std::size_t limit = nameMax > 0 ? static_cast<std::size_t>(nameMax) : 255;
    if (1 + base.size() + suffix.size() <= limit) return "." + base + suffix;
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (const char byte : base) hash = (hash ^ static_cast<unsigned char>(byte)) * 16777619u;
    char mark[16];
    std::snprintf(mark, sizeof mark, "~%08x", static_cast<unsigned>(hash));
    const std::size_t room =
        limit > 1 + std::strlen(mark) + suffix.size() ? limit - 1 - std::strlen(mark) - suffix.size() : 0;
    return "." + base.substr(0, std::min(room, base.size())) + mark + suffix;
}

void checkFault(FileOp op, const std::string& what, const std::string& path)
{
    if (const int error = faultFor(op)) fail(what, path, error);
}

constexpr char kAccessAcl[] = "system.posix_acl_access";

// Reads the extended attribute `name` of `path` into `value`; 0 or an errno value.
int readAttribute(const std::string& path, const char* name, std::string& value)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = ::lgetxattr(path.c_str(), name, nullptr, 0);
        if (size < 0) return errno;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::lgetxattr(path.c_str(), name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return 0;
        }
        if (errno != ERANGE) return errno;  // ERANGE: it grew meanwhile
    }
    return ERANGE;
}

// The names of the extended attributes of `path`, NUL-separated; 0 or an errno value.
int listAttributes(const std::string& path, std::string& names)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = ::llistxattr(path.c_str(), nullptr, 0);
        if (size < 0) return errno;
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::llistxattr(path.c_str(), names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            return 0;
        }
        if (errno != ERANGE) return errno;
    }
    return ERANGE;
}

bool unsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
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

void SafeFile::prepare(const std::string& path)
{
    m_displayPath = path;
    if (path.empty()) throw FileError("cannot write \"\": no file name given");
    Location location = locate(path);
    m_targetName = std::move(location.name);
    m_targetPath = joinPath(location.directoryPath, m_targetName);

    struct stat directory {};
    if (::fstat(location.directory.get(), &directory) != 0) fail("cannot create a file beside", path, errno);
    struct stat target {};
    const bool exists = ::fstatat(location.directory.get(), m_targetName.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) fail("cannot write", path, errno);
    if (exists) {
        if (S_ISDIR(target.st_mode)) fail("cannot write", path, EISDIR);
        if (!S_ISREG(target.st_mode)) throw FileError("cannot write " + quoted(path) + ": not a regular file");
        if (!trustedEntry(directory, target.st_uid)) refuseForeignFile();
        // A file without any write bit is refused even for root, like a read-only file elsewhere.
        if ((target.st_mode & 0222) == 0
            || ::faccessat(location.directory.get(), m_targetName.c_str(), W_OK, AT_EACCESS) != 0)
            throw FileError("cannot write " + quoted(path) + ": the file is read-only or not writable");
        m_replacing = true;
        m_targetMode = target.st_mode & 07777;
        m_targetUid = target.st_uid;
        m_targetGid = target.st_gid;
    }

    checkFault(FileOp::Create, "cannot create a file beside", path);
    m_directory = location.directory.release();
    m_sourceDirectory = m_directory;
    m_nameMax = ::fpathconf(m_directory, _PC_NAME_MAX);
}

void SafeFile::open(const std::string& path)
{
    prepare(path);
    // A replacement stays the caller's alone until it is complete; a new file
    // is made as any program makes one.
    const unsigned mode = m_replacing ? 0600 : 0666;
#if defined(O_TMPFILE)
    if (!namedFilesForced() && ::access("/proc/self/fd", X_OK) == 0) {
        m_fd = ::openat(m_directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (m_fd >= 0) {
            m_unnamed = true;
            return;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) fail("cannot create a file beside", path, errno);
    }
#endif
    createNamed(m_targetName, mode);
}

std::string SafeFile::openForWriter(const std::string& path)
{
    prepare(path);
    for (int attempt = 0;; ++attempt) {
        std::string candidate = temporaryName(m_targetName, m_nameMax);
        if (::mkdirat(m_directory, candidate.c_str(), 0700) == 0) {
            m_privateName = std::move(candidate);
            break;
        }
        if (errno != EEXIST || attempt == 99) fail("cannot create a file beside", path, errno);
    }
    m_private = ::openat(m_directory, m_privateName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_private < 0) fail("cannot create a file beside", path, errno);
    m_sourceDirectory = m_private;
    return joinPath(joinPath(directoryOf(m_targetPath), m_privateName), m_targetName);
}

void SafeFile::refuseForeignFile() const
{
    throw FileError("cannot write " + quoted(m_displayPath)
                    + ": the file belongs to another user of a shared directory with the sticky bit");
}

void SafeFile::createNamed(const std::string& base, unsigned mode)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = temporaryName(base, m_nameMax);
        const int fd = ::openat(m_directory, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            m_fd = fd;
            m_tempName = std::move(candidate);
            return;
        }
        if (errno != EEXIST) fail("cannot create a file beside", m_displayPath, errno);
    }
    fail("cannot create a file beside", m_displayPath, EEXIST);
}

void SafeFile::Write(const void* data, std::size_t size)
{
    checkFault(FileOp::Write, "cannot write", m_displayPath);
    if (const int error = writeAll(m_fd, data, size)) fail("cannot write", m_displayPath, error);
    m_written += size;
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

// The replacement takes the target's attributes as they are now (as they
// were when the save began, should the target have gone meanwhile).
void SafeFile::copyAttributes()
{
    checkFault(FileOp::Attributes, "cannot copy the attributes of", m_displayPath);
    if (!m_replacing) return;
    struct stat target {};
    const bool present =
        ::fstatat(m_directory, m_targetName.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(target.st_mode);
    const auto uid = static_cast<uid_t>(present ? target.st_uid : m_targetUid);
    const auto gid = static_cast<gid_t>(present ? target.st_gid : m_targetGid);
    const auto mode = static_cast<mode_t>(present ? target.st_mode & 07777 : m_targetMode);

    // The owner first, since a change of owner clears the set-ID bits. An
    // ordinary user may still set the group, when a member of it.
    if (::fchown(m_fd, uid, gid) != 0) (void)::fchown(m_fd, static_cast<uid_t>(-1), gid);

    // The access control list, as the file system stores it; none on the
    // target removes one the directory's default gave the new file.
    std::string value;
    int error = present ? readAttribute(m_targetPath, kAccessAcl, value) : ENODATA;
    if (error == 0) {
        if (::fsetxattr(m_fd, kAccessAcl, value.data(), value.size(), 0) != 0)
            fail("cannot copy the access control list of", m_displayPath, errno);
    } else if (error == ENODATA) {
        if (::fremovexattr(m_fd, kAccessAcl) != 0 && errno != ENODATA && !unsupported(errno))
            fail("cannot copy the access control list of", m_displayPath, errno);
    } else if (!unsupported(error)) {
        fail("cannot read the access control list of", m_displayPath, error);
    }
    if (::fchmod(m_fd, mode) != 0) fail("cannot set the permissions of", m_displayPath, errno);

    if (!present) return;
    std::string names;
    error = listAttributes(m_targetPath, names);
    if (unsupported(error)) return;
    if (error != 0) fail("cannot read the attributes of", m_displayPath, error);
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        if (name.compare(0, 5, "user.") != 0) continue;
        error = readAttribute(m_targetPath, name.c_str(), value);
        if (error == ENODATA) continue;  // removed meanwhile
        if (error != 0) fail("cannot read the attribute " + name + " of", m_displayPath, error);
        if (::fsetxattr(m_fd, name.c_str(), value.data(), value.size(), 0) != 0)
            fail("cannot copy the attribute " + name + " of", m_displayPath, errno);
    }
}

// Gives the unnamed new file a temporary name beside the target.
std::string SafeFile::linkIntoPlace()
{
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", m_fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        checkFault(FileOp::Link, "cannot create a file beside", m_displayPath);
        std::string candidate = temporaryName(m_targetName, m_nameMax);
        if (::linkat(AT_FDCWD, self, m_directory, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) return candidate;
        if (errno != EEXIST) fail("cannot create a file beside", m_displayPath, errno);
    }
    fail("cannot create a file beside", m_displayPath, EEXIST);
}

void SafeFile::commit()
{
    if (m_private >= 0 && m_fd < 0) {
        // The writer's file, written and closed by now.
        m_fd = ::openat(m_private, m_targetName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (m_fd < 0) fail("cannot write", m_displayPath, errno);
        m_tempName = m_targetName;
        struct stat written {};
        if (::fstat(m_fd, &written) != 0) fail("cannot write", m_displayPath, errno);
        if (!S_ISREG(written.st_mode))
            throw FileError("cannot write " + quoted(m_displayPath) + ": not a regular file");
    }
    checkFault(FileOp::Sync, "cannot sync", m_displayPath);
    if (::fsync(m_fd) != 0) fail("cannot sync", m_displayPath, errno);
    copyAttributes();
    if (m_replacing && ::fsync(m_fd) != 0) fail("cannot sync", m_displayPath, errno);
    if (m_unnamed) {
        m_tempName = linkIntoPlace();
        m_unnamed = false;
    } else {
        checkFault(FileOp::Link, "cannot create a file beside", m_displayPath);
    }

    const int fd = m_fd;
    m_fd = -1;
    const int closeFault = faultFor(FileOp::Close);
    if (::close(fd) != 0 || closeFault != 0) fail("cannot close", m_displayPath, closeFault ? closeFault : errno);

    const int renameFault = faultFor(FileOp::Rename);
    if (renameFault != 0) fail("cannot replace", m_displayPath, renameFault);
    moveIntoPlace();
    m_tempName.clear();

    int syncError = faultFor(FileOp::DirectorySync);
    if (syncError == 0) {
        const int dir = ::openat(m_directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) {
            syncError = errno;
        } else {
            if (::fsync(dir) != 0 && errno != EINVAL) syncError = errno;
            ::close(dir);
        }
    }
    if (syncError == 0) {
        discard();
        return;
    }
    // A new file goes again, so that failure leaves the directory as it was.
    // The old content of a replaced file is gone: no second name of it is
    // kept, since the caller might not be allowed to remove one.
    if (!m_replacing && ::unlinkat(m_directory, m_targetName.c_str(), 0) == 0) {
        discard();
        fail("cannot sync the directory of", m_displayPath, syncError);
    }
    discard();
    throw FileError("cannot sync the directory of " + quoted(m_displayPath) + ": " + std::strerror(syncError)
                    + " (the file was replaced but may not survive a crash)");
}

// Renames the new file over the target, checking again on the directory in
// hand that a shared sticky directory holds no file of another user there
// now. A file that is not there may appear before the rename: only its owner
// could remove it, so the rename then must not replace it.
void SafeFile::moveIntoPlace()
{
    struct stat directory {};
    if (::fstat(m_directory, &directory) != 0) fail("cannot replace", m_displayPath, errno);
    for (int attempt = 0;; ++attempt) {
        struct stat target {};
        const bool exists = ::fstatat(m_directory, m_targetName.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0;
        if (!exists && errno != ENOENT) fail("cannot replace", m_displayPath, errno);
        if (exists && !trustedEntry(directory, target.st_uid)) refuseForeignFile();
        if (exists || !sharedSticky(directory)) break;
#if defined(RENAME_NOREPLACE)
        if (attempt == 8) fail("cannot replace", m_displayPath, EEXIST);  // a name that keeps coming and going
        if (::renameat2(m_sourceDirectory, m_tempName.c_str(), m_directory, m_targetName.c_str(), RENAME_NOREPLACE)
            == 0)
            return;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) fail("cannot replace", m_displayPath, errno);
#endif
        break;  // no such rename on this file system: the check above stands
    }
    if (::renameat(m_sourceDirectory, m_tempName.c_str(), m_directory, m_targetName.c_str()) != 0)
        fail("cannot replace", m_displayPath, errno);
}

void SafeFile::discard() noexcept
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempName.empty()) {
        ::unlinkat(m_sourceDirectory, m_tempName.c_str(), 0);
        m_tempName.clear();
    }
    if (m_private >= 0) {
        // The writer may have left files of its own there.
        if (DIR* dir = ::fdopendir(m_private)) {
            while (const dirent* entry = ::readdir(dir))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    ::unlinkat(m_private, entry->d_name, 0);
            ::closedir(dir);  // closes m_private
        } else {
            ::close(m_private);
        }
        m_private = -1;
        ::unlinkat(m_directory, m_privateName.c_str(), AT_REMOVEDIR);
        m_privateName.clear();
    }
    if (m_directory >= 0) {
        ::close(m_directory);
        m_directory = -1;
    }
}

}  // namespace dez::platform
