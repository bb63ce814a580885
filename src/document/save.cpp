#include <dez/document.h>
#include <dez/table.h>

#include "document/access.h"
#include "document/format.h"
#include "output/file_buffer.h"
#include "platform/code_page.h"
#include "support/file.h"

#include <algorithm>
#include <functional>
#include <new>
#include <string>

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

// Runs one save, turning whatever it throws into the document's last error.
// Messages that have no other subject name `path` when it is given, else
// `destination`; nothing is allocated for them before the save runs.
template <class Save>
bool guarded(CString& lastError, const char* path, const char* destination, Save&& save)
{
    lastError.Empty();
    const auto subject = [&] { return path ? "\"" + std::string(path) + "\"" : std::string(destination); };
    try {
        return save();
    } catch (const std::bad_alloc&) {
        lastError = "cannot save " + subject() + ": out of memory";
    } catch (const std::exception& error) {
        lastError = error.what();
    } catch (...) {
        lastError = "cannot save " + subject() + ": unexpected error";
    }
    return false;
}

}  // namespace

bool CZVF::SaveAsDEZ(const char* path)
{
    const char* const target = path ? path : "";
    return guarded(m_strLastError, target, nullptr, [&] {
        dez::platform::SafeFile file;
        file.open(target);
        saveInto(file);
        file.commit();
        return true;
    });
}

// Two passes: the first counts the bytes, so the string is allocated once at
// its final size. Growing it by doubling instead would copy the file several
// times over and, at its peak, hold it about three times.
bool CZVF::saveToString(std::string& out)
{
    return guarded(m_strLastError, nullptr, "to memory", [&] {
        std::size_t size = 0;
        const SinkFile::Sink count = [&size](const char*, std::size_t piece) {
            size += piece;
            return true;
        };
        SinkFile counter(count);
        saveInto(counter);

        std::string bytes;
        bytes.reserve(size);
        const SinkFile::Sink append = [&bytes](const char* data, std::size_t piece) {
            bytes.append(data, piece);
            return true;
        };
        SinkFile file(append);
        saveInto(file);
        out.swap(bytes);
        return true;
    });
}

bool CZVF::saveTo(const std::function<bool(const char* data, std::size_t size)>& sink)
{
    return guarded(m_strLastError, nullptr, "to the sink", [&] {
        if (!sink) {
            m_strLastError = "cannot save: no sink given";
            return false;
        }
        SinkFile file(sink);
        saveInto(file);
        return true;
    });
}

void CZVF::saveInto(dez::platform::OutputFile& file)
{
    const std::string codePage = m_strCodePage.IsEmpty() ? dez::platform::defaultCodePage() : m_strCodePage.str();
    CM_FileBuffer out(file, codePage, m_bLiteralText);
    saveDocument(&out);
}

// Streams the whole file in its final order.
void CZVF::saveDocument(CM_FileBuffer* out)
{
    CreateStyleID();
    out->writeLine(dez::format::kDeclaration);
    out->elementWithStartLine(dez::format::kDocRootStart, "DocRoot", [&] {
        save_Head(out);
        save_Styles(out);
        save_Content(out);
    });
    out->flush();
}

void CZVF::save_Head(CM_FileBuffer* out)
{
    out->element("DocInfo", [&] {
        out->textElement("c:Created", m_strCreated.view());
        out->textElement("c:Company", m_strCompany.view());
        out->textElement("c:LastModified", m_strLastModified.view());
    });
}

void CZVF::save_Content(CM_FileBuffer* out)
{
    const auto context = dez::detail::DocumentAccess::saveContext(this);
    for (CZVTable* table : m_tables) dez::detail::TableAccess::save(*table, out, context);
}
