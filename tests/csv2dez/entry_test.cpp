// csv2dezMain as another command calls it: its messages carry the name it is
// given, not "csv2dez".
#include "csv2dez.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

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
    EXPECT_EQ(runAs("dez from-csv", {"from-csv", "--frobnicate", "x.csv"}), 2);
    const std::string usage = testing::internal::GetCapturedStderr();
    EXPECT_EQ(usage.rfind("dez from-csv: ", 0), 0u) << usage;
    EXPECT_NE(usage.find("(see dez from-csv --help)"), std::string::npos) << usage;

    testing::internal::CaptureStderr();
    EXPECT_EQ(runAs("dez from-csv", {"from-csv", "no-such-input.csv", "-o", "out.xml"}), 1);
    const std::string failure = testing::internal::GetCapturedStderr();
    EXPECT_EQ(failure.rfind("dez from-csv: cannot open \"no-such-input.csv\"", 0), 0u) << failure;

    testing::internal::CaptureStdout();
    EXPECT_EQ(runAs("dez from-csv", {"from-csv", "--help"}), 0);
    std::cout.flush();
    const std::string help = testing::internal::GetCapturedStdout();
    EXPECT_NE(help.find("dez from-csv sales.csv"), std::string::npos) << help;
    EXPECT_EQ(help.find("csv2dez"), std::string::npos) << help;
}

}  // namespace
