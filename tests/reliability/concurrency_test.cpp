// Separate documents built and saved on several threads at once give the same
// bytes as when saved alone, and tables made at once get distinct names.
// The sanitizer script runs these under ThreadSanitizer.
#include "sample_document.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using dez::test::readFile;
using dez::test::TempDir;

constexpr int kThreads = 4;

// Builds document number `which`: differing sizes, code pages and grid flag,
// so that threads write different text at different indentation at once.
std::unique_ptr<CZVF> makeDocument(int which)
{
    auto document = dez::test::makeSampleDocument(40 + 30 * which);
    if (which % 2) document->setZVTShowGrid(false);
    if (which == 3) document->setCodePage("CP1252");
    return document;
}

TEST(Concurrency, DocumentsSavedAtOnceMatchSavedAlone)
{
    TempDir dir;
    std::vector<std::unique_ptr<CZVF>> documents;
    std::vector<std::string> alone;
    for (int which = 0; which < kThreads; ++which) {
        documents.push_back(makeDocument(which));
        const std::string path = dir.file("alone" + std::to_string(which) + ".xml");
        ASSERT_TRUE(documents.back()->SaveAsDEZ(path.c_str())) << documents.back()->getLastError();
        alone.push_back(readFile(path));
    }

    constexpr int kRounds = 3;
    // char, not bool: std::vector<bool> packs neighbours into one word.
    std::vector<std::vector<char>> saved(kThreads, std::vector<char>(kRounds));
    std::vector<std::thread> threads;
    for (int which = 0; which < kThreads; ++which) {
        threads.emplace_back([&, which] {
            for (int round = 0; round < kRounds; ++round) {
                const std::string path = dir.file("doc" + std::to_string(which) + "-" + std::to_string(round) + ".xml");
                saved[which][round] = documents[which]->SaveAsDEZ(path.c_str());
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    for (int which = 0; which < kThreads; ++which) {
        for (int round = 0; round < kRounds; ++round) {
            EXPECT_TRUE(saved[which][round]) << "document " << which << ", round " << round;
            const std::string path = dir.file("doc" + std::to_string(which) + "-" + std::to_string(round) + ".xml");
            EXPECT_TRUE(readFile(path) == alone[which]) << "document " << which << ", round " << round;
        }
    }
}

// Each thread builds its documents from scratch (tables, styles registered
// in its own registry) and saves them; the result equals the same document
// built alone, apart from the construction time and the serial table names.
TEST(Concurrency, DocumentsBuiltAndSavedAtOnceMatchBuiltAlone)
{
    const auto normalized = [](const std::string& xml) {
        std::string text = dez::test::maskLastModified(xml);
        for (std::size_t at = text.find("<Table id=\"ID"); at != std::string::npos;
             at = text.find("<Table id=\"ID", at + 1))
            text.replace(at + 13, 6, "######");
        return text;
    };
    std::vector<std::string> alone;
    for (int which = 0; which < kThreads; ++which)
        alone.push_back(normalized(dez::test::saveToString(*makeDocument(which))));

    TempDir dir;
    std::vector<char> saved(kThreads);
    std::vector<std::thread> threads;
    for (int which = 0; which < kThreads; ++which) {
        threads.emplace_back([&, which] {
            const auto document = makeDocument(which);
            const std::string path = dir.file("doc" + std::to_string(which) + ".xml");
            saved[which] = document->SaveAsDEZ(path.c_str());
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int which = 0; which < kThreads; ++which) {
        ASSERT_TRUE(saved[which]) << "document " << which;
        EXPECT_TRUE(normalized(readFile(dir.file("doc" + std::to_string(which) + ".xml"))) == alone[which])
            << "document " << which;
    }
}

TEST(Concurrency, TablesMadeAtOnceGetDistinctNames)
{
    constexpr int kTablesPerThread = 300;
    std::vector<std::unique_ptr<CZVF>> documents;
    for (int which = 0; which < kThreads; ++which) documents.push_back(std::make_unique<CZVF>());
    std::vector<std::thread> threads;
    for (int which = 0; which < kThreads; ++which) {
        threads.emplace_back([&, which] {
            for (int i = 0; i < kTablesPerThread; ++i) documents[which]->addTable(new CZVTable(0, 0));
        });
    }
    for (std::thread& thread : threads) thread.join();

    std::set<std::string> names;
    for (const auto& document : documents) {
        const auto xml = dez::test::parseXml(dez::test::saveToString(*document));
        ASSERT_TRUE(xml);
        for (const std::string& name : dez::test::attributeValues(xml.get(), nullptr, "Table", nullptr, "id")) {
            EXPECT_EQ(name.rfind("ID", 0), 0u) << name;
            names.insert(name);
        }
    }
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kThreads * kTablesPerThread));
}

}  // namespace
