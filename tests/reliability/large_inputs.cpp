// dez_large_inputs [OUT_DIR]: saves a table of 10,000,000 cells and a table
// whose one cell holds a 100 MB text, checks both files, and prints for each
// the seconds to build and to save, the file size and the peak resident
// memory. Each case runs in a process of its own so that the peaks stay apart.
// Exit status 0 only when both files check out.
#include <dez/dez.h>

#include "output/escape.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long peakRssMiB()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// What a streaming pass over a saved file finds.
struct FileFacts {
    long long size = 0;
    long long cells = 0;           // "<t:Cell" occurrences
    long long firstCellText = -1;  // bytes between the first "<t:Cell>" and its "</t:Cell>"
    bool endsWithRoot = false;     // the last line is "</DocRoot>"
};

FileFacts scan(const std::string& path)
{
    static constexpr std::string_view kCell = "<t:Cell";
    static constexpr std::string_view kOpen = "<t:Cell>";
    static constexpr std::string_view kClose = "</t:Cell>";
    FileFacts facts;
    std::ifstream in(path, std::ios::binary);
    std::string window;  // the last few bytes of the previous chunk, then the new chunk
    std::string chunk(1 << 20, '\0');
    long long windowStart = 0;  // file offset of window[0]
    long long openEnd = -1;
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0) break;
        facts.size += static_cast<long long>(got);
        const std::size_t carried = window.size();
        window.append(chunk.data(), got);
        // Count matches that end in the new bytes only.
        for (std::size_t at = window.find(kCell); at != std::string::npos; at = window.find(kCell, at + 1))
            if (at + kCell.size() > carried) ++facts.cells;
        if (facts.firstCellText < 0) {
            if (openEnd < 0) {
                const std::size_t at = window.find(kOpen);
                if (at != std::string::npos) openEnd = windowStart + static_cast<long long>(at + kOpen.size());
            }
            if (openEnd >= 0) {
                const std::size_t from = openEnd > windowStart ? static_cast<std::size_t>(openEnd - windowStart) : 0;
                const std::size_t at = window.find(kClose, from);
                if (at != std::string::npos) facts.firstCellText = windowStart + static_cast<long long>(at) - openEnd;
            }
        }
        const std::size_t keep = std::min<std::size_t>(window.size(), 16);
        windowStart += static_cast<long long>(window.size() - keep);
        window.erase(0, window.size() - keep);
    }
    facts.endsWithRoot = window.size() >= 12 && window.compare(window.size() - 12, 12, "</DocRoot>\r\n") == 0;
    return facts;
}

// xmllint's streaming reader, when installed; true when the file is well-formed or xmllint is missing.
bool wellFormed(const std::string& path, const char* label)
{
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
        std::printf("%s: xmllint not found, byte checks only\n", label);
        return true;
    }
    const auto start = Clock::now();
    const bool ok = std::system(("xmllint --stream --huge --noout '" + path + "'").c_str()) == 0;
    std::printf("%s: xmllint --stream %s in %.1f s\n", label, ok ? "ok" : "FAILED", secondsSince(start));
    return ok;
}

bool saveAndReport(CZVF& document, const std::string& path, const char* label, double buildSeconds)
{
    const auto start = Clock::now();
    const bool saved = document.SaveAsDEZ(path.c_str());
    const double saveSeconds = secondsSince(start);
    if (!saved) {
        std::printf("%s: save failed: %s\n", label, document.getLastError());
        return false;
    }
    std::printf("%s: build %.2f s, save %.2f s, peak RSS %ld MiB\n", label, buildSeconds, saveSeconds, peakRssMiB());
    return true;
}

// 100,000 rows of 100 cells, each with its own short text.
bool manyCells(const std::string& dir)
{
    constexpr int kRows = 100000;
    constexpr int kCols = 100;
    const std::string path = dir + "/large_cells.xml";
    const auto start = Clock::now();
    CZVF document;
    auto* table = new CZVTable(kRows, kCols);
    char text[32];
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kCols; ++column) {
            std::snprintf(text, sizeof text, "%d:%d", row, column);
            table->setCellText(row, column, text);
        }
    document.addTable(table);
    if (!saveAndReport(document, path, "10,000,000 cells", secondsSince(start))) return false;

    const FileFacts facts = scan(path);
    const bool ok = facts.cells == static_cast<long long>(kRows) * kCols && facts.endsWithRoot
                    && wellFormed(path, "10,000,000 cells");
    std::printf("10,000,000 cells: %lld bytes, %lld cells found, %s\n", facts.size, facts.cells, ok ? "ok" : "WRONG");
    ::unlink(path.c_str());
    return ok;
}

// One cell holding 100,000,000 bytes of mixed text, some of which needs escaping.
bool hugeText(const std::string& dir)
{
    constexpr std::size_t kSize = 100000000;
    const std::string path = dir + "/large_text.xml";
    const auto start = Clock::now();
    static constexpr std::string_view kPiece =
        "plain words, Z\xC3\xBCrich & <Gen\xC3\xA8ve> \xE6\x9D\xB1\xE4\xBA\xAC; ";
    std::string text;
    text.reserve(kSize);
    while (text.size() + kPiece.size() <= kSize) text += kPiece;
    text.append(kSize - text.size(), 'x');
    std::size_t escapedSize = 0;  // counted, not built, so the peak memory is the library's
    dez::output::escapeInto(text, dez::output::XmlContext::Content,
                            [&escapedSize](const char*, std::size_t size) { escapedSize += size; });

    CZVF document;
    auto* table = new CZVTable(1, 1);
    table->setCellText(0, 0, CString(std::move(text)));
    document.addTable(table);
    if (!saveAndReport(document, path, "100 MB cell", secondsSince(start))) return false;

    const FileFacts facts = scan(path);
    const bool ok = facts.cells == 1 && facts.firstCellText == static_cast<long long>(escapedSize) && facts.endsWithRoot
                    && wellFormed(path, "100 MB cell");
    std::printf("100 MB cell: %lld bytes, cell text %lld bytes (expected %zu), %s\n", facts.size, facts.firstCellText,
                escapedSize, ok ? "ok" : "WRONG");
    ::unlink(path.c_str());
    return ok;
}

// Runs `run` in a child process; true when it succeeded.
bool inChild(bool (*run)(const std::string&), const std::string& dir)
{
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        const bool ok = run(dir);
        std::fflush(stdout);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = argc > 1 ? argv[1] : tmp && *tmp ? tmp : "/tmp";
    const bool cells = inChild(manyCells, dir);
    const bool text = inChild(hugeText, dir);
    return cells && text ? 0 : 1;
}
