// Writing one table as a Table element.
#include "format/vocabulary.h"
#include <dez/document.h>
#include <dez/style.h>
#include <dez/table.h>

#include "document/access.h"
#include "document/style_registry.h"
#include "output/file_buffer.h"
#include "table/records.h"

#include <string_view>
#include <vector>

namespace {
namespace element = dez::format::element;
namespace attribute = dez::format::attribute;
}  // namespace

using dez::detail::StyleRegistry;
using Tag = CM_FileBuffer::Tag;

namespace {

// A row and its cells; `style` is null when no style applies.
template <class Children>
void writeRow(CM_FileBuffer* out, const CZVF_StyleAttributes* style, Children&& cells)
{
    // Every row gets the same fixed attributes, with a height of -1; only the style id varies.
    out->element(
        element::kRow.qualified,
        [style](Tag& tag) {
            tag.attribute(attribute::kMergeable.qualified, true)
                .attribute(attribute::kResizeable.qualified, true)
                .attribute(attribute::kHeight.qualified, -1);
            // A style adds its registry id; without one, the tag gets spaceBeforeEnd instead, so
            // the two forms of row tag differ.
            if (style)
                tag.attribute(attribute::kStyleId.qualified, StyleRegistry::idOf(*style));
            else
                tag.spaceBeforeEnd();
        },
        cells);
}

}  // namespace

namespace dez::detail {

// These three reach the table's document pointer and its element writer for code in dez::detail.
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
    // The save context comes from the table's own document.
    saveElement(out, dez::detail::DocumentAccess::saveContext(m_pDoc));
}

void CZVTable::saveElement(CM_FileBuffer* out, const dez::detail::TableSaveContext& context)
{
    // A null buffer writes nothing and is not reported.
    if (!out) return;
    const auto id = [this](Tag& tag) { tag.textAttribute(attribute::kId.qualified, m_strName.view()); };
    // Table holds an empty DataStyles and then a Sheet. The Sheet holds the grid (columns, head,
    // body) followed by the sheet options, in that fixed order.
    out->element(element::kTable.qualified, dez::output::kTableLayout, id, [&] {
        out->emptyElement(element::kDataStyles.qualified);
        // The sheet name is always this fixed text, whatever the table is named.
        const auto name = [](Tag& tag) { tag.attribute(attribute::kName.qualified, "NotSupportedInThisVersion"); };
        out->element(element::kSheet.qualified, dez::output::kSheetLayout, name, [&] {
            save_Table(out);
            save_Option(out, context.showGrid);
        });
    });
}

void CZVTable::save_Table(CM_FileBuffer* out)
{
    const auto sizes = [this](Tag& tag) {
        tag.attribute(attribute::kRowHeight.qualified, m_nDefaultRowHeight)
            .attribute(attribute::kHeadRowHeight.qualified, m_nDefaultHeadHeight)
            .attribute(attribute::kColumnWidth.qualified, m_nDefaultColWidth);
        // The table's style id appears only when a style is attached.
        if (m_pSa) tag.attribute(attribute::kStyleId.qualified, StyleRegistry::idOf(*m_pSa));
    };
    out->element(element::kGrid.qualified, sizes, [&] {
        out->element(element::kColumnGroup.qualified, [&] {
            // One Column element for each entry of m_columns, as SetCols sized it; an unset width
            // is written as -1.
            for (const CZVTableColumn& column : m_columns) {
                out->emptyElement(element::kColumn.qualified, [&column](Tag& tag) {
                    tag.attribute(attribute::kColumnWidthOwn.qualified, column.m_nWidth)
                        .attribute(attribute::kMergeable.qualified, true)
                        .attribute(attribute::kGroup.qualified, false)
                        .attribute(attribute::kResizeable.qualified, true)
                        .attribute(attribute::kMoveable.qualified, true);
                    if (column.m_pSa)
                        tag.attribute(attribute::kStyleId.qualified, StyleRegistry::idOf(*column.m_pSa));
                    else
                        tag.spaceBeforeEnd();
                });
            }
        });
        // Head before body, both inside the grid after the column group.
        save_TableHead(out);
        save_TableBody(out);
    });
}

