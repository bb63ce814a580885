// Reads a document through the table view and prints every table as its
// outputs show it: one line per row, the cells a merge block hides left out,
// a block's first cell with its span ("[rows x columns]"), and the texts
// whose combined style is bold between asterisks.
// Usage: view_tables FILE (or - for standard input).
#include <dez/read.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: view_tables FILE\n");
        return 2;
    }
    try {
        dez::TableView view = dez::TableView::open(argv[1]);
        dez::ViewRow row;
        while (view.nextTable()) {
            std::printf("== %s (%d columns)\n", view.table().name.c_str(), view.width());
            while (view.nextRow(row)) {
                std::string line = row.section == dez::Section::Head ? "head:" : "     ";
                const char* separator = " ";
                for (const dez::ViewCell& cell : row.cells) {
                    if (cell.place == dez::CellPlace::Hidden) continue;
                    const dez::Style& style = view.styles()[cell.style];
                    const bool bold = style.bold.value_or(false);
                    line += separator;
                    line += bold ? "*" + cell.text + "*" : cell.text;
                    if (cell.place == dez::CellPlace::BlockStart)
                        line += " [" + std::to_string(cell.rowSpan) + "x" + std::to_string(cell.colSpan) + "]";
                    separator = " | ";
                }
                std::printf("%s\n", line.c_str());
            }
        }
        for (const dez::Warning& warning : view.warnings())
            std::fprintf(stderr, "warning: %s\n", warning.toString().c_str());
    } catch (const dez::ReadError& error) {
        std::fprintf(stderr, "view_tables: %s\n", error.what());
        return 1;
    }
    return 0;
}
