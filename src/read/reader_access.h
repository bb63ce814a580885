// What readDocument() needs of a Reader beyond its public calls.
#ifndef DEZ_READ_READER_ACCESS_H
#define DEZ_READ_READER_ACCESS_H

#include <dez/read.h>

#include <vector>

namespace dez::read_detail {

struct ReaderAccess {
    // Every style with its id, in file order.
    static std::vector<Style> styles(const Reader& reader);
};

}  // namespace dez::read_detail

#endif