// Head rows carry the head style when they have a record; their cells never
// carry a style, and a row's own style is not used in the head.
void CZVTable::save_TableHead(CM_FileBuffer* out)
{
    // A count of zero or less writes no Head element at all.
    if (m_nHeadRows <= 0) return;
    out->element(element::kHead.qualified, [&] {
        // Head rows are written up to m_nHeadRows even past m_nRows, and a row without a record
        // still gets m_nCols empty cells.
        for (int row = 0; row < m_nHeadRows; ++row) {
            const CZVTableRow* record = m_rows->find(row);
            // Only whether a record exists decides the head style; the record's own style is never
            // read here.
            writeRow(out, record ? m_pHeadSa : nullptr, [&] {
                const auto plain = [](Tag& tag) { tag.spaceBeforeEnd(); };
                for (int column = 0; column < m_nCols; ++column) {
                    // hasCell guards records made before SetCols raised the column count; a
                    // missing cell becomes empty text.
                    const bool has = record && record->hasCell(column);
                    out->textElement(element::kCell.qualified, plain,
                                     has ? record->cell(column).m_strText.view() : std::string_view());
                }
            });
        }
    });
}

// Rows from the head row count up to the row count; a negative head row count
// counts as none, so no row below 0 is ever written.
void CZVTable::save_TableBody(CM_FileBuffer* out)
{
    out->element(element::kBody.qualified, [&] {
        // E.g. 2 head rows and 5 rows write body rows 2, 3 and 4; with 5 or more head rows no body
        // row is written.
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
            // Null both when the row has no record and when the record is shorter than m_nCols.
            const CZVTableCell* cell = record && record->hasCell(column) ? &record->cell(column) : nullptr;
            const auto style = [cell](Tag& tag) {
                // Unlike row and column tags, a cell tag without a style gets no spaceBeforeEnd.
                if (cell && cell->m_pSa)
                    tag.attribute(attribute::kStyleId.qualified, StyleRegistry::idOf(*cell->m_pSa));
            };
            out->textElement(element::kCell.qualified, style, cell ? cell->m_strText.view() : std::string_view());
        }
    });
}

void CZVTable::save_Option(CM_FileBuffer* out, bool showGrid)
{
    out->element(element::kSheetOptions.qualified, [&] {
        // The one showGrid flag sets all four grid-line attributes, head and body alike.
        out->emptyElement(element::kGridLine.qualified, [showGrid](Tag& tag) {
            tag.attribute(attribute::kHeadVertical.qualified, showGrid)
                .attribute(attribute::kHeadHorizon.qualified, showGrid)
                .attribute(attribute::kBodyVertical.qualified, showGrid)
                .attribute(attribute::kBodyHorizon.qualified, showGrid);
        });
        out->emptyElement(element::kPrintInfo.qualified);
        // No active cell: both positions are written as -1.
        out->emptyElement(element::kActiveCell.qualified, [](Tag& tag) {
            tag.attribute(attribute::kActiveRow.qualified, -1).attribute(attribute::kActiveColumn.qualified, -1);
        });
        out->emptyElement(element::kSelections.qualified);
        // With no merge at all the group is still written, but empty.
        if (m_headMerges.empty() && m_merges.empty()) {
            out->emptyElement(element::kMergeBlocks.qualified);
            return;
        }
        // An empty list writes no element, so a table with body merges only has no head group.
        const auto writeGroup = [out](std::string_view name, const std::vector<MergeBlock>& blocks) {
            if (blocks.empty()) return;
            out->element(name, [&] {
                for (const MergeBlock& block : blocks) {
                    out->emptyElement(element::kBlock.qualified, [&block](Tag& tag) {
                        tag.attribute(attribute::kTop.qualified, block.top)
                            .attribute(attribute::kLeft.qualified, block.left)
                            .attribute(attribute::kRight.qualified, block.right)
                            .attribute(attribute::kBottom.qualified, block.bottom);
                    });
                }
            });
        };
        // Head merges come before body merges, and the groups reuse the Head and Body element
        // names.
        out->element(element::kMergeBlocks.qualified, [&] {
            writeGroup(element::kHead.qualified, m_headMerges);
            writeGroup(element::kBody.qualified, m_merges);
        });
    });
}
