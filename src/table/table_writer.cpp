// Writing one table as a Table element.
#include <dez/document.h>
#include <dez/style.h>
#include <dez/table.h>

#include "output/file_buffer.h"
#include "table/records.h"

#include <string_view>

using dez::output::XmlContext;

namespace {
constexpr std::string_view kRowStart = "<t:Row t:mergeable=\"true\" t:resizeable=\"true\" t:height=\"-1\" ";
constexpr std::string_view kColumnStart = "<t:Column t:width=\"";
constexpr std::string_view kColumnRest =
    "\" t:mergeable=\"true\" t:group=\"false\" t:resizeable=\"true\" t:moveable=\"true\" ";

// One row line; `styleId` is null when no style applies.
void writeRowLine(CM_FileBuffer* out, const CString* styleId)
{
    out->beginLine();
    out->append(kRowStart);
    if (styleId) {
        out->append("t:styleID=\"");
        out->append(styleId->view());
        out->append("\">");
    } else {
        out->append(">");
    }
    out->endLine();
}

void writeBlockLine(CM_FileBuffer* out, int top, int left, int right, int bottom)
{
    out->beginLine();
    out->append("<t:Block t:top=\"");
    out->appendInt(top);
    out->append("\" t:left=\"");
    out->appendInt(left);
    out->append("\" t:right=\"");
    out->appendInt(right);
    out->append("\" t:bottom=\"");
    out->appendInt(bottom);
    out->append("\" />");
    out->endLine();
}
}  // namespace

// The Table element opens 8 spaces in and closes only 4 spaces in; existing
// files are laid out this way and the output keeps them byte for byte.
void CZVTable::save(CM_FileBuffer* out)
{
    if (!out) return;
    out->m_nIndent += 8;
    out->beginLine();
    out->append("<Table id=\"");
    out->appendEscaped(m_strName.view(), XmlContext::Attribute);
    out->append("\">");
    out->endLine();
    out->m_nIndent += 4;
    out->writeLine("<t:DataStyles />");
    out->writeLine("<t:Sheet t:name=\"NotSupportedInThisVersion\">");
    save_Table(out);
    save_Option(out);
    out->m_nIndent -= 4;
    out->writeLine("</t:Sheet>");
    out->m_nIndent -= 4;
    out->writeLine("</Table>");
    out->m_nIndent -= 4;
}

void CZVTable::save_Table(CM_FileBuffer* out)
{
    out->beginLine();
    out->append("<t:Table t:rowHeight=\"");
    out->appendInt(m_nDefaultRowHeight);
    out->append("\" t:headRowHeight=\"");
    out->appendInt(m_nDefaultHeadHeight);
    out->append("\" t:columnWidth=\"");
    out->appendInt(m_nDefaultColWidth);
    if (m_pSa) {
        out->append("\" t:styleID=\"");
        out->append(m_pSa->m_strStyleID.view());
    }
    out->append("\">");
    out->endLine();

    out->m_nIndent += 4;
    out->writeLine("<t:ColumnGroup>");
    out->m_nIndent += 4;
    for (const CZVTableColumn& column : m_columns) {
        out->beginLine();
        out->append(kColumnStart);
        out->appendInt(column.m_nWidth);
        out->append(kColumnRest);
        if (column.m_pSa) {
            out->append("t:styleID=\"");
            out->append(column.m_pSa->m_strStyleID.view());
            out->append("\" />");
        } else {
            out->append(" />");
        }
        out->endLine();
    }
    out->m_nIndent -= 4;
    out->writeLine("</t:ColumnGroup>");
    save_TableHead(out);
    save_TableBody(out);
    out->m_nIndent -= 4;
    out->writeLine("</t:Table>");
}

