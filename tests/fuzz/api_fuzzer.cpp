// Reads the input as a sequence of API calls — tables, sizes, texts with any
// bytes, head rows, merges, style sets with any setters, attachments to any
// target, code pages, saves — and checks every saved file: it parses, each
// cell text the table writes reads back as the text given, the style ids run
// s0, s1, ... without a gap, every t:styleID names a written style, and the
// file matches the published schema (docs/schema/dez.rng).
// A failed check aborts, so the fuzzer keeps the input.
#include <dez/dez.h>

#include "platform/code_page.h"
#include "support/xml_walk.h"

#include <libxml/parser.h>
#include <libxml/relaxng.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using dez::test::named;
using dez::test::walk;

// The caps keep each run small however long the input is: new tables beyond kMaxTables and new
// style sets beyond kMaxStyles are not created.
constexpr std::size_t kMaxTables = 4;
constexpr std::size_t kMaxStyles = 12;
constexpr int kMaxSaves = 4;
// The namespace names the checks use to find c: and t: elements and the t:styleID attribute; they
// must match what the library writes.
constexpr char kTableNs[] = "http://dez.invalid/Table";
constexpr char kCommonNs[] = "http://dez.invalid/Common";

[[noreturn]] void failCheck(const std::string& what)
{
    std::fprintf(stderr, "check failed: %s\n", what.c_str());
    std::abort();
}

