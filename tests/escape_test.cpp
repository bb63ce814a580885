// Escaping of decoded texts: valid text passes unchanged, everything else becomes well-formed.
#include "output/escape.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <regex>

#include <string>
#include <vector>

namespace {

using dez::output::escaped;
using dez::output::XmlContext;

struct EscapeCase {
    std::string input;
    // content and attribute hold the expected output of escaped for input in each context.
    std::string content;    // expected as element content
    std::string attribute;  // expected inside an attribute value
};

TEST(Escape, TableOfInputs)
{
    // Read across the cases: '<' and '&' are always escaped, while '>' is escaped only after "]]".
    // Double quotes, tab, LF and CR are escaped only in attributes. C0 controls and NUL become a
    // replacement reference, and DEL passes unchanged. Predefined entities, decimal references and
    // lowercase-x hex references to allowed characters pass unchanged. Uppercase X, zero,
    // surrogate, out-of-range, overflowing, empty or unterminated references and unknown names get
    // their '&' escaped. The two three-byte sequences in the next-to-last case become the bytes
    // shown rather than a reference.
    const std::vector<EscapeCase> cases = {
        {"plain text", "plain text", "plain text"},
        {"caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"a<b", "a&lt;b", "a&lt;b"},
        {"a>b", "a>b", "a>b"},
        {"x]]>y", "x]]&gt;y", "x]]&gt;y"},
        {"]>", "]>", "]>"},
        {"AT&T", "AT&amp;T", "AT&amp;T"},
        {"&lt;&gt;&amp;&quot;&apos;", "&lt;&gt;&amp;&quot;&apos;", "&lt;&gt;&amp;&quot;&apos;"},
        {"&#65;&#x41;&#X41;", "&#65;&#x41;&amp;#X41;", "&#65;&#x41;&amp;#X41;"},
        {"&#0;", "&amp;#0;", "&amp;#0;"},
        {"&#xD800;", "&amp;#xD800;", "&amp;#xD800;"},
        {"&#x110000;", "&amp;#x110000;", "&amp;#x110000;"},
        {"&#99999999999999999999;", "&amp;#99999999999999999999;", "&amp;#99999999999999999999;"},
        {"&#;&#x;&#12", "&amp;#;&amp;#x;&amp;#12", "&amp;#;&amp;#x;&amp;#12"},
        {"&foo;", "&amp;foo;", "&amp;foo;"},
        {"&", "&amp;", "&amp;"},
        {"say \"hi\"", "say \"hi\"", "say &quot;hi&quot;"},
        {"a\tb\nc\rd", "a\tb\nc\rd", "a&#9;b&#10;c&#13;d"},
        {"bell\x07", "bell&#xFFFD;", "bell&#xFFFD;"},
        {"\x01\x0B\x0C\x1F", "&#xFFFD;&#xFFFD;&#xFFFD;&#xFFFD;", "&#xFFFD;&#xFFFD;&#xFFFD;&#xFFFD;"},
        {"del\x7F", "del\x7F", "del\x7F"},
        {std::string("ab\0cd", 5), "ab&#xFFFD;cd", "ab&#xFFFD;cd"},
        {"\xEF\xBF\xBE|\xEF\xBF\xBF", "\xEF\xBF\xBD|\xEF\xBF\xBD", "\xEF\xBF\xBD|\xEF\xBF\xBD"},
        {"\xEF\xBC\xBC\xEF\xBF\xBD", "\xEF\xBC\xBC\xEF\xBF\xBD", "\xEF\xBC\xBC\xEF\xBF\xBD"},
    };
    for (const EscapeCase& c : cases) {
        // Every input is checked in both contexts; streaming the input into the message names the
        // case that failed.
        EXPECT_EQ(escaped(c.input, XmlContext::Content), c.content) << c.input;
        EXPECT_EQ(escaped(c.input, XmlContext::Attribute), c.attribute) << c.input;
    }
}

// Long texts are scanned a word at a time: a byte that needs escaping is
// found in every position of a word, beside ASCII and beside UTF-8 bytes.
TEST(Escape, FindsSpecialBytesAtEveryOffsetOfLongTexts)
{
    // Each entry is one item that needs escaping, placed inside a longer text; the last entry has
    // nothing to escape and must pass unchanged.
    const std::vector<EscapeCase> specials = {
        {"<", "&lt;", "&lt;"},
        {"&", "&amp;", "&amp;"},
        {"\"", "\"", "&quot;"},
        {"\t", "\t", "&#9;"},
        {"\n", "\n", "&#10;"},
        {"\x01", "&#xFFFD;", "&#xFFFD;"},
        {"\x1F", "&#xFFFD;", "&#xFFFD;"},
        {std::string(1, '\0'), "&#xFFFD;", "&#xFFFD;"},
        {"\xEF\xBF\xBF", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {" \x7F\xFF>\xEF\xBB\xBF", " \x7F\xFF>\xEF\xBB\xBF", " \x7F\xFF>\xEF\xBB\xBF"},  // nothing to escape
    };
    // One filler is a single ASCII byte, the other a two-byte sequence, so the special item
    // follows either plain ASCII or multibyte bytes.
    for (const std::string& filler : {std::string("x"), std::string("\xC3\xA9")}) {
        for (const EscapeCase& special : specials) {
            // before runs from 0 to 19, so the special item starts at every offset from 0 to 19.
            for (std::size_t before = 0; before < 20; ++before) {
                std::string lead;
                while (lead.size() < before) lead += filler;
                // resize cuts the lead to exactly `before` bytes. With the two-byte filler and an
                // odd count this leaves half a sequence, for example three bytes as one full pair
                // plus a first byte, and escaped must still pass the lead through unchanged.
                lead.resize(before);
                // The 13 plain bytes after the special item keep it away from the end of the text.
                const std::string tail(13, 'y');
                const std::string text = lead + special.input + tail;
                EXPECT_EQ(escaped(text, XmlContext::Content), lead + special.content + tail) << text;
                EXPECT_EQ(escaped(text, XmlContext::Attribute), lead + special.attribute + tail) << text;
            }
        }
    }
}

// A parser reads every escaped text back exactly as given, in content and in attributes.
TEST(Escape, ParserReadsTextsBack)
{
    // Texts that are hard to read back: markup, a bare ampersand, both quote kinds, tab and line
    // ends, the CDATA terminator, a cell tag, an unterminated entity and multibyte characters.
    const std::vector<std::string> texts = {
        "a<b>c",
        "AT&T",
        "say \"hi\" & 'bye'",
        "tab\there\nline\r\nend",
        "]]>",
        "x & y < z > w",
        "<t:Cell>injected</t:Cell>",
        "&amp",
        "caf\xC3\xA9 \xE2\x82\xAC",
    };
    for (const std::string& text : texts) {
        // One element carries the text twice, escaped as an attribute value and as content, so one
        // parse checks both contexts.
        const std::string xml =
            "<r a=\"" + escaped(text, XmlContext::Attribute) + "\">" + escaped(text, XmlContext::Content) + "</r>";
        const auto doc = dez::test::parseXml(xml);
        ASSERT_TRUE(doc) << xml;
        EXPECT_EQ(dez::test::elementTexts(doc.get(), nullptr, "r").at(0),
                  // a parser turns CR LF and lone CR in content into LF
                  std::regex_replace(text, std::regex("\r\n?"), "\n"))
            << xml;
        // The attribute must match exactly, because tab, LF and CR are written as references there
        // and the parser does not normalise them.
        EXPECT_EQ(dez::test::attributeValues(doc.get(), nullptr, "r", nullptr, "a").at(0), text) << xml;
    }
}

// Every place a host text lands, with and without literal texts: off, a
// well-formed reference reads back as the character it names; on, every text
// reads back exactly as passed.
TEST(Escape, LiteralTextsReadBackAsPassed)
{
    // Three well-formed references, one decimal character reference and one bare '&'.
    const std::string text = "AT&amp;T &lt;b&gt; &#65; & done";
    for (const bool literal : {false, true}) {
        SCOPED_TRACE(literal ? "literal" : "references kept");
        CZVF document;
        document.setLiteralText(literal);
        auto* table = new CZVTable(2, 1);
        document.addTable(table);
        table->setName(text);
        table->setHeadRows(1);
        table->setCellText(0, 0, text);
        table->setCellText(1, 0, text);
        auto* style = new CZVF_StyleAttributes;
        style->SetFont_Name(text);
        style->SetNumberFormat(text);
        ASSERT_TRUE(table->setSa(style));

        const auto doc = dez::test::parseXml(dez::test::saveToString(document));
        ASSERT_TRUE(doc);
        // With references kept, each well-formed reference becomes the character it names (&#65;
        // gives "A") and the bare '&' stays a literal ampersand.
        const std::string expected = literal ? text : "AT&T <b> A & done";
        using dez::test::kCommonNs;
        using dez::test::kTableNs;
        // The name, both cells (head row and body row), the font name and the number format must
        // all read back the same way.
        EXPECT_EQ(dez::test::attributeValues(doc.get(), nullptr, "Table", nullptr, "id"),
                  std::vector<std::string> {expected});
        EXPECT_EQ(dez::test::elementTexts(doc.get(), kTableNs, "Cell"),
                  (std::vector<std::string> {expected, expected}));
        EXPECT_EQ(dez::test::attributeValues(doc.get(), kCommonNs, "Font", nullptr, "fontName"),
                  std::vector<std::string> {expected});
        EXPECT_EQ(dez::test::elementTexts(doc.get(), kCommonNs, "NumberFormat"), std::vector<std::string> {expected});
    }
}

}  // namespace
