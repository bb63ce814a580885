// dez-bench ROWS COLS OUT: builds one ROWS x COLS table (texts "r<row>c<col>",
// one head row in bold, a fill colour on column 0), saves it to OUT, and
// reports the time of both steps, the size of the file and the memory the
// process needed.
//
// dez-bench ROWS COLS OUT --to discard|string: the same, but saves through
// saveTo into a sink that drops the bytes, or through saveToString; OUT is
// then not written.
//
// dez-bench --styles COUNT OUT: builds a table of COUNT cells, ten to a row,
// gives every cell a style set of its own (COUNT distinct sets), saves it and
// reports the time to register the sets and the time to save them. Then the
// same for a heat map: every cell's set holds a background colour and the
// complementary font colour, which puts all sets on two identity hashes.
#include <dez/dez.h>

#include "cell_text.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

long long fileSize(const char* path)
{
    struct stat info {};
    return ::stat(path, &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

double cpuSeconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Wall time of a save, and the processor time it took in this program (user)
// and in the kernel on its behalf (system: copying the bytes into the page
// cache, page faults).
struct SaveTimes {
    double seconds = 0;
    double user = 0;
    double system = 0;
};

// Where a save goes: the file (SaveAsDEZ), a sink that drops the bytes
// (saveTo), or a string (saveToString).
enum class Target {
    File,
    Discard,
    String
};
Target g_target = Target::File;
long long g_savedBytes = -1;  // for the targets without a file

bool saveTo(CZVF& document, const char* path)
{
    switch (g_target) {
    case Target::File: return document.SaveAsDEZ(path);
    case Target::Discard: {
        long long bytes = 0;
        const bool saved = document.saveTo([&bytes](const char*, std::size_t size) {
            bytes += static_cast<long long>(size);
            return true;
        });
        g_savedBytes = bytes;
        return saved;
    }
    case Target::String: {
        std::string out;
        const bool saved = document.saveToString(out);
        g_savedBytes = static_cast<long long>(out.size());
        return saved;
    }
    }
    return false;
}

bool save(CZVF& document, const char* path, SaveTimes& times)
{
    rusage before {};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    if (!saveTo(document, path)) {
        std::fprintf(stderr, "dez-bench: %s\n", document.getLastError());
        return false;
    }
    times.seconds = secondsSince(start);
    rusage after {};
    getrusage(RUSAGE_SELF, &after);
    times.user = cpuSeconds(after.ru_utime) - cpuSeconds(before.ru_utime);
    times.system = cpuSeconds(after.ru_stime) - cpuSeconds(before.ru_stime);
    return true;
}

void printSave(const SaveTimes& times)
{
    std::printf("save         %.3f s\n", times.seconds);
    std::printf("save user    %.3f s\n", times.user);
    std::printf("save system  %.3f s\n", times.system);
}

int benchTable(long long rows, long long cols, const char* path)
{
    const long long cells = rows * cols;
    CZVF document;
    const long baseline = peakResidentKilobytes();
    const auto buildStart = std::chrono::steady_clock::now();
    auto* table = new CZVTable(static_cast<int>(rows), static_cast<int>(cols));
    table->setHeadRows(1);
    char text[48];
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            const int length = bench::cellText(text, row, col);
            table->setCellText(row, col, CString(text, length));
        }
    }
    document.addTable(table);
    auto* bold = new CZVF_StyleAttributes;
    bold->SetFont_Bold(true);
    if (!table->set_HeadSa(bold)) delete bold;
    auto* fill = new CZVF_StyleAttributes;
    fill->SetInterior_BackColor(0xCCFFFF);
    if (!table->SetColumnSa(0, fill)) delete fill;
    const double buildSeconds = secondsSince(buildStart);
    const long afterBuild = peakResidentKilobytes();

    SaveTimes saveTimes;
    if (!save(document, path, saveTimes)) return 1;

    std::printf("table        %lld rows x %lld columns = %lld cells\n", rows, cols, cells);
    std::printf("build        %.3f s\n", buildSeconds);
    printSave(saveTimes);
    std::printf("output       %lld bytes\n", g_target == Target::File ? fileSize(path) : g_savedBytes);
    std::printf("peak RSS     %ld KiB\n", peakResidentKilobytes());
    std::printf("model RSS    %ld KiB\n", afterBuild);
    if (cells > 0)
        std::printf("per cell     %.1f bytes resident after the build\n",
                    static_cast<double>(afterBuild - baseline) * 1024.0 / static_cast<double>(cells));
    std::printf("saved %s\n", path);
    return 0;
}

