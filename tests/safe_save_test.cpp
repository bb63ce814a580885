// A save replaces the target only when every byte reached it; any failure
// leaves an existing file as it was and no temporary file behind.
#include "support/fault.h"
#include "support/file.h"
#include "support/test_support.h"

#include <dez/dez.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using dez::test::readFile;
using dez::test::TempDir;
using dez::test::writeFile;

const std::string kOldContent = "old content, must survive\n";

// Makes saves use a named temporary file, as on file systems without unnamed
// ones, while the object lives.
class NamedFiles {
public:
    explicit NamedFiles(bool on) { dez::platform::forceNamedFiles(on); }
    ~NamedFiles() { dez::platform::forceNamedFiles(false); }
};

mode_t modeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Runs a shell command; its standard output, or nothing when it failed.
bool runCommand(const std::string& command, std::string* output = nullptr)
{
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return false;
    std::string text;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    const int status = ::pclose(pipe);
    if (output) *output = text;
    return status == 0;
}

std::string quotedForShell(const std::string& path)
{
    return "'" + path + "'";
}

std::vector<std::string> entriesOf(const std::string& directory)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(directory.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The access control list as getfacl shows it, without the file name.
std::string aclOf(const std::string& path)
{
    std::string acl;
    EXPECT_TRUE(runCommand("getfacl -cp " + quotedForShell(path), &acl)) << path;
    return acl;
}

TEST(SafeSave, MissingDirectoryFailsAndCreatesNothing)
{
    TempDir dir;
    CZVF document;
    const std::string path = dir.file("missing/out.xml");
    EXPECT_FALSE(document.SaveAsDEZ(path.c_str()));
    EXPECT_EQ(std::string(document.getLastError()),
              "cannot create a file beside \"" + path + "\": No such file or directory");
    EXPECT_TRUE(dir.entries().empty());
}

TEST(SafeSave, ReadOnlyTargetIsRefusedEvenForRoot)
{
    TempDir dir;
    const std::string path = dir.file("out.xml");
    writeFile(path, kOldContent);
    ::chmod(path.c_str(), 0444);
    CZVF document;
    EXPECT_FALSE(document.SaveAsDEZ(path.c_str()));
    EXPECT_NE(std::string(document.getLastError()).find(path), std::string::npos);
    EXPECT_EQ(readFile(path), kOldContent);
    EXPECT_EQ(dir.entries(), std::vector<std::string> {"out.xml"});
}

TEST(SafeSave, NonRegularTargetsAreRefused)
{
    TempDir dir;
    CZVF document;
    ::mkdir(dir.file("folder").c_str(), 0755);
    EXPECT_FALSE(document.SaveAsDEZ(dir.file("folder").c_str()));
    EXPECT_NE(std::string(document.getLastError()).find("Is a directory"), std::string::npos);
    EXPECT_FALSE(document.SaveAsDEZ("/dev/null"));
    EXPECT_FALSE(document.SaveAsDEZ(""));
    EXPECT_FALSE(document.SaveAsDEZ(nullptr));
    EXPECT_EQ(dir.entries(), std::vector<std::string> {"folder"});
}

TEST(SafeSave, ReplacedFileKeepsItsModeAndNewFileFollowsTheUmask)
{
    TempDir dir;
    const std::string existing = dir.file("existing.xml");
    writeFile(existing, kOldContent);
    ::chmod(existing.c_str(), 0640);
    CZVF document;
    ASSERT_TRUE(document.SaveAsDEZ(existing.c_str())) << document.getLastError();
    EXPECT_EQ(modeOf(existing), 0640u);
    EXPECT_NE(readFile(existing), kOldContent);

    const mode_t old = ::umask(027);
    const std::string fresh = dir.file("fresh.xml");
    const bool saved = document.SaveAsDEZ(fresh.c_str());
    ::umask(old);
    ASSERT_TRUE(saved) << document.getLastError();
    EXPECT_EQ(modeOf(fresh), 0640u);
    EXPECT_EQ(dir.entries(), (std::vector<std::string> {"existing.xml", "fresh.xml"}));
}

TEST(SafeSave, SymbolicLinkStaysAndItsFileIsReplaced)
{
    TempDir dir;
    const std::string real = dir.file("real.xml");
    const std::string link = dir.file("link.xml");
    writeFile(real, kOldContent);
    ASSERT_EQ(::symlink("real.xml", link.c_str()), 0);
    CZVF document;
    ASSERT_TRUE(document.SaveAsDEZ(link.c_str())) << document.getLastError();
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(readFile(real), kOldContent);
    EXPECT_EQ(readFile(real), readFile(link));
}

// The save walks a path itself, one name at a time, and ends where the
// system would: links to directories, "." and ".." (taken after a link, as
// the system does), loops and a trailing slash.
TEST(SafeSave, PathsResolveAsTheSystemResolvesThem)
{
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("sub", dir.file("to-sub").c_str()), 0);
    ASSERT_EQ(::symlink("loop-b", dir.file("loop-a").c_str()), 0);
    ASSERT_EQ(::symlink("loop-a", dir.file("loop-b").c_str()), 0);
    const struct {
        std::string path, written, error;
    } cases[] = {
        {"to-sub/a.xml", "sub/a.xml", ""},    {"sub/.././sub/b.xml", "sub/b.xml", ""},
        {"to-sub/../c.xml", "c.xml", ""},     {"loop-a", "", "Too many levels of symbolic links"},
        {"sub/d.xml/", "", "Is a directory"}, {"c.xml/e.xml", "", "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CZVF document;
        const bool saved = document.SaveAsDEZ(dir.file(c.path).c_str());
        EXPECT_EQ(saved, c.error.empty());
        if (saved)
            EXPECT_NE(readFile(dir.file(c.written)).find("<?xml"), std::string::npos);
        else
            EXPECT_NE(std::string(document.getLastError()).find(c.error), std::string::npos) << document.getLastError();
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string> {"c.xml", "loop-a", "loop-b", "sub", "to-sub"}));
    EXPECT_EQ(entriesOf(dir.file("sub")), (std::vector<std::string> {"a.xml", "b.xml"}));
}

