// The table view. Rows pass from the reader to the caller one by one; the
// reader's first pass gives each part's row count, so every merge block is
// kept or left out before the first row it could cover.
#include <dez/read.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <queue>
#include <unordered_map>
#include <utility>

namespace dez {

namespace {

// Calls f(&Style::member) for every attribute of a style but the borders.
template <class F>
void eachAttribute(F&& f)
{
    f(&Style::fontName);
    f(&Style::fontSize);
    f(&Style::fontColor);
    f(&Style::bold);
    f(&Style::weight);
    f(&Style::italic);
    f(&Style::underline);
    f(&Style::strikethrough);
    f(&Style::backgroundColor);
    f(&Style::pattern);
    f(&Style::patternColor);
    f(&Style::horizontal);
    f(&Style::vertical);
    f(&Style::wrapText);
    f(&Style::rotate);
    f(&Style::lineSpace);
    f(&Style::shrink);
    f(&Style::clip);
    f(&Style::hidden);
    f(&Style::locked);
    f(&Style::numberFormat);
}

template <class F>
void eachBorderAttribute(F&& f)
{
    f(&Border::width);
    f(&Border::color);
    f(&Border::lineStyle);
}

void overlay(Style& into, const Style& from)
{
    eachAttribute([&](auto member) {
        if (from.*member) into.*member = from.*member;
    });
    for (std::size_t i = 0; i < into.borders.size(); ++i)
        eachBorderAttribute([&](auto member) {
            if (from.borders[i].*member) into.borders[i].*member = from.borders[i].*member;
        });
}

void appendKey(std::string& key, const std::optional<std::string>& value)
{
    if (!value) {
        key += '-';
        return;
    }
    key += std::to_string(value->size());
    key += ':';
    key += *value;
}

void appendKey(std::string& key, const std::optional<int>& value)
{
    key += value ? std::to_string(*value) + ';' : std::string("-");
}

void appendKey(std::string& key, const std::optional<Color>& value)
{
    key += value ? std::to_string(value->rgb()) + ';' : std::string("-");
}

void appendKey(std::string& key, const std::optional<bool>& value)
{
    key += value ? (*value ? 'T' : 'F') : '-';
}

// Equal texts for styles with equal attributes (the id and position aside).
std::string contentKey(const Style& style)
{
    std::string key;
    eachAttribute([&](auto member) { appendKey(key, style.*member); });
    for (const Border& border : style.borders)
        eachBorderAttribute([&](auto member) { appendKey(key, border.*member); });
    return key;
}

// The styles a cell's style is combined from, by their numbers (-1: none).
struct StyleSources {
    int table, column, row, cell;
    bool operator==(const StyleSources& other) const
    {
        return table == other.table && column == other.column && row == other.row && cell == other.cell;
    }
};

struct StyleSourcesHash {
    std::size_t operator()(const StyleSources& s) const
    {
        std::uint64_t h = static_cast<std::uint32_t>(s.table);
        h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(s.column);
        h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(s.row);
        h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(s.cell);
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// Combinations remembered at most; past this the memo starts again, so that
// memory follows the distinct combined styles, not the cells.
constexpr std::size_t kMaxRemembered = 1 << 16;
// The view's own warnings kept per file; one more says the rest were left out.
constexpr std::size_t kMaxWarnings = 1000;

}  // namespace

Style combineStyles(const Style* table, const Style* column, const Style* row, const Style* cell)
{
    Style combined;
    for (const Style* style : {table, column, row, cell})
        if (style) overlay(combined, *style);
    return combined;
}

struct TableView::Impl {
    Impl(Reader&& r, const ViewOptions& o) : reader(std::move(r)), options(o)
    {
        combined.emplace_back();
        byContent.emplace(contentKey(combined.front()), 0);
        syncWarnings();
    }

    Reader reader;
    ViewOptions options;

    // Styles.
    // The reader's styles met so far, numbered; the reader keeps each
    // distinct set of attributes once, and its Styles stay put.
    std::unordered_map<const Style*, int> numbers;
    std::vector<const Style*> numbered;
    std::vector<Style> combined;
    std::unordered_map<std::string, std::uint32_t> byContent;
    std::unordered_map<StyleSources, std::uint32_t, StyleSourcesHash> bySources;
    std::vector<int> columnStyles;           // of the current table
    std::vector<std::uint32_t> plainStyles;  // per column, for cells without a style of their own
    std::vector<unsigned> plainStamps;       // plainStyles[c] holds for plainRow when plainStamps[c] == plainStamp
    unsigned plainStamp = 0;
    int plainRow = INT_MIN;  // the row style plainStyles are for
    int tableStyle = -1;

