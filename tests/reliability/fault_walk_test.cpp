// Fails each file operation and each allocation of a large save in turn. Every
// failure must return false and say what failed, leave an existing file byte
// for byte as it was (unless only the directory sync after the rename failed,
// which the message tells) and no temporary file behind, and leave the
// document able to save correctly once the fault is gone.
#include "alloc_fault.h"
#include "support/fault.h"
#include "sample_document.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using dez::test::readFile;
using dez::test::TempDir;
using dez::test::writeFile;

const std::string kOldContent = "the previous file, which must survive\n";

// Saves, turning an exception that escapes SaveAsDEZ into a test failure.
bool save(CZVF& document, const std::string& path)
{
    try {
        return document.SaveAsDEZ(path.c_str());
    } catch (const std::exception& error) {
        ADD_FAILURE() << "SaveAsDEZ let an exception out: " << error.what();
    } catch (...) {
        ADD_FAILURE() << "SaveAsDEZ let an unknown exception out";
    }
    return false;
}

// Puts the target in its starting state: the old file, or no file.
void prepareTarget(const std::string& path, bool existing)
{
    if (existing)
        writeFile(path, kOldContent);
    else
        ::unlink(path.c_str());
}

// The target and its directory are as they were before the failed save.
void expectUntouched(const TempDir& dir, const std::string& path, bool existing, const std::string& where)
{
    if (existing) {
        EXPECT_TRUE(readFile(path) == kOldContent) << where << ": the old file changed";
        EXPECT_EQ(dir.entries(), std::vector<std::string> {"out.xml"}) << where;
    } else {
        EXPECT_TRUE(dir.entries().empty()) << where;
    }
}

// After a failure, the same document saves again and gives the reference bytes.
void expectSavesAgain(CZVF& document, const std::string& path, const std::string& reference, const std::string& where)
{
    ASSERT_TRUE(save(document, path)) << where << ": " << document.getLastError();
    EXPECT_EQ(std::string(document.getLastError()), "") << where;
    const std::string bytes = readFile(path);
    EXPECT_TRUE(bytes == reference) << where << ": " << bytes.size() << " bytes instead of " << reference.size();
}

// The message a failed n-th file operation must give: a save creates the
// file, writes once per full buffer and once at the end, syncs, copies the
// target's attributes, names the new file, closes, renames and syncs the
// directory. Only a replaced file whose directory sync failed stays replaced.
std::string expectedFileError(long n, long operations, const std::string& path, int error, bool existing)
{
    const long writes = operations - 7;
    const char* what = n == 1                ? "cannot create a file beside"
                       : n <= 1 + writes     ? "cannot write"
                       : n == operations - 5 ? "cannot sync"
                       : n == operations - 4 ? "cannot copy the attributes of"
                       : n == operations - 3 ? "cannot create a file beside"
                       : n == operations - 2 ? "cannot close"
                       : n == operations - 1 ? "cannot replace"
                                             : "cannot sync the directory of";
    const bool replaced = existing && n == operations;
    return std::string(what) + " \"" + path + "\": " + std::strerror(error)
           + (replaced ? " (the file was replaced but may not survive a crash)" : "");
}

// Counts the fault points walked by all tests of this program, for the summary line.
long g_faultPoints = 0;

class FaultWalk : public ::testing::Test {
protected:
    static void TearDownTestSuite() { std::cout << "fault points walked: " << g_faultPoints << "\n"; }
};

TEST_F(FaultWalk, EveryFileOperationOfALargeSave)
{
    const auto document = dez::test::makeSampleDocument();
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "replacing a file" : "making a new file");
        TempDir dir;
        const std::string path = dir.file("out.xml");

        prepareTarget(path, existing);
        dez::platform::armFileFault(0, 0);
        ASSERT_TRUE(save(*document, path)) << document->getLastError();
        const long operations = dez::platform::fileOpsCounted();
        const std::string reference = readFile(path);
        ASSERT_GT(reference.size(), 2u * 1024 * 1024);
        ASSERT_TRUE(dez::test::parseXml(reference));
        ASSERT_GE(operations, 7 + 3) << "expected several writes";

        for (long n = 1; n <= operations; ++n) {
            const std::string where = "file operation " + std::to_string(n) + " of " + std::to_string(operations);
            const int error = n % 2 ? ENOSPC : EIO;
            prepareTarget(path, existing);
            dez::platform::armFileFault(n, error);
            const bool saved = save(*document, path);
            dez::platform::armFileFault(0, 0);
            EXPECT_FALSE(saved) << where;
            EXPECT_EQ(std::string(document->getLastError()), expectedFileError(n, operations, path, error, existing))
                << where;
            if (existing && n == operations)
                EXPECT_EQ(dir.entries(), std::vector<std::string> {"out.xml"}) << where;
            else
                expectUntouched(dir, path, existing, where);
            prepareTarget(path, existing);
            expectSavesAgain(*document, path, reference, where);
            ++g_faultPoints;
        }
    }
}

