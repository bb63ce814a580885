// dez-bench ROWS COLS OUT: builds one ROWS x COLS table (one head row, texts
// "r<row>c<col>"), saves it to OUT, and reports the time of both steps, the
// size of the file and the memory the process needed.
#include <dez/dez.h>

#include "table/records.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

bool parseCount(const char* text, long long& value)
{
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && value >= 0 && value <= INT_MAX;
}

long peakResidentKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    long long rows = 0;
    long long cols = 0;
    if (argc != 4 || !parseCount(argv[1], rows) || !parseCount(argv[2], cols)) {
        std::fprintf(stderr, "usage: dez-bench ROWS COLS OUT\n");
        return 2;
    }
    const char* path = argv[3];
    const long long cells = rows * cols;

    CZVF document;
    const long baseline = peakResidentKilobytes();
    const auto buildStart = std::chrono::steady_clock::now();
    auto* table = new CZVTable(static_cast<int>(rows), static_cast<int>(cols));
    table->setHeadRows(1);
    char text[32];
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            const int length = std::snprintf(text, sizeof text, "r%dc%d", row, col);
            table->setCellText(row, col, CString(text, length));
        }
    }
    document.addTable(table);
    const double buildSeconds = secondsSince(buildStart);
    const long afterBuild = peakResidentKilobytes();

    const auto saveStart = std::chrono::steady_clock::now();
    if (!document.SaveAsDEZ(path)) {
        std::fprintf(stderr, "dez-bench: %s\n", document.getLastError());
        return 1;
    }
    const double saveSeconds = secondsSince(saveStart);

    struct stat info {};
    const long long bytes = ::stat(path, &info) == 0 ? static_cast<long long>(info.st_size) : -1;
    std::printf("table        %lld rows x %lld columns = %lld cells\n", rows, cols, cells);
    std::printf("build        %.3f s\n", buildSeconds);
    std::printf("save         %.3f s\n", saveSeconds);
    std::printf("output       %lld bytes\n", bytes);
    std::printf("peak RSS     %ld KiB\n", peakResidentKilobytes());
    if (cells > 0)
        std::printf("per cell     %.1f bytes resident after the build (cell record %zu bytes, row record %zu)\n",
                    static_cast<double>(afterBuild - baseline) * 1024.0 / static_cast<double>(cells),
                    sizeof(CZVTableCell), sizeof(CZVTableRow));
    std::printf("saved %s\n", path);
    return 0;
}
