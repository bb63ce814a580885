// The narrow ways a document and its tables reach each other: a table asks
// its document to register a style set, the document attaches and saves its
// tables. Neither class is a friend of the other.
#ifndef DEZ_DOCUMENT_ACCESS_H
#define DEZ_DOCUMENT_ACCESS_H

#include "document/style_registry.h"

class CM_FileBuffer;
class CZVF;
class CZVF_StyleAttributes;
class CZVTable;

namespace dez::detail {

// What a table's writer needs from its document at a save.
struct TableSaveContext {
    bool showGrid = true;
};

// What a table may ask of its document.
class DocumentAccess {
public:
    static StyleRegistry::Result registerStyle(CZVF& document, CZVF_StyleAttributes* sa);
    // The context of a save of `document`; the defaults for a table without one.
    static TableSaveContext saveContext(const CZVF* document);
};

// What a document may do to a table.
class TableAccess {
public:
    // True when the table belongs to a document already.
    static bool attached(const CZVTable& table);
    static void attach(CZVTable& table, CZVF& document);
    static void save(CZVTable& table, CM_FileBuffer* out, const TableSaveContext& context);
};

}  // namespace dez::detail

#endif
