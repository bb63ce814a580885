/*
 * Builds a CZVF document and holds what a save later reads: a last-modified time stamped at
 * construction, a style registry, header texts, and the grid, literal-text and code-page settings.
 * The document owns each table passed to addTable and deletes them, newest first, when it is
 * destroyed.
 */
#include <dez/document.h>
#include <dez/style.h>
#include <dez/table.h>

#include "document/style_registry.h"
#include "platform/code_page.h"
#include "platform/local_time.h"

#include <ctime>

CZVF::CZVF()
    : m_strLastModified(dez::platform::localTimeText(std::time(nullptr))),
      m_styleMap(std::make_unique<dez::detail::StyleRegistry>()),
      m_bShowGrid(true)
{
}

CZVF::~CZVF()
{
    for (auto it = m_tables.rbegin(); it != m_tables.rend(); ++it) delete *it;
    m_tables.clear();
    // m_styleMap deletes every registered set once.
}

void CZVF::addTable(CZVTable* table)
{
    // A null table, or one already attached to any document, is ignored, so no table is ever owned
    // or deleted twice.
    if (!table || table->m_pDoc) return;
    m_tables.push_back(table);
    table->m_pDoc = this;
}

void CZVF::setZVTShowGrid(bool show)
{
    m_bShowGrid = show;
}

void CZVF::setLiteralText(bool on)
{
    m_bLiteralText = on;
}

bool CZVF::setCodePage(const char* name)
{
    // A null or empty name clears the setting, and a save then uses the platform's default code
    // page instead.
    if (!name || !*name) {
        m_strCodePage.Empty();
        return true;
    }
    // An unusable name returns false and leaves the previous code page unchanged.
    if (!dez::platform::isUsableCodePage(name)) return false;
    m_strCodePage = name;
    return true;
}

const char* CZVF::getLastError() const
{
    return m_strLastError;
}

void CZVF::CreateStyleID()
{
    m_styleMap->assignIdentifiers();
}

void CZVF::save_Styles(CM_FileBuffer* out)
{
    if (out) m_styleMap->save(out);
}

void CZVF::SetVersion(CString version) { m_strVersion = std::move(version); }
void CZVF::SetEncoding(CString encoding) { m_strEncoding = std::move(encoding); }
void CZVF::SetCreated(CString created) { m_strCreated = std::move(created); }
void CZVF::SetLastModified(CString lastModified) { m_strLastModified = std::move(lastModified); }
void CZVF::AddAuthor(CString author) { m_authors.push_back(std::move(author)); }
void CZVF::SetCompany(CString company) { m_strCompany = std::move(company); }
