/*
 * Draws one self-overwriting status line on stderr while inputs are read and the document is
 * saved. reading adds the totals of earlier inputs, which inputDone accumulates, to the current
 * input's counts, so the bar and the row count run across all inputs; pass shows a bar for each
 * pass instead. Redraws are limited to one per 100 ms, except for the first draw and, in pass, the
 * first draw of a new pass. m_drawn records whether a partial line is on screen, so message can
 * erase it before printing a whole line and saved can end it with a newline.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

namespace csv2dez {

namespace {

constexpr int kBarWidth = 24;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// 1234567 as "1,234,567".
std::string grouped(long long value)
{
    // Works on the magnitude and puts the sign back last, so no comma follows the minus. Inserting
    // from the right keeps the earlier offsets valid. Example: 1234567 has 7 digits, so commas go
    // in at offsets 4 and then 1.
    std::string digits = std::to_string(value < 0 ? -value : value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return value < 0 ? "-" + digits : digits;
}

}  // namespace

bool progressWanted(bool quiet)
{
    return !quiet && ::isatty(STDERR_FILENO) == 1;
}

Progress::Progress(std::string program, bool enabled, std::uint64_t totalBytes)
    : m_program(std::move(program)), m_enabled(enabled), m_totalBytes(totalBytes)
{
}

void Progress::reading(std::uint64_t bytes, long long rows)
{
    if (!m_enabled) return;
    bytes += m_bytesBefore;
    rows += m_rowsBefore;
    const auto now = std::chrono::steady_clock::now();
    if (m_drawn && now - m_lastDraw < kRedrawInterval) return;
    m_lastDraw = now;

    std::string line = m_program + ": ";
    if (m_totalBytes > 0) {
        // Bytes beyond the expected total are capped so the bar never overruns its width or 100%.
        // Example: 30 of 120 bytes fills 30*24/120 = 6 of 24 cells and shows 25%.
        const std::uint64_t done = bytes < m_totalBytes ? bytes : m_totalBytes;
        const int filled = static_cast<int>(done * kBarWidth / m_totalBytes);
        line += '[';
        line.append(static_cast<std::size_t>(filled), '#');
        line.append(static_cast<std::size_t>(kBarWidth - filled), '.');
        line += "] " + std::to_string(done * 100 / m_totalBytes) + "%  ";
    } else {
        line += "reading  ";
    }
    line += grouped(rows) + " rows";
    draw(line);
}

void Progress::pass(int pass, int passes, std::uint64_t bytes, std::uint64_t totalBytes)
{
    if (!m_enabled) return;
    const auto now = std::chrono::steady_clock::now();
    // A new pass number forces a redraw at once, so the pass label changes without waiting out the
    // interval.
    if (m_drawn && pass == m_pass && now - m_lastDraw < kRedrawInterval) return;
    m_lastDraw = now;
    m_pass = pass;

    std::string line = m_program + ": ";
    if (passes > 1) line += "pass " + std::to_string(pass) + " of " + std::to_string(passes) + "  ";
    if (totalBytes > 0) {
        const std::uint64_t done = bytes < totalBytes ? bytes : totalBytes;
        const int filled = static_cast<int>(done * kBarWidth / totalBytes);
        line += '[';
        line.append(static_cast<std::size_t>(filled), '#');
        line.append(static_cast<std::size_t>(kBarWidth - filled), '.');
        line += "] " + std::to_string(done * 100 / totalBytes) + "%  " + grouped(static_cast<long long>(done)) + " of "
                + grouped(static_cast<long long>(totalBytes)) + " bytes";
    } else {
        line += grouped(static_cast<long long>(bytes)) + " bytes";
    }
    draw(line);
}

void Progress::inputDone(std::uint64_t bytes, long long rows)
{
    m_bytesBefore += bytes;
    m_rowsBefore += rows;
}

void Progress::message(const std::string& line)
{
    clear();
    std::fprintf(stderr, "%s\n", line.c_str());
}

void Progress::note(const std::string& line)
{
    if (m_enabled) message(line);
}

void Progress::saving(const std::string& path)
{
    if (m_enabled) draw(m_program + ": saving " + path + " ...");
}

void Progress::saved(const std::string& path, std::size_t tables, long long rows)
{
    if (!m_enabled) return;
    draw(m_program + ": wrote " + path + " (" + grouped(static_cast<long long>(tables))
         + (tables == 1 ? " table, " : " tables, ") + grouped(rows) + " rows)");
    // The newline leaves the final line on screen; with m_drawn false, a later clear no longer
    // erases it.
    std::fputc('\n', stderr);
    m_drawn = false;
}

void Progress::clear()
{
    if (!m_enabled || !m_drawn) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_drawn = false;
}

void Progress::draw(const std::string& line)
{
    // Carriage return and erase-to-end-of-line keep everything on one line.
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
    m_drawn = true;
}

}  // namespace csv2dez
