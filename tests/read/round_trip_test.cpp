// Round trip: random documents built through the library's API are saved,
// read back, and compared with what the generator gave the API: every style
// attribute, merge block, size, flag and text.
#include "support/test_support.h"

#include <dez/dez.h>
#include <dez/read.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>

namespace {

// A style set as the generator made it, in the reader's terms.
struct ExpectedStyle {
    // The attributes the generator chose; an empty optional means that attribute is never passed
    // to the style set and must read back unset.
    dez::Style style;
    // Builds a new style set on the heap from `style` and hands ownership to the caller; `attach`
    // in `checkDocument` deletes it when the table call returns false.
    CZVF_StyleAttributes* make() const;
};

// The host's 0x00BBGGRR as the colour the reader gives, and back.
dez::Color fromBgr(unsigned long bgr)
{
    // The lowest byte goes to the first member, the next to the second, the third to the third.
    // For example 0x00332211 gives 0x11, 0x22 and 0x33, which `bgrOf` puts back as red, green and
    // blue from low to high.
    return dez::Color {static_cast<std::uint8_t>(bgr & 0xFF), static_cast<std::uint8_t>((bgr >> 8) & 0xFF),
                       static_cast<std::uint8_t>((bgr >> 16) & 0xFF)};
}

unsigned long bgrOf(const dez::Color& colour)
{
    // The inverse of `fromBgr`; the top byte is always zero, which matches `Generator::colour`
    // masking to 24 bits, so a colour survives both conversions unchanged.
    return colour.red | static_cast<unsigned long>(colour.green) << 8 | static_cast<unsigned long>(colour.blue) << 16;
}

// Every attribute of a style, for comparing and for messages.
std::string describe(const dez::Style& s)
{
    std::ostringstream out;
    // Prints only attributes that are set, so two styles describe equal exactly when the same
    // attributes are set with the same printed values; colours are printed through `hex()`.
    auto put = [&out](const char* name, const auto& value) {
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::optional<dez::Color>>) {
            if (value) out << name << '=' << value->hex() << ' ';
        } else {
            if (value) out << name << '=' << *value << ' ';
        }
    };
    put("fontName", s.fontName);
    put("fontSize", s.fontSize);
    put("fontColor", s.fontColor);
    put("bold", s.bold);
    put("weight", s.weight);
    put("italic", s.italic);
    put("underline", s.underline);
    put("strikethrough", s.strikethrough);
    // Each border is prefixed with its index, so the same value on a different border gives a
    // different description.
    for (std::size_t i = 0; i < s.borders.size(); ++i) {
        out << "border" << i << ':';
        put("width", s.borders[i].width);
        put("color", s.borders[i].color);
        put("lineStyle", s.borders[i].lineStyle);
    }
    put("backgroundColor", s.backgroundColor);
    put("pattern", s.pattern);
    put("patternColor", s.patternColor);
    put("horizontal", s.horizontal);
    put("vertical", s.vertical);
    put("wrapText", s.wrapText);
    put("rotate", s.rotate);
    put("lineSpace", s.lineSpace);
    put("shrink", s.shrink);
    put("clip", s.clip);
    put("hidden", s.hidden);
    put("locked", s.locked);
    put("numberFormat", s.numberFormat);
    return out.str();
}

// Turns literal text on where the library has it (every '&' written as
// "&amp;", so a text with references reads back as given); false where not.
template <class Document>
auto literalText(Document& document, int) -> decltype(document.setLiteralText(true), true)
{
    // Passing the literal 0 makes this `int` overload the better match whenever `setLiteralText`
    // exists; otherwise substitution fails in the return type and the `long` overload below is
    // chosen.
    document.setLiteralText(true);
    return true;
}
template <class Document>
bool literalText(Document&, long)
{
    return false;
}

// All choices come from one `std::mt19937` seeded in the constructor, so a seed always rebuilds
// the same document as long as the calls happen in the same order.
class Generator {
public:
    explicit Generator(unsigned seed) : m_random(seed) {}

    // Texts may then hold references, which read back as written.
    void setLiteral(bool literal) { m_literal = literal; }

