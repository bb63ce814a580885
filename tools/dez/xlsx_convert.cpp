#include "xlsx_convert.h"

#include "xlsx_mapping.h"

#include "support/file.h"

#ifdef DEZ_WITH_XLSXWRITER
#include <xlsxwriter.h>
#endif

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace dez::xlsx {

#ifndef DEZ_WITH_XLSXWRITER

bool available()
{
    return false;
}

void convert(const ConvertOptions&, const std::function<void(const std::string&)>&)
{
    throw ConvertError("this build cannot write workbooks (it was built without libxlsxwriter)");
}

#else

bool available()
{
    return true;
}

namespace {

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

void check(lxw_error error, const char* what)
{
    if (error != LXW_NO_ERROR) throw ConvertError(std::string(what) + ": " + lxw_strerror(error));
}

// Spreadsheet applications refuse workbooks of more cell formats, the
// default one included.
constexpr int maxFormats = 64000;

// While a workbook is written, each sheet holds an open temporary file, and
// closing the workbook opens a few more.
constexpr rlim_t filesBesideSheets = 32;

// The most files this process may open, raised first to the hard limit.
rlim_t openFileLimit()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return RLIM_INFINITY;
    if (limit.rlim_cur != limit.rlim_max) {
        struct rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return limit.rlim_cur;
}

// Rows and row heights in the workbook are points; the document gives pixels.
constexpr double pointsPerPixel = 0.75;
constexpr int maxRowPixels = 545;  // 409 points, the tallest row a workbook has

// The colour as libxlsxwriter takes it: 0 means "not set" there, so black has
// a code of its own.
lxw_color_t workbookColor(unsigned rgb)
{
    return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb;
}

uint8_t workbookBorder(BorderStyle style)
{
    return static_cast<uint8_t>(style);  // both count the styles in the workbook format's order
}

// A column's name as a warning shows it: at most 60 bytes, cut between characters.
std::string shortened(const std::string& text)
{
    if (text.size() <= 60) return text;
    std::size_t end = 60;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end) + "...";
}

// The workbook and its formats, one per distinct combined style.
class Workbook {
public:
    Workbook(const std::string& path, const std::string& temporaryDirectory, bool zip64)
        : m_temporaryDirectory(temporaryDirectory)
    {
        lxw_workbook_options options {};
        options.constant_memory = LXW_TRUE;  // rows arrive in order, so each can go once written
        options.tmpdir = m_temporaryDirectory.empty() ? nullptr : m_temporaryDirectory.data();
        options.use_zip64 = zip64 ? LXW_TRUE : LXW_FALSE;
        m_workbook = workbook_new_opt(path.c_str(), &options);
        if (!m_workbook) throw ConvertError("cannot start a workbook in " + quoted(path));
    }
    ~Workbook()
    {
        if (m_workbook) lxw_workbook_free(m_workbook);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    lxw_worksheet* addSheet(const std::string& name)
    {
        lxw_worksheet* sheet = workbook_add_worksheet(m_workbook, name.c_str());
        if (!sheet) throw ConvertError("cannot add the sheet " + quoted(name));
        return sheet;
    }

    // Null for a style without attributes, and for styles beyond the
    // formats a workbook may hold: the workbook's default format.
    lxw_format* format(const dez::Style& style)
    {
        std::string key = styleKey(style);
        if (key == m_emptyKey) return nullptr;
        auto found = m_formats.find(key);
        if (found != m_formats.end()) return found->second;
        if (m_formats.size() + 1 >= static_cast<std::size_t>(maxFormats)) {
            m_beyondLimit.insert(std::hash<std::string>()(key));
            return nullptr;
        }
        lxw_format* format = workbook_add_format(m_workbook);
        if (!format) throw ConvertError("out of memory for workbook formats");
        describe(format, style);
        m_formats.emplace(std::move(key), format);
        return format;
    }

    // The number of distinct styles left with the default format because the
    // workbook held as many formats as it may (counted by a hash of each).
    std::size_t stylesBeyondLimit() const { return m_beyondLimit.size(); }

    // Writes the workbook to its path; the object is spent afterwards.
    void close()
    {
        lxw_workbook* workbook = m_workbook;
        m_workbook = nullptr;  // closing frees it, whatever the result
        check(workbook_close(workbook), "cannot write the workbook");
    }

private:
    static void describe(lxw_format* f, const dez::Style& s)
    {
        if (s.fontName && !s.fontName->empty()) format_set_font_name(f, s.fontName->c_str());
        if (s.fontSize && *s.fontSize > 0 && *s.fontSize <= 409) format_set_font_size(f, *s.fontSize);
        if (auto color = parseColor(s.fontColor)) format_set_font_color(f, workbookColor(*color));
        if (s.bold ? *s.bold : s.weight && *s.weight >= 600) format_set_bold(f);
        if (s.italic.value_or(false)) format_set_italic(f);
        if (s.underline.value_or(false)) format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (s.strikethrough.value_or(false)) format_set_font_strikeout(f);

        using SetStyle = void (*)(lxw_format*, uint8_t);
        using SetColor = void (*)(lxw_format*, lxw_color_t);
        const struct {
            dez::BorderPosition position;
            SetStyle setStyle;
            SetColor setColor;
        } sides[] = {{dez::BorderTop, format_set_top, format_set_top_color},
                     {dez::BorderLeft, format_set_left, format_set_left_color},
                     {dez::BorderBottom, format_set_bottom, format_set_bottom_color},
                     {dez::BorderRight, format_set_right, format_set_right_color}};
        for (const auto& side : sides) {
            const dez::Border& border = s.borders[side.position];
            const BorderStyle style = borderStyle(border);
            if (style == BorderStyle::None) continue;
            side.setStyle(f, workbookBorder(style));
            if (auto color = parseColor(border.color)) side.setColor(f, workbookColor(*color));
        }
        // A workbook cell has one diagonal style and colour, drawn one way or both.
        const dez::Border& down = s.borders[dez::BorderDiagonalLeft];
        const dez::Border& up = s.borders[dez::BorderDiagonalRight];
        const BorderStyle downStyle = borderStyle(down);
        const BorderStyle upStyle = borderStyle(up);
        if (downStyle != BorderStyle::None || upStyle != BorderStyle::None) {
            const bool hasDown = downStyle != BorderStyle::None;
            const dez::Border& first = hasDown ? down : up;
            format_set_diag_type(f, hasDown && upStyle != BorderStyle::None ? LXW_DIAGONAL_BORDER_UP_DOWN
                                    : hasDown                               ? LXW_DIAGONAL_BORDER_DOWN
                                                                            : LXW_DIAGONAL_BORDER_UP);
            format_set_diag_border(f, workbookBorder(hasDown ? downStyle : upStyle));
            if (auto color = parseColor(first.color)) format_set_diag_color(f, workbookColor(*color));
        }

        // Pattern 0 is no fill, 1 a solid fill in the background colour, 2 and
        // above a pattern in the pattern colour over it; without a pattern a
        // background colour fills the cell.
        const auto background = parseColor(s.backgroundColor);
        const auto patternColor = parseColor(s.patternColor);
        const int pattern = s.pattern.value_or(LXW_PATTERN_SOLID);
        if (pattern >= LXW_PATTERN_MEDIUM_GRAY) {
            format_set_pattern(
                f, static_cast<uint8_t>(pattern <= LXW_PATTERN_GRAY_0625 ? pattern : LXW_PATTERN_MEDIUM_GRAY));
            if (background) format_set_bg_color(f, workbookColor(*background));
            if (patternColor) format_set_fg_color(f, workbookColor(*patternColor));
        } else if (pattern == LXW_PATTERN_SOLID && background) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, workbookColor(*background));
        }

        if (s.horizontal && *s.horizontal >= 0 && *s.horizontal <= 2) {
            const uint8_t codes[] = {LXW_ALIGN_LEFT, LXW_ALIGN_CENTER, LXW_ALIGN_RIGHT};
            format_set_align(f, codes[*s.horizontal]);
        }
        if (s.vertical && *s.vertical >= 0 && *s.vertical <= 2) {
            const uint8_t codes[] = {LXW_ALIGN_VERTICAL_TOP, LXW_ALIGN_VERTICAL_CENTER, LXW_ALIGN_VERTICAL_BOTTOM};
            format_set_align(f, codes[*s.vertical]);
        }
        if (s.wrapText.value_or(false)) format_set_text_wrap(f);
        if (s.rotate && *s.rotate != 0 && *s.rotate >= -90 && *s.rotate <= 90)
            format_set_rotation(f, static_cast<int16_t>(*s.rotate));
        if (s.shrink.value_or(false)) format_set_shrink(f);

        if (s.locked && !*s.locked) format_set_unlocked(f);
        if (s.hidden.value_or(false)) format_set_hidden(f);
        if (s.numberFormat && !s.numberFormat->empty()) format_set_num_format(f, s.numberFormat->c_str());
    }

    lxw_workbook* m_workbook = nullptr;
    std::string m_temporaryDirectory;
    std::unordered_map<std::string, lxw_format*> m_formats;
    std::unordered_set<std::size_t> m_beyondLimit;
    const std::string m_emptyKey = styleKey(dez::Style {});
};