// Fails every file operation of a save in turn, replacing a file and making a
// new one: each failure returns false, names the failure, and leaves the old
// file and the directory as they were. Only a failed directory sync comes
// after the old file was replaced, and its message says so.
TEST(SafeSave, EveryFailedFileOperationLeavesTheOldFile)
{
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary file" : "unnamed temporary file");
        NamedFiles mode(named);
        TempDir dir;
        const std::string path = dir.file("out.xml");
        CZVF document;

        dez::platform::armFileFault(0, 0);
        ASSERT_TRUE(document.SaveAsDEZ(path.c_str()));
        const long operations = dez::platform::fileOpsCounted();
        ASSERT_GE(operations, 8);

        for (const bool existing : {true, false}) {
            for (long n = 1; n <= operations; ++n) {
                SCOPED_TRACE((existing ? "replacing, operation " : "new file, operation ") + std::to_string(n));
                if (existing)
                    writeFile(path, kOldContent);
                else
                    ::unlink(path.c_str());
                dez::platform::armFileFault(n, ENOSPC);
                EXPECT_FALSE(document.SaveAsDEZ(path.c_str()));
                dez::platform::armFileFault(0, 0);
                const std::string error = document.getLastError();
                EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
                if (!existing) {
                    EXPECT_TRUE(dir.entries().empty());
                    continue;
                }
                EXPECT_EQ(dir.entries(), std::vector<std::string> {"out.xml"});
                if (n < operations)
                    EXPECT_EQ(readFile(path), kOldContent);
                else
                    EXPECT_NE(error.find("the file was replaced"), std::string::npos) << error;
            }
        }
        EXPECT_TRUE(document.SaveAsDEZ(path.c_str()));
        EXPECT_NE(readFile(path), kOldContent);
    }
}

