// The merge-block rule: which blocks of a table part can be shown.
#include <dez/read.h>

#include <algorithm>
#include <map>
#include <tuple>

namespace dez {

namespace {

// Counts of values at compressed positions 1..n, with prefix sums.
class Counts {
public:
    explicit Counts(std::size_t size) : m_tree(size + 1, 0) {}
    void add(std::size_t position, int delta)
    {
        for (++position; position < m_tree.size(); position += position & (~position + 1)) m_tree[position] += delta;
    }
    // The count at positions [0, end).
    long long before(std::size_t end) const
    {
        long long sum = 0;
        for (; end > 0; end -= end & (~end + 1)) sum += m_tree[end];
        return sum;
    }

private:
    std::vector<long long> m_tree;
};

// The blocks of one batch: those kept, pairwise disjoint, and those to test
// against them. Marks in `meets` every tested block that shares a cell with a
// kept one.
//
// A kept block R meets a tested block Q either at Q's top row (R starts at or
// above it and reaches it: the blocks live at that row are disjoint, so a
// sorted map of their columns answers) or below it (R starts within Q's rows:
// then R's top-left corner lies in Q, or R's top row crosses Q's left column).
void markMeetings(const std::vector<MergeBlock>& blocks, const std::vector<int>& kept, const std::vector<int>& tested,
                  std::vector<char>& meets)
{
    // At Q's top row: a sweep down the rows.
    {
        enum Kind {
            Leave,
            Enter,
            Ask
        };
        std::vector<std::tuple<long long, int, int>> events;  // row, kind, block
        events.reserve(2 * kept.size() + tested.size());
        for (int k : kept) {
            events.emplace_back(blocks[k].top, Enter, k);
            events.emplace_back(static_cast<long long>(blocks[k].bottom) + 1, Leave, k);
        }
        for (int q : tested) events.emplace_back(blocks[q].top, Ask, q);
        std::sort(events.begin(), events.end());
        std::map<int, int> live;  // left -> right of the kept blocks at the current row
        for (const auto& [row, kind, i] : events) {
            const MergeBlock& b = blocks[i];
            if (kind == Leave) {
                live.erase(b.left);
            } else if (kind == Enter) {
                live.emplace(b.left, b.right);
            } else {
                auto next = live.upper_bound(b.right);
                if (next != live.begin() && std::prev(next)->second >= b.left) meets[i] = 1;
            }
        }
    }

    // Below Q's top row: R.top within (Q.top, Q.bottom].
    std::vector<int> tops;
    tops.reserve(kept.size());
    for (int k : kept) tops.push_back(blocks[k].top);
    std::sort(tops.begin(), tops.end());
    tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
    const auto rank = [&](long long row) {  // the number of distinct tops <= row
        return static_cast<std::size_t>(std::upper_bound(tops.begin(), tops.end(), row) - tops.begin());
    };
    const auto startsWithin = [&](const Counts& counts, const MergeBlock& q) {
        return counts.before(rank(q.bottom)) - counts.before(rank(q.top));
    };

    // R's top-left corner in Q: count the corners left of each of Q's sides.
    {
        std::vector<std::tuple<long long, int, int>> events;  // column, kind (0 corner, -1/+1 a side), block
        events.reserve(kept.size() + 2 * tested.size());
        for (int k : kept) events.emplace_back(blocks[k].left, 0, k);
        for (int q : tested) {
            if (meets[q]) continue;
            events.emplace_back(static_cast<long long>(blocks[q].left) - 1, 1, q);
            events.emplace_back(blocks[q].right, 2, q);
        }
        std::sort(events.begin(), events.end());
        Counts corners(tops.size());
        std::map<int, long long> found;  // tested block -> corners inside it
        for (const auto& [column, kind, i] : events) {
            if (kind == 0)
                corners.add(rank(blocks[i].top) - 1, 1);
            else
                found[i] += (kind == 2 ? 1 : -1) * startsWithin(corners, blocks[i]);
        }
        for (const auto& [q, count] : found)
            if (count > 0) meets[q] = 1;
    }

    // R's top row crossing Q's left column: a sweep across the columns.
    {
        enum Kind {
            Leave,
            Enter,
            Ask
        };
        std::vector<std::tuple<long long, int, int>> events;
        events.reserve(2 * kept.size() + tested.size());
        for (int k : kept) {
            events.emplace_back(blocks[k].left, Enter, k);
            events.emplace_back(static_cast<long long>(blocks[k].right) + 1, Leave, k);
        }
        for (int q : tested)
            if (!meets[q]) events.emplace_back(blocks[q].left, Ask, q);
        std::sort(events.begin(), events.end());
        Counts live(tops.size());
        for (const auto& [column, kind, i] : events) {
            if (kind == Ask) {
                if (startsWithin(live, blocks[i]) > 0) meets[i] = 1;
            } else {
                live.add(rank(blocks[i].top) - 1, kind == Enter ? 1 : -1);
            }
        }
    }
}

// True when two of the blocks share a cell: at the later top of two blocks
// that meet, both are live, so a sweep down the rows finds them.
bool anyMeet(const std::vector<MergeBlock>& blocks, const std::vector<int>& candidates)
{
    std::vector<std::tuple<long long, int, int>> events;  // row, 0 leave / 1 enter, block
    events.reserve(2 * candidates.size());
    for (int i : candidates) {
        events.emplace_back(blocks[i].top, 1, i);
        events.emplace_back(static_cast<long long>(blocks[i].bottom) + 1, 0, i);
    }
    std::sort(events.begin(), events.end());
    std::map<int, int> live;
    for (const auto& [row, enter, i] : events) {
        const MergeBlock& b = blocks[i];
        if (!enter) {
            live.erase(b.left);
            continue;
        }
        auto next = live.upper_bound(b.right);
        if (next != live.begin() && std::prev(next)->second >= b.left) return true;
        live.emplace(b.left, b.right);
    }
    return false;
}

// Decides candidates[lo, hi) in order: the blocks kept in the first half are
// tested against the second half at once before the second half is decided
// (divide and conquer over file order), so every block has met each block
// kept before it when its turn comes.
void decideRange(const std::vector<MergeBlock>& blocks, const std::vector<int>& candidates, std::size_t lo,
                 std::size_t hi, std::vector<char>& meets, std::vector<BlockFate>& fates)
{
    if (hi - lo == 1) {
        const int i = candidates[lo];
        fates[i] = meets[i] ? BlockFate::Overlaps : BlockFate::Kept;
        return;
    }
    const std::size_t mid = lo + (hi - lo) / 2;
    decideRange(blocks, candidates, lo, mid, meets, fates);
    std::vector<int> kept, tested;
    for (std::size_t k = lo; k < mid; ++k)
        if (fates[candidates[k]] == BlockFate::Kept) kept.push_back(candidates[k]);
    for (std::size_t k = mid; k < hi; ++k)
        if (!meets[candidates[k]]) tested.push_back(candidates[k]);
    if (!kept.empty() && !tested.empty()) markMeetings(blocks, kept, tested, meets);
    decideRange(blocks, candidates, mid, hi, meets, fates);
}

}  // namespace

std::vector<BlockFate> decideMergeBlocks(const std::vector<MergeBlock>& blocks, int columns, int firstRow,
                                         long long endRow)
{
    std::vector<BlockFate> fates(blocks.size(), BlockFate::Kept);
    std::vector<int> candidates;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const MergeBlock& b = blocks[i];
        if (b.top > b.bottom || b.left > b.right)
            fates[i] = BlockFate::Inverted;
        else if (b.top < firstRow || b.left < 0 || b.right >= columns || b.bottom >= endRow)
            fates[i] = BlockFate::Outside;
        else if (b.top == b.bottom && b.left == b.right)
            fates[i] = BlockFate::OneCell;
        else
            candidates.push_back(static_cast<int>(i));
    }
    if (candidates.empty() || !anyMeet(blocks, candidates)) return fates;
    std::vector<char> meets(blocks.size(), 0);
    decideRange(blocks, candidates, 0, candidates.size(), meets, fates);
    return fates;
}

namespace {

std::string describe(const MergeBlock& block)
{
    return "(top " + std::to_string(block.top) + ", left " + std::to_string(block.left) + ", right "
           + std::to_string(block.right) + ", bottom " + std::to_string(block.bottom) + ")";
}

}  // namespace

std::string mergeBlockProblem(const MergeBlock& block, BlockFate fate, int columns, int firstRow, long long endRow)
{
    switch (fate) {
    case BlockFate::Inverted: return "merge block " + describe(block) + " is inverted";
    case BlockFate::Outside:
        return "merge block " + describe(block) + " lies outside the table part (rows " + std::to_string(firstRow)
               + " to " + std::to_string(endRow - 1) + ", columns 0 to " + std::to_string(columns - 1) + ")";
    case BlockFate::Overlaps: return "merge block " + describe(block) + " overlaps an earlier block";
    case BlockFate::Kept:
    case BlockFate::OneCell: break;
    }
    return {};
}

}  // namespace dez
