// Style attribute sets: identity hash, c:Style element, replacement, equality.
#include "document/style_registry.h"
#include "output/file_buffer.h"
#include "style/style_keys.h"

#include <dez/style.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

namespace {

using Sa = CZVF_StyleAttributes;
using Fill = std::function<void(Sa&)>;

// Builds a fresh set on the stack, lets `fill` set its entries and returns the set's hash; the set
// is destroyed on return, so `fill` must not hand it elsewhere.
std::int64_t hashOf(const Fill& fill)
{
    Sa sa;
    fill(sa);
    return sa.get_hashCode();
}

// The set's element as the Styles section writes it (identifier "s0", at
// indentation 8), without the section's own lines.
std::string written(const Fill& fill)
{
    dez::detail::StyleRegistry registry;
    // Heap-allocated because the registry holds the sets it registers; it is not deleted here, and
    // SameAttributes deletes a set only when add reports it was not registered.
    auto* sa = new Sa;
    fill(*sa);
    registry.add(sa);
    // With a single set in the registry this pass gives it "s0", the identifier every expected
    // element below carries.
    registry.assignIdentifiers();
    dez::platform::MemoryFile mem;
    CM_FileBuffer out(mem);
    out.element("DocRoot", [&] { registry.save(&out); });
    out.flush();
    const std::string open = "<DocRoot>\r\n    <Styles>\r\n";
    const std::string close = "    </Styles>\r\n</DocRoot>\r\n";
    const std::string& all = mem.data();
    // When the output is shorter than the wrapper lines the substr below would underflow, so the
    // raw text is returned instead; the comparison then fails and shows what was actually written.
    if (all.size() < open.size() + close.size()) return "bad section: " + all;
    return all.substr(open.size(), all.size() - open.size() - close.size());
}

// Lines at indentation 8, each ended by CR LF.
std::string lines(std::initializer_list<const char*> texts)
{
    std::string result;
    for (const char* text : texts) result += std::string(8, ' ') + text + "\r\n";
    return result;
}

TEST(StyleHash, WorkedExamples)
{
    struct Case {
        const char* what;
        Fill fill;
        std::uint64_t hash;
    };
    // The expected values follow one pattern: an entry gives its key XOR a hash of its value.
    // FONT_SIZE 10 gives 2 ^ 10 = 8 and FONT_COLOR 12 gives 4 ^ 12 = 8. A bool hashes to 1231 when
    // true and 1237 when false, so FONT_BOLD gives 8 ^ 1231 = 1223 and 8 ^ 1237 = 1245. FONT_NAME
    // has key 1, so the empty name gives 1 and "abc" gives 1 ^ 96354. A border at an unknown
    // position adds nothing, which is why those cases hash to 0 and to 8.
    const Case cases[] = {
        {"nothing", [](Sa&) {}, 0},
        {"FONT_SIZE 10", [](Sa& s) { s.SetFont_Size(10); }, 8},
        {"FONT_COLOR 12", [](Sa& s) { s.SetFont_Color(12); }, 8},
        {"FONT_BOLD true", [](Sa& s) { s.SetFont_Bold(true); }, 1223},
        {"FONT_BOLD false", [](Sa& s) { s.SetFont_Bold(false); }, 1245},
        {"FONT_SIZE 10, FONT_BOLD true",
         [](Sa& s) {
             s.SetFont_Size(10);
             s.SetFont_Bold(true);
         },
         1231},
        {"FONT_NAME abc", [](Sa& s) { s.SetFont_Name("abc"); }, 96355},
        {"FONT_NAME empty", [](Sa& s) { s.SetFont_Name(""); }, 1},
        {"FONT_NAME 0xC4", [](Sa& s) { s.SetFont_Name("\xC4"); }, 0xFFFFFFFFFFFFFFC5},
        {"BACKGROUP_COLOR 0xFFFFFFFF", [](Sa& s) { s.SetInterior_BackColor(0xFFFFFFFF); }, 0xFFFFFFFEFFFFFFFF},
        {"BACKGROUP_COLOR and PATTERN_COLOR 0xFFFFFFFF wrap",
         [](Sa& s) {
             s.SetInterior_BackColor(0xFFFFFFFF);
             s.SetInterior_PatternColor(0xFFFFFFFF);
         },
         0xFFFFFFFAFFFFFFFE},
        {"NUMBER_FORMAT 0", [](Sa& s) { s.SetNumberFormat("0"); }, 0x1000000000 ^ 48},
        {"bad border position only",
         [](Sa& s) {
             s.SetBorder_Width(6, 3);
             s.SetBorder_Color(-1, 5);
         },
         0},
        {"FONT_SIZE 10 and a bad border position",
         [](Sa& s) {
             s.SetFont_Size(10);
             s.SetBorder_Style(100, 1);
         },
         8},
        {"BORDER_DIAGONALRIGHT_COLOR 1", [](Sa& s) { s.SetBorder_Color(5, 1); }, 0x40000001},
    };
    // Both sides are compared as std::uint64_t so that expected hashes with the top bit set can be
    // written as hex literals, such as 1 ^ -60 = 0xFFFFFFFFFFFFFFC5 for the one-byte font name.
    for (const Case& c : cases) EXPECT_EQ(static_cast<std::uint64_t>(hashOf(c.fill)), c.hash) << c.what;

    // A bool byte other than 0 and 1 counts as true; a bool argument cannot
    // carry one, so the rule is checked where the hash reads stored bytes.
    EXPECT_EQ(dez::style::entryHashCode(Sa::FONT_BOLD, 2, {}), 1223);
    EXPECT_EQ(dez::style::entryHashCode(Sa::AUTO_CLIP, 0x80, {}), Sa::AUTO_CLIP ^ 1231);
    // A byte above 0x7F yields a negative text hash, here -60, so text bytes count as signed
    // chars.
    EXPECT_EQ(dez::style::textHash("\xC4"), -60);
}

// Reading the hash twice, or setting an entry again to the value it already has, must leave 8.
// Changing the size to 12 must give 2 ^ 12 = 14, so a stored hash has to be refreshed whenever a
// value changes.
TEST(StyleHash, CachedUntilChanged)
{
    Sa sa;
    sa.SetFont_Size(10);
    EXPECT_EQ(sa.get_hashCode(), 8);
    EXPECT_EQ(sa.get_hashCode(), 8);
    sa.SetFont_Size(10);
    EXPECT_EQ(sa.get_hashCode(), 8);
    sa.SetFont_Size(12);
    EXPECT_EQ(sa.get_hashCode(), 2 ^ 12);
}

TEST(StyleWriter, ElementLines)
{
    struct Case {
        const char* what;
        Fill fill;
        std::string expected;
    };
    // Each expected block is the c:Style element at indentation 8 with its children at 12. An
    // empty set gives the self-closing form. A set whose only entry sits at an unknown border
    // position ("key 0 only") still gives an open and close pair with nothing between them.
    const Case cases[] = {
        {"empty", [](Sa&) {}, lines({"<c:Style id=\"s0\" />"})},
        {"number format only", [](Sa& s) { s.SetNumberFormat("0.00"); },
         lines({"<c:Style id=\"s0\">", "    <c:NumberFormat>0.00</c:NumberFormat>", "</c:Style>"})},
        {"bold only", [](Sa& s) { s.SetFont_Bold(true); },
         lines({"<c:Style id=\"s0\">", "    <c:Font bold=\"true\" />", "</c:Style>"})},
        {"key 0 only", [](Sa& s) { s.SetBorder_Width(6, 1); }, lines({"<c:Style id=\"s0\">", "</c:Style>"})},
        {"a border holding only a colour", [](Sa& s) { s.SetBorder_Color(2, 0xFF); },
         lines({"<c:Style id=\"s0\">", "    <c:Borders>", "        <c:Border position=\"bottom\" color=\"#ff0000\" />",
                "    </c:Borders>", "</c:Style>"})},
        {"all groups, set in scrambled order",
         [](Sa& s) {
             // Despite the scrambled setter order, the groups come out as Font, Borders, Interior,
             // Alignment, Protection, NumberFormat, each with its attributes in a fixed order.
             // Colours are written low byte first with the top byte dropped: 0x00332211 gives
             // #112233, 0xFF112233 gives #332211 and 0x00FF0000 gives #0000ff. Border position 0
             // is top and 5 is diagonalright; horizontal 0 is left and vertical 2 is bottom.
             s.SetNumberFormat("#,##0");
             s.SetAlign_Clip(true);
             s.SetLocked(false);
             s.SetBorder_Style(5, 2);
             s.SetFont_Strikethrough(false);
             s.SetInterior_PatternColor(0x0000FF00);
             s.SetAlign_Shrink(false);
             s.SetBorder_Color(0, 0xFF112233);
             s.SetFont_UnderLine(true);
             s.SetAlign_LineSpacing(-3);
             s.SetInterior_Pattern(4);
             s.SetFont_Italic(true);
             s.SetBorder_Width(5, 1);
             s.SetAlign_Rotaition(90);
             s.SetHidded(true);
             s.SetFont_Bold(false);
             s.SetAlign_Wrap(true);
             s.SetBorder_Width(0, 2);
             s.SetFont_Color(0x00332211);
             s.SetAlign_Vert(2);
             s.SetInterior_BackColor(0x00FF0000);
             s.SetFont_Size(11);
             s.SetBorder_Color(5, 0);
             s.SetAlign_Hori(0);
             s.SetBorder_Style(0, 1);
             s.SetFont_Name("Arial");
         },
         lines({"<c:Style id=\"s0\">",
                "    <c:Font fontName=\"Arial\" size=\"11\" color=\"#112233\" bold=\"false\" italic=\"true\" "
                "underline=\"true\" strikethrough=\"false\" />",
                "    <c:Borders>",
                "        <c:Border position=\"top\" width=\"2\" color=\"#332211\" lineStyle=\"1\" />",
                "        <c:Border position=\"diagonalright\" width=\"1\" color=\"#000000\" lineStyle=\"2\" />",
                "    </c:Borders>", "    <c:Interior color=\"#0000ff\" pattern=\"4\" patternColor=\"#00ff00\" />",
                "    <c:Alignment horizontal=\"left\" vertical=\"bottom\" wrapText=\"true\" rotate=\"90\" "
                "lineSpace=\"-3\" shrink=\"false\" clip=\"true\" />",
                "    <c:Protection hidden=\"true\" locked=\"false\" />", "    <c:NumberFormat>#,##0</c:NumberFormat>",
                "</c:Style>"})},
        {"both protection flags",
         [](Sa& s) {
             s.SetLocked(true);
             s.SetHidded(false);
         },
         lines({"<c:Style id=\"s0\">", "    <c:Protection hidden=\"false\" locked=\"true\" />", "</c:Style>"})},
        {"alignment 1/1",
         [](Sa& s) {
             s.SetAlign_Vert(1);
             s.SetAlign_Hori(1);
         },
         lines({"<c:Style id=\"s0\">", "    <c:Alignment horizontal=\"center\" vertical=\"middle\" />", "</c:Style>"})},
        {"empty font name and number format",
         [](Sa& s) {
             s.SetFont_Name("");
             s.SetNumberFormat("");
         },
         lines({"<c:Style id=\"s0\">", "    <c:Font fontName=\"\" />", "    <c:NumberFormat></c:NumberFormat>",
                "</c:Style>"})},
        {"alignment codes out of range",
         [](Sa& s) {
             // Codes outside the named range are written as plain numbers rather than refused.
             s.SetAlign_Hori(7);
             s.SetAlign_Vert(-1);
         },
         lines({"<c:Style id=\"s0\">", "    <c:Alignment horizontal=\"7\" vertical=\"-1\" />", "</c:Style>"})},
        {"escaped texts",
         [](Sa& s) {
             // In an attribute both the quote and < are escaped; in element text < and & are
             // escaped but the quotes stay as they are.
             s.SetFont_Name("A\"<B");
             s.SetNumberFormat("0 \"<&\"");
         },
         lines({"<c:Style id=\"s0\">", "    <c:Font fontName=\"A&quot;&lt;B\" />",
                "    <c:NumberFormat>0 \"&lt;&amp;\"</c:NumberFormat>", "</c:Style>"})},
    };
    // The same cases feed both the element text and the CR LF line endings, since `lines` appends
    // CR LF to each entry.
    for (const Case& c : cases) EXPECT_EQ(written(c.fill), c.expected) << c.what;
}

// Each setter runs twice with different values, and only the second value may appear in the
// output. Border position 9 is unknown, so neither of its widths is written.
TEST(StyleAttributes, SettingAgainReplacesTheValue)
{
    // Run under AddressSanitizer, this also shows that no old value leaks.
    const std::string text = written([](Sa& s) {
        s.SetFont_Size(10);
        // The first font name and the first number format are long enough to need heap storage, so
        // replacing them is the case where an old value could be left behind.
        s.SetFont_Name("Courier New, a name too long for a short string");
        s.SetHidded(true);
        s.SetNumberFormat("0.000000000000000000000000000000");
        s.SetBorder_Width(9, 1);
        s.SetFont_Size(12);
        s.SetFont_Name("Arial");
        s.SetHidded(false);
        s.SetNumberFormat("0");
        s.SetBorder_Width(9, 2);
    });
    EXPECT_EQ(text,
              lines({"<c:Style id=\"s0\">", "    <c:Font fontName=\"Arial\" size=\"12\" />",
                     "    <c:Protection hidden=\"false\" />", "    <c:NumberFormat>0</c:NumberFormat>", "</c:Style>"}));
    // The hash must be 2 ^ 12 alone, with no trace of the replaced size 10.
    EXPECT_EQ(static_cast<std::uint64_t>(hashOf([](Sa& s) {
                  s.SetFont_Size(10);
                  s.SetFont_Size(12);
              })),
              std::uint64_t {2 ^ 12});
}

// The registry keeps a second set with the same hash only when it writes differently.
TEST(StyleAttributes, SameAttributes)
{
    dez::detail::StyleRegistry registry;
    auto* size = new Sa;
    size->SetFont_Size(10);
    auto* colour = new Sa;
    colour->SetFont_Color(12);
    // Both hash to 8 (2 ^ 10 and 4 ^ 12), so the registry cannot tell them apart by hash alone.
    ASSERT_EQ(size->get_hashCode(), colour->get_hashCode());
    EXPECT_TRUE(registry.add(size).registered);
    EXPECT_TRUE(registry.add(colour).registered);  // colliding, yet another style

    auto* same = new Sa;
    same->SetFont_Size(10);
    // This set writes exactly like `size`, so add returns the already registered set and does not
    // keep this one.
    const auto result = registry.add(same);
    EXPECT_FALSE(result.registered);
    EXPECT_EQ(result.style, size);
    // An unregistered set stays with the caller, which must delete it.
    delete same;

    auto* full = new Sa;
    auto* twin = new Sa;
    for (Sa* s : {full, twin}) {
        s->SetFont_Name("Arial");
        s->SetNumberFormat("0.00");
        s->SetFont_Bold(true);
        s->SetBorder_Color(3, 0xFF);
        // Position -1 is unknown like 6, so this width goes to key 0.
        s->SetBorder_Width(-1, 4);
    }
    twin->SetBorder_Width(-1, 5);  // key 0: its value is never written
    EXPECT_TRUE(registry.add(full).registered);
    // The twin differs from `full` only in a key-0 value, which is never written, so add treats
    // the two as the same style.
    EXPECT_EQ(registry.add(twin).style, full);
    delete twin;

    auto* withKeyZero = new Sa;  // same hash as `size`, but written in the long form
    withKeyZero->SetFont_Size(10);
    withKeyZero->SetBorder_Style(6, 1);
    EXPECT_TRUE(registry.add(withKeyZero).registered);
    // Registered sets: size, colour, full and withKeyZero.
    EXPECT_EQ(registry.size(), 4u);
}

}  // namespace
