// Texts as JSON strings, for every subcommand that writes JSON.
#ifndef DEZ_TOOL_JSON_TEXT_H
#define DEZ_TOOL_JSON_TEXT_H

#include <string>
#include <string_view>

namespace dez::tool {

// Appends `text` as a JSON string literal: quotes, backslashes and every
// control character escaped. The reader hands out valid UTF-8 only, so the
// other bytes pass as they are.
void appendJsonString(std::string& out, std::string_view text);

inline std::string jsonString(std::string_view text)
{
    std::string out;
    appendJsonString(out, text);
    return out;
}

}  // namespace dez::tool

#endif
