// Every string id the code names (strings/string_ids.h, generated from the
// English table) has its text in every table the program ships.
#include "app/string_table.h"
#include "strings/string_ids.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

std::map<int, std::string> ShippedTable(const std::string& file)
{
    std::ifstream in(std::string(std::getenv("SONQUILL_BIN_DIR")) + "/strings/" + file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return CStringTable::Parse(text);
}

TEST(StringIds, EveryNamedIdHasItsTextInEveryShippedTable)
{
    ASSERT_GT(std::size(kNamedStringIds), 150u);
    for (const char* file : {"strings_en.txt", "strings_zh_CN.txt"}) {
        const auto table = ShippedTable(file);
        ASSERT_FALSE(table.empty()) << file << " was not read";
        for (const NamedStringId& named : kNamedStringIds)
            EXPECT_TRUE(table.count(named.id)) << named.name << " (" << named.id << ") is missing from " << file;
    }
}

TEST(StringIds, NamesAreThoseOfTheTable)
{
    // A spot check of the generator: names, namespaces and values.
    static_assert(msg::kSaveChanges == 7091);
    static_assert(str::kExtMid == 2073);
    static_assert(str::kUiLanguageCode == 6500);
    const auto en = ShippedTable("strings_en.txt");
    ASSERT_TRUE(en.count(msg::kSaveChanges));
    EXPECT_EQ(en.at(msg::kSaveChanges), "Save the changed document?");
    std::map<int, int> seen;
    for (const NamedStringId& named : kNamedStringIds) EXPECT_EQ(++seen[named.id], 1) << named.id << " has two names";
}

} // namespace
