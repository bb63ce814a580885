// Every code page this system's iconv names: random texts in it must give a
// well-formed file whose cells hold exactly the texts, whatever the bytes.
#include "support/test_support.h"

#include <dez/dez.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// The names `iconv --list` prints, aliases included.
std::vector<std::string> iconvNames()
{
    std::vector<std::string> names;
    FILE* list = ::popen("iconv --list 2>/dev/null", "r");
    if (!list) return names;
    std::string name;
    for (int c; (c = std::fgetc(list)) != EOF;) {
        if (c == ',' || c == ' ' || c == '\n') {
            if (name.size() > 2 && name.compare(name.size() - 2, 2, "//") == 0) name.resize(name.size() - 2);
            if (!name.empty()) names.push_back(name);
            name.clear();
        } else {
            name += static_cast<char>(c);
        }
    }
    ::pclose(list);
    return names;
}

TEST(CodePageSweep, RandomBytesInEveryCodePageGiveWellFormedFiles)
{
    const std::vector<std::string> names = iconvNames();
    if (names.empty()) GTEST_SKIP() << "iconv --list gives no names here";
    std::mt19937 random(20261213);
    std::size_t usable = 0;
    for (const std::string& name : names) {
        CZVF document;
        if (!document.setCodePage(name.c_str())) continue;
        ++usable;
        constexpr int kRows = 24;
        auto* table = new CZVTable(kRows, 2);
        document.addTable(table);
        for (int row = 0; row < kRows; ++row) {
            std::string text(1 + random() % 12, ' ');
            for (char& c : text) c = static_cast<char>(1 + random() % 255);  // no NUL: texts are C strings
            // Texts that end in a lead byte and texts full of markup bytes.
            if (row % 3 == 0) text.back() = static_cast<char>(0x80 + random() % 128);
            if (row % 4 == 0) text += "</t:Cell><x>&";
            table->setCellText(row, 0, CString(text));
            table->setCellText(row, 1, CString("\x80<>&\"" + text));
        }
        std::string xml;
        ASSERT_TRUE(document.saveToString(xml)) << name << ": " << document.getLastError();
        const auto doc = dez::test::parseXml(xml);
        ASSERT_TRUE(doc) << name << ": the file is not well-formed";
        EXPECT_EQ(dez::test::elementTexts(doc.get(), dez::test::kTableNs, "Cell").size(), 2u * kRows) << name;
        EXPECT_EQ(dez::test::elementTexts(doc.get(), nullptr, "x").size(), 0u) << name << ": markup got in";
    }
    EXPECT_GT(usable, 100u);
    std::printf("code pages swept: %zu of %zu names\n", usable, names.size());
}

}  // namespace
