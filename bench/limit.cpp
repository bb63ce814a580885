// limit ROWS COLS OUT: writes the very bytes dez-bench saves for a ROWS x COLS
// table, as fast as this machine allows: every line is appended with memcpy to
// one buffer allocated up front, and the whole file goes out with one write
// followed by one fsync. Nothing is validated, escaped, converted or kept
// apart from the bytes themselves, so no writer of this output can be faster;
// bench/compare measures dez against it.
//
// Prints the seconds to generate, to write and to fsync, the size of the file
// and the peak resident memory.
#include "cell_text.h"

#include <sys/resource.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// The constant pieces of the output, in file order: the frame up to the timestamp, the styles and
// table start, the column lines, the row wrappers, the cell pieces and the closing frame. Each
// keeps its NUL, so sizeof is its length plus one.
constexpr char kFrameHead[] =
    "<?xml version=\"1.0\"?>\r\n"
    "<DocRoot xmlns:c=\"http://dez.invalid/Common\" xmlns:f=\"http://dez.invalid/Form\" "
    "xmlns:t=\"http://dez.invalid/Table\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"  version=\"\">\r\n"
    "    <DocInfo>\r\n"
    "        <c:Created></c:Created>\r\n"
    "        <c:Company></c:Company>\r\n"
    "        <c:LastModified>";
constexpr char kStylesAndTable[] =
    "</c:LastModified>\r\n"
    "    </DocInfo>\r\n"
    "    <Styles>\r\n"
    "        <c:Style id=\"s0\">\r\n"
    "            <c:Font bold=\"true\" />\r\n"
    "        </c:Style>\r\n"
    "        <c:Style id=\"s1\">\r\n"
    "            <c:Interior color=\"#ffffcc\" />\r\n"
    "        </c:Style>\r\n"
    "    </Styles>\r\n"
    "        <Table id=\"ID100000\">\r\n"
    "            <t:DataStyles />\r\n"
    "            <t:Sheet t:name=\"NotSupportedInThisVersion\">\r\n"
    "            <t:Table t:rowHeight=\"20\" t:headRowHeight=\"22\" t:columnWidth=\"100\">\r\n"
    "                <t:ColumnGroup>\r\n";
constexpr char kStyledColumn[] =
    "                    <t:Column t:width=\"-1\" t:mergeable=\"true\" t:group=\"false\" t:resizeable=\"true\" "
    "t:moveable=\"true\" t:styleID=\"s1\" />\r\n";
constexpr char kColumn[] =
    "                    <t:Column t:width=\"-1\" t:mergeable=\"true\" t:group=\"false\" t:resizeable=\"true\" "
    "t:moveable=\"true\"  />\r\n";
constexpr char kColumnsEnd[] = "                </t:ColumnGroup>\r\n";
constexpr char kHeadStart[] =
    "                <t:Head>\r\n"
    "                    <t:Row t:mergeable=\"true\" t:resizeable=\"true\" t:height=\"-1\" t:styleID=\"s0\">\r\n";
constexpr char kHeadEnd[] =
    "                    </t:Row>\r\n"
    "                </t:Head>\r\n";
constexpr char kBodyStart[] = "                <t:Body>\r\n";
constexpr char kRowStart[] =
    "                    <t:Row t:mergeable=\"true\" t:resizeable=\"true\" t:height=\"-1\" >\r\n";
constexpr char kRowEnd[] = "                    </t:Row>\r\n";
constexpr char kHeadCellStart[] = "                        <t:Cell >r";
constexpr char kCellStart[] = "                        <t:Cell>r";
constexpr char kCellEnd[] = "</t:Cell>\r\n";
constexpr char kFrameTail[] =
    "                </t:Body>\r\n"
    "            </t:Table>\r\n"
    "            <t:SheetOptions>\r\n"
    "                <t:GridLine t:headVertical=\"true\" t:headHorizon=\"true\" t:bodyVertical=\"true\" "
    "t:bodyHorizon=\"true\" />\r\n"
    "                <t:PrintInfo />\r\n"
    "                <t:ActiveCell t:row=\"-1\" t:column=\"-1\" />\r\n"
    "                <t:Selections />\r\n"
    "                <t:MergeBlocks />\r\n"
    "            </t:SheetOptions>\r\n"
    "        </t:Sheet>\r\n"
    "    </Table>\r\n"
    "</DocRoot>\r\n";

// Copies a literal without its terminating NUL (N - 1 bytes) and returns the position after it. No
// bounds are checked, so the capacity computed in main must cover every byte.
template <std::size_t N>
char* put(char* at, const char (&text)[N])
{
    std::memcpy(at, text, N - 1);
    return at + N - 1;
}

// Copies a run whose size is known only at run time, such as the timestamp or formatted digits.
char* put(char* at, const char* text, std::size_t size)
{
    std::memcpy(at, text, size);
    return at + size;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Accepts only a whole decimal string from 0 to INT_MAX, so "12x", "" and "-1" all fail.
bool parseCount(const char* text, long long& value)
{
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && value >= 0 && value <= INT_MAX;
}

}  // namespace

