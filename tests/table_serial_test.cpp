// The first tables a process makes are named ID100000, ID100001, ...; this
// runs as a program of its own so that no other test has made a table before.
#include "support/test_support.h"

#include <dez/dez.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(TableNames, FirstTablesOfAProcessAreNumberedFrom100000)
{
    CZVF document;
    auto* first = new CZVTable;
    auto* second = new CZVTable(2, 2);
    document.addTable(second);
    document.addTable(first);
    const auto doc = dez::test::parseXml(dez::test::saveToString(document));
    ASSERT_TRUE(doc);
    EXPECT_EQ(dez::test::attributeValues(doc.get(), nullptr, "Table", nullptr, "id"),
              (std::vector<std::string> {"ID100001", "ID100000"}));
}
