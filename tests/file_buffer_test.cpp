// The output writer: element layout, host texts, streaming through a bounded
// buffer, failures.
#include "output/file_buffer.h"
#include "support/file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using dez::platform::MemoryFile;
using Tag = CM_FileBuffer::Tag;

// Records the size of every write it receives; can fail from a given write on.
class RecordingFile : public dez::platform::OutputFile {
public:
    // Throws once the write about to be made is number failFrom or later. For example, with
    // failFrom 2 the first write is recorded and the second throws. A throwing write records
    // nothing, so writes counts only the writes that reached the file.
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

// Runs `write` against a buffer over a memory file in the given code page (empty for the default).
// It then flushes, because bytes still in the buffer are not in file.data() until flush.
template <class Write>
std::string written(Write&& write, const std::string& codePage = std::string())
{
    MemoryFile file;
    CM_FileBuffer out(file, codePage);
    write(out);
    out.flush();
    return file.data();
}

// Each level indents by four spaces and every line ends in CR LF. An empty element closes with "
// />", the 64-bit attribute keeps its sign, and true is written as "true".
TEST(FileBuffer, ElementsOpenAndCloseAtOneLevel)
{
    const std::string xml = written([](CM_FileBuffer& out) {
        out.writeLine("<?xml?>");
        out.element("a", [&] {
            out.emptyElement("b", [](Tag& tag) { tag.attribute("n", -2147483648LL).attribute("on", true); });
            out.element(
                "c", [](Tag& tag) { tag.attribute("x", "y"); }, [&] { out.textElement("d", "text"); });
            out.emptyElement("e");
        });
    });
    EXPECT_EQ(xml,
              "<?xml?>\r\n"
              "<a>\r\n"
              "    <b n=\"-2147483648\" on=\"true\" />\r\n"
              "    <c x=\"y\">\r\n"
              "        <d>text</d>\r\n"
              "    </c>\r\n"
              "    <e />\r\n"
              "</a>\r\n");
}

// The two odd layouts, and the extra space before a tag's end.
TEST(FileBuffer, TheFormatsOddLayouts)
{
    // Read from the expected text: a kTableLayout element opens one level deeper than usual, its
    // children sit one level below that, and its end tag returns to the normal level. A
    // kSheetLayout element puts its children at its own level and its end tag one level back.
    // spaceBeforeEnd adds one space before ">" or "/>", which gives two spaces after an attribute.
    const std::string xml = written([](CM_FileBuffer& out) {
        out.element("root", [&] {
            out.element(
                "Table", dez::output::kTableLayout, [](Tag&) {},
                [&] {
                    out.emptyElement("x");
                    out.element(
                        "t:Sheet", dez::output::kSheetLayout, [](Tag&) {},
                        [&] {
                            out.textElement(
                                "c", [](Tag& tag) { tag.spaceBeforeEnd(); }, "");
                        });
                });
            out.emptyElement("col", [](Tag& tag) { tag.attribute("w", 1).spaceBeforeEnd(); });
        });
    });
    EXPECT_EQ(xml,
              "<root>\r\n"
              "        <Table>\r\n"
              "            <x />\r\n"
              "            <t:Sheet>\r\n"
              "            <c ></c>\r\n"
              "        </t:Sheet>\r\n"
              "    </Table>\r\n"
              "    <col w=\"1\"  />\r\n"
              "</root>\r\n");
}

TEST(FileBuffer, DeepLevelsIndentInFull)
{
    const std::string xml = written([](CM_FileBuffer& out) {
        std::function<void(int)> nest = [&](int depth) {
            // writeLine returns void, so returning its call ends the recursion at the innermost
            // level.
            if (depth == 0) return out.writeLine("x");
            out.element("e", [&] { nest(depth - 1); });
        };
        nest(40);
    });
    // Forty levels put "x" at 160 spaces, four per level, so indentation has no depth cap; the
    // last line is the outermost end tag, with no indent.
    EXPECT_NE(xml.find(std::string(160, ' ') + "x\r\n"), std::string::npos);
    EXPECT_EQ(xml.substr(xml.size() - 6), "</e>\r\n");
}

// Host texts are decoded, then escaped: a code page cannot smuggle markup
// in, and a character whose second byte is ASCII stays one character.
TEST(FileBuffer, HostTextsAreDecodedThenEscaped)
{
    struct Case {
        const char* codePage;
        std::string text;
        std::string content;    // as element content
        std::string attribute;  // as an attribute value
    };
    // Read across the cases: UTF-8 markup is escaped, and an invalid byte becomes the replacement
    // bytes shown. Two CP1252 bytes become two characters. ISIRI-3342 bytes that decode to markup
    // characters are escaped like literal ones, and its unreadable byte becomes a reference. A
    // JOHAB lead byte followed by an ASCII byte is decoded as one character, not as that ASCII
    // character, and a lone lead byte at the end becomes a replacement. Two CP1258 bytes become
    // one character.
    const std::vector<Case> cases = {
        {"UTF-8", "a<b & \"c\"", "a&lt;b &amp; \"c\"", "a&lt;b &amp; &quot;c&quot;"},
        {"UTF-8", "bad\xFF", "bad\xEF\xBF\xBD", "bad\xEF\xBF\xBD"},
        {"CP1252", "\xC4\x80", "\xC3\x84\xE2\x82\xAC", "\xC3\x84\xE2\x82\xAC"},
        {"ISIRI-3342",
         "\xBC"
         "b\xBEinjected\xBC/b\xBE\x80",
         "&lt;b>injected&lt;/b>&#xFFFD;", "&lt;b>injected&lt;/b>&#xFFFD;"},
        {"JOHAB", "\xD9\x3C", "\xEF\xBC\xBC", "\xEF\xBC\xBC"},
        {"JOHAB", "a\xD9", "a\xEF\xBF\xBD", "a\xEF\xBF\xBD"},
        {"CP1258", "a\xEC", "\xC3\xA1", "\xC3\xA1"},
    };
    for (const Case& c : cases) {
        const std::string xml = written(
            [&](CM_FileBuffer& out) {
                out.textElement(
                    "c", [&](Tag& tag) { tag.textAttribute("a", c.text); }, c.text);
            },
            c.codePage);
        // The same text is written as an attribute and as content in one element, so both
        // escapings are checked against one decode.
        EXPECT_EQ(xml, "<c a=\"" + c.attribute + "\">" + c.content + "</c>\r\n") << c.codePage;
    }
}

// Writers on two threads at once each keep their own level.
TEST(FileBuffer, LevelsArePerWriterAcrossThreads)
{
    // Each thread nests to its own depth and writes 20000 lines, enough for the threads to
    // overlap; if the level were shared, lines would take the other writer's indent.
    auto run = [](int depth, std::string* result) {
        *result = written([depth](CM_FileBuffer& out) {
            std::function<void(int)> nest = [&](int left) {
                if (left > 0) return out.element("e", [&] { nest(left - 1); });
                for (int i = 0; i < 20000; ++i) out.writeLine("line");
            };
            nest(depth);
        });
    };
    std::string one, three;
    std::thread a(run, 1, &one), b(run, 3, &three);
    a.join();
    b.join();
    std::string expectedOne = "<e>\r\n", expectedThree = "<e>\r\n    <e>\r\n        <e>\r\n";
    for (int i = 0; i < 20000; ++i) {
        expectedOne += "    line\r\n";
        expectedThree += "            line\r\n";
    }
    expectedOne += "</e>\r\n";
    expectedThree += "        </e>\r\n    </e>\r\n</e>\r\n";
    EXPECT_EQ(one, expectedOne);
    EXPECT_EQ(three, expectedThree);
}

TEST(FileBuffer, StreamsThroughABoundedBuffer)
{
    RecordingFile file;
    CM_FileBuffer out(file, "SHIFT_JIS");
    // Each line is 999 bytes plus CR LF, so 5000 lines make 5,005,000 bytes, far more than one
    // buffer holds.
    const std::string line(999, 'x');
    std::string expected;
    for (int i = 0; i < 5000; ++i) {  // about 5 MB
        out.writeLine(line);
        expected += line + "\r\n";
    }
    // The last four host bytes are decoded from SHIFT_JIS into the six bytes expected, after the
    // buffer has already been emptied many times.
    out.writeUTF8("\x82\xA0\x82\xA0", 4);
    expected += "\xE3\x81\x82\xE3\x81\x82";
    out.flush();
    EXPECT_EQ(file.bytes, expected);
    EXPECT_GE(file.writes.size(), 4u);
    // The buffer must write in pieces of at most kCapacity bytes, at least four of them.
    for (const std::size_t size : file.writes) EXPECT_LE(size, CM_FileBuffer::kCapacity);
}

// The first failure throws; nothing more reaches the file.
TEST(FileBuffer, FirstFailureThrows)
{
    RecordingFile file;
    file.failFrom = 2;
    CM_FileBuffer out(file);
    // Each line is half a buffer plus CR LF, so a second line cannot fit without a write. The
    // first write succeeds, the second throws before flush is reached, and nothing more is
    // recorded.
    const std::string line(CM_FileBuffer::kCapacity / 2, 'x');
    EXPECT_THROW(
        {
            for (int i = 0; i < 8; ++i) out.writeLine(line);
            out.flush();
        },
        dez::platform::FileError);
    EXPECT_EQ(file.writes.size(), 1u);
}

}  // namespace