    // `n` must be positive, since `below(0)` divides by zero; callers guard it, for example
    // `fills` is zero when the table has no cells.
    int below(int n) { return static_cast<int>(m_random() % static_cast<unsigned>(n)); }
    bool chance(int percent) { return below(100) < percent; }
    int anyInt()
    {
        // Edge values include the `int` limits, zero and plus or minus one; 30% of calls pick one
        // of these eight, the rest reinterpret a full 32-bit draw as `int`.
        static constexpr int kEdges[] = {0, -1, 1, 2147483647, -2147483647 - 1, 100, -90, 90};
        return chance(30) ? kEdges[below(8)] : static_cast<int>(m_random());
    }
    unsigned long colour() { return m_random() & 0xFFFFFF; }

    // Valid UTF-8 without control characters other than TAB, LF and CR, and,
    // unless texts are literal, without '&' starting a reference (which the
    // writer keeps as given: the pieces can form none but "&#...;").
    // `expected` gets the text as XML reads it back: a CR becomes LF.
    std::string text(std::string& expected)
    {
        // Pieces mix markup characters, CDATA and comment terminators, CR/LF variants and 2-, 3-
        // and 4-byte UTF-8 sequences; `below(25)` indexes all 25 of them.
        static const char* const kPieces[] = {"a",
                                              "Z",
                                              "0",
                                              " ",
                                              "  ",
                                              "&",
                                              "& ",
                                              "<",
                                              ">",
                                              "]]>",
                                              "\"",
                                              "'",
                                              "\t",
                                              "\n",
                                              "\r\n",
                                              "\r",
                                              ";",
                                              "#",
                                              "\xC3\xA9",
                                              "\xE2\x82\xAC",
                                              "\xF0\x9F\x98\x80",
                                              "x",
                                              "&&",
                                              "<t:Cell>",
                                              "-->"};
        std::string text;
        // One text in five is empty; the rest join 0 to 11 pieces, so an empty text can also come
        // from zero pieces.
        const int pieces = chance(20) ? 0 : below(12);
        static const char* const kReferences[] = {"&amp;", "&#65;", "&lt;", "&#x1F600;", "&#0;", "&nbsp;"};
        for (int i = 0; i < pieces; ++i) {
            const char* piece = kPieces[below(25)];
            // Only literal texts get these references, and they replace the drawn piece instead of
            // adding to it.
            if (m_literal && chance(15)) piece = kReferences[below(6)];
            // A '#' directly after any '&' is dropped, so even "&&" followed by "#" cannot start a
            // character reference.
            if (!m_literal && piece[0] == '#' && !text.empty() && text.back() == '&') continue;  // no "&#" reference
            text += piece;
        }
        // Builds the read-back form: "\r\n" becomes one LF and a lone CR becomes LF, so
        // "a\r\nb\rc" is expected as "a\nb\nc".
        expected.clear();
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r') {
                expected += '\n';
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            } else {
                expected += text[i];
            }
        }
        return text;
    }

    // Each attribute and each border field is set independently with its own chance, so most
    // styles set only a few attributes and some set none.
    ExpectedStyle style()
    {
        ExpectedStyle made;
        dez::Style& s = made.style;
        std::string plain;
        if (chance(30)) {
            // Only the read-back form is kept: the font name gets `plain`, not the returned text,
            // so it holds no CR.
            text(plain);
            s.fontName = plain;
        }
        if (chance(30)) s.fontSize = anyInt();
        if (chance(30)) s.fontColor = fromBgr(colour());
        if (chance(30)) s.bold = chance(50);
        if (chance(20)) s.italic = chance(50);
        if (chance(20)) s.underline = chance(50);
        if (chance(20)) s.strikethrough = chance(50);
        for (dez::Border& border : s.borders) {
            if (chance(15)) border.width = anyInt();
            if (chance(15)) border.color = fromBgr(colour());
            if (chance(15)) border.lineStyle = anyInt();
        }
        if (chance(25)) s.backgroundColor = fromBgr(colour());
        if (chance(20)) s.pattern = anyInt();
        if (chance(20)) s.patternColor = fromBgr(colour());
        // Mostly values 0 to 2, sometimes any `int`, so both common and out-of-range alignments
        // are written.
        if (chance(25)) s.horizontal = chance(70) ? below(3) : anyInt();
        if (chance(25)) s.vertical = chance(70) ? below(3) : anyInt();
        if (chance(20)) s.wrapText = chance(50);
        if (chance(20)) s.rotate = anyInt();
        if (chance(20)) s.lineSpace = anyInt();
        if (chance(20)) s.shrink = chance(50);
        if (chance(20)) s.clip = chance(50);
        if (chance(20)) s.hidden = chance(50);
        if (chance(20)) s.locked = chance(50);
        if (chance(20)) {
            text(plain);
            s.numberFormat = plain;
        }
        return made;
    }

