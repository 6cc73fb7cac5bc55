/*
 * Looks up song-information tags by their two letters and sorts raw MIDI messages into the few
 * kinds the stream-PCM checks ask about, by fixed byte positions.
 */
#include "formats/tool_smf_helpers.h"

#include "core/chunks/midi_item.h"
#include "formats/tool_smf_image.h"

int FindInfoTag(char first, char second)
{
    const std::string_view order = sq::toolsmf::kInfoTagOrder;
    for (int i = 0; i < sq::toolsmf::kInfoTagCount; ++i) {
        // Tags lie back to back, so tag i takes characters 2i and 2i + 1.
        if (order[2 * static_cast<size_t>(i)] == first && order[2 * static_cast<size_t>(i) + 1] == second) return i;
    }
    return -1;
}

int ClassifyMidiMessage(const CMidiItem& item)
{
    using namespace sq::toolsmf;
    const uint32_t n = item.m_length;
    if (n == 0) return kMsgOther;
    const uint8_t status = item.GetByte(0);
    if (status == 0xFF) {
        // The data length must be 3 as well, the size of a tick-length value.
        return n >= 3 && item.GetByte(1) == kMetaTickLength && item.GetByte(2) == 3 ? kMsgTickLength : kMsgOther;
    }
    if ((status & 0xF0) == 0x90) return kMsgNote;
    // Seven bytes reach from F0 through the sub-command at index 6, so the reads below stay inside
    // the item.
    if (status != 0xF0 || n < 7) return kMsgOther;
    // F0, a one-byte length, then the maker, device and form bytes.
    if (item.GetByte(2) != kMakerId || item.GetByte(3) != kDeviceId || item.GetByte(4) != kFormSong) return kMsgOther;
    const uint8_t command = item.GetByte(5);
    const uint8_t sub = item.GetByte(6);
    if (command == kCmdResource) {
        switch (sub) {
        case kSubMasterVolume: return kMsgMasterVolume;
        case kSubStreamPcmPair: return kMsgStreamPcmPair;
        case kSubWaveSlot: return kMsgWaveSlot;
        default: return kMsgOther;
        }
    }
    if (command == kCmdSong && sub == kSubNativeTempo) return kMsgNativeTempo;
    return kMsgOther;
}
