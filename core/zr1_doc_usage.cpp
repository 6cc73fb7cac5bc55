// Which channels play which voice-assign-map entries: the channel-use masks
// and the channels' usage lists.
#include "core/zr1_doc.h"

namespace {

bool IsChannel(int channel) { return channel >= 0 && channel < CZR1Doc::kChannels; }
bool IsEntry(int entry) { return entry >= 0 && entry < CZR1Doc::kVamEntries; }
// Places of a usage list that are filled; the last one stays empty.
constexpr int kUsagePlaces = 127;

} // namespace

int CZR1Doc::SetChannelUse(int channel, int entry)
{
    if (IsChannel(channel) && IsEntry(entry)) m_channelUseMasks[entry] |= static_cast<uint16_t>(1u << channel);
    return 1;
}

bool CZR1Doc::IsEntryUsedByChannel(int channel, int entry) const
{
    return IsChannel(channel) && IsEntry(entry) && (m_channelUseMasks[entry] & (1u << channel)) != 0;
}

int CZR1Doc::AddChannelUsage(int channel, int entry)
{
    if (!IsChannel(channel)) return 0;
    int* list = m_channelUsage[channel];
    for (int place = 0; place < kUsagePlaces; ++place) {
        if (list[place] == entry) return 0;
        if (list[place] == -1) {
            list[place] = entry;
            return 1;
        }
    }
    return 0;
}

int CZR1Doc::GetChannelUsage(int channel, int place) const
{
    if (!IsChannel(channel) || place < 0 || place >= kVamEntries) return -1;
    return m_channelUsage[channel][place];
}
