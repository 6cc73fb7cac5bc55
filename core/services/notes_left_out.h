#pragma once
#include "core/services/bounded_list.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Note-ons of one channel that a read, load or build left out: how many, and
// their keys, as the messages that name a loss give them.
struct CNotesLeftOut {
    int count = 0;
    std::map<int, int> keys; // key -> notes of it

    void Add(int key)
    {
        ++count;
        ++keys[key];
    }
    // "36, 38, 42": the keys in ascending order.
    std::string KeyList() const
    {
        std::vector<std::string> list;
        for (const auto& entry : keys) list.push_back(std::to_string(entry.first));
        return JoinedList(list);
    }
    // "36 (2), 42 (5)": the keys in ascending order, each with its notes.
    std::string KeyCountList() const
    {
        std::vector<std::string> list;
        for (const auto& [key, notes] : keys) list.push_back(ItemWithDetail(std::to_string(key), std::to_string(notes)));
        return JoinedList(list);
    }
    // Of a message's three forms the one that names these notes: of one
    // note ("1 note of key 60"), of notes of one key ("2 notes of key 60"),
    // or of notes of several keys ("3 notes of keys 60, 64").
    int MessageOf(int oneNote, int oneKey, int severalKeys) const
    {
        return count == 1 ? oneNote : keys.size() == 1 ? oneKey : severalKeys;
    }
};

// Channel messages other than notes that a read or build left out, per
// channel (0-15): how many of each controller number (for controller
// messages) or of each status kind (An, Dn for pressure).
using CMessagesLeftOut = std::map<int, std::map<int, int>>;

// The notes a load cut into more than one piece, per channel: each piece by
// its start tick and key, to the number of the note it is a piece of.
using CNotePieces = std::map<int, std::map<std::pair<uint32_t, int>, int>>;
