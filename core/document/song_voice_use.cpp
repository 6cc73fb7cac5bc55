// Which channels play which voice-assign-map entries.
#include "core/document/song_voice_use.h"

#include <algorithm>
#include <iterator>

namespace {

// Places of a usage list that are filled; the last one stays empty.
constexpr int kUsagePlaces = 127;

} // namespace

// The lists have no initializer in the class, and 0 is a valid entry, so each place must be set to
// -1 before AddUsage can find a free one.
CSongVoiceUse::CSongVoiceUse()
{
    for (int ch = 0; ch < kChannels; ++ch) ClearUsage(ch);
}

void CSongVoiceUse::ClearMasks()
{
    std::fill(std::begin(m_masks), std::end(m_masks), uint16_t{0});
}

void CSongVoiceUse::ClearUsage(int channel)
{
    if (IsChannel(channel)) std::fill(std::begin(m_usage[channel]), std::end(m_usage[channel]), -1);
}

void CSongVoiceUse::SetUse(int channel, int entry)
{
    // Channels 0 to 15 fit the 16 bits: channel 3 added to mask 0x0001 gives 0x0009.
    if (IsChannel(channel) && IsEntry(entry)) m_masks[entry] |= static_cast<uint16_t>(1u << channel);
}

bool CSongVoiceUse::IsUsedBy(int channel, int entry) const
{
    return IsChannel(channel) && IsEntry(entry) && (m_masks[entry] & (1u << channel)) != 0;
}

// The target's old bits are overwritten, not merged. The usage lists still name the old entry
// until ReplaceInUsage is called.
void CSongVoiceUse::MoveMask(int from, int to)
{
    if (!IsEntry(from) || !IsEntry(to)) return;
    m_masks[to] = m_masks[from];
    m_masks[from] = 0;
}

bool CSongVoiceUse::AnyUsedBelow(int end) const
{
    for (int i = 0; i < end && i < kEntries; ++i)
        if (m_masks[i] != 0) return true;
    return false;
}

int CSongVoiceUse::CountUsedEntries() const
{
    return static_cast<int>(std::count_if(std::begin(m_masks), std::end(m_masks), [](uint16_t mask) { return mask != 0; }));
}

int CSongVoiceUse::AddUsage(int channel, int entry)
{
    // The spare place ends even a full list with -1, so a reader can stop there.
    static_assert(kUsagePlaces < kPlaces, "a list keeps its last place empty");
    if (!IsChannel(channel)) return 0;
    int* list = m_usage[channel];
    for (int place = 0; place < kUsagePlaces; ++place) {
        // Places fill from the front, so the search meets a duplicate before the first -1. With 5,
        // 9 listed, adding 9 returns 0 and adding 7 fills place 2.
        if (list[place] == entry) return 0;
        if (list[place] == -1) {
            list[place] = entry;
            return 1;
        }
    }
    return 0;
}

int CSongVoiceUse::GetUsage(int channel, int place) const
{
    if (!IsChannel(channel) || place < 0 || place >= kPlaces) return -1;
    return m_usage[channel][place];
}

void CSongVoiceUse::ReplaceInUsage(int from, int to)
{
    for (auto& list : m_usage) {
        // One replacement a list is enough, since AddUsage lists an entry once.
        int* place = std::find(std::begin(list), std::end(list), from);
        if (place != std::end(list)) *place = to;
    }
}
