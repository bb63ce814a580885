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

using dez::platform::TextDecoder;

// The cases pin the conversions and operators hosts rely on: a null char pointer builds an empty
// string, a negative repeat count gives an empty string rather than failing, and comparison goes
// by content, so a literal and a std::string holding the same bytes compare equal.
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

    // Appending accepts a C string, a CString and a single char, each keeping what came before, so
    // three appends after "a" give "abcd".
    CString text = "a";
    text += "b";
    text += CString("c");
    text += 'd';
    EXPECT_EQ(text, "abcd");
    EXPECT_NE(text, "abc");
    EXPECT_LT(CString("abc"), CString("abd"));
}

// Format must not cut its result at a fixed buffer size: a 1000-character argument inside two
// angle brackets must come back as exactly 1002 characters, and str() must hold all of them.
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

// One decoding case: name labels the test, codePage is handed to TextDecoder, text is the input
// bytes and expected is the UTF-8 that must come out.
struct DecodeCase {
    const char* name;
    const char* codePage;
    std::string text;
    std::string expected;
};

// Lets gtest report a failing case by its name instead of dumping its raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class Decoding : public testing::TestWithParam<DecodeCase> {};

// Each text decodes on its own, whatever was decoded before it.
TEST_P(Decoding, GivesWellFormedUtf8)
{
    const DecodeCase& c = GetParam();
    TextDecoder decoder(c.codePage);
    EXPECT_EQ(decoder.decode(c.text), c.expected);
    // Decoding the same bytes twice must give equal results, so a shift sequence seen in one call
    // cannot change how a later call reads its bytes.
    EXPECT_EQ(decoder.decode("\x1B$B"), decoder.decode("\x1B$B")) << "no state is carried over";
    EXPECT_EQ(decoder.decode(c.text), c.expected) << "after other texts";
}

// The text the cases expect for each unreadable piece: one per byte of an overlong or surrogate
// sequence, but only one for a sequence cut off at the end.
const std::string kReplacement = "\xEF\xBF\xBD";

