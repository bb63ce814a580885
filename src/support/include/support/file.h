// Byte sinks for the output writer: an in-memory file and a file that replaces
// its target only when everything was written.
#ifndef DEZ_SUPPORT_FILE_H
#define DEZ_SUPPORT_FILE_H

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
// Until commit succeeds the target is untouched, and no name the save made is
// left behind after any failure. A replacement is written unnamed where the
// file system allows it (else under a private temporary name), readable by
// the caller only; once its content is synced it takes the target's owner
// (where permitted), mode, access control list and user attributes, and only
// then gets a name. A new file gets mode 0666 narrowed by the umask and the
// directory's default access control list. In a directory with the sticky
// bit that others may write to, it follows no symbolic link and replaces no
// file that belongs to a user other than the caller and the directory's owner.
class SafeFile final : public OutputFile {
public:
    SafeFile() = default;
    ~SafeFile() override;
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // Checks the target and creates the new file. Throws FileError.
    void open(const std::string& path);
    // Instead of open(), for a writer that can only make a file by name:
    // checks the target and makes a directory beside it that only the caller
    // may enter. Returns the path of the file the writer must create, write
    // and close there before commit; it may keep temporary files of its own
    // in that directory. Throws FileError.
    std::string openForWriter(const std::string& path);
    void Write(const void* data, std::size_t size) override;
    // Syncs the new file, gives it the target's attributes, moves it over the
    // target and syncs the directory. Throws FileError; after a throw the
    // target is as it was, except after a failed directory sync of a
    // replacement, whose message says that the file was replaced.
    void commit();

private:
    void prepare(const std::string& path);
    void createNamed(const std::string& name, unsigned mode);
    void copyAttributes();
    std::string linkIntoPlace();
    void moveIntoPlace();
    [[noreturn]] void refuseForeignFile() const;
    void discard() noexcept;
    void paceWriteBack();

    std::string m_displayPath;   // as the caller named it, for messages
    std::string m_targetPath;    // the file to replace, links resolved
    std::string m_targetName;    // its name inside the directory
    std::string m_tempName;      // the new file's name in the directory while it has one
    int m_directory = -1;        // the target's directory
    int m_sourceDirectory = -1;  // the directory the new file is renamed from
    int m_private = -1;          // the directory made for a writer, if any
    std::string m_privateName;   // its name in the target's directory
    int m_fd = -1;
    long m_nameMax = 255;       // the directory's limit on the length of a name
    bool m_unnamed = false;     // the new file has no name yet (O_TMPFILE)
    bool m_replacing = false;   // the target existed when the save began
    unsigned m_targetMode = 0;  // its permission bits then
    unsigned long m_targetUid = 0, m_targetGid = 0;
    unsigned long long m_written = 0;        // bytes written to the new file so far
    unsigned long long m_writeBackFrom = 0;  // start of the range not yet sent to disk
    bool m_pacing = true;                    // false where the system cannot pace write-back
};

}  // namespace dez::platform

#endif
