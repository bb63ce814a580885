#include <dez/document.h>
#include <dez/table.h>

#include "document/format.h"
#include "output/file_buffer.h"
#include "platform/code_page.h"
#include "platform/file.h"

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

bool CZVF::SaveAsDEZ(const char* path)
{
    m_strLastError.Empty();
    const char* const shown = path ? path : "";
    try {
        const std::string target = shown;
        const std::string codePage =
            m_strCodePage.IsEmpty() ? dez::platform::defaultCodePage() : m_strCodePage.str();
        CM_FileBuffer out(codePage);
        out.m_bLiteralText = m_bLiteralText;
        dez::platform::SafeFile file;
        file.open(target);
        out.m_pFile = &file;
        if (!saveDocument(&out)) {
            m_strLastError = out.lastError();
            return false;
        }
        file.commit();
        return true;
    } catch (const std::bad_alloc&) {
        m_strLastError = "cannot save \"" + std::string(shown) + "\": out of memory";
    } catch (const std::exception& error) {
        m_strLastError = error.what();
    } catch (...) {
        m_strLastError = "cannot save \"" + std::string(shown) + "\": unexpected error";
    }
    return false;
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
