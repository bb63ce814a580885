// dez-read-bench stream FILE: reads FILE through the pull reader, row after
// row, and reports the time (the first pass included), the cells and bytes
// read and the peak memory of the process.
//
// dez-read-bench model FILE: reads FILE whole with readDocument and reports
// the time and the memory the model holds, per cell.
#include <dez/read.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Peak resident set size of this process; on Linux getrusage reports ru_maxrss in kilobytes, and
// this value never goes down.
long peakResidentKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Resident memory now, from /proc (the peak cannot go down, this can).
long residentKilobytes()
{
    // Scans the status file for the line that starts with "VmRSS:". std::stol skips the spaces
    // after the label and stops at " kB", so "VmRSS:    5120 kB" gives 5120. When no such line is
    // found, the result is -1.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Pulls tables one at a time and, inside each, rows until nextRow returns false. The same Table,
// Row and Section objects are passed to every call.
int stream(const char* path)
{
    const auto start = std::chrono::steady_clock::now();
    dez::Reader reader = dez::Reader::open(path);
    // Both timers start from the same point, so the read time printed below includes the open
    // time.
    const double openSeconds = secondsSince(start);
    long long tables = 0, rows = 0, cells = 0, textBytes = 0;
    std::size_t largestRow = 0;
    dez::Table table;
    dez::Row row;
    dez::Section section;
    while (reader.nextTable(table)) {
        ++tables;
        while (reader.nextRow(row, section)) {
            ++rows;
            std::size_t rowBytes = 0;
            for (const dez::Cell& cell : row.cells) rowBytes += cell.text.size();
            cells += static_cast<long long>(row.cells.size());
            textBytes += static_cast<long long>(rowBytes);
            // largestRow ends up as the most text bytes, summed over one row's cells, that any
            // single row held.
            if (rowBytes > largestRow) largestRow = rowBytes;
        }
    }
    const double seconds = secondsSince(start);
    std::printf("tables       %lld\n", tables);
    std::printf("rows         %lld\n", rows);
    std::printf("cells        %lld\n", cells);
    std::printf("text         %lld bytes\n", textBytes);
    std::printf("largest row  %zu bytes of text\n", largestRow);
    std::printf("open         %.3f s\n", openSeconds);
    std::printf("read         %.3f s\n", seconds);
    std::printf("warnings     %zu\n", reader.warnings().size());
    std::printf("peak RSS     %ld KiB\n", peakResidentKilobytes());
    return 0;
}

int model(const char* path)
{
    // Current resident memory is sampled before and after, not the peak, so the difference
    // reflects what is still resident once readDocument has returned the model.
    const long before = residentKilobytes();
    const auto start = std::chrono::steady_clock::now();
    const dez::Document document = dez::readDocument(path);
    const double seconds = secondsSince(start);
    const long after = residentKilobytes();
    long long cells = 0;
    // Cells of both head and body rows are summed across every table in the document.
    for (const dez::Table& table : document.tables) {
        for (const dez::Row& row : table.headRows) cells += static_cast<long long>(row.cells.size());
        for (const dez::Row& row : table.bodyRows) cells += static_cast<long long>(row.cells.size());
    }
    std::printf("cells        %lld\n", cells);
    std::printf("read         %.3f s\n", seconds);
    std::printf("model        %ld KiB\n", after - before);
    // The KiB difference is scaled to bytes per cell: 2000 KiB over 100000 cells prints 20.5. The
    // line is skipped when there are no cells, so there is no division by zero.
    if (cells > 0)
        std::printf("per cell     %.1f bytes resident for the model (Cell %zu bytes, Row %zu)\n",
                    static_cast<double>(after - before) * 1024.0 / static_cast<double>(cells), sizeof(dez::Cell),
                    sizeof(dez::Row));
    std::printf("peak RSS     %ld KiB\n", peakResidentKilobytes());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Only dez::ReadError is caught, and it gives exit status 1. Any other argument count or mode
    // falls through to the usage text and status 2.
    try {
        if (argc == 3 && std::strcmp(argv[1], "stream") == 0) return stream(argv[2]);
        if (argc == 3 && std::strcmp(argv[1], "model") == 0) return model(argv[2]);
    } catch (const dez::ReadError& error) {
        std::fprintf(stderr, "dez-read-bench: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: dez-read-bench stream FILE\n       dez-read-bench model FILE\n");
    return 2;
}
