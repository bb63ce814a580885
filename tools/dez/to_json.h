// dez to-json: every table's cells as JSON, streamed.
#ifndef DEZ_TOOL_TO_JSON_H
#define DEZ_TOOL_TO_JSON_H

namespace CLI {
class App;
}

namespace dez::tool {

void addToJson(CLI::App& app);

}  // namespace dez::tool

#endif
