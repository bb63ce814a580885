// dez to-html: a document as one self-contained HTML page.
#ifndef DEZ_TOOL_TO_HTML_H
#define DEZ_TOOL_TO_HTML_H

namespace CLI {
class App;
}

namespace dez::tool {

void addToHtml(CLI::App& app);

}  // namespace dez::tool

#endif
