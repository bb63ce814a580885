// The elements of the format as the reader sees them: a kind per element and
// place, its name in the vocabulary, and the element each must stand in.
#ifndef DEZ_READ_ELEMENTS_H
#define DEZ_READ_ELEMENTS_H

#include "format/vocabulary.h"

#include <libxml/xmlstring.h>

#include <optional>
#include <string>
#include <string_view>

namespace dez::read_detail {

// Every element the format knows, by its place.
enum class Kind : unsigned char {
    Document,  // above the root
    Unknown,   // not part of the format: skipped with its content
    DocRoot,
    DocInfo,
    Created,
    Company,
    LastModified,
    Styles,
    Style,
    Font,
    Borders,
    Border,
    Interior,
    Alignment,
    Protection,
    NumberFormat,
    Table,
    DataStyles,
    Sheet,
    TableGrid,  // t:Table
    ColumnGroup,
    Column,
    Head,
    Body,
    Row,
    Cell,
    SheetOptions,
    GridLine,
    PrintInfo,
    ActiveCell,
    Selections,
    MergeBlocks,
    MergeHead,
    MergeBody,
    Block,
};

// The qualified name of a kind, for messages.
std::string kindName(Kind kind);
// The element a kind must stand in.
Kind parentOf(Kind kind);
// The namespace of a URI; nothing for one the format does not know.
std::optional<format::Space> spaceOf(const xmlChar* uri);
// The kind of a name, before its place is checked; Unknown when the format has no such element.
Kind nameKind(const xmlChar* uri, const xmlChar* local);
// "prefix:local", or "local" without a prefix.
std::string qualified(const xmlChar* prefix, const xmlChar* local);
bool equal(const xmlChar* a, std::string_view b);

}  // namespace dez::read_detail

#endif
