// The elements of the format as the reader sees them.
#include "read/elements.h"

namespace dez::read_detail {

namespace {

namespace element = format::element;

// The format's name of each element kind.
struct KindName {
    Kind kind;
    // Points at a vocabulary constant that holds the name's namespace, its local part and its
    // qualified form.
    const format::Name* name;
};
// Rows and cells first: they are most of a file's elements.
constexpr KindName kKindNames[] = {
    {Kind::Cell, &element::kCell},
    {Kind::Row, &element::kRow},
    {Kind::DocRoot, &element::kDocRoot},
    {Kind::DocInfo, &element::kDocInfo},
    {Kind::Styles, &element::kStyles},
    {Kind::Table, &element::kTable},
    {Kind::Created, &element::kCreated},
    {Kind::Company, &element::kCompany},
    {Kind::LastModified, &element::kLastModified},
    {Kind::Style, &element::kStyle},
    {Kind::Font, &element::kFont},
    {Kind::Borders, &element::kBorders},
    {Kind::Border, &element::kBorder},
    {Kind::Interior, &element::kInterior},
    {Kind::Alignment, &element::kAlignment},
    {Kind::Protection, &element::kProtection},
    {Kind::NumberFormat, &element::kNumberFormat},
    {Kind::DataStyles, &element::kDataStyles},
    {Kind::Sheet, &element::kSheet},
    {Kind::TableGrid, &element::kGrid},
    {Kind::ColumnGroup, &element::kColumnGroup},
    {Kind::Column, &element::kColumn},
    {Kind::Head, &element::kHead},
    {Kind::Body, &element::kBody},
    {Kind::SheetOptions, &element::kSheetOptions},
    {Kind::GridLine, &element::kGridLine},
    {Kind::PrintInfo, &element::kPrintInfo},
    {Kind::ActiveCell, &element::kActiveCell},
    {Kind::Selections, &element::kSelections},
    {Kind::MergeBlocks, &element::kMergeBlocks},
    {Kind::Block, &element::kBlock},
};

}  // namespace

// Finds the name by a linear scan of kKindNames; Document gets a phrase because it has no element
// name of its own.
std::string kindName(Kind kind)
{
    if (kind == Kind::Document) return "the document";
    // MergeHead and MergeBody have no entries in kKindNames, so they report the qualified names of
    // Head and Body.
    if (kind == Kind::MergeHead) kind = Kind::Head;
    if (kind == Kind::MergeBody) kind = Kind::Body;
    for (const KindName& entry : kKindNames)
        if (entry.kind == kind) return std::string(entry.name->qualified);
    return "an unknown element";
}

// Returns the single parent each kind is checked against; Row and Block can stand in two places,
// and here they get Body and MergeBody.
Kind parentOf(Kind kind)
{
    switch (kind) {
    case Kind::DocRoot: return Kind::Document;
    case Kind::DocInfo:
    case Kind::Styles:
    case Kind::Table: return Kind::DocRoot;
    case Kind::Created:
    case Kind::Company:
    case Kind::LastModified: return Kind::DocInfo;
    case Kind::Style: return Kind::Styles;
    case Kind::Font:
    case Kind::Borders:
    case Kind::Interior:
    case Kind::Alignment:
    case Kind::Protection:
    case Kind::NumberFormat: return Kind::Style;
    case Kind::Border: return Kind::Borders;
    case Kind::DataStyles:
    case Kind::Sheet: return Kind::Table;
    case Kind::TableGrid:
    case Kind::SheetOptions: return Kind::Sheet;
    case Kind::ColumnGroup:
    case Kind::Head:
    case Kind::Body: return Kind::TableGrid;
    case Kind::Column: return Kind::ColumnGroup;
    case Kind::Row: return Kind::Body;  // or Head; see classify()
    case Kind::Cell: return Kind::Row;
    case Kind::GridLine:
    case Kind::PrintInfo:
    case Kind::ActiveCell:
    case Kind::Selections:
    case Kind::MergeBlocks: return Kind::SheetOptions;
    case Kind::MergeHead:
    case Kind::MergeBody: return Kind::MergeBlocks;
    case Kind::Block: return Kind::MergeBody;  // or MergeHead
    // Document, Unknown and any value not listed fall through to Document.
    default: return Kind::Document;
    }
}

bool equal(const xmlChar* a, std::string_view b)
{
    // The libxml string is compared as a NUL-terminated C string through string_view, so a null
    // pointer is unequal to every b.
    return a != nullptr && reinterpret_cast<const char*>(a) == b;
}

std::optional<format::Space> spaceOf(const xmlChar* uri)
{
    // No URI means the element is in no namespace, which is the known space None; only an
    // unrecognised URI gives nullopt.
    if (uri == nullptr) return format::Space::None;
    if (equal(uri, format::kTableNamespace)) return format::Space::Table;
    if (equal(uri, format::kCommonNamespace)) return format::Space::Common;
    return std::nullopt;
}

Kind nameKind(const xmlChar* uri, const xmlChar* local)
{
    const auto space = spaceOf(uri);
    // An element in a namespace the format does not know is Unknown whatever its local name is.
    if (!space) return Kind::Unknown;
    // Both namespace and local name must match; Document, Unknown, MergeHead and MergeBody are not
    // in the table, so this never returns them.
    for (const KindName& entry : kKindNames)
        if (entry.name->space == *space && equal(local, entry.name->local)) return entry.kind;
    return Kind::Unknown;
}

std::string qualified(const xmlChar* prefix, const xmlChar* local)
{
    std::string name;
    // A null prefix gives the bare local name with no colon.
    if (prefix) {
        name = reinterpret_cast<const char*>(prefix);
        name += ':';
    }
    // local must not be null; only the prefix may be missing.
    name += reinterpret_cast<const char*>(local);
    return name;
}

}  // namespace dez::read_detail