// Attaches `count` style sets made by `make`, ten cells to a row; the seconds
// it took, or a negative number when some set was not distinct.
template <class Make>
double registerSets(CZVF& document, long long count, Make make)
{
    constexpr int kCols = 10;
    const long long rows = (count + kCols - 1) / kCols;
    auto* table = new CZVTable(static_cast<int>(rows), kCols);
    document.addTable(table);
    const auto start = std::chrono::steady_clock::now();
    long long registered = 0;
    for (long long i = 0; i < count; ++i) {
        CZVF_StyleAttributes* style = make(i);
        if (table->SetCellSa(static_cast<int>(i / kCols), static_cast<int>(i % kCols), style))
            ++registered;
        else
            delete style;
    }
    const double seconds = secondsSince(start);
    if (registered != count) {
        std::fprintf(stderr, "dez-bench: only %lld of %lld style sets were distinct\n", registered, count);
        return -1;
    }
    return seconds;
}

int benchStyles(long long count, const char* path)
{
    // Every set differs in its fill colour, so each one is its own style.
    double registerSeconds = 0;
    {
        CZVF document;
        registerSeconds = registerSets(document, count, [](long long i) {
            auto* style = new CZVF_StyleAttributes;
            style->SetFont_Bold(true);
            style->SetInterior_BackColor(static_cast<unsigned long>(i));
            return style;
        });
        if (registerSeconds < 0) return 1;
        SaveTimes saveTimes;
        if (!save(document, path, saveTimes)) return 1;
        std::printf("styles       %lld distinct sets, one per cell\n", count);
        std::printf("register     %.3f s\n", registerSeconds);
        printSave(saveTimes);
        std::printf("output       %lld bytes\n", fileSize(path));
    }

    // A heat map: a background colour and the complementary font colour.
    {
        CZVF document;
        const double heatSeconds = registerSets(document, count, [](long long i) {
            const auto colour = static_cast<unsigned long>(i % 0x1000000);
            auto* style = new CZVF_StyleAttributes;
            style->SetInterior_BackColor(colour);
            style->SetFont_Color(0xFFFFFF - colour);
            return style;
        });
        if (heatSeconds < 0) return 1;
        SaveTimes saveTimes;
        if (!save(document, path, saveTimes)) return 1;
        std::printf("heat map     %lld sets of a background and the complementary font colour\n", count);
        std::printf("heat register  %.3f s\n", heatSeconds);
        std::printf("heat save    %.3f s\n", saveTimes.seconds);
    }
    std::printf("peak RSS     %ld KiB\n", peakResidentKilobytes());
    std::printf("saved %s\n", path);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    long long first = 0;
    long long cols = 0;
    if (argc == 4 && std::strcmp(argv[1], "--styles") == 0 && parseCount(argv[2], first))
        return benchStyles(first, argv[3]);
    if (argc == 6 && std::strcmp(argv[4], "--to") == 0) {
        if (std::strcmp(argv[5], "discard") == 0)
            g_target = Target::Discard;
        else if (std::strcmp(argv[5], "string") == 0)
            g_target = Target::String;
        else
            argc = 0;
    }
    if ((argc == 4 || argc == 6) && parseCount(argv[1], first) && parseCount(argv[2], cols))
        return benchTable(first, cols, argv[3]);
    std::fprintf(stderr, "usage: dez-bench ROWS COLS OUT [--to discard|string]\n       dez-bench --styles COUNT OUT\n");
    return 2;
}