// Files of several times the 8 MiB write-back range come out whole.
TEST(SafeSave, LargeFileComesOutWhole)
{
    TempDir dir;
    const std::string path = dir.file("large.xml");
    writeFile(path, kOldContent);
    CZVF document;
    const int rows = 120000, columns = 4;
    auto* table = new CZVTable(rows, columns);
    const std::string filler(40, 'x');
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) table->setCellText(r, c, std::to_string(r) + filler);
    document.addTable(table);
    ASSERT_TRUE(document.SaveAsDEZ(path.c_str())) << document.getLastError();
    const std::string bytes = readFile(path);
    EXPECT_GT(bytes.size(), std::size_t {24} << 20);
    const auto xml = dez::test::parseXml(bytes);
    ASSERT_TRUE(xml);
    const auto cells = dez::test::elementTexts(xml.get(), dez::test::kTableNs, "Cell");
    ASSERT_EQ(cells.size(), static_cast<std::size_t>(rows) * columns);
    EXPECT_EQ(cells.back(), std::to_string(rows - 1) + filler);
    EXPECT_EQ(dir.entries(), std::vector<std::string> {"large.xml"});
}

// A real short write: the file size limit stops the write half way.
TEST(SafeSave, FileSizeLimitInTheMiddleOfWritingLeavesTheOldFile)
{
    TempDir dir;
    const std::string path = dir.file("out.xml");
    writeFile(path, kOldContent);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit {200, 200};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        CZVF document;
        const bool saved = document.SaveAsDEZ(path.c_str());
        const bool named = std::string(document.getLastError()).find("File too large") != std::string::npos;
        ::_exit(!saved && named ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readFile(path), kOldContent);
    EXPECT_EQ(dir.entries(), std::vector<std::string> {"out.xml"});
}

// While its content is written, a replacement is the caller's alone: it has
// no name, or a name only the caller may open, whatever the target's mode.
// It takes the target's mode once complete.
TEST(SafeSave, ReplacementIsPrivateUntilComplete)
{
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary file" : "unnamed temporary file");
        NamedFiles mode(named);
        TempDir dir;
        const std::string path = dir.file("shared.xml");
        writeFile(path, kOldContent);
        ::chmod(path.c_str(), 0644);
        dez::platform::SafeFile file;
        file.open(path);
        file.Write("new content", 11);
        const auto entries = dir.entries();
        // Unnamed where the file system can make such a file; else under a name.
        EXPECT_LE(entries.size(), 2u);
        if (named) {
            EXPECT_EQ(entries.size(), 2u);
        }
        for (const std::string& entry : entries) {
            if (entry != "shared.xml") {
                EXPECT_EQ(modeOf(dir.file(entry)), 0600u) << entry;
            }
        }
        file.commit();
        EXPECT_EQ(readFile(path), "new content");
        EXPECT_EQ(modeOf(path), 0644u);
        EXPECT_EQ(dir.entries(), std::vector<std::string> {"shared.xml"});
    }
}

// Names up to the file system's limit of 255 bytes save, new and replaced.
TEST(SafeSave, NamesUpToTheLimitSave)
{
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary file" : "unnamed temporary file");
        NamedFiles mode(named);
        for (const std::size_t length : {200u, 237u, 238u, 250u, 255u}) {
            SCOPED_TRACE(length);
            TempDir dir;
            const std::string name = std::string(length - 4, 'n') + ".xml";
            CZVF document;
            ASSERT_TRUE(document.SaveAsDEZ(dir.file(name).c_str())) << document.getLastError();
            ASSERT_TRUE(document.SaveAsDEZ(dir.file(name).c_str())) << document.getLastError();
            EXPECT_EQ(dir.entries(), std::vector<std::string> {name});
        }
    }
}

