// A host program built against the installed package: it saves a document
// with one table and one style, and checks the library's version.
#include <dez/dez.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(dez_version(), DEZ_VERSION_STRING) != 0) return 2;
    CZVF document;
    auto* table = new CZVTable(2, 2);
    table->setCellText(0, 0, "installed");
    document.addTable(table);
    auto* bold = new CZVF_StyleAttributes;
    bold->SetFont_Bold(true);
    if (!table->setSa(bold)) delete bold;
    if (!document.SaveAsDEZ(argv[1])) {
        std::fprintf(stderr, "%s\n", document.getLastError());
        return 1;
    }
    return 0;
}
