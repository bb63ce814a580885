/*
 * Collects output in a heap buffer of kCapacity bytes, sends each full load through the code-page
 * encoder to the file, and records the first failure as a message instead of letting it escape.
 * append fills the buffer, appendSlow drains it whenever it is full, and drain hands the bytes to
 * writeUTF8, which converts them and calls write. Once a failure is recorded, write and writeUTF8
 * return false and drop their bytes. flush comes last: it drains what is left, then writes
 * whatever the encoder still holds back.
 */
#include "output/file_buffer.h"

#include <charconv>
#include <new>

namespace {
constexpr char kSpaces[] =
    "                                                                "
    "                                                                ";
constexpr int kSpacesLength = static_cast<int>(sizeof kSpaces - 1);
}  // namespace

CM_FileBuffer::CM_FileBuffer(const std::string& codePage)
    : m_buffer(new char[kCapacity]), m_encoder(codePage)
{
}

CM_FileBuffer::~CM_FileBuffer() = default;

void CM_FileBuffer::fail(const std::string& message)
{
    // Only the first message is kept, so later errors caused by it do not hide the cause; an empty
    // message gets a generic one.
    if (m_error.empty()) m_error = message.empty() ? "cannot write the file" : message;
}

bool CM_FileBuffer::write(const void* bytes, unsigned count)
{
    if (failed()) return false;
    if (!m_pFile) {
        fail("cannot write: no file to write to");
        return false;
    }
    try {
        m_pFile->Write(bytes, count);
        return true;
    } catch (const std::bad_alloc&) {
        fail("cannot write the file: out of memory");
    } catch (const std::exception& error) {
        fail(error.what());
    }
    return false;
}

bool CM_FileBuffer::writeUTF8(const char* text, int length)
{
    if (failed()) return false;
    if (!text || length <= 0) return true;
    try {
        const std::string_view utf8 = m_encoder.convert(text, static_cast<std::size_t>(length));
        // Pieces stay far below 4 GiB: the buffer holds 1 MiB and UTF-8 at most triples it.
        return utf8.empty() || write(utf8.data(), static_cast<unsigned>(utf8.size()));
    } catch (const std::bad_alloc&) {
        fail("cannot convert the text to UTF-8: out of memory");
    }
    return false;
}

const char* CM_FileBuffer::getIndentStr()
{
    if (m_nIndent <= 0) return "";
    // Returns the last m_nIndent spaces of the block: with m_nIndent 3 the pointer starts three
    // characters before the terminating NUL.
    if (m_nIndent <= kSpacesLength) return kSpaces + (kSpacesLength - m_nIndent);
    // Wider indents are built in m_wideIndent, so the returned pointer is valid only until the
    // next call that reassigns it.
    m_wideIndent.assign(static_cast<std::size_t>(m_nIndent), ' ');
    return m_wideIndent.c_str();
}

void CM_FileBuffer::writeLine(const char* text)
{
    if (!text || !*text) return;
    beginLine();
    append(text, std::strlen(text));
    endLine();
}

// Indentation deeper than one block of spaces, or near the end of the buffer.
void CM_FileBuffer::beginWideLine()
{
    // Each pass writes at most one block of spaces, and the last pass writes whatever is left.
    for (int left = m_nIndent; left > 0; left -= kSpacesLength)
        append(kSpaces, static_cast<std::size_t>(left < kSpacesLength ? left : kSpacesLength));
}

void CM_FileBuffer::appendInt(long long value)
{
    // 24 characters hold any long long: at most 19 digits and a sign.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    append(digits, static_cast<std::size_t>(result.ptr - digits));
}

void CM_FileBuffer::appendEscaped(std::string_view text, dez::output::XmlContext context)
{
    dez::output::escapeInto(text, context, m_bLiteralText, [this](const char* data, std::size_t size) { append(data, size); });
}

void CM_FileBuffer::appendSlow(const char* data, std::size_t size)
{
    while (size > 0) {
        // The buffer is drained only when it is full, so every drain except the one in flush
        // carries a whole kCapacity load.
        if (m_used == kCapacity) drain();
        const std::size_t take = std::min(size, kCapacity - m_used);
        std::memcpy(m_buffer.get() + m_used, data, take);
        m_used += take;
        data += take;
        size -= take;
    }
}

void CM_FileBuffer::drain()
{
    // Whole buffers go out even after a failure is known; writeUTF8 drops them.
    writeUTF8(m_buffer.get(), static_cast<int>(m_used));
    // The buffer is reset even after a failed write, so appends keep working while their bytes are
    // dropped.
    m_used = 0;
}

bool CM_FileBuffer::flush()
{
    drain();
    if (!failed()) {
        // The encoder's held-back bytes are written only when nothing has failed.
        const std::string_view tail = m_encoder.finish();
        if (!tail.empty()) write(tail.data(), static_cast<unsigned>(tail.size()));
    }
    return !failed();
}
