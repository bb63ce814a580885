// The published schema names exactly the format's vocabulary: every element
// and attribute the writer, the reader and the checker know, and no other.
#include "document/format.h"
#include "format/vocabulary.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <set>
#include <string>

namespace {

void collect(const xmlNode* node, std::set<std::string>& elements, std::set<std::string>& attributes)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        const std::string kind = reinterpret_cast<const char*>(node->name);
        if (kind == "element" || kind == "attribute") {
            if (xmlChar* name = xmlGetProp(node, reinterpret_cast<const xmlChar*>("name"))) {
                (kind == "element" ? elements : attributes).insert(reinterpret_cast<const char*>(name));
                xmlFree(name);
            }
        }
        collect(node->children, elements, attributes);
    }
}

// The file frame spells the namespaces out as one constant; they must be the vocabulary's.
TEST(Vocabulary, TheFileFrameDeclaresTheVocabularysNamespaces)
{
    const std::string_view root = dez::format::kDocRootStart;
    for (const char* uri : {dez::format::kCommonNamespace, dez::format::kFormNamespace, dez::format::kTableNamespace})
        EXPECT_NE(root.find(std::string("\"") + uri + "\""), std::string_view::npos) << uri;
}

TEST(Vocabulary, TheSchemaNamesExactlyTheFormatsElementsAndAttributes)
{
    std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> schema(
        xmlReadFile(DEZ_SCHEMA_FILE, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR), xmlFreeDoc);
    ASSERT_TRUE(schema) << DEZ_SCHEMA_FILE;
    std::set<std::string> schemaElements, schemaAttributes;
    collect(xmlDocGetRootElement(schema.get()), schemaElements, schemaAttributes);

    std::set<std::string> elements, attributes;
    for (const dez::format::Name& name : dez::format::kElements) elements.emplace(name.qualified);
    for (const dez::format::Name& name : dez::format::kAttributes) attributes.emplace(name.qualified);
    EXPECT_EQ(elements.size(), std::size(dez::format::kElements)) << "an element is listed twice";
    EXPECT_EQ(attributes.size(), std::size(dez::format::kAttributes)) << "an attribute is listed twice";
    EXPECT_EQ(schemaElements, elements);
    EXPECT_EQ(schemaAttributes, attributes);

    // Each element once in the list of what it carries, and every attribute carried by some element.
    std::set<std::string> carrying, carried;
    for (const dez::format::ElementAttributes& entry : dez::format::kElementAttributes) {
        EXPECT_TRUE(carrying.emplace(entry.element->qualified).second) << entry.element->qualified;
        for (std::size_t i = 0; i < entry.count; ++i) carried.emplace(entry.attributes[i]->qualified);
    }
    EXPECT_EQ(carrying, elements);
    EXPECT_EQ(carried, attributes);

    // A qualified name is its namespace's prefix and the local name.
    for (const dez::format::Name* list : {dez::format::kElements, dez::format::kAttributes}) {
        const std::size_t count =
            list == dez::format::kElements ? std::size(dez::format::kElements) : std::size(dez::format::kAttributes);
        for (std::size_t i = 0; i < count; ++i) {
            const dez::format::Name& name = list[i];
            const char* prefix = name.space == dez::format::Space::Common  ? "c:"
                                 : name.space == dez::format::Space::Table ? "t:"
                                                                           : "";
            EXPECT_EQ(std::string(name.qualified), prefix + std::string(name.local));
        }
    }
}

}  // namespace
