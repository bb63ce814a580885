// A document that exercises every part of a save.
#ifndef DEZ_TEST_SAMPLE_DOCUMENT_H
#define DEZ_TEST_SAMPLE_DOCUMENT_H

#include <dez/dez.h>

#include <memory>

namespace dez::test {

// Two tables with head rows, head and body merges, column widths, and styles
// on the table, its head, columns, rows and cells (one of them equal to
// another, so it is shared); cell texts mix ASCII, non-ASCII UTF-8, bytes that
// need escaping and an invalid byte. `rows` body rows of 30 columns: the
// default 1400 gives about 2.6 MiB of output, so a save writes several times.
std::unique_ptr<CZVF> makeSampleDocument(int rows = 1400);

}  // namespace dez::test

#endif
