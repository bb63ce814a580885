// A save replaces the target only when every byte reached it; any failure
// leaves an existing file as it was and no temporary file behind.
#include "platform/fault.h"
#include "support/test_support.h"

#include <dez/dez.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using dez::test::readFile;
using dez::test::TempDir;
using dez::test::writeFile;

const std::string kOldContent = "old content, must survive\n";

mode_t modeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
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
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.xml"});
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
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"folder"});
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
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"existing.xml", "fresh.xml"}));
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

// Fails every file operation of a save in turn: each failure returns false,
// names the failure, and leaves the old file and the directory as they were.
TEST(SafeSave, EveryFailedFileOperationLeavesTheOldFile)
{
    TempDir dir;
    const std::string path = dir.file("out.xml");
    CZVF document;

    dez::platform::armFileFault(0, 0);
    ASSERT_TRUE(document.SaveAsDEZ(path.c_str()));
    const long operations = dez::platform::fileOpsCounted();
    ASSERT_GE(operations, 5);  // create, write, sync, close, rename, directory sync

    for (long n = 1; n <= operations; ++n) {
        writeFile(path, kOldContent);
        dez::platform::armFileFault(n, ENOSPC);
        EXPECT_FALSE(document.SaveAsDEZ(path.c_str())) << "operation " << n;
        EXPECT_NE(std::string(document.getLastError()).find("No space left on device"), std::string::npos)
            << document.getLastError();
        EXPECT_EQ(readFile(path), kOldContent) << "operation " << n;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.xml"}) << "operation " << n;
    }
    dez::platform::armFileFault(0, 0);
    EXPECT_TRUE(document.SaveAsDEZ(path.c_str()));
    EXPECT_NE(readFile(path), kOldContent);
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
    EXPECT_GT(bytes.size(), std::size_t{24} << 20);
    const auto xml = dez::test::parseXml(bytes);
    ASSERT_TRUE(xml);
    const auto cells = dez::test::elementTexts(xml.get(), dez::test::kTableNs, "Cell");
    ASSERT_EQ(cells.size(), static_cast<std::size_t>(rows) * columns);
    EXPECT_EQ(cells.back(), std::to_string(rows - 1) + filler);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"large.xml"});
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
        const rlimit limit{200, 200};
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
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.xml"});
}

}  // namespace
