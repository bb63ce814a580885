// dez to-xlsx: a document as a workbook.
#ifndef DEZ_TOOL_TO_XLSX_H
#define DEZ_TOOL_TO_XLSX_H

namespace CLI {
class App;
}

namespace dez::tool {

void addToXlsx(CLI::App& app);

}  // namespace dez::tool

#endif
