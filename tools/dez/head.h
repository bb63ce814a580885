// dez head: the first rows of a table, as aligned columns.
#ifndef DEZ_TOOL_HEAD_H
#define DEZ_TOOL_HEAD_H

namespace CLI {
class App;
}

namespace dez::tool {

void addHead(CLI::App& app);

}  // namespace dez::tool

#endif
