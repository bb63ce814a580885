// The delimiter guessed for an input that names none.
#include "delimiter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct GuessCase {
    const char* label;
    std::string sample;
    char expected;
    bool complete = true;
    long long skipLines = 0;
    char comment = 0;
};

TEST(Csv2dezDelimiter, TheOneThatSplitsTheFirstRecordsEvenly)
{
    // Twenty rows that split evenly on ';' followed by one ragged row; the case below still
    // expects ';', so only the first twenty records are weighed.
    std::string twentyThenRagged;
    for (int i = 0; i < 20; ++i) twentyThenRagged += "a;b\n";
    twentyThenRagged += "c;d;e;f;g\n";

    // Read across the cases: delimiters inside quotes are not counted, and a candidate wins only
    // when it splits every weighed record evenly. A tie goes to more fields and then to comma. ','
    // is returned when no candidate splits evenly, for empty input and when the only candidate is
    // the comment character. With complete false, the trailing record without a line end is left
    // out.
    const GuessCase cases[] = {
        {"comma", "a,b\n1,2\n", ','},
        {"semicolon, decimal commas inside", "name;price\napple;1,50\npear;2,00\n", ';'},
        {"tab", "a\tb\n1\t2\n", '\t'},
        {"pipe", "a|b|c\n1|2|3\n", '|'},
        {"CR LF line ends", "a;b\r\n1;2\r\n", ';'},
        {"quoted semicolons do not count", "\"a;x\",b\n\"1;2\",3\n", ','},
        {"quoted commas do not count", "a;b\n\"1,5\";\"x,y,z\"\n", ';'},
        {"free text with a few semicolons stays one column", "note\nhello; world\nplain\nthree; of; them\n", ','},
        {"one column", "x\ny\n", ','},
        {"ragged comma rows: comma", "a,b,c\n1,2\n", ','},
        {"a head row alone", "a;b;c\n", ';'},
        {"empty", "", ','},
        {"both even: the one with more fields", "a;b;c,d\n1;2;3,4\n", ';'},
        {"both even and as many fields: comma first", "a,b;c\n1,2;3\n", ','},
        {"records past the twentieth do not count", twentyThenRagged, ';'},
        {"an unfinished last record waits", "a;b\n1;2\n3", ';', false},
        {"a finished last record counts", "a;b\n1;2\n3", ','},
        {"skipped lines left out", "Export; by; ops\na|b\n1|2\n", '|', true, 1},
        {"comment lines left out", "# x;y\na|b\n# z\n1|2\n", '|', true, 0, '#'},
        {"the comment character is no candidate", "a;b\n;c;d\n1;2\n", ',', true, 0, ';'},
    };
    // SCOPED_TRACE adds the label to every failure message, so one failing case is named while the
    // others still run.
    for (const GuessCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(csv2dez::guessDelimiter(c.sample, c.complete, c.skipLines, c.comment), c.expected);
    }
}

}  // namespace
