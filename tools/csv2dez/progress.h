// Progress on stderr while csv2dez reads and saves.
#ifndef CSV2DEZ_PROGRESS_H
#define CSV2DEZ_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <string>

namespace csv2dez {

// Redraws one status line at most ten times a second: a bar with the percent
// of the input bytes when their total is known, and the rows read. A
// disabled meter prints nothing at all.
class Progress {
public:
    // `program` starts every line; `totalBytes` 0 means the size of the
    // input is unknown (a pipe).
    Progress(std::string program, bool enabled, std::uint64_t totalBytes);

    // `bytes` and `rows` count what was read so far from the current input.
    void reading(std::uint64_t bytes, long long rows);
    // For work that reads its input more than once: "pass 1 of 2" and a bar
    // of `bytes` in `totalBytes` (0: unknown, the bytes are counted instead).
    void pass(int pass, int passes, std::uint64_t bytes, std::uint64_t totalBytes);
    // Adds a finished input to the counts shown for the ones after it.
    void inputDone(std::uint64_t bytes, long long rows);
    // Prints one line of its own, e.g. a warning, without breaking the status line.
    void message(const std::string& line);
    // The same, for a line that belongs with the progress: only when it is shown.
    void note(const std::string& line);
    void saving(const std::string& path);
    // Replaces the status line with a summary of the saved document.
    void saved(const std::string& path, std::size_t tables, long long rows);
    // Clears the status line so that a message can take its place.
    void clear();

private:
    void draw(const std::string& line);

    std::string m_program;
    bool m_enabled;
    std::uint64_t m_totalBytes;
    std::uint64_t m_bytesBefore = 0;
    long long m_rowsBefore = 0;
    std::chrono::steady_clock::time_point m_lastDraw;
    bool m_drawn = false;
    int m_pass = 0;
};

// True when progress belongs on stderr: it is a terminal and not silenced.
bool progressWanted(bool quiet);

}  // namespace csv2dez

#endif