// Head rows carry the head style when they have a record; their cells never
// carry a style, and a row's own style is not used in the head.
void CZVTable::save_TableHead(CM_FileBuffer* out)
{
    if (m_nHeadRows <= 0) return;
    out->writeLine("<t:Head>");
    out->m_nIndent += 4;
    for (int row = 0; row < m_nHeadRows; ++row) {
        const CZVTableRow* record = m_rows->find(row);
        writeRowLine(out, record && m_pHeadSa ? &m_pHeadSa->m_strStyleID : nullptr);
        out->m_nIndent += 4;
        for (int column = 0; column < m_nCols; ++column) {
            out->beginLine();
            out->append("<t:Cell >");
            if (record && record->hasCell(column))
                out->appendEscaped(record->cell(column).m_strText.view(),
                                   XmlContext::Content);
            out->append("</t:Cell>");
            out->endLine();
        }
        out->m_nIndent -= 4;
        out->writeLine("</t:Row>");
    }
    out->m_nIndent -= 4;
    out->writeLine("</t:Head>");
}

// Rows from the head row count up to the row count; a negative head row count
// counts as none, so no row below 0 is ever written.
void CZVTable::save_TableBody(CM_FileBuffer* out)
{
    out->writeLine("<t:Body>");
    out->m_nIndent += 4;
    for (int row = m_nHeadRows > 0 ? m_nHeadRows : 0; row < m_nRows; ++row) save_TableRow(out, row);
    out->m_nIndent -= 4;
    out->writeLine("</t:Body>");
}

// Cells the row's record lacks (the column count was raised after it was
// made) are written empty and unstyled, like the cells of a row without one.
void CZVTable::save_TableRow(CM_FileBuffer* out, int row)
{
    const CZVTableRow* record = m_rows->find(row);
    writeRowLine(out, record && record->m_pSa ? &record->m_pSa->m_strStyleID : nullptr);
    out->m_nIndent += 4;
    for (int column = 0; column < m_nCols; ++column) {
        const CZVTableCell* cell =
            record && record->hasCell(column) ? &record->cell(column) : nullptr;
        out->beginLine();
        if (cell && cell->m_pSa) {
            out->append("<t:Cell t:styleID=\"");
            out->append(cell->m_pSa->m_strStyleID.view());
            out->append("\">");
        } else {
            out->append("<t:Cell>");
        }
        if (cell) out->appendEscaped(cell->m_strText.view(), XmlContext::Content);
        out->append("</t:Cell>");
        out->endLine();
    }
    out->m_nIndent -= 4;
    out->writeLine("</t:Row>");
}

void CZVTable::save_Option(CM_FileBuffer* out)
{
    const bool showGrid = !m_pDoc || m_pDoc->m_bShowGrid;
    out->writeLine("<t:SheetOptions>");
    out->m_nIndent += 4;
    out->writeLine(showGrid ? "<t:GridLine t:headVertical=\"true\" t:headHorizon=\"true\" "
                              "t:bodyVertical=\"true\" t:bodyHorizon=\"true\" />"
                            : "<t:GridLine t:headVertical=\"false\" t:headHorizon=\"false\" "
                              "t:bodyVertical=\"false\" t:bodyHorizon=\"false\" />");
    out->writeLine("<t:PrintInfo />");
    out->writeLine("<t:ActiveCell t:row=\"-1\" t:column=\"-1\" />");
    out->writeLine("<t:Selections />");
    if (m_headMerges.empty() && m_merges.empty()) {
        out->writeLine("<t:MergeBlocks />");
    } else {
        out->writeLine("<t:MergeBlocks>");
        out->m_nIndent += 4;
        const auto writeGroup = [out](const char* open, const std::vector<MergeBlock>& blocks,
                                      const char* close) {
            if (blocks.empty()) return;
            out->writeLine(open);
            out->m_nIndent += 4;
            for (const MergeBlock& block : blocks)
                writeBlockLine(out, block.top, block.left, block.right, block.bottom);
            out->m_nIndent -= 4;
            out->writeLine(close);
        };
        writeGroup("<t:Head>", m_headMerges, "</t:Head>");
        writeGroup("<t:Body>", m_merges, "</t:Body>");
        out->m_nIndent -= 4;
        out->writeLine("</t:MergeBlocks>");
    }
    out->m_nIndent -= 4;
    out->writeLine("</t:SheetOptions>");
}