// Takes values from the front of the input; past its end every value is 0.
class Input {
public:
    // The input is not copied: data must outlive the Input, which Session::run guarantees by
    // consuming it fully inside one fuzz call.
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool done() const { return m_at >= m_size; }
    // m_at advances only while bytes remain, so done() stays true and every later read returns 0.
    std::uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }

    // A count from -4 to 64.
    int count() { return byte() % 69 - 4; }

    // A row or column: mostly near the table, sometimes far off.
    int index()
    {
        static constexpr int kFar[] = {INT_MIN, INT_MAX, -1, 4095, 4096, 8193, 100000, 1 << 30};
        const std::uint8_t b = byte();
        // Bytes 0 to 215 give b % 72 - 4, from -4 to 67. Bytes 216 to 255 pick one of the eight
        // far values by b % 8; for example, 216 picks kFar[0].
        return b < 216 ? b % 72 - 4 : kFar[b % 8];
    }

    // Any 32-bit value, small ones more often.
    std::uint32_t value()
    {
        const std::uint8_t b = byte();
        // The subtraction is unsigned, so bytes 0 and 1 wrap to 0xFFFFFFFE and 0xFFFFFFFF, and
        // byte 2 gives 0. Other bytes take the next four bytes big-endian, which are zeros past
        // the end.
        if (b < 128) return static_cast<std::uint32_t>(b % 16) - 2;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | byte();
        return v;
    }

    // Up to 64 bytes, any of them.
    std::string text()
    {
        std::size_t length = byte() % 65;
        // The length is clipped to the bytes left. For example, with 10 bytes left after the
        // length byte, a length of 40 takes those 10 and ends the input.
        if (length > m_size - std::min(m_at, m_size)) length = m_size - std::min(m_at, m_size);
        std::string result(reinterpret_cast<const char*>(m_data + m_at), length);
        m_at += length;
        return result;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// What a table holds, kept beside it to know what its Table element must say.
struct TableModel {
    // The model does not own the table: once inDocument is true the document deletes it, and
    // otherwise Session's destructor does.
    CZVTable* table;
    bool inDocument = false;
    // Row, column and head-row counts are as last passed to the table, including negative ones.
    int rows;
    int cols;
    int headRows = 0;
    // A missing row or a short record reads as empty texts in writtenCells.
    std::map<int, std::vector<std::string>> records;  // row -> cell texts, sized when made
    bool named = false;
    std::string name;

    // Texts and cell styles are taken for any column of the table.
    bool hasCell(int column) const { return column >= 0 && column < cols; }
    // Creates a record of cols empty texts (none when cols is negative) only on the row's first
    // use; an existing record is not grown.
    std::vector<std::string>& record(int row)
    {
        auto it = records.find(row);
        if (it == records.end())
            it = records.emplace(row, std::vector<std::string>(cols > 0 ? static_cast<std::size_t>(cols) : 0)).first;
        return it->second;
    }
    // The row's record with a cell for every column, as a text or cell style makes it.
    std::vector<std::string>& recordWithCells(int row)
    {
        std::vector<std::string>& cells = record(row);
        // A record made while cols was smaller is grown here, so a later text for a newer column
        // has a slot.
        if (static_cast<int>(cells.size()) < cols) cells.resize(static_cast<std::size_t>(cols));
        return cells;
    }
    // The texts of the cells the Table element writes, in order: the head
    // rows, then rows from the head row count (0 when negative) up to the row count.
    std::vector<std::string> writtenCells() const
    {
        std::vector<std::string> cells;
        // A row without a record, or a column past its record's end, is written as an empty text.
        const auto addRow = [&](int row) {
            const auto it = records.find(row);
            for (int column = 0; column < cols; ++column)
                cells.push_back(it != records.end() && column < static_cast<int>(it->second.size())
                                    ? it->second[static_cast<std::size_t>(column)]
                                    : std::string());
        };
        for (int row = 0; row < headRows; ++row) addRow(row);
        // For example, with headRows 5 and rows 3, five head rows are expected and no body rows;
        // with headRows -2, no head rows and then rows 0 to rows - 1.
        for (int row = std::max(headRows, 0); row < rows; ++row) addRow(row);
        return cells;
    }
};

struct StyleModel {
    CZVF_StyleAttributes* style;
    // Set once a table takes the style set; from then on the document deletes it, not the Session.
    bool inDocument = false;
};

// Both valid names and ones the document refuses; a refused name leaves m_codePage as it was.
const char* const kCodePages[] = {
    "",        "UTF-8", "utf8",   "CP1252", "ISO-8859-1", "ISO-8859-15", "SHIFT_JIS", "GBK",
    "GB18030", "BIG5",  "EUC-JP", "EUC-KR", "KOI8-R",     "CP1258",      "UTF-16",    "no such code page"};

// Standard UTF-8 encoding of one code point. For example, 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 |
// 0x29 = 0xA9. Callers pass only values that isXmlChar accepts, so at most four bytes are needed.
void appendUtf8(std::string& out, unsigned long code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool isXmlChar(unsigned long code)
{
    // The character ranges XML 1.0 allows: tab, LF, CR and the ranges that exclude surrogates and
    // U+FFFE/U+FFFF.
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
           || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// Decodes the reference at text[at] ('&'): a predefined entity or a
// character reference to a character XML allows. Returns its length, 0 if none.
std::size_t decodeReference(const std::string& text, std::size_t at, std::string& out)
{
    static const std::pair<const char*, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& [name, ch] : kEntities) {
        if (text.compare(at, std::char_traits<char>::length(name), name) == 0) {
            out += ch;
            return std::char_traits<char>::length(name);
        }
    }
    // Only "&#" can start a character reference; any other '&' is not a reference.
    if (text.compare(at, 2, "&#") != 0) return 0;
    // Only lowercase 'x' marks hex. "&#X41;" is read as decimal, fails on 'X' and returns 0, as
    // the writer also escapes it.
    const bool hex = at + 2 < text.size() && text[at + 2] == 'x';
    std::size_t i = at + (hex ? 3 : 2);
    const std::size_t first = i;
    unsigned long code = 0;
    // Digits accumulate up to ';', and any other character fails. Checking against 0x10FFFF after
    // each digit stops long digit strings before they overflow. For example, "&#x41;" gives 4 * 16
    // + 1 = 65 and a length of 6.
    for (; i < text.size() && text[i] != ';'; ++i) {
        const char c = text[i];
        int digit = c >= '0' && c <= '9' ? c - '0' : -1;
        if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return 0;
        code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
        if (code > 0x10FFFF) return 0;
    }
    // A reference without ';' or without digits, or one naming a character XML forbids (zero,
    // surrogates), is not a reference.
    if (i == text.size() || i == first || !isXmlChar(code)) return 0;
    appendUtf8(out, code);
    return i + 1 - at;
}

// What an XML reader gets back for host text `raw` written in `codePage`:
// the text up to its first NUL, as UTF-8 with U+FFFD for what the code page
// cannot read, control characters XML cannot carry and U+FFFE/U+FFFF as
// U+FFFD, line ends normalised in element content, and references that were
// already well formed read as the characters they name (unless texts are
// literal). `decoder` decodes from the document's code page, each text on its own.
std::string readBack(const std::string& raw, dez::platform::TextDecoder& decoder, bool attribute, bool literal)
{
    // Decoding comes first, so the checks below see the characters the writer sees, not the raw
    // code-page bytes.
    const std::string utf8(decoder.decode(raw));
    std::string cleaned;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // A parser normalises line ends only in content: CR LF and a lone CR each become one LF.
        // In attributes the writer escapes CR, so it comes back as CR.
        if (c == '\r' && !attribute) {
            cleaned += '\n';
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
        } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            cleaned += "\xEF\xBF\xBD";
        } else if (c == 0xEF && utf8.compare(i + 1, 1, "\xBF") == 0 && i + 2 < utf8.size()
                   && (utf8[i + 2] == '\xBE' || utf8[i + 2] == '\xBF')) {
            cleaned += "\xEF\xBF\xBD";
            i += 2;
        } else {
            cleaned += static_cast<char>(c);
        }
    }
    std::string result;
    for (std::size_t i = 0; i < cleaned.size();) {
        // The second pass runs on cleaned text. A '&' that starts no well-formed reference, or any
        // '&' when texts are literal, is kept as itself.
        if (cleaned[i] == '&' && !literal) {
            if (const std::size_t length = decodeReference(cleaned, i, result)) {
                i += length;
                continue;
            }
        }
        result += cleaned[i++];
    }
    return result;
}

