// A host program built against the installed reader: it reads the document
// the writer's host program saved and checks its one table and style.
#include <dez/read.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    try {
        const dez::Document document = dez::readDocument(argv[1]);
        if (document.tables.size() != 1 || document.styles.size() != 1) return 1;
        const dez::Table& table = document.tables[0];
        if (table.bodyRows.size() != 2 || table.bodyRows[0].cells.at(0).text != "installed") return 1;
        if (document.styles[0].bold != true || table.styleId != document.styles[0].id) return 1;
    } catch (const dez::ReadError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