private:
    std::mt19937 m_random;
    // Chosen once per document in `checkDocument` and read by every later `text` call.
    bool m_literal = false;
};

// The style set that makes the expected style.
CZVF_StyleAttributes* ExpectedStyle::make() const
{
    // Ownership of the new set passes to the caller.
    auto* set = new CZVF_StyleAttributes;
    const dez::Style& s = style;
    // Dereferences unconditionally; each use below comes after its optional is checked.
    auto bgr = [](const std::optional<dez::Color>& value) { return bgrOf(*value); };
    if (s.fontName) set->SetFont_Name(s.fontName->c_str());
    if (s.fontSize) set->SetFont_Size(*s.fontSize);
    if (s.fontColor) set->SetFont_Color(bgr(s.fontColor));
    if (s.bold) set->SetFont_Bold(*s.bold);
    if (s.italic) set->SetFont_Italic(*s.italic);
    if (s.underline) set->SetFont_UnderLine(*s.underline);
    if (s.strikethrough) set->SetFont_Strikethrough(*s.strikethrough);
    // Borders are passed by position, so border `i` of the expected style lands on index `i` of
    // the set.
    for (int i = 0; i < 6; ++i) {
        const dez::Border& border = s.borders[static_cast<std::size_t>(i)];
        if (border.width) set->SetBorder_Width(i, *border.width);
        if (border.color) set->SetBorder_Color(i, bgr(border.color));
        if (border.lineStyle) set->SetBorder_Style(i, *border.lineStyle);
    }
    if (s.backgroundColor) set->SetInterior_BackColor(bgr(s.backgroundColor));
    if (s.pattern) set->SetInterior_Pattern(*s.pattern);
    if (s.patternColor) set->SetInterior_PatternColor(bgr(s.patternColor));
    if (s.horizontal) set->SetAlign_Hori(*s.horizontal);
    if (s.vertical) set->SetAlign_Vert(*s.vertical);
    if (s.wrapText) set->SetAlign_Wrap(*s.wrapText);
    if (s.rotate) set->SetAlign_Rotaition(*s.rotate);
    if (s.lineSpace) set->SetAlign_LineSpacing(*s.lineSpace);
    if (s.shrink) set->SetAlign_Shrink(*s.shrink);
    if (s.clip) set->SetAlign_Clip(*s.clip);
    if (s.hidden) set->SetHidded(*s.hidden);
    if (s.locked) set->SetLocked(*s.locked);
    if (s.numberFormat) set->SetNumberFormat(s.numberFormat->c_str());
    return set;
}

// The style as the reader must give it: font name and number format as read back.
std::string expectedDescription(const ExpectedStyle& made)
{
    // Works on a copy so the palette entry stays as built and can be compared again for other
    // rows, cells or tables.
    dez::Style s = made.style;
    std::string unused;
    // Only the two text attributes need adjusting; every other attribute must read back as
    // generated.
    for (std::optional<std::string>* text : {&s.fontName, &s.numberFormat}) {
        if (!*text) continue;
        std::string normalised;
        for (std::size_t i = 0; i < (*text)->size(); ++i) {
            const char c = (**text)[i];
            if (c == '\r') {
                // In an attribute the writer keeps a CR as a reference; in content XML reads it as LF.
                if (text == &s.fontName) {
                    normalised += c;
                } else {
                    normalised += '\n';
                    if (i + 1 < (*text)->size() && (**text)[i + 1] == '\n') ++i;
                }
            } else {
                normalised += c;
            }
        }
        *text = normalised;
    }
    // Compared against `describe` of the style the reader returns for the referenced id.
    return describe(s);
}