// The last argument turns each case's name into its test name, so names must be unique and valid
// identifiers. The NUL cases show that decoding stops at the first NUL byte of the input and drops
// everything after it, even invalid bytes.
INSTANTIATE_TEST_SUITE_P(
    CodePages, Decoding,
    testing::Values(DecodeCase {"Utf8PassesThrough", "UTF-8", "plain h\xC3\xA9llo \xE2\x82\xAC",
                                "plain h\xC3\xA9llo \xE2\x82\xAC"},
                    DecodeCase {"InvalidByte", "UTF-8",
                                "a\xFF"
                                "b",
                                "a" + kReplacement + "b"},
                    DecodeCase {"Overlong", "UTF-8", "\xC0\x80", kReplacement + kReplacement},
                    DecodeCase {"Surrogate", "UTF-8", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
                    DecodeCase {"NoncharacterIsTheEscapersJob", "UTF-8", "\xEF\xBF\xBE", "\xEF\xBF\xBE"},
                    DecodeCase {"CutAtTheEnd", "UTF-8", "a\xE2\x82", "a" + kReplacement},
                    DecodeCase {"EndsAtNul", "UTF-8", std::string("ab\0\xFF", 4), "ab"},
                    DecodeCase {"Cp1252Umlaut", "CP1252", "\xC4", "\xC3\x84"},
                    DecodeCase {"Cp1252Euro", "CP1252", "\x80", "\xE2\x82\xAC"},
                    DecodeCase {"Cp1252Undefined", "CP1252",
                                "a\x81"
                                "b",
                                "a" + kReplacement + "b"},
                    DecodeCase {"Cp1252EndsAtNul", "CP1252", std::string("\xC4\0\xC4", 3), "\xC3\x84"},
                    DecodeCase {"ShiftJis", "SHIFT_JIS",
                                "a\x82\xA0"
                                "b",
                                "a\xE3\x81\x82"
                                "b"},
                    DecodeCase {"ShiftJisCutAtTheEnd", "SHIFT_JIS", "a\x82", "a" + kReplacement},
                    DecodeCase {"Gbk", "GBK", "\xC4\xE3", "\xE4\xBD\xA0"},
                    // A second byte in the ASCII range belongs to its character.
                    DecodeCase {"JohabAsciiSecondByte", "JOHAB", "\xD9\x3C", "\xEF\xBC\xBC"},
                    DecodeCase {"JohabCutAtTheEnd", "JOHAB", "a\xD9", "a" + kReplacement},
                    // Bytes that decode to markup characters and NUL are text like any other.
                    DecodeCase {"Isiri3342", "ISIRI-3342",
                                "\xBC"
                                "b\xBE\x80",
                                std::string("<b>\0", 4)},
                    // The converter holds back a letter that a combining mark may follow.
                    DecodeCase {"Cp1258LastLetter", "CP1258", "ab", "ab"},
                    DecodeCase {"Cp1258Combined", "CP1258", "a\xEC", "\xC3\xA1"},
                    DecodeCase {"Iso2022JpShifts", "ISO-2022-JP", "\x1B$B\x24\x22\x1B(B", "\xE3\x81\x82"},
                    DecodeCase {"Iso2022JpShiftedOnlyWithinItsText", "ISO-2022-JP", "\x24\x22", "$\""},
                    DecodeCase {"Utf7", "UTF-7", "+AKM-", "\xC2\xA3"}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

// For input that is already valid UTF-8, decode hands back the input's own bytes rather than a
// copy, which the equal data pointers prove; a copy with the same text would fail.
TEST(CodePage, ValidUtf8NeedsNoCopy)
{
    TextDecoder decoder("UTF-8");
    const std::string text = "only ascii here, quite a few bytes of it, and \xC3\xA9";
    EXPECT_EQ(decoder.decode(text).data(), text.data());
}

// Any code page iconv reads will do, stateful ones included, as long as a text
// in it cannot hold a NUL byte.
TEST(CodePage, AcceptsEveryCodePageWithoutNulBytes)
{
    // UTF-16, UTF-32 and UCS-2 are refused because their texts can hold NUL bytes, and an unknown
    // or empty name is refused too; "utf8" shows that loosely spelled names are still accepted.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"UTF-8", true},       {"utf8", true},       {"CP1252", true},    {"SHIFT_JIS", true},
        {"GBK", true},         {"ISO-8859-1", true}, {"JOHAB", true},     {"CP1258", true},
        {"ISO-2022-JP", true}, {"UTF-7", true},      {"IBM037", true},    {"UTF-16", false},
        {"UTF-32", false},     {"UCS-2", false},     {"UTF-16LE", false}, {"NO-SUCH-CODE-PAGE", false},
        {"", false},
    };
    // Each failure streams the code page name, so the report says which entry went wrong.
    for (const auto& [name, usable] : cases) EXPECT_EQ(dez::platform::isUsableCodePage(name), usable) << name;
}

TEST(CodePage, TheCLocaleCountsAsUtf8)
{
    // With LC_CTYPE set to the C locale, defaultCodePage must answer UTF-8.
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(dez::platform::defaultCodePage(), "UTF-8");
}

TEST(LocalTime, CLocaleUsesMonthDayYearAndTwentyFourHourTime)
{
    // TZ is saved, set to UTC so the fixed times give fixed text, then restored or unset so later
    // tests see the host's zone; tzset follows each change so the C library picks it up.
    std::setlocale(LC_TIME, "C");
    const char* oldTz = std::getenv("TZ");
    const std::string saved = oldTz ? oldTz : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // Time zero in UTC must come out month first with a two-digit year, which fixes the field
    // order of the format.
    EXPECT_EQ(dez::platform::localTimeText(0), "01/01/70 00:00:00");
    EXPECT_EQ(dez::platform::localTimeText(1796746962), "12/08/26 16:22:42");
    if (oldTz)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
    // Once TZ is restored, the current time's text is checked only for its shape: three two-digit
    // date fields, then three two-digit time fields.
    EXPECT_TRUE(std::regex_match(dez::platform::localTimeText(std::time(nullptr)),
                                 std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)")));
}

}  // namespace