    // Warnings.
    std::vector<Warning> warnings;
    std::size_t readerWarnings = 0;  // of the reader's, copied so far
    std::size_t ownWarnings = 0;

    // The current table.
    Table table;
    int position = 0, declared = 0, width = 0;
    bool inTable = false, readerDone = false;
    long long longRows = 0, hiddenTexts = 0;

    // Merge blocks of the current part (head, then body).
    struct Mark {
        int rowSpan = 0, colSpan = 0;  // at a block's first cell
        bool covered = false;
    };
    Section part = Section::Head;
    std::multimap<int, MergeBlock> pending;  // kept, not begun yet, by top
    std::vector<MergeBlock> active;          // kept, covering the rows being handed out
    std::vector<Mark> marks;
    // The same without listing hidden cells: the kept blocks over the row by
    // left column, and when each ends (bottom, left).
    std::map<int, MergeBlock> live;
    std::priority_queue<std::pair<int, int>, std::vector<std::pair<int, int>>, std::greater<>> ends;

    // Rows.
    Row row;
    Section section = Section::Body;
    int next = 0;  // the number of the next row, from the table's top

    void syncWarnings()
    {
        const std::vector<Warning>& read = reader.warnings();
        for (; readerWarnings < read.size(); ++readerWarnings) warnings.push_back(read[readerWarnings]);
    }

    std::string label() const { return "table " + std::to_string(position) + " \"" + table.name + "\": "; }

    void warn(Warning::Kind kind, int line, int column, const std::string& message)
    {
        syncWarnings();
        if (ownWarnings > kMaxWarnings) return;
        Warning warning;
        warning.file = reader.fileName();
        if (++ownWarnings > kMaxWarnings) {
            warning.message = "more warnings on tables; the rest are left out";
        } else {
            warning.kind = kind;
            warning.line = line;
            warning.column = column;
            warning.message = message;
        }
        warnings.push_back(std::move(warning));
    }

    // The number of the style `id` names; -1 for "" and for an id that names no style.
    int styleIndex(const std::string& id)
    {
        const Style* style = id.empty() ? nullptr : reader.findStyle(id);
        if (!style) return -1;
        const auto [at, added] = numbers.emplace(style, static_cast<int>(numbered.size()));
        if (added) numbered.push_back(style);
        return at->second;
    }

    std::uint32_t combinedIndex(const StyleSources& sources)
    {
        const auto found = bySources.find(sources);
        if (found != bySources.end()) return found->second;
        const auto pick = [&](int i) { return i < 0 ? nullptr : numbered[static_cast<std::size_t>(i)]; };
        Style style = combineStyles(pick(sources.table), pick(sources.column), pick(sources.row), pick(sources.cell));
        std::string key = contentKey(style);
        auto [at, added] = byContent.emplace(std::move(key), static_cast<std::uint32_t>(combined.size()));
        if (added) combined.push_back(std::move(style));
        if (bySources.size() >= kMaxRemembered) bySources.clear();
        bySources.emplace(sources, at->second);
        return at->second;
    }

    bool nextTable()
    {
        if (readerDone) return false;
        inTable = reader.nextTable(table);
        syncWarnings();
        if (!inTable) {
            readerDone = true;
            return false;
        }
        ++position;
        declared = static_cast<int>(table.columns.size());
        width = static_cast<int>(std::min<long long>(std::max<long long>(declared, table.widestRow), INT_MAX));
        table.columns.resize(static_cast<std::size_t>(width));
        table.decimalColumns.resize(static_cast<std::size_t>(width), false);
        longRows = hiddenTexts = 0;
        next = 0;
        pending.clear();
        active.clear();
        live.clear();
        ends = {};
        marks.assign(options.listHidden ? static_cast<std::size_t>(width) : 0, Mark {});

        tableStyle = styleIndex(table.styleId);
        columnStyles.resize(static_cast<std::size_t>(width));
        for (int c = 0; c < width; ++c)
            columnStyles[static_cast<std::size_t>(c)] = styleIndex(table.columns[static_cast<std::size_t>(c)].styleId);
        plainStyles.assign(static_cast<std::size_t>(width), 0);
        plainStamps.assign(static_cast<std::size_t>(width), 0);
        plainStamp = 1;
        plainRow = INT_MIN;
        bySources.clear();

        startPart(Section::Head);
        return true;
    }

