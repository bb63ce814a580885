// dez info: what a document holds.
#ifndef DEZ_TOOL_INFO_H
#define DEZ_TOOL_INFO_H

namespace CLI {
class App;
}

namespace dez::tool {

void addInfo(CLI::App& app);

}  // namespace dez::tool

#endif
