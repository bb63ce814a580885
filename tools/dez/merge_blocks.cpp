/*
 * Checks merge blocks one at a time against a table part's bounds and against the blocks kept
 * before. For each column it remembers the row ranges of kept blocks, keyed by top row. add
 * returns an empty string when it keeps a block and a message otherwise.
 */
#include "merge_blocks.h"

#include <iterator>

namespace dez::tool {

// With columns of 0 or less no block passes the bounds check in add, so no column is looked up.
MergeBlockFilter::MergeBlockFilter(int columns) : m_columns(columns), m_rowsByColumn(columns > 0 ? columns : 0) {}

std::string describe(const MergeBlock& block)
{
    return "(top " + std::to_string(block.top) + ", left " + std::to_string(block.left) + ", right "
           + std::to_string(block.right) + ", bottom " + std::to_string(block.bottom) + ")";
}

std::string MergeBlockFilter::add(const MergeBlock& block, int firstRow, int endRow)
{
    if (block.top > block.bottom || block.left > block.right) return "merge block " + describe(block) + " is inverted";
    if (block.top < firstRow || block.left < 0 || block.right >= m_columns || block.bottom >= endRow)
        return "merge block " + describe(block) + " lies outside the table part (rows " + std::to_string(firstRow)
               + " to " + std::to_string(endRow - 1) + ", columns 0 to " + std::to_string(m_columns - 1) + ")";
    for (int c = block.left; c <= block.right; ++c) {
        const auto& ranges = m_rowsByColumn[c];
        // Kept ranges in a column never overlap, so only the last range starting at or above the
        // block's bottom can reach it. With rows 2 to 4 kept, a block over rows 3 to 6 finds that
        // range and overlaps; one over rows 5 to 6 does not.
        auto next = ranges.upper_bound(block.bottom);  // first range starting below the block
        if (next != ranges.begin() && std::prev(next)->second >= block.top)
            return "merge block " + describe(block) + " overlaps an earlier block";
    }
    for (int c = block.left; c <= block.right; ++c) m_rowsByColumn[c].emplace(block.top, block.bottom);
    return {};
}

}  // namespace dez::tool