    // The reader's first pass counted the part's rows, so every block of it
    // is kept or left out before its first row.
    void startPart(Section which)
    {
        part = which;
        if (!options.mergeBlocks) return;
        const int firstRow = which == Section::Head ? 0 : clampRows(table.headRowCount);
        const int endRow = clampRows(table.headRowCount + (which == Section::Head ? 0 : table.bodyRowCount));
        const char* partName = which == Section::Head ? "head" : "body";
        const std::vector<MergeBlock>& blocks = which == Section::Head ? table.headMerges : table.bodyMerges;
        const std::vector<BlockFate> fates = decideMergeBlocks(blocks, width, firstRow, endRow);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const MergeBlock& b = blocks[i];
            if (fates[i] == BlockFate::Kept) {
                pending.emplace(b.top, b);
                continue;
            }
            const std::string problem = mergeBlockProblem(b, fates[i], width, firstRow, endRow);
            if (!problem.empty())
                warn(Warning::Kind::MergeBlock, b.line, b.column, label() + partName + " " + problem + "; left out");
        }
    }

    static int clampRows(long long rows) { return static_cast<int>(std::min<long long>(rows, INT_MAX)); }

    void finishTable()
    {
        inTable = false;
        if (longRows > 0)
            warn(Warning::Kind::LongRow, table.line, table.column,
                 label() + std::to_string(longRows) + (longRows == 1 ? " row has" : " rows have")
                     + " more cells than the table's " + std::to_string(declared) + " columns; the table is widened to "
                     + std::to_string(width) + " columns");
        if (hiddenTexts > 0)
            warn(Warning::Kind::MergeBlock, table.line, table.column,
                 label() + "the texts of " + std::to_string(hiddenTexts)
                     + " cells under merge blocks are left out (only the first cell of a block shows)");
    }

    void place(int r)
    {
        for (auto it = pending.begin(); it != pending.end() && it->first <= r;) {
            active.push_back(it->second);
            it = pending.erase(it);
        }
        active.erase(std::remove_if(active.begin(), active.end(), [r](const MergeBlock& b) { return b.bottom < r; }),
                     active.end());
        std::fill(marks.begin(), marks.end(), Mark {});
        for (const MergeBlock& b : active) {
            for (int c = b.left; c <= b.right; ++c) marks[static_cast<std::size_t>(c)].covered = true;
            if (b.top == r) {
                Mark& first = marks[static_cast<std::size_t>(b.left)];
                first.covered = false;
                first.rowSpan = b.bottom - b.top + 1;
                first.colSpan = b.right - b.left + 1;
            }
        }
    }

    // The style of cell c of the current row, whose own style is `own` (-1: none).
    std::uint32_t cellStyle(std::size_t c, int rowStyle, int own)
    {
        if (!options.styles) return 0;
        if (own >= 0) return combinedIndex({tableStyle, columnStyles[c], rowStyle, own});
        if (plainStamps[c] != plainStamp) {
            plainStyles[c] = combinedIndex({tableStyle, columnStyles[c], rowStyle, -1});
            plainStamps[c] = plainStamp;
        }
        return plainStyles[c];
    }

    // Fills `cell` as column c of the current row shows it when no block covers it.
    void fillCell(ViewCell& cell, Row& source, std::size_t c, int rowStyle)
    {
        Cell* from = c < source.cells.size() ? &source.cells[c] : nullptr;
        if (from)
            cell.text = std::move(from->text);
        else
            cell.text.clear();
        cell.style = cellStyle(c, rowStyle, from ? styleIndex(from->styleId) : -1);
        cell.place = CellPlace::Shown;
        cell.rowSpan = cell.colSpan = 1;
        cell.column = static_cast<int>(c);
    }

    // Counts the texts of the source cells first to last, which a block hides.
    void countHidden(const Row& source, int first, int last)
    {
        if (!options.hideCoveredTexts) return;
        const int end = std::min(last + 1, static_cast<int>(source.cells.size()));
        for (int c = first; c < end; ++c)
            if (!source.cells[static_cast<std::size_t>(c)].text.empty()) ++hiddenTexts;
    }

