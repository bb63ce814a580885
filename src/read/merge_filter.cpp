/*
 * Checks merge blocks one at a time in file order and says why a block is left out. add() rejects
 * a block that is inverted, outside the table's columns or outside the part's rows. Otherwise it
 * looks up each column the block covers in that column's map of kept row ranges. A kept block's
 * rows are then recorded in every one of its columns, so later blocks are tested against it;
 * one-cell blocks are accepted but never recorded.
 */
#include "read/merge_filter.h"

#include <iterator>

namespace dez::read_detail {

// A negative column count leaves no columns, so every block then fails the column check.
MergeFilter::MergeFilter(int columns) : m_columns(columns), m_rowsByColumn(columns > 0 ? columns : 0) {}

std::string describe(const MergeBlock& block)
{
    return "(top " + std::to_string(block.top) + ", left " + std::to_string(block.left) + ", right "
           + std::to_string(block.right) + ", bottom " + std::to_string(block.bottom) + ")";
}

std::string MergeFilter::add(const MergeBlock& block, int firstRow, int endRow, const char* part)
{
    if (block.top > block.bottom || block.left > block.right) return "it is inverted";
    if (block.left < 0 || block.right >= m_columns)
        return "it lies outside the table's columns (0 to " + std::to_string(m_columns - 1) + ")";
    const std::string where = std::string("it lies outside the table's ") + part;
    if (block.top < firstRow) return where + " (which starts at row " + std::to_string(firstRow) + ")";
    if (block.bottom >= endRow)
        return where
               + (endRow > firstRow ? " (rows " + std::to_string(firstRow) + " to " + std::to_string(endRow - 1) + ")"
                                    : std::string(" (which has no rows)"));
    // One cell merges nothing, and so blocks nothing either.
    if (block.top == block.bottom && block.left == block.right) return {};
    for (int c = block.left; c <= block.right; ++c) {
        const auto& ranges = m_rowsByColumn[static_cast<std::size_t>(c)];
        // Example: kept rows 2→5 and a new block over rows 4 to 7: upper_bound(7) lands past 2→5,
        // and its bottom 5 >= 4, so they overlap.
        auto next = ranges.upper_bound(block.bottom);  // the first range starting below the block
        if (next != ranges.begin() && std::prev(next)->second >= block.top) return "it overlaps an earlier block";
    }
    // Recording only after every column has passed keeps a rejected block out of the maps, which
    // keeps each column's ranges disjoint.
    for (int c = block.left; c <= block.right; ++c)
        m_rowsByColumn[static_cast<std::size_t>(c)].emplace(block.top, block.bottom);
    return {};
}

}  // namespace dez::read_detail
