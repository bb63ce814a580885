#include "delimiter.h"

#include <csv.h>

#include <algorithm>
#include <new>

namespace csv2dez {

namespace {

constexpr char kCandidates[] = {',', ';', '\t', '|'};

int noSpaces(unsigned char)
{
    return 0;
}

// Lines enough for the sampled records, unless most of their fields hold line breaks.
constexpr int kSampleLines = 50 * kDelimiterSampleRecords;

// `sample` without its first `skipLines` lines and without comment lines, up
// to kSampleLines lines; `complete` turns false when lines are left out.
std::string recordsOf(std::string_view sample, long long skipLines, char comment, bool& complete)
{
    std::string records;
    int lines = 0;
    bool afterCr = false;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i <= sample.size(); ++i) {
        const bool end = i == sample.size();
        const char c = end ? '\n' : sample[i];
        // LF, CR LF and a lone CR each end a line.
        const bool lineEnd = c == '\r' || (c == '\n' && !afterCr);
        afterCr = c == '\r';
        if (c == '\n' && !lineEnd) {
            lineStart = i + 1;
            continue;
        }
        if (!lineEnd) continue;
        const std::string_view line = sample.substr(lineStart, std::min(i + 1, sample.size()) - lineStart);
        lineStart = i + 1;
        if (skipLines > 0) {
            --skipLines;
            continue;
        }
        if (comment != 0 && !line.empty() && line.front() == comment) continue;
        if (lines++ == kSampleLines) {
            complete = false;
            break;
        }
        records.append(line);
    }
    return records;
}

// Counts the fields of each record, up to kDelimiterSampleRecords records.
struct FieldCounts {
    int fields = 0;    // of the record being read
    int records = 0;   // counted so far
    int first = -1;    // fields of the first record
    bool same = true;  // every record had `first` fields

    static void onField(void*, std::size_t, void* self) { ++static_cast<FieldCounts*>(self)->fields; }
    static void onRecord(int, void* self)
    {
        auto* counts = static_cast<FieldCounts*>(self);
        if (counts->records < kDelimiterSampleRecords) {
            if (counts->first < 0) counts->first = counts->fields;
            if (counts->fields != counts->first) counts->same = false;
            ++counts->records;
        }
        counts->fields = 0;
    }
};

// The fields every sampled record has with `delimiter`, or 0 when they differ.
int consistentFields(const std::string& records, bool complete, char delimiter)
{
    csv_parser parser {};
    if (csv_init(&parser, 0) != 0) throw std::bad_alloc();
    csv_set_delim(&parser, static_cast<unsigned char>(delimiter));
    csv_set_space_func(&parser, noSpaces);
    FieldCounts counts;
    constexpr std::size_t kStep = 4096;
    bool failed = false;
    for (std::size_t at = 0; at < records.size() && counts.records < kDelimiterSampleRecords; at += kStep) {
        const std::size_t size = std::min(kStep, records.size() - at);
        if (csv_parse(&parser, records.data() + at, size, FieldCounts::onField, FieldCounts::onRecord, &counts)
            != size) {
            failed = true;
            break;
        }
    }
    if (!failed && complete) csv_fini(&parser, FieldCounts::onField, FieldCounts::onRecord, &counts);
    csv_free(&parser);
    return !failed && counts.records > 0 && counts.same ? counts.first : 0;
}

}  // namespace

char guessDelimiter(std::string_view sample, bool complete, long long skipLines, char comment)
{
    const std::string records = recordsOf(sample, skipLines, comment, complete);
    char best = ',';
    int bestFields = 1;
    for (const char candidate : kCandidates) {
        if (candidate == comment) continue;
        const int fields = consistentFields(records, complete, candidate);
        if (fields > bestFields) {
            best = candidate;
            bestFields = fields;
        }
    }
    return best;
}

std::string delimiterName(char delimiter)
{
    if (delimiter == '\t') return "tab";
    return std::string("\"") + delimiter + "\"";
}

}  // namespace csv2dez