// Printable ASCII other than quote and backslash stays as it is; every other byte becomes \xHH, so
// failure messages show bytes exactly. hex holds the four characters plus the terminator.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + "\"";
}

// xmlNodeGetContent returns a new string (the text of all descendants) or null; it is copied and
// then released with xmlFree.
std::string contentOf(xmlNode* node)
{
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// Plays one input against one document, keeping a model of every table and style set. m_order
// holds indices, not pointers, because later push_backs may move m_tables; pointers from pickTable
// are used only within one step.
class Session {
public:
    explicit Session(std::string directory) : m_directory(std::move(directory)) {}

    ~Session()
    {
        // The document goes first, deleting what it took; then only objects that no document took
        // are deleted, so each object is freed once.
        m_document.reset();  // deletes the tables and style sets it owns
        for (TableModel& model : m_tables)
            if (!model.inDocument) delete model.table;
        for (StyleModel& model : m_styles)
            if (!model.inDocument) delete model.style;
    }

    void run(Input& in)
    {
        while (!in.done()) step(in);
        saveAndCheck();
    }

private:
    TableModel* pickTable(Input& in)
    {
        if (m_tables.empty()) return nullptr;
        // A byte is consumed only when a table exists, so the same input is read the same way on
        // replay.
        return &m_tables[in.byte() % m_tables.size()];
    }
    StyleModel* pickStyle(Input& in)
    {
        if (m_styles.empty()) return nullptr;
        return &m_styles[in.byte() % m_styles.size()];
    }

    void step(Input& in)
    {
        // Op 0 makes a table, 1 adds one to the document, 2 to 12 change a picked table, 13 to 17
        // handle style sets and document settings, 18 saves and checks, and 19 saves onto a
        // directory.
        const std::uint8_t op = in.byte() % 20;
        if (op == 0) {
            if (m_tables.size() == kMaxTables) return;
            const bool defaults = in.byte() % 4 == 0;
            // One in four tables uses the default constructor, which the model takes to give 20
            // rows and 10 columns.
            const int rows = defaults ? 20 : in.count();
            const int cols = defaults ? 10 : in.count();
            TableModel model {};
            model.table = defaults ? new CZVTable : new CZVTable(rows, cols);
            model.rows = rows;
            model.cols = cols;
            m_tables.push_back(std::move(model));
            return;
        }
        if (op == 1) {
            const std::uint8_t which = in.byte();
            // One in eight adds, and any add when no table exists, passes nullptr, which the
            // document must ignore.
            if (which % 8 == 0 || m_tables.empty()) {
                m_document->addTable(nullptr);
                return;
            }
            TableModel& model = m_tables[which % m_tables.size()];
            m_document->addTable(model.table);  // a second add is ignored
            // Only the first add is recorded, because the document writes each table once, in the
            // order first added; the index is derived by pointer arithmetic into m_tables.
            if (!model.inDocument) m_order.push_back(static_cast<std::size_t>(&model - m_tables.data()));
            model.inDocument = true;
            return;
        }
        if (op == 13) return addStyle();
        if (op == 14) return setStyleAttribute(in);
        if (op == 15) return attachStyle(in);
        if (op == 16) return setCodePage(in);
        if (op == 17) {
            const std::uint8_t flags = in.byte();
            m_document->setZVTShowGrid(flags & 1);
            if (flags & 2) {
                m_literal = (flags & 4) != 0;
                m_document->setLiteralText(m_literal);
            }
            return;
        }
        if (op == 18) return saveAndCheck();
        if (op == 19) return saveToDirectory();

        TableModel* model = pickTable(in);
        if (!model) return;
        CZVTable* table = model->table;
        switch (op) {
        case 2: {
            const int row = in.index();
            const int column = in.index();
            std::string text = in.text();
            // Any row and column are passed, including far-off ones. The model records texts only
            // for columns inside the table; rows outside it are recorded but never read by
            // writtenCells.
            table->setCellText(row, column, CString(text));
            if (model->hasCell(column)) model->recordWithCells(row)[static_cast<std::size_t>(column)] = text;
            break;
        }
        case 3:
            model->headRows = in.count();
            table->setHeadRows(model->headRows);
            break;
        case 4:
            model->rows = in.count();
            table->SetRows(model->rows);
            break;
        case 5:
            model->cols = in.count();
            table->SetCols(model->cols);
            break;
        case 6: {
            const int column = in.index();
            table->setColumnWidth(column, static_cast<int>(in.value()));
            break;
        }
        case 7: {
            const int row = in.index();
            table->setRowHeight(row, static_cast<int>(in.value()));
            model->record(row);
            break;
        }
        case 8:
        case 9: {
            int corners[4];
            // Each corner is an index or a raw value, chosen by the low bit of a byte, so merges
            // both near and far outside the table are tried.
            for (int& corner : corners) corner = in.byte() & 1 ? in.index() : static_cast<int>(in.value());
            if (op == 8)
                table->addMerge(corners[0], corners[1], corners[2], corners[3]);
            else
                table->addHeadMerge(corners[0], corners[1], corners[2], corners[3]);
            break;
        }
        case 10:
            model->name = in.text();
            model->named = true;
            table->setName(CString(model->name));
            break;
        case 11: table->setDefaultRowHeight(static_cast<int>(in.value())); break;
        case 12:
            table->setDefaultHeadHeight(static_cast<int>(in.value()));
            table->setDefaultColWidth(static_cast<int>(in.value()));
            break;
        default: break;
        }
    }

    void addStyle()
    {
        if (m_styles.size() == kMaxStyles) return;
        m_styles.push_back({new CZVF_StyleAttributes});
    }

    void setStyleAttribute(Input& in)
    {
        StyleModel* model = pickStyle(in);
        if (!model) return;
        CZVF_StyleAttributes& s = *model->style;
        // Setters 0 to 21 are named cases, and 22 falls to the default, SetBorder_Width.
        const std::uint8_t setter = in.byte() % 23;
        const std::uint32_t v = in.value();
        const int i = static_cast<int>(v);
        // The same value feeds unsigned, signed and boolean setters; the boolean is its low bit.
        const bool b = v & 1;
        switch (setter) {
        case 0: s.SetInterior_BackColor(v); break;
        case 1: s.SetInterior_PatternColor(v); break;
        case 2: s.SetInterior_Pattern(i); break;
        case 3: s.SetFont_Name(CString(in.text())); break;
        case 4: s.SetFont_Size(i); break;
        case 5: s.SetFont_Color(v); break;
        case 6: s.SetFont_Bold(b); break;
        case 7: s.SetFont_Italic(b); break;
        case 8: s.SetFont_UnderLine(b); break;
        case 9: s.SetFont_Strikethrough(b); break;
        case 10: s.SetAlign_Hori(i); break;
        case 11: s.SetAlign_Vert(i); break;
        case 12: s.SetAlign_Wrap(b); break;
        case 13: s.SetAlign_Shrink(b); break;
        case 14: s.SetAlign_Clip(b); break;
        case 15: s.SetAlign_Rotaition(i); break;
        case 16: s.SetAlign_LineSpacing(i); break;
        case 17: s.SetNumberFormat(CString(in.text())); break;
        case 18: s.SetLocked(b); break;
        case 19: s.SetHidded(b); break;
        // index() % 9 ranges from -8 to 8, because C++ remainders keep the sign (INT_MIN % 9 is
        // -2), so border sides outside the valid ones are also tried.
        case 20: s.SetBorder_Color(in.index() % 9, v); break;
        case 21: s.SetBorder_Style(in.index() % 9, i); break;
        default: s.SetBorder_Width(in.index() % 9, i); break;
        }
        // One in eight setter calls is followed by get_hashCode, mixing hash computation with
        // later changes to the same set.
        if (in.byte() % 8 == 0) s.get_hashCode();
    }

    void attachStyle(Input& in)
    {
        TableModel* table = pickTable(in);
        const std::uint8_t which = in.byte();
        // A zero remainder of which % 16, or an empty style list, passes nullptr.
        StyleModel* style = m_styles.empty() || which % 16 == 0 ? nullptr : &m_styles[which % m_styles.size()];
        if (!table) return;
        CZVF_StyleAttributes* sa = style ? style->style : nullptr;
        bool taken = false;
        switch (in.byte() % 5) {
        case 0: taken = table->table->setSa(sa); break;
        case 1: taken = table->table->set_HeadSa(sa); break;
        case 2: taken = table->table->SetColumnSa(in.index(), sa); break;
        case 3: {
            const int row = in.index();
            taken = table->table->SetRowSa(row, sa);
            if (table->inDocument && sa) table->record(row);
            break;
        }
        default: {
            const int row = in.index();
            const int column = in.index();
            const bool cell = table->hasCell(column);
            taken = table->table->SetCellSa(row, column, sa);
            if (table->inDocument && sa && cell) table->recordWithCells(row);
            break;
        }
        }
        // A table outside any document must refuse every style set, and a null set must never be
        // accepted.
        if (taken && !table->inDocument) failCheck("a table outside a document took a style set");
        if (taken && !sa) failCheck("a null style set was taken");
        // Reaching this line with taken true means sa, and so style, is non-null; the set now
        // belongs to the document.
        if (taken) style->inDocument = true;
    }

    void setCodePage(Input& in)
    {
        const std::uint8_t which = in.byte();
        // 0xFF resets to the default code page with nullptr, which must always be accepted.
        if (which == 0xFF) {
            if (!m_document->setCodePage(nullptr)) failCheck("setCodePage(nullptr) refused");
            m_codePage.clear();
            return;
        }
        const char* name = kCodePages[which % (sizeof kCodePages / sizeof kCodePages[0])];
        // m_codePage follows the document only when the name is accepted, so checkTables decodes
        // expected texts as the document does.
        if (m_document->setCodePage(name)) m_codePage = name;
    }

    void saveToDirectory()
    {
        // A directory path cannot be opened as a file: the save must fail and give a non-empty
        // reason.
        if (m_document->SaveAsDEZ(m_directory.c_str())) failCheck("saving onto a directory succeeded");
        if (!*m_document->getLastError()) failCheck("a failed save gave no reason");
    }

    void saveAndCheck()
    {
        if (m_saves++ == kMaxSaves) return;
        const std::string path = m_directory + "/out.xml";
        // Every save overwrites the same out.xml. A failed save aborts with its reason, and a
        // successful one must leave getLastError empty.
        if (!m_document->SaveAsDEZ(path.c_str())) failCheck(std::string("save failed: ") + m_document->getLastError());
        if (*m_document->getLastError()) failCheck("a successful save left an error");
        std::ifstream file(path, std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        const std::string xml = bytes.str();
        // The document is freed with xmlFreeDoc on every path. XML_PARSE_HUGE lifts libxml2's size
        // limits for long texts, and XML_PARSE_NONET keeps parsing from fetching anything.
        std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> doc(
            xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "out.xml", nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE),
            xmlFreeDoc);
        if (!doc) failCheck("the saved file is not well-formed XML");
        checkSchema(doc.get());
        xmlNode* root = xmlDocGetRootElement(doc.get());
        checkStyles(root);
        checkTables(root);
    }

    void checkSchema(xmlDoc* doc);

    void checkStyles(xmlNode* root)
    {
        // ids collects the written style ids, so the walk below can check each reference against
        // them.
        std::set<std::string> ids;
        std::size_t number = 0;
        xmlNode* styles = root->children;
        while (styles && !named(styles, nullptr, "Styles")) styles = styles->next;
        if (!styles) failCheck("no Styles element");
        for (xmlNode* node = styles->children; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE) continue;
            if (!named(node, kCommonNs, "Style")) failCheck("Styles holds something other than c:Style");
            xmlChar* id = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>("id"));
            const std::string text = id ? reinterpret_cast<const char*>(id) : "";
            xmlFree(id);
            // Ids must run s0, s1, … in element order; a gap, a repeat or a missing id fails here.
            if (text != "s" + std::to_string(number))
                failCheck("style " + std::to_string(number) + " has id " + quoted(text));
            ids.insert(text);
            ++number;
        }
        std::size_t registered = 0;
        for (const StyleModel& model : m_styles) registered += model.inDocument;
        // Exactly the style sets some table took must be written, one Style each.
        if (number != registered)
            failCheck(std::to_string(number) + " styles written for " + std::to_string(registered)
                      + " registered sets");
        // t:styleID may appear on any element below the root, so the whole tree is walked.
        walk(root, [&](xmlNode* node) {
            xmlChar* id = xmlGetNsProp(node, reinterpret_cast<const xmlChar*>("styleID"),
                                       reinterpret_cast<const xmlChar*>(kTableNs));
            if (!id) return;
            const std::string text = reinterpret_cast<const char*>(id);
            xmlFree(id);
            if (!ids.count(text)) failCheck("t:styleID " + quoted(text) + " names no written style");
        });
    }

    void checkTables(xmlNode* root)
    {
        std::vector<xmlNode*> tables;
        for (xmlNode* node = root->children; node; node = node->next)
            if (named(node, nullptr, "Table")) tables.push_back(node);
        // One decoder serves every text of this check; the empty name selects the platform's
        // default code page.
        dez::platform::TextDecoder decoder(m_codePage.empty() ? dez::platform::defaultCodePage() : m_codePage);
        // One Table element per table added to the document, matched to the models in the order
        // first added.
        if (tables.size() != m_order.size())
            failCheck(std::to_string(tables.size()) + " Table elements for " + std::to_string(m_order.size())
                      + " tables");
        for (std::size_t t = 0; t < tables.size(); ++t) {
            const TableModel& model = m_tables[m_order[t]];
            if (model.named) {
                xmlChar* id = xmlGetNoNsProp(tables[t], reinterpret_cast<const xmlChar*>("id"));
                const std::string got = id ? reinterpret_cast<const char*>(id) : "";
                xmlFree(id);
                // The name is read back as an attribute, so CR is not normalised; references are
                // decoded unless texts are literal.
                const std::string want = readBack(model.name, decoder, true, m_literal);
                if (got != want)
                    failCheck("table " + std::to_string(t) + " name " + quoted(model.name) + " reads back as "
                              + quoted(got) + " instead of " + quoted(want));
            }
            std::vector<std::string> cells;
            // Cells are collected from all descendants in document order and compared one by one
            // with writtenCells.
            walk(tables[t]->children, [&](xmlNode* node) {
                if (named(node, kTableNs, "Cell")) cells.push_back(contentOf(node));
            });
            const std::vector<std::string> texts = model.writtenCells();
            if (cells.size() != texts.size())
                failCheck("table " + std::to_string(t) + " writes " + std::to_string(cells.size())
                          + " cells instead of " + std::to_string(texts.size()));
            for (std::size_t c = 0; c < cells.size(); ++c) {
                const std::string want = readBack(texts[c], decoder, false, m_literal);
                if (cells[c] != want)
                    failCheck("table " + std::to_string(t) + " cell " + std::to_string(c) + " text " + quoted(texts[c])
                              + " in code page " + quoted(m_codePage) + " reads back as " + quoted(cells[c])
                              + " instead of " + quoted(want));
            }
        }
    }

    std::string m_directory;
    std::unique_ptr<CZVF> m_document = std::make_unique<CZVF>();
    std::vector<TableModel> m_tables;
    std::vector<std::size_t> m_order;  // indices of the tables in the order they were added
    std::vector<StyleModel> m_styles;
    std::string m_codePage;  // "" for the default
    bool m_literal = false;  // every "&" written as "&amp;"
    int m_saves = 0;
};

