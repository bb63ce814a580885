// The platform layer: CString, code page conversion and the time text.
#include "platform/code_page.h"
#include "platform/local_time.h"

#include <dez/cstring.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

namespace {

using dez::platform::Utf8Encoder;

TEST(CString, BehavesLikeTheTextTypeHostsExpect)
{
    const CString fromLiteral = "abc";
    const CString fromNull = static_cast<const char*>(nullptr);
    const CString fromStd = std::string("abc");
    EXPECT_EQ(fromLiteral, fromStd);
    EXPECT_TRUE(fromNull.IsEmpty());
    EXPECT_EQ(fromLiteral.GetLength(), 3);
    EXPECT_STREQ(static_cast<const char*>(fromLiteral), "abc");
    EXPECT_EQ(CString(' ', 3), "   ");
    EXPECT_TRUE(CString(' ', -2).IsEmpty());

    CString text = "a";
    text += "b";
    text += CString("c");
    text += 'd';
    EXPECT_EQ(text, "abcd");
    EXPECT_NE(text, "abc");
    EXPECT_LT(CString("abc"), CString("abd"));
}

TEST(CString, FormatHandlesShortAndLongResults)
{
    CString text;
    text.Format("s%d", 42);
    EXPECT_EQ(text, "s42");
    const std::string longPiece(1000, 'x');
    text.Format("<%s>", longPiece.c_str());
    EXPECT_EQ(text.GetLength(), 1002);
    EXPECT_EQ(text.str(), "<" + longPiece + ">");
}

std::string convertAll(const std::string& codePage, const std::vector<std::string>& pieces)
{
    Utf8Encoder encoder(codePage);
    std::string out;
    for (const std::string& piece : pieces) out += encoder.convert(piece.data(), piece.size());
    out += encoder.finish();
    return out;
}

struct ConversionCase {
    const char* name;
    const char* codePage;
    std::vector<std::string> pieces;  // fed one after another, as buffer flushes would
    std::string expected;
};

void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << c.name;
}

class Conversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, GivesValidUtf8)
{
    const ConversionCase& c = GetParam();
    EXPECT_EQ(convertAll(c.codePage, c.pieces), c.expected);
}

const std::string kReplacement = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    CodePages, Conversion,
    testing::Values(
        ConversionCase{"Utf8PassesThrough", "UTF-8", {"plain h\xC3\xA9llo \xE2\x82\xAC"}, "plain h\xC3\xA9llo \xE2\x82\xAC"},
        ConversionCase{"InvalidByte", "UTF-8", {"a\xFF" "b"}, "a" + kReplacement + "b"},
        ConversionCase{"Overlong", "UTF-8", {"\xC0\x80"}, kReplacement + kReplacement},
        ConversionCase{"Surrogate", "UTF-8", {"\xED\xA0\x80"}, kReplacement + kReplacement + kReplacement},
        ConversionCase{"NoncharacterFFFE", "UTF-8", {"\xEF\xBF\xBE"}, kReplacement},
        ConversionCase{"NoncharacterFFFF", "UTF-8", {"\xEF\xBF\xBF"}, kReplacement},
        ConversionCase{"CutAtTheEnd", "UTF-8", {"a\xE2\x82"}, "a" + kReplacement},
        ConversionCase{"Utf8AcrossPieces", "UTF-8", {"x\xE2", "\x82", "\xACy"}, "x\xE2\x82\xACy"},
        ConversionCase{"BrokenAcrossPieces", "UTF-8", {"x\xE2", "y"}, "x" + kReplacement + "y"},
        ConversionCase{"Cp1252Umlaut", "CP1252", {"\xC4"}, "\xC3\x84"},
        ConversionCase{"Cp1252Euro", "CP1252", {"\x80"}, "\xE2\x82\xAC"},
        ConversionCase{"Cp1252Undefined", "CP1252", {"a\x81" "b"}, "a" + kReplacement + "b"},
        ConversionCase{"ShiftJisAcrossPieces", "SHIFT_JIS", {"a\x82", "\xA0" "b"}, "a\xE3\x81\x82" "b"},
        ConversionCase{"ShiftJisCutAtTheEnd", "SHIFT_JIS", {"a\x82"}, "a" + kReplacement},
        ConversionCase{"GbkAcrossPieces", "GBK", {"\xC4", "\xE3"}, "\xE4\xBD\xA0"}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

TEST(CodePage, AsciiNeedsNoCopy)
{
    Utf8Encoder encoder("UTF-8");
    const std::string text = "only ascii here, quite a few bytes of it";
    const std::string_view out = encoder.convert(text.data(), text.size());
    EXPECT_EQ(out.data(), text.data());
}

TEST(CodePage, AcceptsOnlyAsciiCompatibleStatelessCodePages)
{
    const std::vector<std::pair<const char*, bool>> cases = {
        {"UTF-8", true}, {"utf8", true},       {"CP1252", true},      {"SHIFT_JIS", true},
        {"GBK", true},   {"ISO-8859-1", true}, {"UTF-16", false},     {"UTF-32", false},
        {"UTF-7", false}, {"ISO-2022-JP", false}, {"IBM037", false}, {"NO-SUCH-CODE-PAGE", false},
        {"", false},
    };
    for (const auto& [name, usable] : cases) EXPECT_EQ(dez::platform::isUsableCodePage(name), usable) << name;
}

TEST(CodePage, TheCLocaleCountsAsUtf8)
{
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(dez::platform::defaultCodePage(), "UTF-8");
}

TEST(LocalTime, CLocaleUsesMonthDayYearAndTwentyFourHourTime)
{
    std::setlocale(LC_TIME, "C");
    const char* oldTz = std::getenv("TZ");
    const std::string saved = oldTz ? oldTz : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(dez::platform::localTimeText(0), "01/01/70 00:00:00");
    EXPECT_EQ(dez::platform::localTimeText(1796746962), "12/08/26 16:22:42");
    if (oldTz) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
    ::tzset();
    EXPECT_TRUE(std::regex_match(dez::platform::localTimeText(std::time(nullptr)),
                                 std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)")));
}

}  // namespace