// A merge block the view kept, in sheet coordinates, while rows pass through it.
struct Block {
    int top, left, bottom, right;
    lxw_format* format = nullptr;  // the first cell's, given to every cell of the block
};

class TableWriter {
public:
    TableWriter(Workbook& workbook, lxw_worksheet* sheet, const dez::TableView& view, bool numbers,
                const std::function<void(const std::string&)>& warn)
        : m_workbook(workbook), m_sheet(sheet), m_view(view), m_table(view.table()), m_numbers(numbers), m_warn(warn)
    {
        m_label = "table " + std::to_string(view.position()) + " " + quoted(m_table.name);
        m_decimal.assign(static_cast<std::size_t>(view.width()), false);
        if (numbers) m_decimal = m_table.decimalColumns;
        m_decimal.resize(static_cast<std::size_t>(view.width()), false);
        setColumns();
        if (m_table.rowHeight > 0)
            worksheet_set_default_row(sheet, std::min(m_table.rowHeight, maxRowPixels) * pointsPerPixel, LXW_FALSE);
        if (!m_table.bodyVertical && !m_table.bodyHorizontal) worksheet_gridlines(sheet, LXW_HIDE_ALL_GRIDLINES);
    }

    void writeRow(const dez::ViewRow& row)
    {
        if (row.section == dez::Section::Body && !m_inBody) startBody();
        if (row.number >= maxRows)
            throw ConvertError(m_label + " has more than " + std::to_string(maxRows)
                               + " rows, more than a worksheet holds");
        const int r = row.number;
        if (row.section == dez::Section::Head) {
            ++m_headRows;
            if (m_numbers) {
                m_lastHead.resize(row.cells.size());
                for (std::size_t c = 0; c < row.cells.size(); ++c) m_lastHead[c] = shortened(row.cells[c].text);
            }
        }
        if (row.section == dez::Section::Head && m_table.headRowHeight > 0)
            check(worksheet_set_row_pixels(m_sheet, static_cast<lxw_row_t>(r),
                                           std::min(m_table.headRowHeight, maxRowPixels), nullptr),
                  "cannot set a row height");

        // Blocks starting here; one-row blocks are merged before the row's
        // cells are written, taller ones once their last row is.
        for (const dez::ViewCell& cell : row.cells) {
            if (cell.place != dez::CellPlace::BlockStart) continue;
            m_blocks.push_back(
                Block {r, cell.column, r + cell.rowSpan - 1, cell.column + cell.colSpan - 1, format(cell.style)});
            if (cell.rowSpan == 1) merge(m_blocks.back());
        }

        for (const dez::ViewCell& cell : row.cells) {
            if (cell.place == dez::CellPlace::Hidden) continue;
            const auto c = static_cast<std::size_t>(cell.column);
            writeCell(
                r, cell.column, cell.text, format(cell.style),
                row.section == dez::Section::Body && m_decimal[c] ? numberFormat(cell.style, cell.text) : nullptr);
        }

        // The cells under a block get the first cell's format, so that its
        // borders run around the whole block.
        for (auto it = m_blocks.begin(); it != m_blocks.end();) {
            if (it->format)
                for (int c = it->left; c <= it->right; ++c)
                    if (r != it->top || c != it->left)
                        check(worksheet_write_blank(m_sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                                    it->format),
                              "cannot write a cell");
            if (it->bottom != r) {
                ++it;
                continue;
            }
            if (it->top != r) merge(*it);
            it = m_blocks.erase(it);
        }
    }

