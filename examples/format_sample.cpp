// The complete small file shown in docs/format.md: one table with a styled,
// merged head row, a column width and a right-aligned column with a number
// format, saved to the path given on the command line (or format_sample.xml).
// A test compares the page's sample with what this program writes.
#include <dez/dez.h>

#include <cstdio>

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "format_sample.xml";

    CZVF document;
    auto* table = new CZVTable(3, 2);
    table->setName("Fruit");
    document.addTable(table);
    table->setHeadRows(1);
    table->setColumnWidth(0, 120);
    table->setCellText(0, 0, "Name");
    table->setCellText(0, 1, "Price");
    table->setCellText(1, 0, "Apple");
    table->setCellText(1, 1, "0.50");
    table->setCellText(2, 0, "Pear & Quince");
    table->addHeadMerge(0, 0, 0, 1);

    auto* head = new CZVF_StyleAttributes;
    head->SetFont_Bold(true);
    head->SetBorder_Style(2, 1);  // bottom border, line style 1
    if (!table->set_HeadSa(head)) delete head;

    auto* price = new CZVF_StyleAttributes;
    price->SetAlign_Hori(2);  // right
    price->SetNumberFormat("0.00");
    if (!table->SetColumnSa(1, price)) delete price;

    if (!document.SaveAsDEZ(path)) {
        std::fprintf(stderr, "format_sample: %s\n", document.getLastError());
        return 1;
    }
    std::printf("saved %s\n", path);
    return 0;
}
