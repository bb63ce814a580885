// The output writer: line rules, streaming through a bounded buffer, failures.
#include "output/file_buffer.h"
#include "platform/file.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using dez::platform::MemoryFile;

// Records the size of every write it receives; can fail from a given write on.
class RecordingFile : public dez::platform::OutputFile {
public:
    void Write(const void* data, std::size_t size) override
    {
        if (failFrom != 0 && writes.size() + 1 >= failFrom) throw dez::platform::FileError("disk says no");
        writes.push_back(size);
        bytes.append(static_cast<const char*>(data), size);
    }
    std::size_t failFrom = 0;  // 1-based; 0 never fails
    std::vector<std::size_t> writes;
    std::string bytes;
};

std::string linesAt(int indent, const char* text)
{
    MemoryFile file;
    CM_FileBuffer out;
    out.m_pFile = &file;
    out.m_nIndent = indent;
    out.writeLine(text);
    EXPECT_TRUE(out.flush());
    return file.data();
}

TEST(FileBuffer, LineRules)
{
    EXPECT_EQ(linesAt(4, "<DocInfo>"), "    <DocInfo>\r\n");
    EXPECT_EQ(linesAt(4, "<DocInfo>").size(), 15u);
    EXPECT_EQ(linesAt(0, "x"), "x\r\n");
    EXPECT_EQ(linesAt(-4, "x"), "x\r\n");
    EXPECT_EQ(linesAt(4, ""), "");
    EXPECT_EQ(linesAt(4, nullptr), "");
    EXPECT_EQ(linesAt(300, "x"), std::string(300, ' ') + "x\r\n");
}

TEST(FileBuffer, IndentStringMatchesTheCount)
{
    CM_FileBuffer out;
    for (const int indent : {0, 4, 128, 129, 500}) {
        out.m_nIndent = indent;
        EXPECT_EQ(std::string(out.getIndentStr()), std::string(static_cast<std::size_t>(indent), ' '));
    }
    out.m_nIndent = -8;
    EXPECT_STREQ(out.getIndentStr(), "");
}

// Writers on two threads at once each keep their own indentation.
TEST(FileBuffer, IndentationIsPerWriterAcrossThreads)
{
    auto run = [](int indent, std::string* result) {
        MemoryFile file;
        CM_FileBuffer out;
        out.m_pFile = &file;
        out.m_nIndent = indent;
        for (int i = 0; i < 20000; ++i) out.writeLine("line");
        out.flush();
        *result = file.data();
    };
    std::string four, twelve;
    std::thread a(run, 4, &four), b(run, 12, &twelve);
    a.join();
    b.join();
    std::string expectedFour, expectedTwelve;
    for (int i = 0; i < 20000; ++i) {
        expectedFour += "    line\r\n";
        expectedTwelve += "            line\r\n";
    }
    EXPECT_EQ(four, expectedFour);
    EXPECT_EQ(twelve, expectedTwelve);
}

TEST(FileBuffer, StreamsThroughABoundedBuffer)
{
    RecordingFile file;
    CM_FileBuffer out;
    out.m_pFile = &file;
    const std::string line(999, 'x');
    std::string expected;
    for (int i = 0; i < 5000; ++i) {  // about 5 MB
        out.writeLine(line.c_str());
        expected += line + "\r\n";
    }
    ASSERT_TRUE(out.flush());
    EXPECT_EQ(file.bytes, expected);
    EXPECT_GE(file.writes.size(), 4u);
    for (const std::size_t size : file.writes) EXPECT_LE(size, CM_FileBuffer::kCapacity);
}

// A double-byte character that falls across a buffer boundary converts whole.
TEST(FileBuffer, CharacterAcrossABufferBoundaryConvertsWhole)
{
    MemoryFile file;
    CM_FileBuffer out("SHIFT_JIS");
    out.m_pFile = &file;
    const std::string head(CM_FileBuffer::kCapacity - 1, 'a');
    out.append(head);
    out.append("\x82\xA0", 2);  // one character, split by the flush
    ASSERT_TRUE(out.flush());
    EXPECT_EQ(file.data(), head + "\xE3\x81\x82");
}

TEST(FileBuffer, FirstFailureIsRememberedAndLaterOutputDropped)
{
    RecordingFile file;
    file.failFrom = 2;
    CM_FileBuffer out;
    out.m_pFile = &file;
    const std::string line(CM_FileBuffer::kCapacity / 2, 'x');
    for (int i = 0; i < 8; ++i) out.writeLine(line.c_str());
    EXPECT_FALSE(out.flush());
    EXPECT_TRUE(out.failed());
    EXPECT_EQ(out.lastError(), "disk says no");
    EXPECT_EQ(file.writes.size(), 1u);
}

TEST(FileBuffer, WriteWithoutAFileFails)
{
    CM_FileBuffer out;
    EXPECT_FALSE(out.write("x", 1));
    EXPECT_TRUE(out.failed());
}

TEST(FileBuffer, FastPathEscapesAndFormatsNumbers)
{
    MemoryFile file;
    CM_FileBuffer out;
    out.m_pFile = &file;
    out.m_nIndent = 2;
    out.beginLine();
    out.append("<c a=\"");
    out.appendEscaped("\"q\"", dez::output::XmlContext::Attribute);
    out.append("\" n=\"");
    out.appendInt(-2147483648LL);
    out.append("\">");
    out.appendEscaped("1 < 2", dez::output::XmlContext::Content);
    out.append("</c>");
    out.endLine();
    ASSERT_TRUE(out.flush());
    EXPECT_EQ(file.data(), "  <c a=\"&quot;q&quot;\" n=\"-2147483648\">1 &lt; 2</c>\r\n");
}

}  // namespace
