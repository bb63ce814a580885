// dez check: checking documents against the format's schema.
#ifndef DEZ_TOOL_CHECK_H
#define DEZ_TOOL_CHECK_H

namespace CLI {
class App;
}

namespace dez::tool {

void addCheck(CLI::App& app);

}  // namespace dez::tool

#endif