int main(int argc, char** argv)
{
    long long rows = 0;
    long long cols = 0;
    // Zero rows or columns are refused because the layout always writes one head row and one
    // styled column.
    if (argc != 4 || !parseCount(argv[1], rows) || !parseCount(argv[2], cols) || rows < 1 || cols < 1) {
        std::fprintf(stderr, "usage: limit ROWS COLS OUT (ROWS and COLS at least 1)\n");
        return 2;
    }

    const auto generateStart = std::chrono::steady_clock::now();
    // An upper bound; pages past the end are never touched and so never used.
    const std::size_t lineBound = sizeof kHeadCellStart + 2 * 11 + 1 + sizeof kCellEnd;
    // lineBound covers the longest cell line: the head cell start, the 'c', two numbers of up to
    // 11 characters and the cell end. The capacity adds 64 KiB for the fixed frame, a column line
    // and a cell line per column, a row start and end per row, and a cell line per cell.
    const std::size_t capacity = 64 * 1024 + static_cast<std::size_t>(cols) * (sizeof kColumn + lineBound)
                                 + static_cast<std::size_t>(rows) * (sizeof kRowStart + sizeof kRowEnd)
                                 + static_cast<std::size_t>(rows * cols) * lineBound;
    char* const buffer = static_cast<char*>(std::malloc(capacity));
    if (!buffer) {
        std::fprintf(stderr, "limit: out of memory\n");
        return 1;
    }

    char* at = put(buffer, kFrameHead);
    char stamp[64];
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    // strftime returns the characters written without the NUL, or 0 when they do not fit, so put
    // copies exactly the timestamp.
    at = put(at, stamp, std::strftime(stamp, sizeof stamp, "%m/%d/%y %H:%M:%S", &local));
    at = put(at, kStylesAndTable);
    at = put(at, kStyledColumn);
    for (long long col = 1; col < cols; ++col) at = put(at, kColumn);
    at = put(at, kColumnsEnd);

    // Column numbers are formatted once, each followed by the cell's end.
    struct Tail {
        char text[40];
        std::size_t size;
    };
    // Each column's "c<col></t:Cell>\r\n" is built once instead of rows x cols times. Forty bytes
    // hold the 'c', up to 10 digits and the 11-byte cell end.
    Tail* tails = static_cast<Tail*>(std::malloc(static_cast<std::size_t>(cols) * sizeof(Tail)));
    if (!tails) {
        std::fprintf(stderr, "limit: out of memory\n");
        return 1;
    }
    for (long long col = 0; col < cols; ++col) {
        Tail& tail = tails[col];
        tail.text[0] = 'c';
        // For col 3, the text becomes "c3" with size 2; the cell end is then appended and size
        // grows by its length.
        tail.size = static_cast<std::size_t>(bench::putDigits(tail.text + 1, col) - tail.text);
        std::memcpy(tail.text + tail.size, kCellEnd, sizeof kCellEnd - 1);
        tail.size += sizeof kCellEnd - 1;
    }

    char rowDigits[24];
    // Row 0 becomes the head row with style s0. Every later row goes into the body, whose opening
    // tag is written just before row 1.
    for (long long row = 0; row < rows; ++row) {
        const bool head = row == 0;
        if (head) {
            at = put(at, kHeadStart);
        } else {
            if (row == 1) at = put(at, kBodyStart);
            at = put(at, kRowStart);
        }
        // The row number is formatted once per row and reused for each cell. Row 12, col 3
        // therefore writes the cell start, then "12", then "c3</t:Cell>\r\n", giving r12c3.
        const auto rowSize = static_cast<std::size_t>(bench::putDigits(rowDigits, row) - rowDigits);
        for (long long col = 0; col < cols; ++col) {
            at = head ? put(at, kHeadCellStart) : put(at, kCellStart);
            at = put(at, rowDigits, rowSize);
            at = put(at, tails[col].text, tails[col].size);
        }
        at = head ? put(at, kHeadEnd) : put(at, kRowEnd);
    }
    // With a single row no body row ran, so the body opening is written here to pair with the
    // closing tag in the frame tail.
    if (rows == 1) at = put(at, kBodyStart);
    at = put(at, kFrameTail);
    const std::size_t size = static_cast<std::size_t>(at - buffer);
    const double generateSeconds = secondsSince(generateStart);

    // This timer covers only handing the bytes to the kernel; fsync is timed separately.
    const auto writeStart = std::chrono::steady_clock::now();
    const int fd = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        std::perror("limit: open");
        return 1;
    }
    // write may take fewer bytes than asked, so the loop advances by each call's count until the
    // whole buffer is out.
    for (const char* left = buffer; left < at;) {
        const ssize_t n = ::write(fd, left, static_cast<std::size_t>(at - left));
        if (n < 0) {
            std::perror("limit: write");
            return 1;
        }
        left += n;
    }
    const double writeSeconds = secondsSince(writeStart);

    const auto syncStart = std::chrono::steady_clock::now();
    // fsync waits until the data reaches storage. A failing close is reported under the same
    // label.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        std::perror("limit: fsync");
        return 1;
    }
    const double syncSeconds = secondsSince(syncStart);

    rusage usage {};
    // ru_maxrss is a peak, so it includes every page of the output buffer touched while
    // generating.
    getrusage(RUSAGE_SELF, &usage);
    std::printf("generate     %.3f s\n", generateSeconds);
    std::printf("write        %.3f s\n", writeSeconds);
    std::printf("fsync        %.3f s\n", syncSeconds);
    std::printf("output       %zu bytes\n", size);
    std::printf("peak RSS     %ld KiB\n", usage.ru_maxrss);
    std::free(tails);
    std::free(buffer);
    return 0;
}
