// The lists of times and ticks the messages name: ten items at most, then
// how many more, so that a line stays readable however long the song.
#include "core/services/bounded_list.h"

#include "fake_app_services.h"
#include "strings/string_ids.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

TEST(BoundedList, NamesTenItemsAndCountsTheRest)
{
    ScopedFakeServices services; // "#<id>" and the arguments for a string-table text
    const auto item = [](std::size_t i) { return "t" + std::to_string(i); };
    const std::string ten = "t0, t1, t2, t3, t4, t5, t6, t7, t8, t9";
    const struct {
        std::size_t count;
        std::string text;
    } rows[] = {
        {0, ""},
        {1, "t0"},
        {10, ten},
        {11, "#" + std::to_string(str::kListAndMore) + " " + ten + " 1"},
        {3000, "#" + std::to_string(str::kListAndMore) + " " + ten + " 2990"},
    };
    for (const auto& row : rows) EXPECT_EQ(BoundedList(row.count, item), row.text) << row.count;

    // Only the items named are asked for.
    std::size_t asked = 0;
    BoundedList(100000, [&](std::size_t i) {
        ++asked;
        return item(i);
    });
    EXPECT_EQ(asked, kListedItems);
}
