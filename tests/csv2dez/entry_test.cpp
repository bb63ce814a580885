// csv2dezMain as another command calls it: its messages carry the name it is
// given, not "csv2dez".
#include "csv2dez.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// args is taken by value so data() gives writable buffers that stay alive until csv2dezMain
// returns. argv ends in nullptr, which argc does not count.
int runAs(const std::string& programName, std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return csv2dezMain(static_cast<int>(args.size()), argv.data(), programName);
}

TEST(Csv2dezMain, MessagesNameTheProgramItRunsAs)
{
    testing::internal::CaptureStderr();
    // An unknown option must give exit code 2 and a usage message whose first bytes are the name
    // passed in, not "csv2dez".
    EXPECT_EQ(runAs("dez from-csv", {"from-csv", "--frobnicate", "x.csv"}), 2);
    const std::string usage = testing::internal::GetCapturedStderr();
    EXPECT_EQ(usage.rfind("dez from-csv: ", 0), 0u) << usage;
    EXPECT_NE(usage.find("(see dez from-csv --help)"), std::string::npos) << usage;

    testing::internal::CaptureStderr();
    // A missing input gives exit code 1, and the open failure is also prefixed with the given
    // name.
    EXPECT_EQ(runAs("dez from-csv", {"from-csv", "no-such-input.csv", "-o", "out.xml"}), 1);
    const std::string failure = testing::internal::GetCapturedStderr();
    EXPECT_EQ(failure.rfind("dez from-csv: cannot open \"no-such-input.csv\"", 0), 0u) << failure;

    testing::internal::CaptureStdout();
    EXPECT_EQ(runAs("dez from-csv", {"from-csv", "--help"}), 0);
    // cout is flushed before the capture is read, so help text still in the stream buffer is
    // included.
    std::cout.flush();
    const std::string help = testing::internal::GetCapturedStdout();
    EXPECT_NE(help.find("dez from-csv sales.csv"), std::string::npos) << help;
    // The help must not mention "csv2dez" anywhere, not just in its first line.
    EXPECT_EQ(help.find("csv2dez"), std::string::npos) << help;
}

// Each call has a document of its own, freed when it returns: the second
// output holds the second input's table only (LeakSanitizer checks the rest).
TEST(Csv2dezMain, EachCallConvertsOnItsOwn)
{
    // mkdtemp overwrites the XXXXXX in place, so the pattern must be a writable array; on success
    // it holds the created directory's path.
    char pattern[] = "/tmp/dez-entry-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const auto write = [](const std::string& path, const std::string& text) { std::ofstream(path) << text; };
    const auto tables = [](const std::string& path) {
        std::ifstream in(path);
        const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t count = 0;
        // Each search restarts one byte past the last hit, so every "<t:Table " is counted once.
        for (std::size_t at = 0; (at = xml.find("<t:Table ", at)) != std::string::npos; ++at) ++count;
        return count;
    };
    write(dir + "/one.csv", "a,b\n1,2\n");
    write(dir + "/two.csv", "c\n3\n");
    EXPECT_EQ(runAs("csv2dez", {"csv2dez", "-q", dir + "/one.csv", "-o", dir + "/one.xml"}), 0);
    EXPECT_EQ(runAs("csv2dez", {"csv2dez", "-q", dir + "/two.csv", "-o", dir + "/two.xml"}), 0);
    // Each output must hold exactly one table; a document carried over from the first call would
    // put two tables in two.xml.
    EXPECT_EQ(tables(dir + "/one.xml"), 1u);
    EXPECT_EQ(tables(dir + "/two.xml"), 1u);
    std::filesystem::remove_all(dir);
}

}  // namespace