// Set once by LLVMFuzzerInitialize and shared by every input: the scratch directory and the parsed
// schema.
std::string g_directory;
xmlRelaxNGPtr g_schema = nullptr;

void Session::checkSchema(xmlDoc* doc)
{
    // Each check uses a fresh validation context over the shared schema; the unique_ptr frees it
    // on every path.
    std::unique_ptr<xmlRelaxNGValidCtxt, void (*)(xmlRelaxNGValidCtxtPtr)> context(xmlRelaxNGNewValidCtxt(g_schema),
                                                                                   xmlRelaxNGFreeValidCtxt);
    if (xmlRelaxNGValidateDoc(context.get(), doc) != 0) failCheck("the saved file does not match the schema");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    xmlInitParser();
    const char* base = std::getenv("TMPDIR");
    // The scratch directory goes under TMPDIR when set and non-empty, otherwise under /tmp.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/dez-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    g_directory = pattern;
    xmlRelaxNGParserCtxtPtr parser = xmlRelaxNGNewParserCtxt(DEZ_SCHEMA_PATH);
    g_schema = parser ? xmlRelaxNGParse(parser) : nullptr;
    if (parser) xmlRelaxNGFreeParserCtxt(parser);
    if (!g_schema) {
        std::fprintf(stderr, "cannot load the schema %s\n", DEZ_SCHEMA_PATH);
        std::exit(1);
    }
    // At exit, only out.xml is removed, and rmdir succeeds only if nothing else was left in the
    // directory.
    std::atexit([] {
        ::unlink((g_directory + "/out.xml").c_str());
        ::rmdir(g_directory.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    // A fresh Session per input: its destructor frees every table, style set and document before
    // the next input starts.
    Session session(g_directory);
    session.run(in);
    return 0;
}