    void handOut(ViewRow& out)
    {
        Row& source = row;
        const int r = next++;
        out.section = section;
        out.number = r;
        out.line = source.line;
        if (static_cast<int>(source.cells.size()) > declared) ++longRows;

        int rowStyle = -1;
        if (options.styles) {
            rowStyle = styleIndex(source.styleId);
            if (rowStyle != plainRow) {
                ++plainStamp;
                plainRow = rowStyle;
            }
        }
        if (!options.listHidden) return handOutShown(out, r, rowStyle);

        out.cells.resize(static_cast<std::size_t>(width));
        const bool merged = !active.empty() || !pending.empty();
        if (merged) place(r);
        for (std::size_t c = 0; c < out.cells.size(); ++c) {
            ViewCell& cell = out.cells[c];
            fillCell(cell, source, c, rowStyle);
            if (!merged) continue;
            const Mark& mark = marks[c];
            if (mark.covered) {
                cell.place = CellPlace::Hidden;
                if (options.hideCoveredTexts && !cell.text.empty()) {
                    ++hiddenTexts;
                    cell.text.clear();
                }
            } else if (mark.rowSpan > 0) {
                cell.place = CellPlace::BlockStart;
                cell.rowSpan = mark.rowSpan;
                cell.colSpan = mark.colSpan;
            }
        }
    }

    // The row without its hidden cells: the columns under a block are passed
    // over as one range, so a row costs its shown cells and the blocks over it.
    void handOutShown(ViewRow& out, int r, int rowStyle)
    {
        Row& source = row;
        while (!ends.empty() && ends.top().first < r) {
            live.erase(ends.top().second);
            ends.pop();
        }
        for (auto it = pending.begin(); it != pending.end() && it->first <= r;) {
            ends.emplace(it->second.bottom, it->second.left);
            live.emplace(it->second.left, it->second);
            it = pending.erase(it);
        }
        std::size_t count = 0;
        const auto next = [&]() -> ViewCell& {
            if (count == out.cells.size()) out.cells.emplace_back();
            return out.cells[count++];
        };
        int c = 0;
        for (auto it = live.begin();; ++it) {
            const int stop = it == live.end() ? width : it->first;
            for (; c < stop; ++c) fillCell(next(), source, static_cast<std::size_t>(c), rowStyle);
            if (it == live.end()) break;
            const MergeBlock& b = it->second;
            if (b.top == r) {
                ViewCell& cell = next();
                fillCell(cell, source, static_cast<std::size_t>(b.left), rowStyle);
                cell.place = CellPlace::BlockStart;
                cell.rowSpan = b.bottom - b.top + 1;
                cell.colSpan = b.right - b.left + 1;
                countHidden(source, b.left + 1, b.right);
            } else {
                countHidden(source, b.left, b.right);
            }
            c = b.right + 1;
        }
        out.cells.resize(count);
    }

    bool nextRow(ViewRow& out)
    {
        if (!inTable) return false;
        if (!reader.nextRow(row, section)) {
            syncWarnings();
            finishTable();
            return false;
        }
        if (section == Section::Body && part == Section::Head) startPart(Section::Body);
        handOut(out);
        return true;
    }
};

TableView::TableView(Reader reader, const ViewOptions& options)
    : m_impl(std::make_unique<Impl>(std::move(reader), options))
{
}
TableView::TableView(TableView&&) noexcept = default;
TableView& TableView::operator=(TableView&&) noexcept = default;
TableView::~TableView() = default;

TableView TableView::open(const std::string& path, const ReadOptions& readOptions, const ViewOptions& options)
{
    return TableView(Reader::open(path, readOptions), options);
}

const Reader& TableView::reader() const
{
    return m_impl->reader;
}

bool TableView::nextTable()
{
    return m_impl->nextTable();
}

const Table& TableView::table() const
{
    return m_impl->table;
}

int TableView::position() const
{
    return m_impl->position;
}

int TableView::declaredColumns() const
{
    return m_impl->declared;
}

int TableView::width() const
{
    return m_impl->width;
}

bool TableView::nextRow(ViewRow& row)
{
    return m_impl->nextRow(row);
}

const std::vector<Style>& TableView::styles() const
{
    return m_impl->combined;
}

const std::vector<Warning>& TableView::warnings() const
{
    m_impl->syncWarnings();
    return m_impl->warnings;
}

}  // namespace dez
