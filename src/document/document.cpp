#include <dez/document.h>
#include <dez/style.h>
#include <dez/table.h>

#include "document/access.h"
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
    using dez::detail::TableAccess;
    if (!table || TableAccess::attached(*table)) return;
    m_tables.push_back(table);
    TableAccess::attach(*table, *this);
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
    if (!name || !*name) {
        m_strCodePage.Empty();
        return true;
    }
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

namespace dez::detail {

StyleRegistry::Result DocumentAccess::registerStyle(CZVF& document, CZVF_StyleAttributes* sa)
{
    return document.m_styleMap->add(sa);
}

TableSaveContext DocumentAccess::saveContext(const CZVF* document)
{
    TableSaveContext context;
    if (document) context.showGrid = document->m_bShowGrid;
    return context;
}

}  // namespace dez::detail
