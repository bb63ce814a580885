// Byte sinks for the output writer: an in-memory file and a file that replaces
// its target only when everything was written.
#ifndef DEZ_PLATFORM_FILE_H
#define DEZ_PLATFORM_FILE_H

#include <cstddef>
#include <stdexcept>
#include <string>

namespace dez::platform {

// A failed file operation; what() is one line ready for getLastError().
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the output writer sends finished bytes.
class OutputFile {
public:
    virtual ~OutputFile() = default;
    // Takes all `size` bytes or throws FileError.
    virtual void Write(const void* data, std::size_t size) = 0;
};

// Collects everything written in memory.
class MemoryFile final : public OutputFile {
public:
    void Write(const void* data, std::size_t size) override;
    const std::string& data() const { return m_data; }

private:
    std::string m_data;
};

// Writes a new file beside the target and moves it over the target on commit.
// Until commit succeeds the target is untouched; a SafeFile destroyed without
// a successful commit removes its temporary file.
class SafeFile final : public OutputFile {
public:
    SafeFile() = default;
    ~SafeFile() override;
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // Checks the target and creates the temporary file. Throws FileError.
    void open(const std::string& path);
    void Write(const void* data, std::size_t size) override;
    // Syncs the new file, renames it over the target and syncs the directory.
    // Throws FileError; after a throw the target is as it was.
    void commit();
    // The new file's path, for a writer that can only write to a file by
    // name (it must write the whole file there before commit).
    const std::string& temporaryPath() const { return m_tempPath; }

private:
    void discard() noexcept;
    void paceWriteBack();

    std::string m_displayPath;  // as the caller named it, for messages
    std::string m_targetPath;   // the file to replace, links resolved
    std::string m_tempPath;
    int m_fd = -1;
    unsigned long long m_written = 0;     // bytes written to the new file so far
    unsigned long long m_writeBackFrom = 0;  // start of the range not yet sent to disk
    bool m_pacing = true;                 // false where the system cannot pace write-back

};

}  // namespace dez::platform

#endif
