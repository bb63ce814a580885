// Real out-of-space failures in the middle of a large save: a small tmpfs that
// fills up (where this process may mount one) and a file size limit. The
// save runs in a child process, which reports what went wrong through a pipe.
#include "sample_document.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using dez::test::readFile;
using dez::test::TempDir;
using dez::test::writeFile;

const std::string kOldContent = "the previous file, which must survive\n";
constexpr int kSkipped = 77;

// How the child runs out of room.
enum class Limit {
    FullTmpfs,
    FileSizeLimit
};

// Makes `dir` a 1.5 MiB tmpfs visible to this process only. False when
// mounting is not permitted here.
bool mountSmallTmpfs(const std::string& dir)
{
    if (::unshare(CLONE_NEWNS) != 0) return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    return ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1536k") == 0;
}

// In the child: the checks, with a description of each one that fails.
std::string saveIntoFullSpace(Limit limit, const TempDir& dir)
{
    const std::string path = dir.file("out.xml");
    const auto document = dez::test::makeSampleDocument();  // about 2.6 MiB of output
    if (limit == Limit::FullTmpfs) {
        if (!mountSmallTmpfs(dir.path())) ::_exit(kSkipped);
    } else {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit size {1536 * 1024, 1536 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &size) != 0) return "setrlimit failed";
    }
    writeFile(path, kOldContent);

    std::string problems;
    const std::string reason = std::strerror(limit == Limit::FullTmpfs ? ENOSPC : EFBIG);
    if (document->SaveAsDEZ(path.c_str())) problems += "the save reported success; ";
    const std::string expected = "cannot write \"" + path + "\": " + reason;
    if (document->getLastError() != expected)
        problems += "error \"" + std::string(document->getLastError()) + "\" instead of \"" + expected + "\"; ";
    if (readFile(path) != kOldContent) problems += "the old file changed; ";
    if (dir.entries() != std::vector<std::string> {"out.xml"}) problems += "a temporary file was left; ";

    // The space the failed save took is free again: a small document fits.
    CZVF small;
    small.addTable(new CZVTable(3, 3));
    if (!small.SaveAsDEZ(path.c_str())) problems += "a small save then failed: " + std::string(small.getLastError());
    return problems;
}

class DiskFull : public ::testing::TestWithParam<Limit> {};

TEST_P(DiskFull, SaveFailsMidWayAndKeepsTheOldFile)
{
    TempDir dir;
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        const std::string problems = saveIntoFullSpace(GetParam(), dir);
        if (!problems.empty() && ::write(pipeEnds[1], problems.data(), problems.size()) < 0) ::_exit(2);
        ::_exit(problems.empty() ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string report;
    char chunk[512];
    for (ssize_t n; (n = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
        report.append(chunk, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died";
    if (WEXITSTATUS(status) == kSkipped) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << report;
    EXPECT_EQ(report, "");
}

INSTANTIATE_TEST_SUITE_P(Limits, DiskFull, ::testing::Values(Limit::FullTmpfs, Limit::FileSizeLimit),
                         [](const ::testing::TestParamInfo<Limit>& info) {
                             return info.param == Limit::FullTmpfs ? "FullTmpfs" : "FileSizeLimit";
                         });

}  // namespace
