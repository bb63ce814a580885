// Which merge blocks of a table part can be shown: blocks outside the part,
// inverted, or overlapping an earlier block that was kept are left out.
#ifndef DEZ_TOOL_MERGE_BLOCKS_H
#define DEZ_TOOL_MERGE_BLOCKS_H

#include <dez/read.h>

#include <map>
#include <string>
#include <vector>

namespace dez::tool {

class MergeBlockFilter {
public:
    explicit MergeBlockFilter(int columns);

    // Takes the next block in file order, for a part (head or body) whose
    // rows are firstRow to endRow - 1, counted from the top of the table as
    // blocks count them. Returns "" when the block is kept, otherwise why it
    // is left out ("merge block ... lies outside the table ...").
    std::string add(const MergeBlock& block, int firstRow, int endRow);

private:
    int m_columns;
    // Per column, the kept blocks' row ranges (top -> bottom); kept blocks
    // never overlap, so each column's ranges are disjoint.
    std::vector<std::map<int, int>> m_rowsByColumn;
};

// "t:top=\"..\" t:left=\"..\" t:right=\"..\" t:bottom=\"..\"", to name a block in messages.
std::string describe(const MergeBlock& block);

}  // namespace dez::tool

#endif
