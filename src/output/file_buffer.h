// CM_FileBuffer: the one writer every byte of the output passes through, and
// the element writer that gives the output its shape.
#ifndef DEZ_OUTPUT_FILE_BUFFER_H
#define DEZ_OUTPUT_FILE_BUFFER_H

#include "output/escape.h"
#include "platform/code_page.h"
#include "support/file.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace dez::output {

// Where an element's lines go, in spaces relative to the level of the element
// itself: its start tag, its children and its end tag.
struct Layout {
    int start;
    int children;
    int end;
};

// The usual layout: children one level (4 spaces) in.
inline constexpr Layout kNested {0, 4, 0};
// The format's two odd layouts, which existing files have and ours keep:
// a Table element starts one level deeper than its siblings and ends at their level;
inline constexpr Layout kTableLayout {4, 8, 0};
// t:Sheet keeps its children at its own level and ends one level left of its start.
inline constexpr Layout kSheetLayout {0, 0, -4};

}  // namespace dez::output

// Writes the file as whole lines of UTF-8, each indented to its element's
// level and ended by CR LF, into a bounded buffer whose full loads go to the
// file; memory stays bounded whatever the size of the output. Host texts take
// one way in: decoded from the document's code page to UTF-8, escaped, then
// appended (appendText). Markup is UTF-8 already and never passes a converter.
//
// Element writers never count spaces: element(), emptyElement() and
// textElement() write a start tag and its end tag at one level, with the
// children between them one level in, and restore the level afterwards.
//
// Errors have one path: the first failure (the file refusing bytes, memory)
// throws, and the exception ends the save.
class CM_FileBuffer {
public:
    static constexpr std::size_t kCapacity = std::size_t {1} << 20;

    // Host texts arrive in `codePage` ("" or "UTF-8" for UTF-8); with
    // `literalText` every "&" in them is written as "&amp;". Throws
    // std::runtime_error when the code page cannot be converted.
    explicit CM_FileBuffer(dez::platform::OutputFile& file, const std::string& codePage = std::string(),
                           bool literalText = false);
    CM_FileBuffer(const CM_FileBuffer&) = delete;
    CM_FileBuffer& operator=(const CM_FileBuffer&) = delete;

    // The attributes of a start tag or an empty tag, written as they are given.
    class Tag {
    public:
        // ` name="value"` with a value that is markup already (a number, a
        // fixed word, a style identifier).
        Tag& attribute(std::string_view name, std::string_view value)
        {
            m_out.append(" ", 1);
            m_out.append(name);
            m_out.append("=\"", 2);
            m_out.append(value);
            m_out.append("\"", 1);
            return *this;
        }
        Tag& attribute(std::string_view name, long long value)
        {
            m_out.append(" ", 1);
            m_out.append(name);
            m_out.append("=\"", 2);
            m_out.appendInt(value);
            m_out.append("\"", 1);
            return *this;
        }
        Tag& attribute(std::string_view name, int value) { return attribute(name, static_cast<long long>(value)); }
        Tag& attribute(std::string_view name, bool value) { return attribute(name, value ? "true" : "false"); }
        Tag& attribute(std::string_view name, const char* value) { return attribute(name, std::string_view(value)); }
        // ` name="value"` with a host text as the value.
        Tag& textAttribute(std::string_view name, std::string_view hostText)
        {
            m_out.append(" ", 1);
            m_out.append(name);
            m_out.append("=\"", 2);
            m_out.appendText(hostText, dez::output::XmlContext::Attribute);
            m_out.append("\"", 1);
            return *this;
        }
        // Unstyled rows, unstyled columns and head cells have always carried one
        // more space before their tag's end (" >", "  />"); files keep it.
        Tag& spaceBeforeEnd()
        {
            m_out.append(" ", 1);
            return *this;
        }

    private:
        friend class CM_FileBuffer;
        explicit Tag(CM_FileBuffer& out) : m_out(out) {}
        CM_FileBuffer& m_out;
    };

