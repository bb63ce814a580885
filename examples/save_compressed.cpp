// Saving without a file of our own: the document streams through zlib's gzip
// writer into report.xml.gz (or the path given on the command line). Any sink
// works the same way: a socket, a pipe, an archive, memory.
#include <dez/dez.h>

#include <zlib.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "report.xml.gz";

    CZVF document;
    auto* table = new CZVTable(40, 3);
    table->setName("Readings");
    document.addTable(table);
    for (int row = 0; row < 40; ++row) {
        table->setCellText(row, 0, CString(std::to_string(row)));
        table->setCellText(row, 1, "station A");
        table->setCellText(row, 2, CString(std::to_string(row * 7 % 100) + " mm"));
    }

    gzFile out = gzopen(path, "wb9");
    if (!out) {
        std::fprintf(stderr, "save_compressed: cannot open %s\n", path);
        return 1;
    }
    // The sink gets the file in pieces of at most 1 MiB; returning false
    // ends the save.
    const bool saved = document.saveTo([out](const char* data, std::size_t size) {
        return gzwrite(out, data, static_cast<unsigned>(size)) == static_cast<int>(size);
    });
    const bool closed = gzclose(out) == Z_OK;
    if (!saved || !closed) {
        std::fprintf(stderr, "save_compressed: %s\n",
                     saved ? "cannot finish the gzip stream" : document.getLastError());
        std::remove(path);
        return 1;
    }
    std::printf("saved %s\n", path);
    return 0;
}