// A writer that makes its file by name writes it in a directory beside the
// target that only the caller may enter; commit moves the file over the
// target and removes the directory, and so does a save that never commits,
// together with anything else the writer left there.
TEST(SafeSave, WriterMakingItsFileByNameWritesInAPrivateDirectory)
{
    TempDir dir;
    const std::string path = dir.file("book.xlsx");
    writeFile(path, kOldContent);
    ::chmod(path.c_str(), 0640);
    {
        dez::platform::SafeFile file;
        const std::string written = file.openForWriter(path);
        const std::string privateDir = written.substr(0, written.rfind('/'));
        EXPECT_EQ(privateDir.substr(0, dir.path().size() + 1), dir.path() + "/");
        EXPECT_EQ(modeOf(privateDir), 0700u);
        writeFile(written, "new content");
        writeFile(privateDir + "/writer's own", "scratch");
        EXPECT_EQ(readFile(path), kOldContent);
    }  // not committed
    EXPECT_EQ(dir.entries(), std::vector<std::string> {"book.xlsx"});
    EXPECT_EQ(readFile(path), kOldContent);

    dez::platform::SafeFile file;
    writeFile(file.openForWriter(path), "new content");
    file.commit();
    EXPECT_EQ(readFile(path), "new content");
    EXPECT_EQ(modeOf(path), 0640u);
    EXPECT_EQ(dir.entries(), std::vector<std::string> {"book.xlsx"});

    dez::platform::SafeFile unwritten;
    unwritten.openForWriter(path);
    EXPECT_THROW(unwritten.commit(), dez::platform::FileError);
    EXPECT_EQ(readFile(path), "new content");
}

// A replaced file keeps its access control list and user attributes; one
// without a list does not take the directory's default list.
TEST(SafeSave, ReplacedFileKeepsItsAccessControlListAndUserAttributes)
{
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary file" : "unnamed temporary file");
        NamedFiles mode(named);
        TempDir dir;
        const std::string path = dir.file("shared.xml");
        const std::string plain = dir.file("plain.xml");
        writeFile(path, kOldContent);
        writeFile(plain, kOldContent);
        ::chmod(path.c_str(), 0640);
        ::chmod(plain.c_str(), 0640);
        if (!runCommand("setfacl -m u:nobody:rw " + quotedForShell(path))
            || !runCommand("setfacl -d -m u:nobody:rwx " + quotedForShell(dir.path())))
            GTEST_SKIP() << "setfacl is missing or the file system has no access control lists";
        ASSERT_EQ(::setxattr(path.c_str(), "user.origin", "host", 4, 0), 0);
        const std::string acl = aclOf(path);
        const std::string plainAcl = aclOf(plain);
        ASSERT_NE(acl.find("user:nobody:rw-"), std::string::npos) << acl;

        CZVF document;
        ASSERT_TRUE(document.SaveAsDEZ(path.c_str())) << document.getLastError();
        ASSERT_TRUE(document.SaveAsDEZ(plain.c_str())) << document.getLastError();
        EXPECT_NE(readFile(path), kOldContent);
        EXPECT_EQ(aclOf(path), acl);
        EXPECT_EQ(modeOf(path), 0660u);  // the group bits show the list's mask
        char value[16] = {};
        EXPECT_EQ(::getxattr(path.c_str(), "user.origin", value, sizeof value), 4);
        EXPECT_EQ(std::string(value), "host");
        EXPECT_EQ(aclOf(plain), plainAcl);
        EXPECT_EQ(modeOf(plain), 0640u);
    }
}