    // <name ...attributes>, the children, </name>, laid out by `layout`.
    template <class Attributes, class Children>
    void element(std::string_view name, dez::output::Layout layout, Attributes&& attributes, Children&& children)
    {
        beginLine(layout.start);
        startTag(name);
        Tag tag(*this);
        attributes(tag);
        append(">", 1);
        endLine();
        nested(layout.children, children);
        endTagLine(layout.end, name);
    }
    // The same, children one level in.
    template <class Attributes, class Children>
    void element(std::string_view name, Attributes&& attributes, Children&& children)
    {
        element(name, dez::output::kNested, attributes, children);
    }
    // The same without attributes.
    template <class Children>
    void element(std::string_view name, Children&& children)
    {
        element(
            name, dez::output::kNested, [](Tag&) {}, children);
    }

    // An element whose start tag is a fixed line of markup (`startLine`).
    template <class Children>
    void elementWithStartLine(std::string_view startLine, std::string_view name, Children&& children)
    {
        writeLine(startLine);
        nested(dez::output::kNested.children, children);
        endTagLine(dez::output::kNested.end, name);
    }

    // <name ...attributes />
    template <class Attributes>
    void emptyElement(std::string_view name, Attributes&& attributes)
    {
        beginLine(0);
        startTag(name);
        Tag tag(*this);
        attributes(tag);
        append(" />", 3);
        endLine();
    }
    void emptyElement(std::string_view name)
    {
        emptyElement(name, [](Tag&) {});
    }

    // <name ...attributes>text</name> on one line, with a host text.
    template <class Attributes>
    void textElement(std::string_view name, Attributes&& attributes, std::string_view hostText)
    {
        beginLine(0);
        startTag(name);
        Tag tag(*this);
        attributes(tag);
        append(">", 1);
        appendText(hostText, dez::output::XmlContext::Content);
        append("</", 2);
        append(name);
        append(">\r\n", 3);
    }
    void textElement(std::string_view name, std::string_view hostText)
    {
        textElement(
            name, [](Tag&) {}, hostText);
    }

    // One line of fixed markup at the current level.
    void writeLine(std::string_view markup)
    {
        beginLine(0);
        append(markup);
        endLine();
    }

    // A host text: decoded to UTF-8, escaped for `context`, appended.
    void appendText(std::string_view hostText, dez::output::XmlContext context)
    {
        const std::string_view utf8 = m_decoder.decode(hostText);
        dez::output::escapeInto(utf8, context, m_literalText,
                                [this](const char* data, std::size_t size) { append(data, size); });
    }
    // Host text of `length` bytes, as element content.
    void writeUTF8(const char* text, int length)
    {
        if (text && length > 0)
            appendText(std::string_view(text, static_cast<std::size_t>(length)), dez::output::XmlContext::Content);
    }

    // Sends whatever is buffered to the file. Call once, at the end.
    void flush();

private:
    static constexpr std::size_t kIndentBlock = 64;
    static constexpr char kIndentSpaces[kIndentBlock + 1] =
        "                                                                ";

    void startTag(std::string_view name)
    {
        append("<", 1);
        append(name);
    }
    void endTagLine(int shift, std::string_view name)
    {
        beginLine(shift);
        append("</", 2);
        append(name);
        append(">\r\n", 3);
    }
    template <class Children>
    void nested(int shift, Children&& children)
    {
        const int level = m_nIndent;
        m_nIndent += shift;
        children();
        m_nIndent = level;
    }

    // The indentation of a line `shift` spaces off the current level.
    void beginLine(int shift)
    {
        const int spaces = m_nIndent + shift;
        if (spaces <= 0) return;
        const auto indent = static_cast<std::size_t>(spaces);
        if (indent <= kIndentBlock && kCapacity - m_used >= kIndentBlock) {
            // A whole block of spaces goes in and only `indent` of them count:
            // a copy of fixed size is a few stores, one of varying size a call.
            std::memcpy(m_buffer.get() + m_used, kIndentSpaces, kIndentBlock);
            m_used += indent;
        } else {
            for (std::size_t left = indent; left > 0;) {
                const std::size_t piece = left < kIndentBlock ? left : kIndentBlock;
                append(kIndentSpaces, piece);
                left -= piece;
            }
        }
    }
    void endLine() { append("\r\n", 2); }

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
    void appendSlow(const char* data, std::size_t size);
    // Sends `count` bytes to the file; throws what the file throws.
    void write(const void* bytes, std::size_t count);

    int m_nIndent = 0;                   // spaces before a line at the current level
    dez::platform::OutputFile* m_pFile;  // not owned
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
    dez::platform::TextDecoder m_decoder;
    bool m_literalText;
};

#endif
