// dez to-csv: one table of a document as CSV.
#ifndef DEZ_TOOL_TO_CSV_H
#define DEZ_TOOL_TO_CSV_H

namespace CLI {
class App;
}

namespace dez::tool {

void addToCsv(CLI::App& app);

}  // namespace dez::tool

#endif
