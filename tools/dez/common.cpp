#include "common.h"

#include "platform/file.h"

#include <CLI/CLI.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dez::tool {

ReadOptions FileOptions::readOptions() const
{
    ReadOptions options;
    options.codePage = codePage;
    options.recover = recover;
    return options;
}

void addFileOptions(CLI::App& command, FileOptions& options, unsigned which, const std::string& outputHelp)
{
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
    static const std::string option = "ReadOptions::codePage";
    const std::size_t at = message.find(option);
    if (at != std::string::npos)
        message.replace(at, option.size(), "--code-page NAME");
    else if ((error.needsCodePage() || message.find("another code page") != std::string::npos)
             && message.find("--code-page") == std::string::npos)
        message += " (--code-page NAME)";
    return Failure(message);
}

namespace {

// The identity of a file: device and inode; false when it cannot be known.
bool identify(const std::string& path, struct stat& info)
{
    if (path == "-") return ::fstat(STDIN_FILENO, &info) == 0;
    return ::stat(path.c_str(), &info) == 0;
}

void refuseInputs(const struct stat& output, const std::string& outputName, const std::vector<std::string>& inputs)
{
    for (const std::string& input : inputs) {
        struct stat info {};
        if (identify(input, info) && info.st_dev == output.st_dev && info.st_ino == output.st_ino)
            throw Failure("the output " + outputName + " is the input "
                          + (input == "-" ? std::string("(standard input)") : input) + "; it would be destroyed");
    }
}

}  // namespace

Output::Output(const std::string& path, const std::vector<std::string>& inputs) : m_path(path)
{
    m_buffer.reserve(kBufferSize);
    struct stat info {};
    if (path.empty() || path == "-") {
        // Only a regular file can be both: a terminal or pipe on both sides is fine.
        if (::fstat(STDOUT_FILENO, &info) == 0 && S_ISREG(info.st_mode))
            refuseInputs(info, "(standard output)", inputs);
        return;
    }
    if (::stat(path.c_str(), &info) == 0) refuseInputs(info, path, inputs);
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
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Failure(std::string("cannot write to standard output: ") + std::strerror(errno));
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void Output::flush()
{
    if (m_buffer.empty()) return;
    send(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}

void Output::commit()
{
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
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/dez-spool-XXXXXX";
    m_fd = ::mkstemp(path.data());
    if (m_fd < 0)
        throw Failure("cannot make a temporary file in " + path.substr(0, path.rfind('/')) + ": "
                      + std::strerror(errno));
    ::unlink(path.c_str());
    m_buffer.reserve(kBufferSize);
}

Spool::~Spool()
{
    if (m_fd >= 0) ::close(m_fd);
}

void Spool::flush()
{
    const char* data = m_buffer.data();
    std::size_t size = m_buffer.size();
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Failure(std::string("cannot write a temporary file: ") + std::strerror(errno));
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    m_buffer.clear();
}

void Spool::clear()
{
    m_buffer.clear();
    if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0)
        throw Failure(std::string("cannot empty a temporary file: ") + std::strerror(errno));
}

void Spool::copyTo(Output& output)
{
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
    std::fprintf(stderr, "dez: warning: %s\n", message.c_str());
}

}  // namespace dez::tool

namespace dez::tool {

void warnAll(const std::vector<Warning>& warnings)
{
    for (const Warning& warning : warnings) warn(warning.toString());
}

}  // namespace dez::tool
