// Writing one table as a Table element.
#include <dez/document.h>
#include <dez/style.h>
#include <dez/table.h>

#include "document/access.h"
#include "document/style_registry.h"
#include "output/file_buffer.h"
#include "table/records.h"

#include <string_view>
#include <vector>

using dez::detail::StyleRegistry;
using Tag = CM_FileBuffer::Tag;

namespace {

// A row and its cells; `style` is null when no style applies.
template <class Children>
void writeRow(CM_FileBuffer* out, const CZVF_StyleAttributes* style, Children&& cells)
{
    out->element(
        "t:Row",
        [style](Tag& tag) {
            tag.attribute("t:mergeable", true).attribute("t:resizeable", true).attribute("t:height", -1);
            if (style)
                tag.attribute("t:styleID", StyleRegistry::idOf(*style));
            else
                tag.spaceBeforeEnd();
        },
        cells);
}

}  // namespace

namespace dez::detail {

bool TableAccess::attached(const CZVTable& table)
{
    return table.m_pDoc != nullptr;
}

void TableAccess::attach(CZVTable& table, CZVF& document)
{
    table.m_pDoc = &document;
}

void TableAccess::save(CZVTable& table, CM_FileBuffer* out, const TableSaveContext& context)
{
    table.saveElement(out, context);
}

}  // namespace dez::detail

void CZVTable::save(CM_FileBuffer* out)
{
    saveElement(out, dez::detail::DocumentAccess::saveContext(m_pDoc));
}

void CZVTable::saveElement(CM_FileBuffer* out, const dez::detail::TableSaveContext& context)
{
    if (!out) return;
    const auto id = [this](Tag& tag) { tag.textAttribute("id", m_strName.view()); };
    out->element("Table", dez::output::kTableLayout, id, [&] {
        out->emptyElement("t:DataStyles");
        const auto name = [](Tag& tag) { tag.attribute("t:name", "NotSupportedInThisVersion"); };
        out->element("t:Sheet", dez::output::kSheetLayout, name, [&] {
            save_Table(out);
            save_Option(out, context.showGrid);
        });
    });
}

void CZVTable::save_Table(CM_FileBuffer* out)
{
    const auto sizes = [this](Tag& tag) {
        tag.attribute("t:rowHeight", m_nDefaultRowHeight)
            .attribute("t:headRowHeight", m_nDefaultHeadHeight)
            .attribute("t:columnWidth", m_nDefaultColWidth);
        if (m_pSa) tag.attribute("t:styleID", StyleRegistry::idOf(*m_pSa));
    };
    out->element("t:Table", sizes, [&] {
        out->element("t:ColumnGroup", [&] {
            for (const CZVTableColumn& column : m_columns) {
                out->emptyElement("t:Column", [&column](Tag& tag) {
                    tag.attribute("t:width", column.m_nWidth)
                        .attribute("t:mergeable", true)
                        .attribute("t:group", false)
                        .attribute("t:resizeable", true)
                        .attribute("t:moveable", true);
                    if (column.m_pSa)
                        tag.attribute("t:styleID", StyleRegistry::idOf(*column.m_pSa));
                    else
                        tag.spaceBeforeEnd();
                });
            }
        });
        save_TableHead(out);
        save_TableBody(out);
    });
}

// Head rows carry the head style when they have a record; their cells never
// carry a style, and a row's own style is not used in the head.
void CZVTable::save_TableHead(CM_FileBuffer* out)
{
    if (m_nHeadRows <= 0) return;
    out->element("t:Head", [&] {
        for (int row = 0; row < m_nHeadRows; ++row) {
            const CZVTableRow* record = m_rows->find(row);
            writeRow(out, record ? m_pHeadSa : nullptr, [&] {
                const auto plain = [](Tag& tag) { tag.spaceBeforeEnd(); };
                for (int column = 0; column < m_nCols; ++column) {
                    const bool has = record && record->hasCell(column);
                    out->textElement("t:Cell", plain, has ? record->cell(column).m_strText.view() : std::string_view());
                }
            });
        }
    });
}

// Rows from the head row count up to the row count; a negative head row count
// counts as none, so no row below 0 is ever written.
void CZVTable::save_TableBody(CM_FileBuffer* out)
{
    out->element("t:Body", [&] {
        for (int row = m_nHeadRows > 0 ? m_nHeadRows : 0; row < m_nRows; ++row) save_TableRow(out, row);
    });
}

// Cells the row's record lacks (the column count was raised after it was
// made) are written empty and unstyled, like the cells of a row without one.
void CZVTable::save_TableRow(CM_FileBuffer* out, int row)
{
    const CZVTableRow* record = m_rows->find(row);
    writeRow(out, record ? record->m_pSa : nullptr, [&] {
        for (int column = 0; column < m_nCols; ++column) {
            const CZVTableCell* cell = record && record->hasCell(column) ? &record->cell(column) : nullptr;
            const auto style = [cell](Tag& tag) {
                if (cell && cell->m_pSa) tag.attribute("t:styleID", StyleRegistry::idOf(*cell->m_pSa));
            };
            out->textElement("t:Cell", style, cell ? cell->m_strText.view() : std::string_view());
        }
    });
}

void CZVTable::save_Option(CM_FileBuffer* out, bool showGrid)
{
    out->element("t:SheetOptions", [&] {
        out->emptyElement("t:GridLine", [showGrid](Tag& tag) {
            tag.attribute("t:headVertical", showGrid)
                .attribute("t:headHorizon", showGrid)
                .attribute("t:bodyVertical", showGrid)
                .attribute("t:bodyHorizon", showGrid);
        });
        out->emptyElement("t:PrintInfo");
        out->emptyElement("t:ActiveCell", [](Tag& tag) { tag.attribute("t:row", -1).attribute("t:column", -1); });
        out->emptyElement("t:Selections");
        if (m_headMerges.empty() && m_merges.empty()) {
            out->emptyElement("t:MergeBlocks");
            return;
        }
        const auto writeGroup = [out](std::string_view name, const std::vector<MergeBlock>& blocks) {
            if (blocks.empty()) return;
            out->element(name, [&] {
                for (const MergeBlock& block : blocks) {
                    out->emptyElement("t:Block", [&block](Tag& tag) {
                        tag.attribute("t:top", block.top)
                            .attribute("t:left", block.left)
                            .attribute("t:right", block.right)
                            .attribute("t:bottom", block.bottom);
                    });
                }
            });
        };
        out->element("t:MergeBlocks", [&] {
            writeGroup("t:Head", m_headMerges);
            writeGroup("t:Body", m_merges);
        });
    });
}
