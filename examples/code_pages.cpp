// Code pages: texts in a legacy 8-bit code page are read as such and saved as
// UTF-8. Bytes the code page does not define become U+FFFD.
#include <dez/dez.h>

#include <cstdio>

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "code_pages.xml";

    CZVF document;
    if (!document.setCodePage("CP1252")) {
        std::fprintf(stderr, "code_pages: this system cannot convert from CP1252\n");
        return 1;
    }
    auto* table = new CZVTable(2, 2);
    table->setCellText(0, 0,
                       "Stra\xDF"
                       "e");                     // ß in CP1252
    table->setCellText(0, 1, "\x80 12,50");      // the euro sign
    table->setCellText(1, 0, "Caf\xE9 & Bar");   // é, and an ampersand escaped on save
    table->setCellText(1, 1, "undefined \x81");  // not a CP1252 character
    document.addTable(table);

    if (!document.SaveAsDEZ(path)) {
        std::fprintf(stderr, "code_pages: %s\n", document.getLastError());
        return 1;
    }
    std::printf("saved %s\n", path);
    return 0;
}
