// CM_FileBuffer: the one writer every byte of the output passes through.
#ifndef DEZ_OUTPUT_FILE_BUFFER_H
#define DEZ_OUTPUT_FILE_BUFFER_H

#include "output/escape.h"
#include "platform/code_page.h"
#include "platform/file.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

// Writes whole lines, indented by m_nIndent spaces and ended by CR LF, into a
// bounded buffer of code-page text; full buffers are converted to UTF-8 and
// sent to m_pFile, so memory stays bounded whatever the size of the output.
// The first failure (a write, a conversion, memory) is remembered; later
// output is dropped and failed() tells the save.
class CM_FileBuffer {
public:
    static constexpr std::size_t kCapacity = std::size_t{1} << 20;

    // Text arrives in `codePage` ("" or "UTF-8" for UTF-8). Throws
    // std::runtime_error when the code page cannot be converted.
    explicit CM_FileBuffer(const std::string& codePage = std::string());
    ~CM_FileBuffer();
    CM_FileBuffer(const CM_FileBuffer&) = delete;
    CM_FileBuffer& operator=(const CM_FileBuffer&) = delete;

    int m_nIndent = 0;                              // spaces before each line
    dez::platform::OutputFile* m_pFile = nullptr;   // not owned
    bool m_bLiteralText = false;                    // appendEscaped writes every "&" as "&amp;"

    // Sends bytes straight to m_pFile; false (and remembered) when it failed.
    bool write(const void* bytes, unsigned count);
    // Converts code-page text to UTF-8 and writes it.
    bool writeUTF8(const char* text, int length);
    // m_nIndent spaces; valid until the next call.
    const char* getIndentStr();
    // One line: indentation, the text, CR LF. A null or empty text writes nothing.
    void writeLine(const char* text);

    // The pieces of one line, for writers that build lines without formatting.
    void beginLine()
    {
        if (m_nIndent <= 0) return;
        const auto indent = static_cast<std::size_t>(m_nIndent);
        if (indent <= kIndentBlock && kCapacity - m_used >= kIndentBlock) {
            // A whole block of spaces goes in and only `indent` of them count:
            // a copy of fixed size is a few stores, one of varying size a call.
            std::memcpy(m_buffer.get() + m_used, kIndentSpaces, kIndentBlock);
            m_used += indent;
        } else {
            beginWideLine();
        }
    }
    void append(const char* data, std::size_t size)
    {
        if (size <= kCapacity - m_used) {
            std::memcpy(m_buffer.get() + m_used, data, size);
            m_used += size;
        } else {
            appendSlow(data, size);
        }
    }
    void append(std::string_view text) { append(text.data(), text.size()); }
    void appendInt(long long value);
    void appendEscaped(std::string_view text, dez::output::XmlContext context);
    void endLine() { append("\r\n", 2); }

    // Converts and writes everything still buffered. Call once, at the end.
    bool flush();

    bool failed() const { return !m_error.empty(); }
    // What failed first, as one line; empty while nothing failed.
    const std::string& lastError() const { return m_error; }
    // Records a failure found by the caller (only the first one is kept).
    void fail(const std::string& message);

private:
    static constexpr std::size_t kIndentBlock = 64;
    static constexpr char kIndentSpaces[kIndentBlock + 1] =
        "                                                                ";

    void beginWideLine();
    void appendSlow(const char* data, std::size_t size);
    void drain();

    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
    dez::platform::Utf8Encoder m_encoder;
    std::string m_error;
    std::string m_wideIndent;
};

#endif
