// dez from-csv: CSV files converted into a document.
#ifndef DEZ_TOOL_FROM_CSV_H
#define DEZ_TOOL_FROM_CSV_H

namespace CLI {
class App;
}

namespace dez::tool {

void addFromCsv(CLI::App& app);

}  // namespace dez::tool

#endif
