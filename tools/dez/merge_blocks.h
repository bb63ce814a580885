// Which merge blocks of a table part can be shown: the one rule the page, the
// workbook and `dez check` share. Blocks are taken in file order; a block is
// left out when it is inverted, lies outside its part, or overlaps a block
// kept before it. A block of one cell merges nothing: it is passed over
// silently and does not keep later blocks out.
#ifndef DEZ_TOOL_MERGE_BLOCKS_H
#define DEZ_TOOL_MERGE_BLOCKS_H

#include <dez/read.h>

#include <climits>
#include <string>
#include <vector>

namespace dez::tool {

enum class BlockFate : unsigned char {
    Kept,
    OneCell,  // merges nothing
    Inverted,
    Outside,
    Overlaps,
};

// An end row for a part whose row count is not known yet: every block is
// taken to end inside it.
constexpr long long kRowsUnknown = LLONG_MAX;

// The fate of each block of a part (head or body) whose rows are firstRow to
// endRow - 1, counted from the top of the table as blocks count them, in a
// table of `columns` columns. Costs O(n log² n) time and O(n) memory for n
// blocks, whatever their sizes.
std::vector<BlockFate> decideMergeBlocks(const std::vector<MergeBlock>& blocks, int columns, int firstRow,
                                         long long endRow);

// Why a block is left out, "merge block (top .., left .., right .., bottom ..)
// is inverted" and so on; "" for a block kept or of one cell.
std::string mergeBlockProblem(const MergeBlock& block, BlockFate fate, int columns, int firstRow, long long endRow);

// "(top .., left .., right .., bottom ..)", to name a block in messages.
std::string describe(const MergeBlock& block);

}  // namespace dez::tool

#endif
