#include "xlsx_convert.h"

#include "xlsx_mapping.h"

#include "platform/file.h"

#ifdef DEZ_WITH_XLSXWRITER
#include <xlsxwriter.h>
#endif

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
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

    // Null for a style without attributes: the workbook's default format.
    lxw_format* format(const dez::Style& style)
    {
        std::string key = styleKey(style);
        if (key == m_emptyKey) return nullptr;
        auto found = m_formats.find(key);
        if (found != m_formats.end()) return found->second;
        lxw_format* format = workbook_add_format(m_workbook);
        if (!format) throw ConvertError("out of memory for workbook formats");
        describe(format, style);
        m_formats.emplace(std::move(key), format);
        return format;
    }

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
    const std::string m_emptyKey = styleKey(dez::Style {});
};

// A merge block in sheet coordinates, kept while rows pass through it.
struct Block {
    int top, left, bottom, right;
    dez::Section section;
    std::string where;             // "FILE:LINE:COLUMN" of the block, for warnings
    lxw_format* format = nullptr;  // the anchor cell's, given to every cell of the block
    int hiddenTexts = 0;           // covered cells whose text is left out
};

class TableWriter {
public:
    TableWriter(Workbook& workbook, lxw_worksheet* sheet, const dez::Table& table, int position,
                const dez::Reader& styles, bool numbers, const std::string& fileName,
                const std::function<void(const std::string&)>& warn)
        : m_workbook(workbook), m_sheet(sheet), m_table(table), m_styles(styles), m_numbers(numbers), m_warn(warn)
    {
        m_label = "table " + std::to_string(position) + " " + quoted(table.name);
        m_tableStyle = style(table.styleId);
        setColumns();
        if (table.rowHeight > 0)
            worksheet_set_default_row(sheet, std::min(table.rowHeight, maxRowPixels) * pointsPerPixel, LXW_FALSE);
        if (!table.bodyVertical && !table.bodyHorizontal) worksheet_gridlines(sheet, LXW_HIDE_ALL_GRIDLINES);
        collectBlocks(fileName);
    }

    void writeRow(const dez::Row& row, dez::Section section)
    {
        if (section == dez::Section::Body && !m_inBody) startBody();
        if (m_nextRow >= maxRows)
            throw ConvertError(m_label + " has more than " + std::to_string(maxRows)
                               + " rows, more than a worksheet holds");
        const int r = static_cast<int>(m_nextRow++);
        if (section == dez::Section::Head) ++m_headRows;
        if (section == dez::Section::Head && m_table.headRowHeight > 0)
            check(worksheet_set_row_pixels(m_sheet, static_cast<lxw_row_t>(r),
                                           std::min(m_table.headRowHeight, maxRowPixels), nullptr),
                  "cannot set a row height");

        const std::size_t count = std::max(row.cells.size(), m_table.columns.size());
        if (count > static_cast<std::size_t>(maxColumns))
            throw ConvertError(m_label + " has more than " + std::to_string(maxColumns)
                               + " columns, more than a worksheet holds");
        m_formats.resize(count);
        // An id that names no style counts as none, so that such ids add nothing to remember.
        static const std::string none;
        const std::string& rowStyleId = style(row.styleId) ? row.styleId : none;
        auto& rowFormats = m_rowFormats[rowStyleId];
        if (rowFormats.size() < count) rowFormats.resize(count);
        for (std::size_t c = 0; c < count; ++c) {
            const std::string* cellStyleId = c < row.cells.size() ? &row.cells[c].styleId : nullptr;
            if (cellStyleId && style(*cellStyleId)) {
                m_formats[c] = cellFormat(rowStyleId, *cellStyleId, c);
            } else {
                if (!rowFormats[c]) rowFormats[c] = cellFormat(rowStyleId, std::string(), c);
                m_formats[c] = *rowFormats[c];
            }
        }

        // The blocks that hold this row; one-row blocks are merged before the
        // row's cells are written, taller ones once their last row is.
        m_covering.clear();
        for (Block& block : m_active)
            if (block.top <= r) m_covering.push_back(&block);
        for (Block* block : m_covering) {
            if (block->top != r) continue;
            block->format = m_formats[static_cast<std::size_t>(block->left)];
            if (block->bottom == r) merge(*block);
        }

        static const std::string empty;
        for (std::size_t c = 0; c < count; ++c) {
            const std::string& text = c < row.cells.size() ? row.cells[c].text : empty;
            Block* block = covering(static_cast<int>(c));
            if (block && !(block->top == r && block->left == static_cast<int>(c))) {
                if (!text.empty()) ++block->hiddenTexts;
                if (block->format)
                    check(worksheet_write_blank(m_sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                                block->format),
                          "cannot write a cell");
                continue;
            }
            writeCell(r, static_cast<int>(c), text, m_formats[c]);
        }

        for (Block* block : m_covering)
            if (block->bottom == r && block->top != r) merge(*block);
        finishBlocks([r](const Block& block) { return block.bottom <= r; });
    }

