#include "output/file_buffer.h"

#include <algorithm>
#include <charconv>

CM_FileBuffer::CM_FileBuffer(dez::platform::OutputFile& file, const std::string& codePage, bool literalText)
    : m_pFile(&file), m_buffer(new char[kCapacity]), m_decoder(codePage), m_literalText(literalText)
{
}

void CM_FileBuffer::appendInt(long long value)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    append(digits, static_cast<std::size_t>(result.ptr - digits));
}

void CM_FileBuffer::appendSlow(const char* data, std::size_t size)
{
    while (size > 0) {
        if (m_used == kCapacity) flush();
        const std::size_t take = std::min(size, kCapacity - m_used);
        std::memcpy(m_buffer.get() + m_used, data, take);
        m_used += take;
        data += take;
        size -= take;
    }
}

void CM_FileBuffer::write(const void* bytes, std::size_t count)
{
    m_pFile->Write(bytes, count);
}

void CM_FileBuffer::flush()
{
    if (m_used == 0) return;
    write(m_buffer.get(), m_used);
    m_used = 0;
}
