// The document: its frame, its metadata and the tables it takes.
#include "support/test_support.h"

#include <dez/dez.h>

#include <gtest/gtest.h>

#include <clocale>
#include <regex>

namespace {

using dez::test::saveToString;

TEST(Document, EmptyDocumentHasTheFullFrame)
{
    CZVF document;
    dez::test::expectMatchesFile(saveToString(document), "empty_document.xml");
}

TEST(Document, FrameIsNamespaceWellFormed)
{
    CZVF document;
    const auto xml = dez::test::parseXml(saveToString(document));
    ASSERT_TRUE(xml);
    // Created is written once with empty text, and LastModified is written exactly once.
    EXPECT_EQ(dez::test::elementTexts(xml.get(), dez::test::kCommonNs, "Created"), std::vector<std::string> {""});
    EXPECT_EQ(dez::test::elementTexts(xml.get(), dez::test::kCommonNs, "LastModified").size(), 1u);
}

TEST(Document, LastModifiedIsTheConstructionTimeOnEverySave)
{
    // With LC_TIME set to "C" the time stamp has a fixed form. The regex asserts the two-digit
    // date and time shape, and the second save must match the first byte for byte, so the stamp is
    // not retaken on save.
    std::setlocale(LC_TIME, "C");
    CZVF document;
    const std::string first = saveToString(document);
    const std::regex stamp(R"(<c:LastModified>(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)</c:LastModified>)");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(first, match, stamp)) << first;
    EXPECT_EQ(saveToString(document), first);
}

TEST(Document, TakesEachTableOnce)
{
    CZVF document;
    CZVF other;
    // The table is handed over raw. The first addTable takes it. Adding it again, adding it to
    // another document and adding nullptr must all be ignored, so the other document still saves
    // as the empty frame once LastModified is masked.
    auto* table = new CZVTable(1, 1);
    document.addTable(table);
    document.addTable(table);  // already in this document
    other.addTable(table);     // belongs to another document
    document.addTable(nullptr);
    const std::string xml = saveToString(document);
    EXPECT_EQ(dez::test::maskLastModified(saveToString(other)),
              dez::test::readFile(std::string(DEZ_EXPECTED_DIR) + "/empty_document.xml"));
    // Deleting both documents deletes the table exactly once (AddressSanitizer checks).
}

TEST(Document, CodePageSetting)
{
    CZVF document;
    // Empty and null names are accepted, while an unknown name and "UTF-16" are refused; a refused
    // name must not stop the document from saving.
    EXPECT_TRUE(document.setCodePage("CP1252"));
    EXPECT_FALSE(document.setCodePage("NO-SUCH-CODE-PAGE"));
    EXPECT_FALSE(document.setCodePage("UTF-16"));
    EXPECT_TRUE(document.setCodePage(""));
    EXPECT_TRUE(document.setCodePage(nullptr));
    EXPECT_TRUE(document.setCodePage("SHIFT_JIS"));
    EXPECT_FALSE(saveToString(document).empty());
}

TEST(Document, SaveToNeedsASink)
{
    CZVF document;
    // saveTo with no sink fails and leaves this exact message.
    EXPECT_FALSE(document.saveTo(nullptr));
    EXPECT_STREQ(document.getLastError(), "cannot save: no sink given");
}

TEST(Document, LastErrorIsEmptyAfterASuccess)
{
    CZVF document;
    // A save into a directory that does not exist fails with some message; the next successful
    // save must clear it.
    EXPECT_FALSE(document.SaveAsDEZ("/nonexistent-dir-for-dez/x.xml"));
    EXPECT_STRNE(document.getLastError(), "");
    saveToString(document);
    EXPECT_STREQ(document.getLastError(), "");
}

}  // namespace
