// A first table: a document with one small table, saved to the path given on
// the command line (or first_table.xml).
#include <dez/dez.h>

#include <cstdio>

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "first_table.xml";

    CZVF document;
    auto* table = new CZVTable(3, 2);  // 3 rows, 2 columns
    table->setName("Planets");
    table->setCellText(0, 0, "Mercury");
    table->setCellText(0, 1, "0.39 AU");
    table->setCellText(1, 0, "Venus");
    table->setCellText(1, 1, "0.72 AU");
    table->setCellText(2, 0, "Earth");
    table->setCellText(2, 1, "1.00 AU");
    document.addTable(table);  // the document owns the table from here on

    if (!document.SaveAsDEZ(path)) {
        std::fprintf(stderr, "first_table: %s\n", document.getLastError());
        return 1;
    }
    std::printf("saved %s\n", path);
    return 0;
}
