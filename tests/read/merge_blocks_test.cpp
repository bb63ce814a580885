// The merge-block rule of the table view (and `dez check`), held to the plain
// pairwise rule it must equal.
#include <dez/read.h>

#include <gtest/gtest.h>

#include <random>

namespace dez {
namespace {

// The arguments run top, left, right, bottom: both columns come before the bottom row.
MergeBlock block(int top, int left, int right, int bottom)
{
    MergeBlock b;
    b.top = top;
    b.left = left;
    b.right = right;
    b.bottom = bottom;
    return b;
}

// The rule written the obvious, quadratic way.
std::vector<BlockFate> pairwise(const std::vector<MergeBlock>& blocks, int columns, int firstRow, long long endRow)
{
    // Fates are decided in this order: inverted, then outside the part, then a single cell, then
    // overlap with any earlier kept block. The part is rows firstRow to endRow − 1 and columns 0
    // to columns − 1.
    std::vector<BlockFate> fates;
    std::vector<MergeBlock> kept;
    for (const MergeBlock& b : blocks) {
        BlockFate fate = BlockFate::Kept;
        if (b.top > b.bottom || b.left > b.right)
            fate = BlockFate::Inverted;
        else if (b.top < firstRow || b.left < 0 || b.right >= columns || b.bottom >= endRow)
            fate = BlockFate::Outside;
        else if (b.top == b.bottom && b.left == b.right)
            fate = BlockFate::OneCell;
        else
            for (const MergeBlock& k : kept)
                if (b.top <= k.bottom && k.top <= b.bottom && b.left <= k.right && k.left <= b.right)
                    fate = BlockFate::Overlaps;
        // Only kept blocks are remembered. A block that lies outside, covers one cell or overlaps
        // never makes a later block overlap.
        if (fate == BlockFate::Kept) kept.push_back(b);
        fates.push_back(fate);
    }
    return fates;
}

// The part is rows 2 to 5 of 4 columns. In "left out blocks nothing", block(2, 0, 3, 7) reaches
// row 7, past endRow 6, so it is Outside and is not remembered; block(2, 0, 3, 3) is then kept,
// and block(3, 0, 1, 4) overlaps it on row 3. In "touching", rows 2–3 and 4–5 share no row, and
// columns 2–3 share none with 0–1, so all three blocks are kept.
TEST(MergeBlocks, Cases)
{
    using F = BlockFate;
    struct Case {
        const char* name;
        std::vector<MergeBlock> blocks;
        std::vector<BlockFate> fates;
    };
    // A part of rows 2 to 5 in a table of 4 columns.
    const std::vector<Case> cases = {
        {"inverted", {block(3, 1, 0, 3), block(4, 0, 0, 3)}, {F::Inverted, F::Inverted}},
        {"outside",
         {block(1, 0, 1, 2), block(2, -1, 0, 3), block(2, 2, 4, 2), block(5, 0, 1, 6), block(5, 0, 3, 5)},
         {F::Outside, F::Outside, F::Outside, F::Outside, F::Kept}},
        {"one cell blocks nothing", {block(2, 0, 0, 2), block(2, 0, 1, 2)}, {F::OneCell, F::Kept}},
        {"corner inside", {block(3, 1, 2, 4), block(2, 0, 1, 3)}, {F::Kept, F::Overlaps}},
        {"crossing", {block(2, 1, 1, 5), block(3, 0, 3, 3)}, {F::Kept, F::Overlaps}},
        {"below the top row", {block(4, 0, 3, 4), block(2, 1, 2, 5)}, {F::Kept, F::Overlaps}},
        {"touching", {block(2, 0, 1, 3), block(4, 0, 1, 5), block(2, 2, 3, 5)}, {F::Kept, F::Kept, F::Kept}},
        {"left out blocks nothing",
         {block(2, 0, 3, 7), block(2, 0, 3, 3), block(3, 0, 1, 4)},
         {F::Outside, F::Kept, F::Overlaps}},
        {"the later of two",
         {block(2, 0, 1, 2), block(2, 0, 1, 2), block(2, 1, 2, 2)},
         {F::Kept, F::Overlaps, F::Overlaps}},
    };
    // Both the library rule and the quadratic rule must give each expected list, so a wrong
    // expectation cannot pass by matching only one of them.
    for (const Case& c : cases) {
        EXPECT_EQ(decideMergeBlocks(c.blocks, 4, 2, 6), c.fates) << c.name;
        EXPECT_EQ(pairwise(c.blocks, 4, 2, 6), c.fates) << c.name;
    }
}

TEST(MergeBlocks, AgreesWithThePairwiseRule)
{
    // A fixed seed makes the 3000 trials the same on every run, so a failing trial number can be
    // run again.
    std::mt19937 random(19);
    for (int trial = 0; trial < 3000; ++trial) {
        const int rows = 1 + static_cast<int>(random() % 12), columns = 1 + static_cast<int>(random() % 12);
        const int count = static_cast<int>(random() % 40);
        std::vector<MergeBlock> blocks;
        for (int i = 0; i < count; ++i) {
            // pick(limit) yields −1 to limit inclusive, one step beyond each edge, so Outside
            // comes up often. A picked height or width of −1 makes an inverted block.
            const auto pick = [&](int limit) { return static_cast<int>(random() % (limit + 2)) - 1; };
            const int top = pick(rows), left = pick(columns);
            // Mostly small blocks, some long and wide ones.
            const int height = random() % 4 == 0 ? pick(rows) : static_cast<int>(random() % 3);
            const int width = random() % 4 == 0 ? pick(columns) : static_cast<int>(random() % 3);
            blocks.push_back(block(top, left, left + width, top + height));
        }
        // firstRow is 0 to 2 and endRow is the row count, so with 1 row and firstRow 2 every block
        // that is not inverted lies outside.
        const int firstRow = static_cast<int>(random() % 3);
        // ASSERT stops at the first disagreement and names its trial.
        ASSERT_EQ(decideMergeBlocks(blocks, columns, firstRow, rows), pairwise(blocks, columns, firstRow, rows))
            << "trial " << trial;
    }
}

TEST(MergeBlocks, MessagesNameTheBlockAndThePart)
{
    // After the fate come columns, first row and end row, in decideMergeBlocks' order. Columns 3
    // with rows 0 up to end 2 give "rows 0 to 1, columns 0 to 2".
    const MergeBlock b = block(1, 0, 4, 2);
    EXPECT_EQ(
        mergeBlockProblem(b, BlockFate::Outside, 3, 0, 2),
        "merge block (top 1, left 0, right 4, bottom 2) lies outside the table part (rows 0 to 1, columns 0 to 2)");
    EXPECT_EQ(mergeBlockProblem(b, BlockFate::Overlaps, 5, 0, 4),
              "merge block (top 1, left 0, right 4, bottom 2) overlaps an earlier block");
    // Kept blocks and one-cell blocks both give an empty message, so neither is reported as a
    // problem.
    EXPECT_EQ(mergeBlockProblem(b, BlockFate::Kept, 5, 0, 4), "");
    EXPECT_EQ(mergeBlockProblem(b, BlockFate::OneCell, 5, 0, 4), "");
}

}  // namespace
}  // namespace dez
