// Walking a parsed document's elements; shared by the tests and the fuzz
// target, which links no test framework.
#ifndef DEZ_TEST_XML_WALK_H
#define DEZ_TEST_XML_WALK_H

#include <libxml/tree.h>

#include <cstring>

namespace dez::test {

// True for an element named `localName` in namespace `ns` (none when null).
inline bool named(const xmlNode* node, const char* ns, const char* localName)
{
    const char* nodeNs = node->ns ? reinterpret_cast<const char*>(node->ns->href) : nullptr;
    const bool nsMatches = ns ? nodeNs && std::strcmp(nodeNs, ns) == 0 : nodeNs == nullptr;
    return node->type == XML_ELEMENT_NODE && nsMatches
           && std::strcmp(reinterpret_cast<const char*>(node->name), localName) == 0;
}

// Calls visit(element) for `node`, its following siblings and everything
// below them that is an element, in document order.
template <class Visit>
void walk(xmlNode* node, Visit&& visit)
{
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE) visit(node);
        walk(node->children, visit);
    }
}

}  // namespace dez::test

#endif
