// The decisions of `dez to-xlsx` that do not need a workbook: sheet names,
// numbers, text limits, the combined style of a cell and the border styles.
#include "xlsx_mapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace dez::xlsx;

std::vector<std::string> namesFor(const std::vector<std::string>& tables)
{
    SheetNamer namer;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < tables.size(); ++i) names.push_back(namer.add(tables[i], static_cast<int>(i + 1)));
    return names;
}

TEST(XlsxSheetNames, AreMadeValidAndUnique)
{
    const std::string long40(40, 'x');
    const std::string long31(31, 'y');
    std::string emoji;  // 16 characters outside the BMP: 32 UTF-16 units
    for (int i = 0; i < 16; ++i) emoji += "\xF0\x9F\x98\x80";
    struct Case {
        std::vector<std::string> tables;
        std::vector<std::string> sheets;
    } cases[] = {
        {{"Sales", "Costs"}, {"Sales", "Costs"}},
        {{"a/b:c[d]*?\\"}, {"a_b_c_d____"}},
        {{"'quoted'", "''x'"}, {"quoted", "x"}},
        {{"", "'''", "Table 1"}, {"Table 1", "Table 2", "Table 1 (2)"}},
        {{long40}, {std::string(31, 'x')}},
        {{"Data", "data", "DATA"}, {"Data", "data (2)", "DATA (3)"}},
        {{"a", "a (2)", "a", "a"}, {"a", "a (2)", "a (3)", "a (4)"}},
        {{"History", "history", "History (2)"}, {"History (2)", "history (3)", "History (2) (2)"}},
        {{long31, long31}, {long31, std::string(27, 'y') + " (2)"}},
        {{"\xC3\x84rger", "\xC3\xA4rger"}, {"\xC3\x84rger", "\xC3\xA4rger (2)"}},  // Ärger, ärger
        {{emoji}, {emoji.substr(0, 15 * 4)}},                                      // a character is never split
        {{std::string(30, 'z') + "'x"}, {std::string(30, 'z')}},                   // the cut leaves a quote at the end
    };
    for (const Case& c : cases) EXPECT_EQ(namesFor(c.tables), c.sheets) << c.tables[0];
}

TEST(XlsxText, IsCutToWhatACellHoldsAndEscaped)
{
    bool cut = true;
    EXPECT_EQ(workbookText("plain", cut), "plain");
    EXPECT_FALSE(cut);
    EXPECT_EQ(workbookText("_x0041_ and _x41_ and _X0041_", cut), "_x005F_x0041_ and _x41_ and _X0041_");

    EXPECT_EQ(workbookText(std::string(40000, 'a'), cut), std::string(maxTextUnits, 'a'));
    EXPECT_TRUE(cut);
    // 32,766 units, then a character of two units that does not fit.
    EXPECT_EQ(workbookText(std::string(32766, 'a') + "\xF0\x9F\x98\x80", cut), std::string(32766, 'a'));
    EXPECT_TRUE(cut);
    // Escapes count too: the stored text must fit, so less of the text does.
    std::string escapes;
    while (escapes.size() < maxTextUnits) escapes += "_x0041_";
    escapes.resize(maxTextUnits);
    const std::string stored = workbookText(escapes, cut);
    EXPECT_TRUE(cut);
    EXPECT_LE(utf16Length(stored), maxTextUnits);
    EXPECT_GT(utf16Length(stored), maxTextUnits - 13);  // no more is dropped than must be
}

TEST(XlsxStyles, KeysTellEveryAttributeApart)
{
    dez::Style a, b;
    a.fontName = "x";
    b.numberFormat = "x";
    EXPECT_NE(styleKey(a), styleKey(b));
    a = b = dez::Style {};
    a.fontName = "s1:x";  // a name that looks like the encoding of others
    b.fontName = "s1";
    EXPECT_NE(styleKey(a), styleKey(b));
    a = b = dez::Style {};
    a.bold = false;  // set to false is not the same as not set
    EXPECT_NE(styleKey(a), styleKey(b));
    a = b = dez::Style {};
    a.id = "s1";
    EXPECT_EQ(styleKey(a), styleKey(b));  // the id does not matter
}

TEST(XlsxStyles, BordersTakeTheNearestWorkbookStyle)
{
    struct Case {
        std::optional<int> lineStyle, width;
        BorderStyle expected;
    } cases[] = {
        {1, std::nullopt, BorderStyle::Thin},
        {1, 1, BorderStyle::Thin},
        {1, 2, BorderStyle::Medium},
        {1, 5, BorderStyle::Thick},
        {0, 3, BorderStyle::None},
        {1, 0, BorderStyle::None},
        {2, 1, BorderStyle::Dashed},
        {2, 2, BorderStyle::MediumDashed},
        {3, 1, BorderStyle::Dotted},
        {3, 4, BorderStyle::Dotted},
        {4, 1, BorderStyle::Double},
        {7, 2, BorderStyle::Medium},
        {-1, 1, BorderStyle::Thin},
        {std::nullopt, 2, BorderStyle::Medium},
        {std::nullopt, std::nullopt, BorderStyle::None},
    };
    for (const Case& c : cases) {
        dez::Border border;
        border.lineStyle = c.lineStyle;
        border.width = c.width;
        EXPECT_EQ(borderStyle(border), c.expected) << c.lineStyle.value_or(-1) << " " << c.width.value_or(-1);
    }
}

TEST(XlsxOutput, TakesTheInputsNameWithAnotherExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"report.xml", "report.xlsx"}, {"dir.v2/report", "dir.v2/report.xlsx"}, {"a/b.c.dez", "a/b.c.xlsx"},
        {".hidden", ".hidden.xlsx"},   {"dir/.hidden", "dir/.hidden.xlsx"},
    };
    for (const auto& [input, output] : cases) EXPECT_EQ(defaultOutputPath(input), output) << input;
}

}  // namespace
