// Shared styles: registration, numbering, the Styles section and where each
// attached style lands in the table.
#include "document/style_registry.h"
#include "support/test_support.h"

#include <dez/dez.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using dez::test::attributeValues;
using dez::test::kCommonNs;
using dez::test::kTableNs;
using dez::test::parseXml;
using dez::test::saveToString;

using dez::test::fontSize;

// The style ids in the order the Styles section lists them.
std::vector<std::string> styleIds(const std::string& xml)
{
    const auto doc = parseXml(xml);
    EXPECT_TRUE(doc);
    return doc ? attributeValues(doc.get(), kCommonNs, "Style", nullptr, "id") : std::vector<std::string> {};
}

// The font sizes in the order the Styles section lists them.
std::vector<std::string> fontSizes(const std::string& xml)
{
    const auto doc = parseXml(xml);
    return doc ? attributeValues(doc.get(), kCommonNs, "Font", nullptr, "size") : std::vector<std::string> {};
}

std::vector<std::string> columnStyles(const std::string& xml)
{
    const auto doc = parseXml(xml);
    return doc ? attributeValues(doc.get(), kTableNs, "Column", kTableNs, "styleID") : std::vector<std::string> {};
}

struct Fixture {
    CZVF document;
    CZVTable* table = new CZVTable(4, 3);
    Fixture() { document.addTable(table); }
};

// Hashes 80, 32 and 304 fall into buckets 5, 2 and 2: the walk visits bucket 2
// first, newest entry first.
TEST(Registry, IdentifiersFollowTheBucketOrder)
{
    Fixture f;
    EXPECT_TRUE(f.table->SetColumnSa(0, fontSize(82)));   // 2 ^ 82 = 80
    EXPECT_TRUE(f.table->SetColumnSa(1, fontSize(34)));   // 2 ^ 34 = 32
    EXPECT_TRUE(f.table->SetColumnSa(2, fontSize(306)));  // 2 ^ 306 = 304
    const std::string xml = saveToString(f.document);
    EXPECT_EQ(styleIds(xml), (std::vector<std::string> {"s0", "s1", "s2"}));
    EXPECT_EQ(fontSizes(xml), (std::vector<std::string> {"306", "34", "82"}));
    EXPECT_EQ(columnStyles(xml), (std::vector<std::string> {"s2", "s1", "s0"}));
    EXPECT_EQ(saveToString(f.document), xml);  // a second save numbers alike
}

TEST(Registry, EqualSetsAreOneStyle)
{
    Fixture f;
    CZVF_StyleAttributes* first = fontSize(10);
    CZVF_StyleAttributes* second = fontSize(10);
    EXPECT_TRUE(f.table->SetColumnSa(0, first));
    EXPECT_FALSE(f.table->SetColumnSa(1, second));
    delete second;                                // refused: still ours
    EXPECT_TRUE(f.table->SetColumnSa(2, first));  // the registered object itself
    const std::string xml = saveToString(f.document);
    EXPECT_EQ(styleIds(xml), std::vector<std::string> {"s0"});
    EXPECT_EQ(columnStyles(xml), (std::vector<std::string> {"s0", "s0", "s0"}));
}

// The host deletes a set exactly when an attach returns false; a set the
// document holds already must therefore never give false, on any target.
TEST(Registry, FollowingTheOwnershipRuleNeverFreesAHeldSet)
{
    Fixture f;
    CZVF_StyleAttributes* style = fontSize(10);
    const auto attach = [&](bool taken) {
        if (!taken) delete style;
        return taken;
    };
    EXPECT_TRUE(attach(f.table->SetColumnSa(0, style)));
    EXPECT_TRUE(attach(f.table->SetColumnSa(1, style)));
    EXPECT_TRUE(attach(f.table->SetCellSa(0, 0, style)));
    EXPECT_TRUE(attach(f.table->SetRowSa(1, style)));
    EXPECT_TRUE(attach(f.table->setSa(style)));
    EXPECT_TRUE(attach(f.table->set_HeadSa(style)));
    const std::string xml = saveToString(f.document);  // AddressSanitizer checks the walk
    EXPECT_EQ(styleIds(xml), std::vector<std::string> {"s0"});
    EXPECT_EQ(columnStyles(xml), (std::vector<std::string> {"s0", "s0", ""}));
}