    void finish()
    {
        if (!m_inBody) startBody();
    }

private:
    void setColumns()
    {
        const auto& columns = m_table.columns;
        if (columns.size() > static_cast<std::size_t>(maxColumns))
            throw ConvertError(m_label + " has " + std::to_string(columns.size()) + " columns, more than the "
                               + std::to_string(maxColumns) + " a worksheet holds");
        const auto widthOf = [&](std::size_t c) {
            return columns[c].width >= 0 ? columns[c].width : m_table.columnWidth;
        };
        // Runs of equal widths make one column range each.
        for (std::size_t first = 0; first < columns.size();) {
            std::size_t last = first;
            while (last + 1 < columns.size() && widthOf(last + 1) == widthOf(first)) ++last;
            if (widthOf(first) >= 0)
                check(worksheet_set_column_pixels(m_sheet, static_cast<lxw_col_t>(first), static_cast<lxw_col_t>(last),
                                                  static_cast<uint32_t>(widthOf(first)), nullptr),
                      "cannot set a column width");
            first = last + 1;
        }
    }

    // The head is complete: the head rows stay on screen and on paper.
    void startBody()
    {
        m_inBody = true;
        std::string converted;
        for (std::size_t c = 0; c < m_decimal.size(); ++c) {
            if (!m_decimal[c]) continue;
            converted += converted.empty() ? " " : ", ";
            converted += std::to_string(c + 1);
            if (c < m_lastHead.size() && !m_lastHead[c].empty()) converted += " " + quoted(m_lastHead[c]);
        }
        if (!converted.empty())
            m_warn(m_label + ": numbers in column" + (converted.find(',') != std::string::npos ? "s" : "") + converted);
        m_lastHead.clear();
        if (m_headRows > 0) {
            worksheet_freeze_panes(m_sheet, static_cast<lxw_row_t>(m_headRows), 0);
            check(worksheet_repeat_rows(m_sheet, 0, static_cast<lxw_row_t>(m_headRows - 1)),
                  "cannot repeat the head rows");
        }
    }

