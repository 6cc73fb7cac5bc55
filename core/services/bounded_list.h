#pragma once
// The lists of times and ticks a message names grow with the song: a
// message names the first few and counts the rest, so that thousands of
// program changes under one note make a line that can be read.
#include <cstddef>
#include <functional>
#include <string>

// The most items a list names.
constexpr std::size_t kListedItems = 10;

// "a, b, c": the items 0 to count - 1 as `itemAt` gives them, separated by
// ", "; of more than kListedItems items the first kListedItems, followed by
// " and N more" in the language of the string tables ("0.781 s, ..., 9.000
// s and 2990 more").
std::string BoundedList(std::size_t count, const std::function<std::string(std::size_t)>& itemAt);