// Saving over another user's file in a sticky directory fails, and leaves no
// name behind that the caller could not remove.
TEST(SafeSave, RefusedReplacementInAStickyDirectoryLeavesNothing)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string sticky = dir.file("sticky");
    ASSERT_EQ(::mkdir(sticky.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    const std::string path = sticky + "/theirs.xml";
    writeFile(path, kOldContent);
    ::chmod(path.c_str(), 0666);
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary file" : "unnamed temporary file");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
            if (::access(sticky.c_str(), W_OK | X_OK) != 0) ::_exit(2);  // a private TMPDIR
            dez::platform::forceNamedFiles(named);
            CZVF document;
            const bool saved = document.SaveAsDEZ(path.c_str());
            const std::string error = document.getLastError();
            ::_exit(!saved && error.find("Operation not permitted") != std::string::npos ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot act as user nobody";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(readFile(path), kOldContent);
        EXPECT_EQ(entriesOf(sticky), std::vector<std::string> {"theirs.xml"});
    }
}

constexpr uid_t kNobody = 65534;  // user nobody, group nogroup

// A directory under /tmp that every user can reach, with the given mode
// (0777 is masked by the umask at creation, so it is set afterwards).
class SharedDir {
public:
    SharedDir(mode_t mode, uid_t owner, gid_t group)
    {
        std::string pattern = "/tmp/dez-shared-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
        if (::chmod(m_path.c_str(), mode) != 0 || ::chown(m_path.c_str(), owner, group) != 0)
            throw std::runtime_error("cannot set up " + m_path);
    }
    ~SharedDir() { std::filesystem::remove_all(m_path); }
    SharedDir(const SharedDir&) = delete;
    SharedDir& operator=(const SharedDir&) = delete;

    std::string file(const std::string& name) const { return m_path + "/" + name; }
    std::vector<std::string> entries() const { return entriesOf(m_path); }

private:
    std::string m_path;
};

// Runs `step` in a child process as user nobody: true when it succeeded.
// Skips the test when the process cannot become nobody.
#define AS_NOBODY(step)                                        \
    do {                                                       \
        const int status_ = runAsNobody([&] { return step; }); \
        if (status_ == 2) {                                    \
            GTEST_SKIP() << "cannot act as user nobody";       \
        }                                                      \
        ASSERT_EQ(status_, 0) << "as nobody: " #step;          \
    } while (false)

template <typename Step>
int runAsNobody(Step step)
{
    const pid_t child = ::fork();
    if (child < 0) return 1;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        ::_exit(step() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 1;
    return WEXITSTATUS(status);
}

bool makeFile(const std::string& path, const std::string& bytes, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    if (fd < 0) return false;
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && written;
}

uid_t ownerOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_uid;
}

// In a sticky directory that others may write to, a save follows no link and
// replaces no file of another user (neither the caller nor the directory's
// owner): it fails, and nothing is written or changed anywhere.
TEST(SafeSaveSticky, RefusesAnotherUsersLinkOrFile)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    for (const mode_t mode : {01777, 01770}) {
        SCOPED_TRACE(mode == 01777 ? "world-writable" : "group-writable");
        TempDir home;  // the caller's private files
        SharedDir sticky(mode, 0, mode == 01770 ? kNobody : 0);
        const std::string victim = home.file("victim.txt");
        writeFile(victim, kOldContent);

        // An attacker's link to a file of the caller.
        AS_NOBODY(::symlink(victim.c_str(), sticky.file("out.xml").c_str()) == 0);
        // An attacker's dangling link to where the caller may create a file.
        AS_NOBODY(::symlink(home.file("new.xml").c_str(), sticky.file("new.xml").c_str()) == 0);
        // An attacker's file, private, waiting for the caller's output.
        AS_NOBODY(makeFile(sticky.file("pre.csv"), "theirs", 0600));
        // A chain through the caller's own links, hostile only in the middle.
        AS_NOBODY(::symlink(home.file("last.xml").c_str(), sticky.file("middle.xml").c_str()) == 0);
        ASSERT_EQ(::symlink(sticky.file("middle.xml").c_str(), home.file("first.xml").c_str()), 0);
        ASSERT_EQ(::symlink("victim.txt", home.file("last.xml").c_str()), 0);

        const struct {
            std::string path, blamed;
        } cases[] = {
            {sticky.file("out.xml"), "the link \"" + sticky.file("out.xml") + "\""},
            {sticky.file("new.xml"), "the link \"" + sticky.file("new.xml") + "\""},
            {sticky.file("pre.csv"), "the file"},
            {home.file("first.xml"), "the link \"" + sticky.file("middle.xml") + "\""},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.path);
            CZVF document;
            EXPECT_FALSE(document.SaveAsDEZ(c.path.c_str()));
            EXPECT_EQ(std::string(document.getLastError()),
                      "cannot write \"" + c.path + "\": " + c.blamed
                          + " belongs to another user of a shared directory with the sticky bit");
        }
        EXPECT_EQ(readFile(victim), kOldContent);
        EXPECT_EQ(home.entries(), (std::vector<std::string> {"first.xml", "last.xml", "victim.txt"}));
        EXPECT_EQ(sticky.entries(), (std::vector<std::string> {"middle.xml", "new.xml", "out.xml", "pre.csv"}));
        EXPECT_EQ(readFile(sticky.file("pre.csv")), "theirs");
        EXPECT_EQ(ownerOf(sticky.file("pre.csv")), kNobody);
        EXPECT_EQ(modeOf(sticky.file("pre.csv")), 0600u);
    }
}

