// A quarterly report: a table with two head rows, merged head cells, column
// widths and a merged total row, saved to the path given on the command line
// (or tables_and_merges.xml).
#include <dez/dez.h>

#include <cstdio>

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "tables_and_merges.xml";
    const char* const regions[] = {"North", "South", "East", "West"};
    const int sales[4][2] = {{120, 135}, {98, 104}, {143, 151}, {87, 92}};

    CZVF document;
    auto* table = new CZVTable(8, 3);  // 2 head rows, 4 regions, a blank row, a total
    table->setName("Sales 2024");
    table->setHeadRows(2);
    table->setDefaultHeadHeight(24);
    table->setColumnWidth(0, 140);
    table->setColumnWidth(1, 80);
    table->setColumnWidth(2, 80);

    // "Region" spans both head rows; "Sales" spans both quarter columns.
    table->setCellText(0, 0, "Region");
    table->setCellText(0, 1, "Sales");
    table->setCellText(1, 1, "Q1");
    table->setCellText(1, 2, "Q2");
    table->addHeadMerge(0, 0, 1, 0);  // top, left, bottom, right
    table->addHeadMerge(0, 1, 0, 2);

    int total = 0;
    for (int i = 0; i < 4; ++i) {
        const int row = 2 + i;
        table->setCellText(row, 0, regions[i]);
        for (int quarter = 0; quarter < 2; ++quarter) {
            CString text;
            text.Format("%d", sales[i][quarter]);
            table->setCellText(row, 1 + quarter, text);
            total += sales[i][quarter];
        }
    }
    CString totalText;
    totalText.Format("Total: %d", total);
    table->setCellText(7, 0, totalText);
    table->addMerge(7, 0, 7, 2);  // the total spans the whole row

    document.addTable(table);  // the document owns the table from here on
    if (!document.SaveAsDEZ(path)) {
        std::fprintf(stderr, "tables_and_merges: %s\n", document.getLastError());
        return 1;
    }
    std::printf("saved %s\n", path);
    return 0;
}