// What one table must read back as; the height and width defaults are the values expected when the
// generator never calls the matching setter.
struct ExpectedTable {
    std::string name;
    int rows = 0, cols = 0, headRows = 0;
    int rowHeight = 20, headHeight = 22, colWidth = 100;
    // One entry per column, -1 where no width was set.
    std::vector<int> widths;
    // Keyed by (row, column); a cell written twice keeps only its last text, as the table does.
    std::map<std::pair<int, int>, std::string> texts;  // as read back
    // Rows that received text or a row or cell style; only these rows are expected to carry a row
    // style.
    std::map<int, bool> rowRecords;
    std::vector<std::array<int, 4>> headMerges, bodyMerges;  // top, left, bottom, right as passed
    // Style entries are palette indices, -1 for none.
    int tableStyle = -1, headStyle = -1;
    std::map<int, int> columnStyles, rowStyles;
    std::map<std::pair<int, int>, int> cellStyles;
};

void checkDocument(unsigned seed)
{
    SCOPED_TRACE("seed " + std::to_string(seed));
    Generator random(seed);
    CZVF document;
    // The same flag must come back as both `headVertical` and `bodyHorizontal` on every table.
    const bool grid = random.chance(70);
    document.setZVTShowGrid(grid);
    // `chance(30)` is drawn first every time, so the random sequence is the same whether or not
    // the library has literal text.
    random.setLiteral(random.chance(30) && literalText(document, 0));
    std::vector<ExpectedStyle> palette;
    // Zero to five styles; with none, `attach` never attaches anything.
    const int styleCount = random.below(6);
    for (int i = 0; i < styleCount; ++i) palette.push_back(random.style());
    // A duplicate of the first entry, to check that equal sets read back with equal attributes
    // under whatever ids the reader gives them.
    if (random.chance(30) && !palette.empty()) palette.push_back(palette.front());  // an equal set

    std::vector<ExpectedTable> expected;
    const int tableCount = random.below(4);
    for (int t = 0; t < tableCount; ++t) {
        ExpectedTable e;
        e.rows = random.below(7);
        e.cols = random.below(5);
        // Usually 0 to `rows`; one time in five up to `rows + 2`, and the checks below still
        // expect exactly `headRows` head rows.
        e.headRows = random.chance(20) ? random.below(e.rows + 3) : random.below(e.rows + 1);  // may exceed the rows
        auto* table = new CZVTable(e.rows, e.cols);
        std::string plain;
        if (random.chance(70)) {
            const std::string name = random.text(plain);
            table->setName(name.c_str());
            e.name = name;  // an attribute keeps CR and LF as references
        } else {
            e.name = "";
            table->setName("");
        }
        table->setHeadRows(e.headRows);
        // The assignment inside the call records the value passed, so the expectation can never
        // drift from what was set.
        if (random.chance(30)) table->setDefaultRowHeight(e.rowHeight = random.anyInt());
        if (random.chance(30)) table->setDefaultHeadHeight(e.headHeight = random.anyInt());
        if (random.chance(30)) table->setDefaultColWidth(e.colWidth = random.anyInt());
        e.widths.assign(static_cast<std::size_t>(e.cols), -1);
        for (int c = 0; c < e.cols; ++c)
            if (random.chance(30)) table->setColumnWidth(c, e.widths[static_cast<std::size_t>(c)] = random.anyInt());
        // No fills when either dimension is zero, which keeps `below` away from 0; otherwise 0 to
        // rows × cols writes, repeats allowed.
        const int fills = e.rows * e.cols == 0 ? 0 : random.below(e.rows * e.cols + 1);
        for (int i = 0; i < fills; ++i) {
            const int r = random.below(e.rows), c = random.below(e.cols);
            std::string back;
            const std::string text = random.text(back);
            table->setCellText(r, c, text.c_str());
            e.texts[{r, c}] = back;
            e.rowRecords[r] = true;
        }
        // Zero to three blocks; `anyInt() % 10` ranges from -9 to 9, so blocks may be negative,
        // inverted or outside the table, and must still read back exactly as passed and in order.
        for (int i = random.below(4); i > 0; --i) {
            std::array<int, 4> block = {random.anyInt() % 10, random.anyInt() % 10, random.anyInt() % 10,
                                        random.anyInt() % 10};
            if (random.chance(50)) {
                table->addHeadMerge(block[0], block[1], block[2], block[3]);
                e.headMerges.push_back(block);
            } else {
                table->addMerge(block[0], block[1], block[2], block[3]);
                e.bodyMerges.push_back(block);
            }
        }
        document.addTable(table);
        // Tries one time in four out of ten when the palette is not empty; each call makes a fresh
        // set so no two tables or cells share one, and `target` records the chosen index.
        auto attach = [&](auto call, int& target) {
            if (palette.empty() || !random.chance(40)) return;
            const int index = random.below(static_cast<int>(palette.size()));
            CZVF_StyleAttributes* set = palette[static_cast<std::size_t>(index)].make();
            if (!call(set)) delete set;
            target = index;
        };
        // These calls draw random numbers, so their order is part of what a seed rebuilds.
        attach([&](CZVF_StyleAttributes* s) { return table->setSa(s); }, e.tableStyle);
        attach([&](CZVF_StyleAttributes* s) { return table->set_HeadSa(s); }, e.headStyle);
        for (int c = 0; c < e.cols; ++c) {
            int index = -1;
            attach([&](CZVF_StyleAttributes* s) { return table->SetColumnSa(c, s); }, index);
            if (index >= 0) e.columnStyles[c] = index;
        }
        for (int r = 0; r < e.rows; ++r) {
            int index = -1;
            attach([&](CZVF_StyleAttributes* s) { return table->SetRowSa(r, s); }, index);
            if (index >= 0) {
                e.rowStyles[r] = index;
                e.rowRecords[r] = true;
            }
            for (int c = 0; c < e.cols; ++c) {
                // A cell is tried only one time in five, then `attach` applies its own chance, so
                // cell styles stay sparse.
                if (!random.chance(20)) continue;
                int cellIndex = -1;
                attach([&](CZVF_StyleAttributes* s) { return table->SetCellSa(r, c, s); }, cellIndex);
                if (cellIndex >= 0) {
                    e.cellStyles[{r, c}] = cellIndex;
                    e.rowRecords[r] = true;
                }
            }
        }
        expected.push_back(std::move(e));
    }

    const std::string xml = dez::test::saveToString(document);
    dez::Document read;
    try {
        // On a read error the test stops with the message and the whole XML for inspection.
        read = dez::readDocumentFromMemory(xml, {}, "round-trip.xml");
    } catch (const dez::ReadError& error) {
        FAIL() << error.what() << "\n" << xml;
    }
    // The stream after the expectation is evaluated only on failure, so `front()` is used only
    // when warnings exist.
    EXPECT_TRUE(read.warnings.empty()) << read.warnings.front();

    std::map<std::string, std::string> styles;  // id -> description
    for (const dez::Style& style : read.styles) styles[style.id] = describe(style);
    // An unknown id yields a message that can equal no description, so the comparison fails and
    // shows the id.
    auto styleOf = [&](const std::string& id) { return styles.count(id) ? styles[id] : "(no style " + id + ")"; };
    // A negative index demands an empty style id; otherwise the referenced style must describe as
    // the adjusted palette entry.
    auto expectStyle = [&](const std::string& id, int index, const char* what) {
        if (index < 0) {
            EXPECT_EQ(id, "") << what;
        } else {
            EXPECT_EQ(styleOf(id), expectedDescription(palette[static_cast<std::size_t>(index)])) << what;
        }
    };

    ASSERT_EQ(read.tables.size(), expected.size());
    for (std::size_t t = 0; t < expected.size(); ++t) {
        const ExpectedTable& e = expected[t];
        const dez::Table& table = read.tables[t];
        SCOPED_TRACE("table " + std::to_string(t));
        EXPECT_EQ(table.name, e.name);
        EXPECT_EQ(table.rowHeight, e.rowHeight);
        EXPECT_EQ(table.headRowHeight, e.headHeight);
        EXPECT_EQ(table.columnWidth, e.colWidth);
        // Both grid flags come from the single `setZVTShowGrid` call on the document.
        EXPECT_EQ(table.headVertical, grid);
        EXPECT_EQ(table.bodyHorizontal, grid);
        expectStyle(table.styleId, e.tableStyle, "table style");
        ASSERT_EQ(table.columns.size(), static_cast<std::size_t>(e.cols));
        for (int c = 0; c < e.cols; ++c) {
            EXPECT_EQ(table.columns[static_cast<std::size_t>(c)].width, e.widths[static_cast<std::size_t>(c)]);
            expectStyle(table.columns[static_cast<std::size_t>(c)].styleId,
                        e.columnStyles.count(c) ? e.columnStyles.at(c) : -1, "column style");
        }
        const int headCount = e.headRows;
        // Clamped at zero: with 3 rows and 5 head rows the reader must give 5 head rows and 0 body
        // rows.
        const int bodyCount = std::max(e.rows - e.headRows, 0);
        ASSERT_EQ(table.headRows.size(), static_cast<std::size_t>(headCount));
        ASSERT_EQ(table.bodyRows.size(), static_cast<std::size_t>(bodyCount));
        for (int i = 0; i < headCount + bodyCount; ++i) {
            const bool head = i < headCount;
            // Rows are numbered across head and body, matching the row index passed to
            // `setCellText` and `SetRowSa`.
            const int r = i;
            const dez::Row& row = head ? table.headRows[static_cast<std::size_t>(i)]
                                       : table.bodyRows[static_cast<std::size_t>(i - headCount)];
            // Head rows with a record expect the table's head style, body rows with a record
            // expect their own row style, and rows without a record expect none.
            const bool record = e.rowRecords.count(r) > 0;
            int rowStyle = -1;
            if (head && record) rowStyle = e.headStyle;
            if (!head && record && e.rowStyles.count(r)) rowStyle = e.rowStyles.at(r);
            expectStyle(row.styleId, rowStyle, "row style");
            ASSERT_EQ(row.cells.size(), static_cast<std::size_t>(e.cols));
            for (int c = 0; c < e.cols; ++c) {
                const dez::Cell& cell = row.cells[static_cast<std::size_t>(c)];
                const auto text = e.texts.find({r, c});
                EXPECT_EQ(cell.text, text == e.texts.end() ? "" : text->second) << "row " << r << " column " << c;
                const auto style = e.cellStyles.find({r, c});
                // Cell styles are expected only in body rows; a head cell must read back with no
                // style id even if one was set on it.
                expectStyle(cell.styleId, !head && style != e.cellStyles.end() ? style->second : -1, "cell style");
            }
        }
        // Blocks are compared position by position, so the reader must keep both their order and
        // their count.
        auto expectBlocks = [](const std::vector<dez::MergeBlock>& got, const std::vector<std::array<int, 4>>& want) {
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t i = 0; i < want.size(); ++i) {
                EXPECT_EQ(got[i].top, want[i][0]);
                EXPECT_EQ(got[i].left, want[i][1]);
                EXPECT_EQ(got[i].bottom, want[i][2]);
                EXPECT_EQ(got[i].right, want[i][3]);
            }
        };
        expectBlocks(table.headMerges, e.headMerges);
        expectBlocks(table.bodyMerges, e.bodyMerges);
    }
}

TEST(RoundTrip, RandomDocumentsReadBackAsBuilt)
{
    // DEZ_ROUND_TRIP_SEED repeats one failing document.
    if (const char* seed = std::getenv("DEZ_ROUND_TRIP_SEED")) {
        // Base 10; text that does not parse as a number gives seed 0.
        checkDocument(static_cast<unsigned>(std::strtoul(seed, nullptr, 10)));
        return;
    }
    // Seeds 1 to 400 in turn, stopping after the first document that fails so that seed's trace is
    // the last one shown.
    for (unsigned seed = 1; seed <= 400 && !HasFailure(); ++seed) checkDocument(seed);
}

}  // namespace
