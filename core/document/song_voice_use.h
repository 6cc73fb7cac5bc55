#pragma once
#include <cstdint>

// Which channels play which voice-assign-map entries: a channel-use mask per
// entry (bit n: channel n plays it) and a usage list per channel (the entries
// it plays, in the order found, -1 after the last). Owned by the song
// document, whose voice usage scan fills it.
class CSongVoiceUse {
public:
    static constexpr int kChannels = 16;
    static constexpr int kEntries = 512;

    CSongVoiceUse();

    // Every mask 0; every place of one channel's list -1.
    void ClearMasks();
    void ClearUsage(int channel);

    // The channel's bit in the entry's mask; nothing outside the tables.
    void SetUse(int channel, int entry);
    bool IsUsedBy(int channel, int entry) const;
    // The entry's mask, 0 outside the table.
    unsigned GetMask(int entry) const { return IsEntry(entry) ? m_masks[entry] : 0u; }
    // The mask of one entry moves to another; the first is left 0.
    void MoveMask(int from, int to);
    // Entries below `end` that some channel uses.
    bool AnyUsedBelow(int end) const;
    int CountUsedEntries() const;

    // Appends the entry to the channel's list; 0 when it is listed or the
    // list is full.
    int AddUsage(int channel, int entry);
    // The entry at a place of the channel's list, -1 none.
    int GetUsage(int channel, int place) const;
    // The first place of each channel's list that holds `from` gets `to`.
    void ReplaceInUsage(int from, int to);

private:
    static bool IsChannel(int channel) { return channel >= 0 && channel < kChannels; }
    static bool IsEntry(int entry) { return entry >= 0 && entry < kEntries; }

    // A list fills at most 127 places and keeps its last one empty; the
    // places past it always answer -1 without being stored.
    static constexpr int kPlaces = 128;

    uint16_t m_masks[kEntries] = {};
    int m_usage[kChannels][kPlaces];
};