// The same for every allocation, once for each way of converting text.
TEST_F(FaultWalk, EveryAllocationOfALargeSave)
{
    for (const char* codePage : {"UTF-8", "CP1252"}) {
        SCOPED_TRACE(codePage);
        const auto document = dez::test::makeSampleDocument();
        ASSERT_TRUE(document->setCodePage(codePage));
        TempDir dir;
        const std::string path = dir.file("out.xml");

        writeFile(path, kOldContent);
        dez::test::armAllocationFault(0);
        const bool counted = save(*document, path);
        const long allocations = dez::test::disarmAllocationFault();
        ASSERT_TRUE(counted) << document->getLastError();
        const std::string reference = readFile(path);
        ASSERT_GT(allocations, 0);

        for (long n = 1; n <= allocations; ++n) {
            const std::string where = "allocation " + std::to_string(n) + " of " + std::to_string(allocations);
            writeFile(path, kOldContent);
            dez::test::armAllocationFault(n);
            const bool saved = save(*document, path);
            dez::test::disarmAllocationFault();
            EXPECT_FALSE(saved) << where;
            EXPECT_NE(std::string(document->getLastError()).find("out of memory"), std::string::npos)
                << where << ": " << document->getLastError();
            expectUntouched(dir, path, true, where);
            expectSavesAgain(*document, path, reference, where);
            ++g_faultPoints;
        }
    }
}

// The three ways to save give the same bytes; the sink gets them in pieces of
// at most the writer's 1 MiB buffer.
TEST_F(FaultWalk, SinkStringAndFileGiveTheSameBytes)
{
    const auto document = dez::test::makeSampleDocument();
    TempDir dir;
    const std::string path = dir.file("out.xml");
    ASSERT_TRUE(save(*document, path)) << document->getLastError();
    const std::string reference = readFile(path);

    std::string text = "replaced";
    ASSERT_TRUE(document->saveToString(text)) << document->getLastError();
    EXPECT_TRUE(text == reference) << text.size() << " bytes instead of " << reference.size();

    std::string streamed;
    std::size_t pieces = 0;
    ASSERT_TRUE(document->saveTo([&](const char* data, std::size_t size) {
        EXPECT_LE(size, std::size_t {1} << 20);
        streamed.append(data, size);
        ++pieces;
        return true;
    })) << document->getLastError();
    EXPECT_TRUE(streamed == reference) << streamed.size() << " bytes instead of " << reference.size();
    EXPECT_GT(pieces, 2u);
    EXPECT_STREQ(document->getLastError(), "");
}

// A sink that refuses a piece, by returning false or by throwing, ends the
// save at once: no further piece is offered, the result is false, and the
// document saves again afterwards.
TEST_F(FaultWalk, EveryPieceARefusingSinkMayRefuse)
{
    const auto document = dez::test::makeSampleDocument();
    std::string reference;
    ASSERT_TRUE(document->saveToString(reference)) << document->getLastError();
    long pieces = 0;
    ASSERT_TRUE(document->saveTo([&](const char*, std::size_t) { return ++pieces > 0; }));

    for (long n = 1; n <= pieces; ++n) {
        const std::string where = "piece " + std::to_string(n) + " of " + std::to_string(pieces);
        long offered = 0;
        const bool saved = document->saveTo([&](const char*, std::size_t) {
            if (++offered < n) return true;
            if (n % 2) return false;
            throw std::runtime_error("the peer went away");
        });
        EXPECT_FALSE(saved) << where;
        EXPECT_EQ(offered, n) << where;
        EXPECT_STREQ(document->getLastError(), "cannot save: the sink refused the data") << where;
        std::string again;
        ASSERT_TRUE(document->saveToString(again)) << where << ": " << document->getLastError();
        EXPECT_TRUE(again == reference) << where;
        ++g_faultPoints;
    }
}

// A save to memory that runs out of memory leaves the caller's string as it was.
TEST_F(FaultWalk, EveryAllocationOfASaveToMemory)
{
    const auto document = dez::test::makeSampleDocument(200);
    std::string reference;
    dez::test::armAllocationFault(0);
    const bool counted = document->saveToString(reference);
    const long allocations = dez::test::disarmAllocationFault();
    ASSERT_TRUE(counted) << document->getLastError();

    for (long n = 1; n <= allocations; ++n) {
        const std::string where = "allocation " + std::to_string(n) + " of " + std::to_string(allocations);
        std::string out = kOldContent;
        dez::test::armAllocationFault(n);
        const bool saved = document->saveToString(out);
        dez::test::disarmAllocationFault();
        EXPECT_FALSE(saved) << where;
        EXPECT_NE(std::string(document->getLastError()).find("out of memory"), std::string::npos)
            << where << ": " << document->getLastError();
        EXPECT_TRUE(out == kOldContent) << where;
        ++g_faultPoints;
    }
    std::string again;
    ASSERT_TRUE(document->saveToString(again));
    EXPECT_TRUE(again == reference);
}

}  // namespace
