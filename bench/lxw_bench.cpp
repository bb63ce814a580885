// lxw-bench ROWS COLS OUT [--constant-memory]: writes the table dez-bench
// builds (texts "r<row>c<col>", a bold head row, a fill colour on column 0)
// with libxlsxwriter, the C library most programs use to write spreadsheets,
// so that bench/compare can set dez beside it. Prints the seconds to write
// the cells, to close (and so save) the workbook, the size of the file and
// the peak resident memory.
#include "cell_text.h"

#include <xlsxwriter.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool parseCount(const char* text, long long& value)
{
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && value >= 0 && value <= INT_MAX;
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
    const bool constantMemory = argc == 5 && std::strcmp(argv[4], "--constant-memory") == 0;
    if ((argc != 4 && !constantMemory) || !parseCount(argv[1], rows) || !parseCount(argv[2], cols)) {
        std::fprintf(stderr, "usage: lxw-bench ROWS COLS OUT [--constant-memory]\n");
        return 2;
    }
    const char* path = argv[3];

    const auto buildStart = std::chrono::steady_clock::now();
    lxw_workbook_options options {};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* workbook = workbook_new_opt(path, &options);
    if (!workbook) {
        std::fprintf(stderr, "lxw-bench: cannot create %s\n", path);
        return 1;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format* fill = workbook_add_format(workbook);
    format_set_bg_color(fill, 0xFFFFCC);
    worksheet_set_column(sheet, 0, 0, LXW_DEF_COL_WIDTH, fill);
    worksheet_set_row(sheet, 0, LXW_DEF_ROW_HEIGHT, bold);

    char text[48];
    for (long long row = 0; row < rows; ++row) {
        for (long long col = 0; col < cols; ++col) {
            bench::cellText(text, row, col);
            const lxw_error error =
                worksheet_write_string(sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), text, nullptr);
            if (error != LXW_NO_ERROR) {
                std::fprintf(stderr, "lxw-bench: %s\n", lxw_strerror(error));
                return 1;
            }
        }
    }
    const double buildSeconds = secondsSince(buildStart);

    const auto saveStart = std::chrono::steady_clock::now();
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) {
        std::fprintf(stderr, "lxw-bench: %s\n", lxw_strerror(error));
        return 1;
    }
    const double saveSeconds = secondsSince(saveStart);

    struct stat info {};
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("build        %.3f s\n", buildSeconds);
    std::printf("save         %.3f s\n", saveSeconds);
    std::printf("output       %lld bytes\n", ::stat(path, &info) == 0 ? static_cast<long long>(info.st_size) : -1LL);
    std::printf("peak RSS     %ld KiB\n", usage.ru_maxrss);
    return 0;
}
