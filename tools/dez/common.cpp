/*
 * Implements the shared pieces of the dez subcommands: reading options with an optional progress
 * callback, the common command-line options, reader errors reworded for the command line, and two
 * buffered byte sinks. Output gathers writes in a 64 KiB buffer and sends them either to standard
 * output or to a SafeFile, whose commit() replaces the target. Spool keeps bytes in a private
 * temporary file until copyTo() replays them into an Output. Errors from the platform layer are
 * rethrown as Failure, and warn() clears the progress line before it prints, so the two never
 * share a line on stderr.
 */
#include "common.h"

#include "support/file.h"
#include "support/io.h"

#include <progress.h>

#include <CLI/CLI.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dez::tool {

namespace {

// The one progress line of the command: drawn only where readOptions() asked for it.
csv2dez::Progress& progressLine()
{
    // A function-local static, so there is one progress line for the whole process, built on first
    // use; the reading callback and endProgress() both reach this same object.
    static csv2dez::Progress line("dez", true, 0);
    return line;
}

}  // namespace

ReadOptions FileOptions::readOptions() const
{
    ReadOptions options;
    options.codePage = codePage;
    options.recover = recover;
    // When progress is not wanted, options.progress stays empty and no line is ever drawn; a total
    // of zero or less is passed on as 0.
    if (csv2dez::progressWanted(quiet)) {
        options.progress = [](const ReadProgress& read) {
            progressLine().pass(read.pass, read.passes, static_cast<std::uint64_t>(read.bytesRead),
                                read.bytesTotal > 0 ? static_cast<std::uint64_t>(read.bytesTotal) : 0);
        };
    }
    return options;
}

void endProgress()
{
    progressLine().clear();
}

void addFileOptions(CLI::App& command, FileOptions& options, unsigned which, const std::string& outputHelp)
{
    // The single-file form binds to files[0], so the vector is sized first to give the option a
    // string to bind to; a command's run() can then use files.front().
    if (which & OneFile) {
        options.files.resize(1);
        command.add_option("FILE", options.files[0], "Document to read; - reads standard input")
            ->required()
            ->type_name("");
    } else {
        command.add_option("FILE", options.files, "Documents to read; - reads standard input")
            ->required()
            ->type_name("");
    }
    command.add_flag("-q,--quiet", options.quiet, "Show no progress, even on a terminal");
    if (which & WithOutput) command.add_option("-o,--output", options.output, outputHelp)->type_name("OUT");
    if (which & WithCodePage)
        command
            .add_option("--code-page", options.codePage,
                        "The file's code page when it is not UTF-8 (an iconv name, e.g. CP1252)")
            ->type_name("NAME");
    if (which & WithRecover)
        command.add_flag("--recover", options.recover,
                         "Read texts with a bare & or < literally, as files from older writers need");
}

Failure readFailure(const ReadError& error)
{
    std::string message = error.what();
    // Only the first occurrence is replaced, e.g. "set ReadOptions::codePage" becomes "set
    // --code-page NAME"; a message that speaks of another code page without naming the switch gets
    // the hint appended instead.
    static const std::string option = "ReadOptions::codePage";
    const std::size_t at = message.find(option);
    if (at != std::string::npos)
        message.replace(at, option.size(), "--code-page NAME");
    else if (message.find("another code page") != std::string::npos && message.find("--code-page") == std::string::npos)
        message += " (--code-page NAME)";
    return Failure(message);
}

Output::Output(const std::string& path, const std::vector<std::string>& inputs) : m_path(path)
{
    m_buffer.reserve(kBufferSize);
    // The clash is checked before anything is opened, so a refused output leaves the target
    // untouched; a result of inputs.size() or more means no input is the output.
    const std::size_t same = platform::inputThatIsTheOutput(path, inputs);
    if (same < inputs.size())
        throw Failure("the output " + (path.empty() || path == "-" ? std::string("(standard output)") : path)
                      + " is the input " + (inputs[same] == "-" ? std::string("(standard input)") : inputs[same])
                      + "; it would be destroyed");
    // For standard output m_file stays null, which is what toStdout() and send() test.
    if (path.empty() || path == "-") return;
    m_file = std::make_unique<platform::SafeFile>();
    try {
        m_file->open(path);
    } catch (const platform::FileError& error) {
        throw Failure(error.what());
    }
}

Output::~Output() = default;

void Output::send(const char* data, std::size_t size)
{
    if (m_file) {
        try {
            m_file->Write(data, size);
        } catch (const platform::FileError& error) {
            throw Failure(error.what());
        }
        return;
    }
    // writeAll returns an errno value, 0 on success, which is why it is passed to strerror.
    if (const int error = platform::writeAll(STDOUT_FILENO, data, size))
        throw Failure(std::string("cannot write to standard output: ") + std::strerror(error));
}

void Output::flush()
{
    if (m_buffer.empty()) return;
    send(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}

void Output::commit()
{
    // Flushing comes first so the buffered tail reaches the temporary file before it replaces the
    // target; for standard output commit() only flushes.
    flush();
    if (!m_file) return;
    try {
        m_file->commit();
    } catch (const platform::FileError& error) {
        throw Failure(error.what());
    }
}

Spool::Spool()
{
    m_fd = platform::openPrivateSpool();
    if (m_fd < 0)
        throw Failure("cannot make a temporary file in " + platform::temporaryDirectory() + ": "
                      + std::strerror(errno));
    m_buffer.reserve(kBufferSize);
}

Spool::~Spool()
{
    if (m_fd >= 0) ::close(m_fd);
}

void Spool::flush()
{
    if (const int error = platform::writeAll(m_fd, m_buffer.data(), m_buffer.size()))
        throw Failure(std::string("cannot write a temporary file: ") + std::strerror(error));
    m_buffer.clear();
}

void Spool::clear()
{
    m_buffer.clear();
    // Both the unflushed buffer and the file are emptied, and the offset is rewound so the next
    // flush writes from byte 0 again.
    if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0)
        throw Failure(std::string("cannot empty a temporary file: ") + std::strerror(errno));
}

void Spool::copyTo(Output& output)
{
    // Buffered bytes must reach the file before it is rewound and read back in 1 MiB chunks; a
    // read interrupted by a signal is retried.
    flush();
    if (::lseek(m_fd, 0, SEEK_SET) != 0)
        throw Failure(std::string("cannot read a temporary file: ") + std::strerror(errno));
    std::string chunk(1 << 20, '\0');
    for (;;) {
        const ssize_t n = ::read(m_fd, chunk.data(), chunk.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Failure(std::string("cannot read a temporary file: ") + std::strerror(errno));
        }
        if (n == 0) break;
        output.write(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
    }
    ::lseek(m_fd, 0, SEEK_END);
}

void warn(const std::string& message)
{
    // The progress line is taken down first so the warning starts on a line of its own.
    endProgress();
    std::fprintf(stderr, "dez: warning: %s\n", message.c_str());
}

}  // namespace dez::tool

namespace dez::tool {

void warnAll(const std::vector<Warning>& warnings)
{
    // Warnings are printed in the order the reader gave them, each through warn().
    for (const Warning& warning : warnings) warn(warning.toString());
}

}  // namespace dez::tool
