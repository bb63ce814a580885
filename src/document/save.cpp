#include <dez/document.h>
#include <dez/table.h>

#include "document/format.h"
#include "output/file_buffer.h"
#include "platform/code_page.h"
#include "platform/file.h"

#include <algorithm>
#include <functional>
#include <new>
#include <string>

using dez::output::XmlContext;

namespace {

// One DocInfo line: <tag>text</tag> with the text escaped.
void writeInfoLine(CM_FileBuffer* out, const char* open, const CString& text, const char* close)
{
    out->beginLine();
    out->append(open);
    out->appendEscaped(text.view(), XmlContext::Content);
    out->append(close);
    out->endLine();
}

}  // namespace

namespace {

// Hands the document's bytes to a host's sink in pieces of at most the
// writer's buffer size; a refusal, or anything but std::bad_alloc the sink
// throws, becomes a FileError that ends the save.
class SinkFile final : public dez::platform::OutputFile {
public:
    using Sink = std::function<bool(const char*, std::size_t)>;
    explicit SinkFile(const Sink& sink) : m_sink(sink) {}

    void Write(const void* data, std::size_t size) override
    {
        const char* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const std::size_t piece = std::min(size, CM_FileBuffer::kCapacity);
            bool taken = false;
            try {
                taken = m_sink(bytes, piece);
            } catch (const std::bad_alloc&) {
                throw;  // memory ran out, whoever asked for it
            } catch (...) {
                taken = false;
            }
            if (!taken) throw dez::platform::FileError(kRefused);
            bytes += piece;
            size -= piece;
        }
    }

    static constexpr char kRefused[] = "cannot save: the sink refused the data";

private:
    const Sink& m_sink;
};

// Runs one save, turning whatever it throws into the document's last error;
// `name` says where the document was going in messages that have no other
// subject. Nothing here allocates before the save runs.
template <class Name, class Save>
bool guarded(CString& lastError, Name&& name, Save&& save)
{
    lastError.Empty();
    try {
        return save();
    } catch (const std::bad_alloc&) {
        lastError = "cannot save " + name() + ": out of memory";
    } catch (const std::exception& error) {
        lastError = error.what();
    } catch (...) {
        lastError = "cannot save " + name() + ": unexpected error";
    }
    return false;
}

}  // namespace

bool CZVF::SaveAsDEZ(const char* path)
{
    const char* const target = path ? path : "";
    const auto name = [target] { return "\"" + std::string(target) + "\""; };
    return guarded(m_strLastError, name, [&] {
        dez::platform::SafeFile file;
        file.open(target);
        if (!saveInto(file)) return false;
        file.commit();
        return true;
    });
}

bool CZVF::saveToString(std::string& out)
{
    return guarded(m_strLastError, [] { return std::string("to memory"); }, [&] {
        std::string bytes;
        const auto append = [&bytes](const char* data, std::size_t size) {
            bytes.append(data, size);
            return true;
        };
        const SinkFile::Sink sink = append;
        SinkFile file(sink);
        if (!saveInto(file)) return false;
        out.swap(bytes);
        return true;
    });
}

bool CZVF::saveTo(const std::function<bool(const char* data, std::size_t size)>& sink)
{
    return guarded(m_strLastError, [] { return std::string("to the sink"); }, [&] {
        if (!sink) {
            m_strLastError = "cannot save: no sink given";
            return false;
        }
        SinkFile file(sink);
        return saveInto(file);
    });
}

bool CZVF::saveInto(dez::platform::OutputFile& file)
{
    const std::string codePage =
        m_strCodePage.IsEmpty() ? dez::platform::defaultCodePage() : m_strCodePage.str();
    CM_FileBuffer out(codePage);
    out.m_bLiteralText = m_bLiteralText;
    out.m_pFile = &file;
    if (!saveDocument(&out)) {
        m_strLastError = out.lastError();
        return false;
    }
    return true;
}

// Streams the whole file in its final order; the caller commits it.
bool CZVF::saveDocument(CM_FileBuffer* out)
{
    CreateStyleID();
    save_Head(out);
    save_Styles(out);
    save_Content(out);
    out->writeLine("</DocRoot>");
    return out->flush();
}

void CZVF::save_Head(CM_FileBuffer* out)
{
    out->writeLine(dez::format::kDeclaration);
    out->writeLine(dez::format::kDocRootStart);
    out->m_nIndent += 4;
    out->writeLine("<DocInfo>");
    out->m_nIndent += 4;
    writeInfoLine(out, "<c:Created>", m_strCreated, "</c:Created>");
    writeInfoLine(out, "<c:Company>", m_strCompany, "</c:Company>");
    writeInfoLine(out, "<c:LastModified>", m_strLastModified, "</c:LastModified>");
    out->m_nIndent -= 4;
    out->writeLine("</DocInfo>");
    out->m_nIndent -= 4;
}

void CZVF::save_Content(CM_FileBuffer* out)
{
    const std::size_t count = m_tables.size();
    for (std::size_t i = 0; i < count; ++i) m_tables[i]->save(out);
}