// One set attached to tables of two documents: each document frees only its
// own, in whichever order they go, and a later change reaches the first only.
TEST(Registry, SetAttachedInTwoDocumentsBelongsToTheFirst)
{
    for (const bool firstGoesFirst : {true, false}) {
        SCOPED_TRACE(firstGoesFirst ? "first document destroyed first" : "second document destroyed first");
        auto first = std::make_unique<Fixture>();
        auto second = std::make_unique<Fixture>();
        CZVF_StyleAttributes* style = fontSize(10);
        EXPECT_TRUE(first->table->SetColumnSa(0, style));
        EXPECT_TRUE(second->table->SetColumnSa(0, style));  // a copy of its own
        EXPECT_TRUE(second->table->SetColumnSa(1, style));  // the same copy again
        style->SetFont_Size(12);
        EXPECT_EQ(fontSizes(saveToString(first->document)), std::vector<std::string> {"12"});
        const std::string xml = saveToString(second->document);
        EXPECT_EQ(fontSizes(xml), std::vector<std::string> {"10"});
        EXPECT_EQ(columnStyles(xml), (std::vector<std::string> {"s0", "s0", ""}));
        if (firstGoesFirst) first.reset();
        second.reset();
        first.reset();
    }
}

// FONT_SIZE 10 and FONT_COLOR 12 share the hash 8 but are different styles.
TEST(Registry, CollidingHashesKeepTheirOwnStyles)
{
    Fixture f;
    auto* color = new CZVF_StyleAttributes;
    color->SetFont_Color(12);
    CZVF_StyleAttributes* size = fontSize(10);
    ASSERT_EQ(color->get_hashCode(), size->get_hashCode());
    EXPECT_TRUE(f.table->SetColumnSa(0, size));
    EXPECT_TRUE(f.table->SetColumnSa(1, color));
    const std::string xml = saveToString(f.document);
    EXPECT_EQ(styleIds(xml), (std::vector<std::string> {"s0", "s1"}));
    // Same bucket: the set registered later comes first.
    EXPECT_NE(xml.find("<c:Style id=\"s0\">\r\n            <c:Font color=\"#0c0000\" />"), std::string::npos) << xml;
    EXPECT_EQ(columnStyles(xml), (std::vector<std::string> {"s1", "s0", ""}));
}

// A set changed after registration is written as it is now, and one object
// filed under two hashes is numbered and written once.
TEST(Registry, ChangedSetIsWrittenOnceWithItsCurrentAttributes)
{
    Fixture f;
    CZVF_StyleAttributes* style = fontSize(10);
    EXPECT_TRUE(f.table->SetColumnSa(0, style));
    style->SetFont_Size(12);
    EXPECT_TRUE(f.table->SetColumnSa(1, style));  // new hash: filed again
    CZVF_StyleAttributes* equalToNew = fontSize(12);
    EXPECT_FALSE(f.table->SetColumnSa(2, equalToNew));
    delete equalToNew;
    CZVF_StyleAttributes* equalToOld = fontSize(10);
    EXPECT_TRUE(f.table->SetCellSa(3, 0, equalToOld));  // the old content is a style of its own
    const std::string xml = saveToString(f.document);
    EXPECT_EQ(styleIds(xml), (std::vector<std::string> {"s0", "s1"}));
    EXPECT_EQ(fontSizes(xml).size(), 2u);
    const auto columns = columnStyles(xml);
    EXPECT_EQ(columns[0], columns[1]);
    EXPECT_EQ(columns[1], columns[2]);
    // The document deletes the twice-filed object once (AddressSanitizer checks).
}

// A set changed after registration is found by its current content when its
// identity hash stays the same: font size 10 to 11 and rotation 5 to 4 keep
// the hash, and a new set equal to the changed one is the same style.
TEST(Registry, ChangedSetIsFoundByItsCurrentContent)
{
    Fixture f;
    CZVF_StyleAttributes* style = fontSize(10);
    style->SetAlign_Rotaition(5);
    const std::int64_t hash = style->get_hashCode();
    EXPECT_TRUE(f.table->SetColumnSa(0, style));
    style->SetFont_Size(11);
    style->SetAlign_Rotaition(4);
    ASSERT_EQ(style->get_hashCode(), hash);

    CZVF_StyleAttributes* equal = fontSize(11);
    equal->SetAlign_Rotaition(4);
    EXPECT_FALSE(f.table->SetColumnSa(1, equal));  // the document's set is used instead
    delete equal;
    EXPECT_TRUE(f.table->SetColumnSa(2, style));  // the same set again: nothing filed twice

    CZVF_StyleAttributes* old = fontSize(10);
    old->SetAlign_Rotaition(5);
    EXPECT_TRUE(f.table->SetCellSa(0, 0, old));  // the old content is a style of its own
    const std::string xml = saveToString(f.document);
    EXPECT_EQ(fontSizes(xml), (std::vector<std::string> {"10", "11"}));
    EXPECT_EQ(columnStyles(xml), (std::vector<std::string> {"s1", "s1", "s1"}));
}