    // After the last row: blocks that reach beyond it are left out.
    void finish()
    {
        if (!m_inBody) startBody();
        finishBlocks([](const Block&) { return true; }, "it reaches below the table's last row");
    }

private:
    const dez::Style* style(const std::string& id) const { return id.empty() ? nullptr : m_styles.findStyle(id); }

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

    void collectBlocks(const std::string& fileName)
    {
        const int columns = static_cast<int>(m_table.columns.size());
        std::vector<Block> kept;
        const auto consider = [&](const dez::MergeBlock& b, dez::Section section) {
            Block block {b.top,   b.left,  b.bottom,
                         b.right, section, fileName + ":" + std::to_string(b.line) + ":" + std::to_string(b.column),
                         nullptr, 0};
            std::string reason;
            if (b.top > b.bottom || b.left > b.right)
                reason = "it is inverted";
            else if (b.top < 0 || b.left < 0 || b.right >= columns)
                reason = "it lies outside the table";
            else
                for (const Block& earlier : kept)
                    if (block.top <= earlier.bottom && earlier.top <= block.bottom && block.left <= earlier.right
                        && earlier.left <= block.right) {
                        reason = "it overlaps the block at " + earlier.where;
                        break;
                    }
            if (!reason.empty()) return leaveOut(block, reason);
            if (block.top == block.bottom && block.left == block.right) return;  // one cell merges nothing
            kept.push_back(std::move(block));
        };
        for (const dez::MergeBlock& b : m_table.headMerges) consider(b, dez::Section::Head);
        for (const dez::MergeBlock& b : m_table.bodyMerges) consider(b, dez::Section::Body);
        for (Block& block : kept) (block.section == dez::Section::Head ? m_active : m_waiting).push_back(block);
    }

    void leaveOut(const Block& block, const std::string& reason)
    {
        m_warn(block.where + ": " + m_label + ": merge block (top " + std::to_string(block.top) + ", left "
               + std::to_string(block.left) + ", bottom " + std::to_string(block.bottom) + ", right "
               + std::to_string(block.right) + ") left out: " + reason);
    }

    // The head is complete: its blocks that reach into the body are left out,
    // the body's blocks start, and the head rows stay on screen and on paper.
    void startBody()
    {
        finishBlocks([](const Block&) { return true; }, "it reaches below the head");
        m_inBody = true;
        for (Block& block : m_waiting) {
            if (block.top < m_headRows)
                leaveOut(block, "it lies outside the table's body");
            else
                m_active.push_back(block);
        }
        m_waiting.clear();
        if (m_headRows > 0) {
            worksheet_freeze_panes(m_sheet, static_cast<lxw_row_t>(m_headRows), 0);
            check(worksheet_repeat_rows(m_sheet, 0, static_cast<lxw_row_t>(m_headRows - 1)),
                  "cannot repeat the head rows");
        }
    }

    // Drops the active blocks `done` selects; with a reason they were never
    // merged and are reported as left out.
    template <typename Done>
    void finishBlocks(Done done, const char* unmergedReason = nullptr)
    {
        auto end =
            std::stable_partition(m_active.begin(), m_active.end(), [&](const Block& block) { return !done(block); });
        for (auto it = end; it != m_active.end(); ++it) {
            if (unmergedReason) leaveOut(*it, unmergedReason);
            if (it->hiddenTexts > 0)
                m_warn(it->where + ": " + m_label + ": the texts of " + std::to_string(it->hiddenTexts)
                       + " cells under a merge block are left out (only the first cell of a block shows)");
        }
        m_active.erase(end, m_active.end());
    }

