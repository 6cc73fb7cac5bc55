#pragma once
#include <set>
#include <string>

// Note-ons of one channel that a read, load or build left out: how many, and
// their keys, as the messages that name a loss give them.
struct CNotesLeftOut {
    int count = 0;
    std::set<int> keys;

    void Add(int key)
    {
        ++count;
        keys.insert(key);
    }
    // "36, 38, 42": the keys in ascending order.
    std::string KeyList() const
    {
        std::string list;
        for (const int key : keys) list += (list.empty() ? "" : ", ") + std::to_string(key);
        return list;
    }
};
