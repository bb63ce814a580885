// Which merge blocks of a table part can be shown: blocks inverted, outside
// the part, or overlapping a block kept before them are left out.
#ifndef DEZ_READ_MERGE_FILTER_H
#define DEZ_READ_MERGE_FILTER_H

#include <dez/read.h>

#include <map>
#include <string>
#include <vector>

namespace dez::read_detail {

class MergeFilter {
public:
    explicit MergeFilter(int columns);

    // Takes the next block in file order, for a part (head or body) whose
    // rows are firstRow to endRow - 1, counted from the top of the table as
    // blocks count them; endRow must be final when the block reaches down to
    // it. Returns "" when the block is kept, otherwise why it is left out
    // ("it is inverted", "it lies outside ...", "it overlaps ...").
    std::string add(const MergeBlock& block, int firstRow, int endRow, const char* part);

private:
    int m_columns;
    // Per column, the kept blocks' row ranges (top -> bottom); kept blocks
    // never overlap, so each column's ranges are disjoint.
    std::vector<std::map<int, int>> m_rowsByColumn;
};

// "(top T, left L, right R, bottom B)", in the order the file writes them.
std::string describe(const MergeBlock& block);

}  // namespace dez::read_detail

#endif
