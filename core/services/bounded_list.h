#pragma once
// The lists a message names, in the words of the interface language: the
// items joined as its string table joins them ("36, 38" in English,
// "36、38" in Chinese), an item with its detail ("60 (2)"), a time in
// seconds. Every list follows one rule: it names the first few items and
// counts the rest, so that thousands of program changes under one note, or
// a channel of notes of fifty keys, make a line that can be read.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The most items a list names.
constexpr std::size_t kListedItems = 10;

// What the rest of a bounded list counts, for the words that count it:
// places in the song (ticks, times), or values (tempos, tick lengths).
enum class ListedItems { kPlaces, kValues };

// "a, b, c": the items joined by the string tables' separator, as
// BoundedList names them (of more than kListedItems items the first ones
// and how many more; keys, controllers and the other values a message
// lists are counted as values).
std::string JoinedList(const std::vector<std::string>& items, ListedItems kind = ListedItems::kValues);
// "60 (2)": an item with a detail of it, as the string tables write one.
std::string ItemWithDetail(const std::string& item, const std::string& detail);
// The one rounding of every time a message names: a time in ms to the
// nearest ms, a half up, from microseconds (over `divisor`, for a time
// counted in microseconds times a division: micros / divisor exact) or
// from ms with a fraction (RoundedMsOf). A time cut to ms would say an
// event that a player sounds at 1.250 s at 1.249 s when its microseconds
// fall a hair short of the whole ms.
uint64_t RoundedMs(uint64_t micros, uint64_t divisor = 1);
uint64_t RoundedMsOf(double ms);
// A time as "seconds.milliseconds s", the unit in the interface language.
std::string SecondsText(uint64_t ms);
// "13.100 s": the song's time of an event, where a user finds it, with the
// time a file plays it at beside it where that differs ("13.100 s (11.478 s
// in the file)"). Each time is given to the nearest ms (RoundedMs) and
// exact in seconds: the file's is named where it differs by a tenth of a
// percent or more, as a file's other tempo is named, so that rounding two
// times a whole tempo apart to ms does not show them apart.
std::string SongTimeText(uint64_t songMs, double songSeconds, uint64_t fileMs, double fileSeconds);

// "a, b, c": the items 0 to count - 1 as `itemAt` gives them, joined as
// JoinedList joins them; of more than kListedItems items the first
// kListedItems, followed by how many more in the language of the string
// tables and the words of their kind ("0.781 s, ..., 9.000 s and 2990
// more").
std::string BoundedList(std::size_t count, const std::function<std::string(std::size_t)>& itemAt,
                        ListedItems kind = ListedItems::kPlaces);
