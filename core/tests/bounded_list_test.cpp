// The lists of times and ticks the messages name: ten items at most, then
// how many more, so that a line stays readable however long the song.
#include "core/services/bounded_list.h"

#include "fake_app_services.h"
#include "strings/string_ids.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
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

// Every time a message names is rounded one way: to the nearest ms, a half
// up, whether it comes in microseconds, in microseconds times a division, or
// in ms with a fraction.
TEST(BoundedList, ATimeIsNamedToTheNearestMillisecond)
{
    const struct {
        uint64_t micros;
        uint64_t divisor;
        uint64_t ms;
    } rows[] = {
        {0, 1, 0},
        {1249499, 1, 1249},
        {1249500, 1, 1250},
        {1249999, 1, 1250},
        {1249999 * 96, 96, 1250},       // a time of quarter notes of division 96, exact
        {1249499 * 96 + 95, 96, 1249},  // a hair under the half
        {1249500 * 96, 96, 1250},
        {UINT64_MAX / 2, 7, UINT64_MAX / 2 / 7000},  // no overflow on a long song
        {1250, 0, 1},                   // no divisor divides by one
    };
    for (const auto& row : rows) EXPECT_EQ(RoundedMs(row.micros, row.divisor), row.ms) << row.micros << " / " << row.divisor;

    EXPECT_EQ(RoundedMsOf(1249.99994), 1250u);
    EXPECT_EQ(RoundedMsOf(1249.49), 1249u);
    EXPECT_EQ(RoundedMsOf(-3.0), 0u);
    EXPECT_EQ(SecondsText(RoundedMs(uint64_t{1249999})), "1.250 s");
}
