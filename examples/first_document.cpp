// The smallest useful program: one document, saved to the path given on the
// command line (or first_document.xml), and a word on where it went.
#include <dez/dez.h>

#include <cstdio>

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "first_document.xml";

    CZVF document;
    if (!document.SaveAsDEZ(path)) {
        std::fprintf(stderr, "first_document: %s\n", document.getLastError());
        return 1;
    }
    std::printf("saved %s\n", path);
    return 0;
}