    Block* covering(int column) const
    {
        for (Block* block : m_covering)
            if (block->left <= column && column <= block->right) return block;
        return nullptr;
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

    void writeCell(int r, int c, const std::string& text, lxw_format* format)
    {
        const auto row = static_cast<lxw_row_t>(r);
        const auto col = static_cast<lxw_col_t>(c);
        if (text.empty()) {
            if (format) check(worksheet_write_blank(m_sheet, row, col, format), "cannot write a cell");
            return;
        }
        if (m_numbers)
            if (auto number = plainNumber(text)) {
                check(worksheet_write_number(m_sheet, row, col, *number, format), "cannot write a cell");
                return;
            }
        bool cut = false;
        const std::string stored = workbookText(text, cut);
        if (cut)
            m_warn(m_label + ", row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1)
                   + ": text cut to the " + std::to_string(maxTextUnits) + " characters a workbook cell holds");
        check(worksheet_write_string(m_sheet, row, col, stored.c_str(), format), "cannot write a cell");
    }

    // The format of a cell from its row's and its own style. Cells without a
    // style of their own, most of them, are cached per row style by the caller.
    lxw_format* cellFormat(const std::string& rowStyleId, const std::string& cellStyleId, std::size_t column)
    {
        const dez::Style* columnStyle =
            column < m_table.columns.size() ? style(m_table.columns[column].styleId) : nullptr;
        if (cellStyleId.empty())
            return m_workbook.format(combineStyles(m_tableStyle, columnStyle, style(rowStyleId), nullptr));
        std::string key = rowStyleId + '\n' + cellStyleId + '\n' + std::to_string(column);
        auto found = m_cellFormats.find(key);
        if (found != m_cellFormats.end()) return found->second;
        lxw_format* format =
            m_workbook.format(combineStyles(m_tableStyle, columnStyle, style(rowStyleId), style(cellStyleId)));
        m_cellFormats.emplace(std::move(key), format);
        return format;
    }

    Workbook& m_workbook;
    lxw_worksheet* m_sheet;
    const dez::Table& m_table;
    const dez::Reader& m_styles;
    const bool m_numbers;
    const std::function<void(const std::string&)>& m_warn;
    std::string m_label;
    const dez::Style* m_tableStyle = nullptr;

    long long m_nextRow = 0;
    int m_headRows = 0;
    bool m_inBody = false;
    std::vector<Block> m_active;   // blocks of the current part not yet finished
    std::vector<Block> m_waiting;  // the body's blocks, while the head is written
    std::vector<Block*> m_covering;
    std::vector<lxw_format*> m_formats;
    std::unordered_map<std::string, std::vector<std::optional<lxw_format*>>> m_rowFormats;
    std::unordered_map<std::string, lxw_format*> m_cellFormats;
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
    dez::Reader reader = dez::Reader::open(options.input, options.read);
    std::size_t warningsShown = 0;
    const auto showReaderWarnings = [&] {
        const auto& warnings = reader.warnings();
        for (; warningsShown < warnings.size(); ++warningsShown) warn(warnings[warningsShown].toString());
    };

    struct stat input {};
    const bool large = options.input != "-" && ::stat(options.input.c_str(), &input) == 0
                       && static_cast<long long>(input.st_size) > zip64Threshold;

    dez::platform::SafeFile file;
    file.open(options.output);
    Workbook workbook(file.temporaryPath(), directoryOf(options.output), large);

    SheetNamer namer;
    dez::Table table;
    dez::Row row;
    dez::Section section;
    int position = 0;
    while (reader.nextTable(table)) {
        ++position;
        const std::string name = namer.add(table.name, position);
        if (name != table.name)
            warn("table " + std::to_string(position) + " " + quoted(table.name) + " is the sheet " + quoted(name));
        TableWriter writer(workbook, workbook.addSheet(name), table, position, reader, options.numbers,
                           reader.fileName(), warn);
        while (reader.nextRow(row, section)) writer.writeRow(row, section);
        writer.finish();
        showReaderWarnings();
    }
    showReaderWarnings();
    if (position == 0) workbook.addSheet("Sheet1");  // a workbook holds at least one sheet

    workbook.close();
    file.commit();
}

#endif

}  // namespace dez::xlsx