// Links and files of the caller or of the directory's owner are followed and
// replaced as anywhere else, and so is anyone's link where the sticky bit
// does not protect the directory.
TEST(SafeSaveSticky, FollowsLinksOfTheCallerOrTheDirectoryOwner)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TempDir home;
    SharedDir rootsSticky(01777, 0, 0);
    SharedDir nobodysSticky(01777, kNobody, kNobody);
    SharedDir notSticky(0777, 0, 0);
    const std::string victim = home.file("target.txt");

    ASSERT_EQ(::symlink(victim.c_str(), rootsSticky.file("mine.xml").c_str()), 0);
    AS_NOBODY(::symlink(victim.c_str(), nobodysSticky.file("owners.xml").c_str()) == 0);
    AS_NOBODY(::symlink(victim.c_str(), notSticky.file("anyones.xml").c_str()) == 0);
    for (const std::string& link :
         {rootsSticky.file("mine.xml"), nobodysSticky.file("owners.xml"), notSticky.file("anyones.xml")}) {
        SCOPED_TRACE(link);
        writeFile(victim, kOldContent);
        CZVF document;
        ASSERT_TRUE(document.SaveAsDEZ(link.c_str())) << document.getLastError();
        EXPECT_NE(readFile(victim), kOldContent);
        struct stat st {};
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
    }

    // The directory owner's file is replaced and stays theirs.
    AS_NOBODY(makeFile(nobodysSticky.file("owners.csv"), kOldContent, 0644));
    CZVF document;
    ASSERT_TRUE(document.SaveAsDEZ(nobodysSticky.file("owners.csv").c_str())) << document.getLastError();
    EXPECT_NE(readFile(nobodysSticky.file("owners.csv")), kOldContent);
    EXPECT_EQ(ownerOf(nobodysSticky.file("owners.csv")), kNobody);
    EXPECT_EQ(nobodysSticky.entries(), (std::vector<std::string> {"owners.csv", "owners.xml"}));
}

// The check is made again on the directory at the moment of the rename: a
// file another user made at the name during the save is not replaced.
TEST(SafeSaveSticky, FileMadeByAnotherUserDuringTheSaveIsNotReplaced)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary file" : "unnamed temporary file");
        NamedFiles mode(named);
        SharedDir sticky(01777, 0, 0);
        const std::string path = sticky.file("late.csv");
        {
            dez::platform::SafeFile file;
            file.open(path);
            file.Write("secret", 6);
            AS_NOBODY(makeFile(path, "theirs", 0600));
            EXPECT_THROW(file.commit(), dez::platform::FileError);
        }
        EXPECT_EQ(readFile(path), "theirs");
        EXPECT_EQ(ownerOf(path), kNobody);
        EXPECT_EQ(sticky.entries(), std::vector<std::string> {"late.csv"});
    }
}

}  // namespace