    void merge(const Block& block)
    {
        // Registered at the block's last row: in constant memory the cells of
        // earlier rows are written already, and the block's own writes to them
        // are dropped, while those to this row repeat what it holds.
        check(worksheet_merge_range(m_sheet, static_cast<lxw_row_t>(block.top), static_cast<lxw_col_t>(block.left),
                                    static_cast<lxw_row_t>(block.bottom), static_cast<lxw_col_t>(block.right), "",
                                    block.format),
              "cannot merge cells");
    }

    // `number`: the format to write the text with as a number, or null to
    // write it as a text.
    void writeCell(int r, int c, const std::string& text, lxw_format* format, lxw_format* number = nullptr)
    {
        const auto row = static_cast<lxw_row_t>(r);
        const auto col = static_cast<lxw_col_t>(c);
        if (text.empty()) {
            if (format) check(worksheet_write_blank(m_sheet, row, col, format), "cannot write a cell");
            return;
        }
        if (number) {
            check(worksheet_write_number(m_sheet, row, col, std::strtod(text.c_str(), nullptr), number),
                  "cannot write a cell");
            return;
        }
        bool cut = false;
        const std::string stored = workbookText(text, cut);
        if (cut)
            m_warn(m_label + ", row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1)
                   + ": text cut to the " + std::to_string(maxTextUnits) + " characters a workbook cell holds");
        check(worksheet_write_string(m_sheet, row, col, stored.c_str(), format), "cannot write a cell");
    }