TEST(Registry, UnreferencedSetIsStillWritten)
{
    Fixture f;
    EXPECT_TRUE(f.table->setSa(fontSize(10)));
    EXPECT_TRUE(f.table->setSa(fontSize(11)));  // replaces the table's reference
    const std::string xml = saveToString(f.document);
    EXPECT_EQ(styleIds(xml).size(), 2u);
}

TEST(Registry, RefusedCallsStoreAndRegisterNothing)
{
    CZVF document;
    auto* loose = new CZVTable(2, 2);
    CZVF_StyleAttributes* style = fontSize(10);
    EXPECT_FALSE(loose->setSa(style));  // no document yet
    EXPECT_FALSE(loose->SetCellSa(0, 0, style));
    document.addTable(loose);
    EXPECT_FALSE(loose->setSa(nullptr));
    EXPECT_FALSE(loose->SetRowSa(0, nullptr));
    EXPECT_FALSE(loose->SetColumnSa(2, style));
    EXPECT_FALSE(loose->SetColumnSa(-1, style));
    EXPECT_FALSE(loose->SetCellSa(0, 2, style));
    EXPECT_FALSE(loose->SetCellSa(1, -1, style));
    const std::string xml = saveToString(document);
    EXPECT_TRUE(styleIds(xml).empty());
    EXPECT_EQ(xml.find("styleID"), std::string::npos);
    delete style;  // never taken
}

// Where each kind of style lands in the Table element.
TEST(Registry, EachStyleLandsOnItsOwnTarget)
{
    CZVF document;
    auto* table = new CZVTable(3, 2);
    document.addTable(table);
    table->setHeadRows(1);
    table->setCellText(0, 0, "head");
    table->setCellText(2, 1, "body");
    EXPECT_TRUE(table->setSa(fontSize(1)));
    EXPECT_TRUE(table->set_HeadSa(fontSize(2)));
    EXPECT_TRUE(table->SetColumnSa(1, fontSize(3)));
    EXPECT_TRUE(table->SetRowSa(0, fontSize(4)));  // a head row: not written
    EXPECT_TRUE(table->SetRowSa(2, fontSize(5)));
    EXPECT_TRUE(table->SetCellSa(0, 1, fontSize(6)));  // a head cell: not written
    EXPECT_TRUE(table->SetCellSa(1, 0, fontSize(7)));
    const std::string xml = saveToString(document);
    const auto doc = parseXml(xml);
    ASSERT_TRUE(doc);

    // Map each id to the font size of its style.
    const auto ids = attributeValues(doc.get(), kCommonNs, "Style", nullptr, "id");
    const auto sizes = attributeValues(doc.get(), kCommonNs, "Font", nullptr, "size");
    ASSERT_EQ(ids.size(), 7u);
    auto sizeOf = [&](const std::string& id) {
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == id) return sizes[i];
        return std::string("none");
    };
    auto sizesOf = [&](const char* element) {
        std::vector<std::string> result;
        for (const auto& id : attributeValues(doc.get(), kTableNs, element, kTableNs, "styleID"))
            result.push_back(id.empty() ? "-" : sizeOf(id));
        return result;
    };
    EXPECT_EQ(sizesOf("Table"), std::vector<std::string> {"1"});
    EXPECT_EQ(sizesOf("Column"), (std::vector<std::string> {"-", "3"}));
    EXPECT_EQ(sizesOf("Row"), (std::vector<std::string> {"2", "-", "5"}));  // head row takes the head style
    EXPECT_EQ(sizesOf("Cell"), (std::vector<std::string> {"-", "-", "7", "-", "-", "-"}));
}

// A heat map (a background colour and the complementary font colour) puts
// every set on one of two identity hashes; registering a set, or finding its
// equal, still compares it with at most one registered set.
TEST(Registry, SetsSharingAnIdentityHashRegisterInConstantTime)
{
    const auto heat = [](unsigned long colour) {
        auto* style = new CZVF_StyleAttributes;
        style->SetInterior_BackColor(colour);
        style->SetFont_Color(0xFFFFFF - colour);
        return style;
    };
    constexpr unsigned long kSets = 4000;
    dez::detail::StyleRegistry registry;
    std::set<std::int64_t> hashes;
    for (unsigned long i = 0; i < kSets; ++i) {
        CZVF_StyleAttributes* style = heat(i * 4099);
        hashes.insert(style->get_hashCode());
        EXPECT_TRUE(registry.add(style).registered);
    }
    EXPECT_LE(hashes.size(), 2u);
    for (unsigned long i = 0; i < kSets; ++i) {
        std::unique_ptr<CZVF_StyleAttributes> equal(heat(i * 4099));
        const auto result = registry.add(equal.get());
        EXPECT_FALSE(result.registered);
        EXPECT_NE(result.style, equal.get());
    }
    EXPECT_EQ(registry.size(), kSets);
    EXPECT_LE(registry.comparisons(), kSets);
}

}  // namespace
