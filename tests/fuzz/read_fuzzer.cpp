// Feeds arbitrary bytes, and mutations of saved documents, to the reader.
// The first byte picks the options (bit 0 recover, bit 1 the CP1252 code
// page) and the interface (bit 2 the pull reader, otherwise readDocument).
// Every input must give a model or a ReadError that names the input; a
// model read whole must agree with the same bytes read row by row. A failed
// check aborts, so the fuzzer keeps the input.
#include <dez/read.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void failCheck(const std::string& what)
{
    std::fprintf(stderr, "check failed: %s\n", what.c_str());
    std::abort();
}

// Rows per table through the pull reader; reads nothing past the first
// `limit` rows of a table when `limit` is not negative (unread rows must be
// passed over).
std::vector<std::size_t> pullRows(std::string_view bytes, const dez::ReadOptions& options, long limit)
{
    std::vector<std::size_t> counts;
    dez::Reader reader = dez::Reader::fromMemory(bytes, options, "fuzz.xml");
    dez::Table table;
    dez::Row row;
    dez::Section section = dez::Section::Head;
    while (reader.nextTable(table)) {
        if (!table.headRows.empty() || !table.bodyRows.empty()) failCheck("nextTable gave rows");
        std::size_t count = 0;
        bool body = false;
        while ((limit < 0 || static_cast<long>(count) < limit) && reader.nextRow(row, section)) {
            if (section == dez::Section::Body) body = true;
            if (body && section == dez::Section::Head) failCheck("a head row after a body row");
            ++count;
        }
        counts.push_back(count);
    }
    if (reader.nextTable(table)) failCheck("a table after the end");
    return counts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    dez::ReadOptions options;
    options.recover = (mode & 1) != 0;
    if (mode & 2) options.codePage = "CP1252";
    try {
        if (mode & 4) {
            pullRows(bytes, options, mode >> 4);
            return 0;
        }
        const dez::Document document = dez::readDocumentFromMemory(bytes, options, "fuzz.xml");
        const std::vector<std::size_t> pulled = pullRows(bytes, options, -1);
        if (pulled.size() != document.tables.size()) failCheck("pull and whole read disagree on tables");
        for (std::size_t i = 0; i < pulled.size(); ++i)
            if (pulled[i] != document.tables[i].headRows.size() + document.tables[i].bodyRows.size())
                failCheck("pull and whole read disagree on rows");
        for (const std::string& warning : document.warnings)
            if (warning.rfind("fuzz.xml:", 0) != 0) failCheck("a warning without the file: " + warning);
    } catch (const dez::ReadError& error) {
        if (std::string(error.what()).rfind("fuzz.xml:", 0) != 0) failCheck(std::string("error: ") + error.what());
    }
    return 0;
}