    // The format a text of a decimal column is written with as a number:
    // the style's own number format, else one that shows as many decimals as
    // the text has. Null when the text is not a plain decimal after all (the
    // file changed between the reader's passes).
    lxw_format* numberFormat(std::uint32_t style, const std::string& text)
    {
        if (!dez::isPlainDecimal(text)) return nullptr;
        const dez::Style& own = m_view.styles().at(style);
        const std::size_t point = text.find('.');
        const std::size_t decimals = point == std::string::npos ? 0 : text.size() - point - 1;
        const std::uint64_t key = (static_cast<std::uint64_t>(style) << 6) | decimals;
        auto found = m_numberFormats.find(key);
        if (found != m_numberFormats.end()) return found->second;
        lxw_format* made;
        if (own.numberFormat && !own.numberFormat->empty()) {
            made = format(style);
        } else {
            dez::Style derived = own;
            derived.numberFormat = decimalFormat(decimals);
            made = m_workbook.format(derived);
        }
        m_numberFormats.emplace(key, made);
        return made;
    }

    // The workbook format of one of the view's combined styles.
    lxw_format* format(std::uint32_t style)
    {
        if (style < m_formats.size() && m_formats[style]) return *m_formats[style];
        if (style >= m_formats.size()) m_formats.resize(style + 1);
        lxw_format* made = m_workbook.format(m_view.styles().at(style));
        m_formats[style] = made;
        return made;
    }

    Workbook& m_workbook;
    lxw_worksheet* m_sheet;
    const dez::TableView& m_view;
    const dez::Table& m_table;
    const bool m_numbers;
    const std::function<void(const std::string&)>& m_warn;
    std::string m_label;

    int m_headRows = 0;
    bool m_inBody = false;
    std::vector<std::string> m_lastHead;  // the last head row's texts, to name the columns
    std::list<Block> m_blocks;            // begun, not ended
    std::vector<std::optional<lxw_format*>> m_formats;
    std::vector<bool> m_decimal;                                     // per column: its body texts become numbers
    std::unordered_map<std::uint64_t, lxw_format*> m_numberFormats;  // by style and decimals
};

std::string directoryOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Files this large may hold a sheet beyond the 4 GiB that a zip entry holds
// without the format's 64-bit extensions.
constexpr long long zip64Threshold = 1LL << 30;

}  // namespace

void convert(const ConvertOptions& options, const std::function<void(const std::string&)>& warn)
{
    dez::TableView view(dez::Reader::open(options.input, options.read));
    std::size_t warningsShown = 0;
    const auto showWarnings = [&] {
        const auto& warnings = view.warnings();
        for (; warningsShown < warnings.size(); ++warningsShown) warn(warnings[warningsShown].toString());
    };

    struct stat input {};
    const bool large = options.input != "-" && ::stat(options.input.c_str(), &input) == 0
                       && static_cast<long long>(input.st_size) > zip64Threshold;

    // The workbook and the writer's own temporary files go to a directory
    // only this process may enter, beside the output.
    dez::platform::SafeFile file;
    const std::string workbookPath = file.openForWriter(options.output);
    Workbook workbook(workbookPath, directoryOf(workbookPath), large);

    SheetNamer namer;
    dez::ViewRow row;
    int position = 0;
    const rlim_t fileLimit = openFileLimit();
    while (view.nextTable()) {
        ++position;
        if (fileLimit != RLIM_INFINITY && static_cast<rlim_t>(position) + filesBesideSheets > fileLimit)
            throw ConvertError("table " + std::to_string(position) + ": a workbook being written holds an open file "
                               + "for each sheet, and this process may open " + std::to_string(fileLimit)
                               + " files (ulimit -n): raise the limit to convert more than "
                               + std::to_string(fileLimit - filesBesideSheets) + " tables");
        const dez::Table& table = view.table();
        const std::string name = namer.add(table.name, position);
        if (name != table.name)
            warn("table " + std::to_string(position) + " " + quoted(table.name) + " is the sheet " + quoted(name));
        TableWriter writer(workbook, workbook.addSheet(name), view, options.numbers, warn);
        while (view.nextRow(row)) writer.writeRow(row);
        writer.finish();
        showWarnings();
    }
    showWarnings();
    if (position == 0) workbook.addSheet("Sheet1");  // a workbook holds at least one sheet
    if (const std::size_t beyond = workbook.stylesBeyondLimit())
        warn("the document's cells have more than the " + std::to_string(maxFormats)
             + " distinct formats a workbook holds: the cells of " + std::to_string(beyond)
             + " further styles have the default format");

    workbook.close();
    file.commit();
}

#endif

}  // namespace dez::xlsx
