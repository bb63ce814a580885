#include "xlsx_convert.h"

#include "common.h"
#include "merge_blocks.h"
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
#include <queue>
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

// A kept merge block (sheet rows and columns are the document's), while
// rows pass through it.
struct Block {
    const dez::MergeBlock* source;
    lxw_format* format = nullptr;  // the anchor cell's, given to every cell of the block
    int hiddenTexts = 0;           // covered cells whose text is left out
};

class TableWriter {
public:
    TableWriter(Workbook& workbook, lxw_worksheet* sheet, const dez::Table& table, int position,
                const dez::Reader& styles, bool numbers, const std::string& fileName,
                const std::optional<dez::tool::PartRows>& counts, const std::function<void(const std::string&)>& warn)
        : m_workbook(workbook),
          m_sheet(sheet),
          m_table(table),
          m_styles(styles),
          m_numbers(numbers),
          m_fileName(fileName),
          m_counts(counts),
          m_warn(warn)
    {
        m_label = "table " + std::to_string(position) + " " + quoted(table.name);
        m_tableStyle = style(table.styleId);
        setColumns();
        if (table.rowHeight > 0)
            worksheet_set_default_row(sheet, std::min(table.rowHeight, maxRowPixels) * pointsPerPixel, LXW_FALSE);
        if (!table.bodyVertical && !table.bodyHorizontal) worksheet_gridlines(sheet, LXW_HIDE_ALL_GRIDLINES);
        startPart(table.headMerges, 0, counts ? counts->head : dez::tool::kRowsUnknown, "head");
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
        while (m_nextStarting < m_starting.size() && m_starting[m_nextStarting].source->top <= r) {
            Block& block = m_starting[m_nextStarting++];
            block.format = m_formats[static_cast<std::size_t>(block.source->left)];
            m_live.emplace(block.source->left, &block);
            m_ends.emplace(block.source->bottom, block.source->left);
            if (block.source->bottom == r) merge(block);
        }

        static const std::string empty;
        auto live = m_live.begin();  // the first block not left of column c
        for (std::size_t c = 0; c < count; ++c) {
            const int column = static_cast<int>(c);
            const std::string& text = c < row.cells.size() ? row.cells[c].text : empty;
            while (live != m_live.end() && live->second->source->right < column) ++live;
            Block* block = live != m_live.end() && live->first <= column ? live->second : nullptr;
            if (block && !(block->source->top == r && block->source->left == column)) {
                if (!text.empty()) ++block->hiddenTexts;
                if (block->format)
                    check(worksheet_write_blank(m_sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                                block->format),
                          "cannot write a cell");
                continue;
            }
            writeCell(r, column, text, m_formats[c]);
        }

        while (!m_ends.empty() && m_ends.top().first <= r) {
            const auto found = m_live.find(m_ends.top().second);
            m_ends.pop();
            Block& block = *found->second;
            m_live.erase(found);
            if (block.source->top != r) merge(block);
            reportHiddenTexts(block);
        }
    }

    // After the last row: blocks that reach beyond it are left out.
    void finish()
    {
        if (!m_inBody) startBody();
        endPart(static_cast<int>(m_nextRow));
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

    // Decides the blocks of a part (head or body) whose rows start at
    // firstRow; endRow is kRowsUnknown when the reader cannot tell it yet.
    void startPart(const std::vector<dez::MergeBlock>& blocks, int firstRow, long long endRow, const char* part)
    {
        m_partBlocks = &blocks;
        m_partFirstRow = firstRow;
        m_part = part;
        m_fates = dez::tool::decideMergeBlocks(blocks, columnCount(), firstRow, endRow);
        m_starting.clear();
        m_nextStarting = 0;
        for (std::size_t i = 0; i < blocks.size(); ++i)
            if (m_fates[i] == dez::tool::BlockFate::Kept) m_starting.push_back(Block {&blocks[i]});
        std::stable_sort(m_starting.begin(), m_starting.end(),
                         [](const Block& a, const Block& b) { return a.source->top < b.source->top; });
    }

    // The part's rows end before endRow: a block kept while that was not
    // known and reaching below it is left out, unmerged.
    void endPart(int endRow)
    {
        const auto& blocks = *m_partBlocks;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            dez::tool::BlockFate fate = m_fates[i];
            if (fate == dez::tool::BlockFate::Kept && blocks[i].bottom >= endRow) fate = dez::tool::BlockFate::Outside;
            const std::string problem =
                dez::tool::mergeBlockProblem(blocks[i], fate, columnCount(), m_partFirstRow, endRow);
            if (!problem.empty())
                m_warn(where(blocks[i]) + ": " + m_label + ": " + m_part + " " + problem + "; left out");
        }
        for (const auto& [left, block] : m_live) reportHiddenTexts(*block);
        m_live.clear();
        m_ends = {};
    }

    std::string where(const dez::MergeBlock& block) const
    {
        return m_fileName + ":" + std::to_string(block.line) + ":" + std::to_string(block.column);
    }

    int columnCount() const { return static_cast<int>(m_table.columns.size()); }

    // The head is complete: the body's blocks start, and the head rows stay
    // on screen and on paper.
    void startBody()
    {
        endPart(m_headRows);
        m_inBody = true;
        startPart(m_table.bodyMerges, m_headRows, m_counts ? m_headRows + m_counts->body : dez::tool::kRowsUnknown,
                  "body");
        if (m_headRows > 0) {
            worksheet_freeze_panes(m_sheet, static_cast<lxw_row_t>(m_headRows), 0);
            check(worksheet_repeat_rows(m_sheet, 0, static_cast<lxw_row_t>(m_headRows - 1)),
                  "cannot repeat the head rows");
        }
    }

    void reportHiddenTexts(const Block& block)
    {
        if (block.hiddenTexts > 0)
            m_warn(where(*block.source) + ": " + m_label + ": the texts of " + std::to_string(block.hiddenTexts)
                   + " cells under a merge block are left out (only the first cell of a block shows)");
    }

    void merge(const Block& block)
    {
        // Registered at the block's last row: in constant memory the cells of
        // earlier rows are written already, and the block's own writes to them
        // are dropped, while those to this row repeat what it holds.
        const dez::MergeBlock& b = *block.source;
        check(
            worksheet_merge_range(m_sheet, static_cast<lxw_row_t>(b.top), static_cast<lxw_col_t>(b.left),
                                  static_cast<lxw_row_t>(b.bottom), static_cast<lxw_col_t>(b.right), "", block.format),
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
    const std::string& m_fileName;
    const std::optional<dez::tool::PartRows> m_counts;
    const std::function<void(const std::string&)>& m_warn;
    std::string m_label;
    const dez::Style* m_tableStyle = nullptr;

    long long m_nextRow = 0;
    int m_headRows = 0;
    bool m_inBody = false;
    // The merge blocks of the current part.
    const std::vector<dez::MergeBlock>* m_partBlocks = nullptr;
    int m_partFirstRow = 0;
    const char* m_part = "head";
    std::vector<dez::tool::BlockFate> m_fates;
    std::vector<Block> m_starting;  // the kept ones, by top
    std::size_t m_nextStarting = 0;
    std::map<int, Block*> m_live;  // the kept ones over the current row, by left column
    std::priority_queue<std::pair<int, int>, std::vector<std::pair<int, int>>, std::greater<>> m_ends;  // bottom, left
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
                           reader.fileName(), dez::tool::rowCounts(reader, table), warn);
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
