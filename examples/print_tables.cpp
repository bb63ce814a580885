// Reads a document and prints every table as text: its name, then one line
// per row with the cells separated by " | ", head rows first and marked.
// Usage: print_tables FILE (or - for standard input).
#include <dez/read.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: print_tables FILE\n");
        return 2;
    }
    try {
        dez::Reader reader = dez::Reader::open(argv[1]);
        dez::Table table;
        dez::Row row;
        dez::Section section;
        while (reader.nextTable(table)) {
            std::printf("== %s (%zu columns, %zu merge blocks)\n", table.name.c_str(), table.columns.size(),
                        table.headMerges.size() + table.bodyMerges.size());
            while (reader.nextRow(row, section)) {
                std::printf("%s", section == dez::Section::Head ? "head:" : "     ");
                for (std::size_t i = 0; i < row.cells.size(); ++i)
                    std::printf("%s%s", i == 0 ? " " : " | ", row.cells[i].text.c_str());
                std::printf("\n");
            }
        }
        for (const dez::Warning& warning : reader.warnings())
            std::fprintf(stderr, "warning: %s\n", warning.toString().c_str());
    } catch (const dez::ReadError& error) {
        std::fprintf(stderr, "print_tables: %s\n", error.what());
        return 1;
    }
    return 0;
}
