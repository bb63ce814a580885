// What every dez subcommand shares: the common options, the errors that set
// the exit status, and the output that refuses to overwrite an input.
//
// A subcommand is a pair of files, to_html.{h,cpp} and so on, that declares
// one function `void addX(CLI::App& app)`. It adds its subcommand to `app`,
// adds the common options with addFileOptions(), and does its work in the
// subcommand's callback. Errors are thrown: Failure (exit 1) or UsageError
// (exit 2); main() prints them as one line on stderr.
#ifndef DEZ_TOOL_COMMON_H
#define DEZ_TOOL_COMMON_H

#include <dez/read.h>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace dez::platform {
class SafeFile;
}

namespace dez::tool {

enum ExitStatus {
    ExitSuccess = 0,
    ExitFailure = 1,
    ExitUsage = 2
};

// Ends the command with `status` after it has said what it had to.
struct ExitWith {
    int status;
};

// Something went wrong with the input or the output: exit 1.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The command line asks for something that cannot be done as given, or
// leaves a choice to the user: exit 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The options most subcommands take. FILE is "-" for standard input; an
// empty output or "-" means standard output.
struct FileOptions {
    std::vector<std::string> files;
    std::string output;
    std::string codePage;
    bool recover = false;
    bool quiet = false;

    // The reading options; on a terminal and without -q they show the
    // reading's progress on stderr.
    ReadOptions readOptions() const;
};

// Which of the common options a subcommand takes.
enum FileOptionSet : unsigned {
    OneFile = 1u,       // FILE (exactly one); otherwise FILE... (one or more)
    WithOutput = 2u,    // -o, --output OUT
    WithCodePage = 4u,  // --code-page NAME
    WithRecover = 8u,   // --recover
    ReadingOptions = WithCodePage | WithRecover,
};

// Adds FILE (or FILE...), -q/--quiet and the chosen options to `command`,
// bound to `options`.
void addFileOptions(CLI::App& command, FileOptions& options, unsigned which,
                    const std::string& outputHelp = "Output file; - or none: standard output");

// The reader's error as the command says it: the reader's words, with the
// command's own switch where the reader names its option for a code page.
Failure readFailure(const ReadError& error);

// Opens a document for reading; a ReadError becomes a readFailure().
inline Reader openReader(const std::string& file, const ReadOptions& options)
{
    try {
        return Reader::open(file, options);
    } catch (const ReadError& error) {
        throw readFailure(error);
    }
}

// Opens a document through the table view, as openReader() does.
inline TableView openView(const std::string& file, const ReadOptions& options, const ViewOptions& view = {})
{
    return TableView(openReader(file, options), view);
}

// Where a subcommand writes: standard output, or a file written through the
// library's safe file (a temporary file beside the target, synced and renamed
// over it by commit(); nothing is left behind when commit() is never reached).
// The output is refused (Failure) when it is one of `inputs`: the same device
// and inode, "-" meaning standard input. Standard output is checked too when
// it is a regular file.
class Output {
public:
    Output(const std::string& path, const std::vector<std::string>& inputs);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void write(std::string_view bytes)
    {
        if (m_buffer.size() + bytes.size() > kBufferSize) flush();
        if (bytes.size() >= kBufferSize)
            send(bytes.data(), bytes.size());
        else
            m_buffer.append(bytes);
    }
    Output& operator<<(std::string_view bytes)
    {
        write(bytes);
        return *this;
    }
    // Writes what is buffered and, for a file, replaces the target.
    void commit();
    bool toStdout() const { return m_file == nullptr; }

private:
    static constexpr std::size_t kBufferSize = 1 << 16;
    void flush();
    void send(const char* data, std::size_t size);

    std::string m_path;
    std::unique_ptr<platform::SafeFile> m_file;  // null: standard output
    std::string m_buffer;
};

// Bytes held in an unlinked temporary file ($TMPDIR or /tmp) until they are
// known to be wanted: a page's head that depends on its body, a table chosen
// only once every table has been seen.
class Spool {
public:
    Spool();
    ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    void write(std::string_view bytes)
    {
        if (m_buffer.size() + bytes.size() > kBufferSize) flush();
        m_buffer.append(bytes);
    }
    Spool& operator<<(std::string_view bytes)
    {
        write(bytes);
        return *this;
    }
    // Drops everything written so far.
    void clear();
    // Writes everything to `output`.
    void copyTo(Output& output);

private:
    static constexpr std::size_t kBufferSize = 1 << 16;
    void flush();

    int m_fd = -1;
    std::string m_buffer;
};

// Takes the progress line off stderr, so that a message can follow; main()
// calls it before the command ends.
void endProgress();

// Prints "dez: warning: message" on stderr.
void warn(const std::string& message);
// Prints warnings as "dez: warning: FILE:LINE:COLUMN: message".
void warnAll(const std::vector<Warning>& warnings);

}  // namespace dez::tool

#endif
