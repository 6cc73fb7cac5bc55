#include "app/zr1_voice_slot.h"

#include "core/voices/fm_voice_bank.h"

#include <cstring>

int SetZr1VoiceSlot(CFmVoiceBank& bank, int index, const std::uint8_t* record)
{
    // The bank holds 128 slots; the bank's own lookup would send any other
    // index to slot 0, so the index is checked here.
    if (record && index >= 0 && index < CFmVoiceBank::kVoiceCount)
        std::memcpy(bank.GetVoiceTable() + std::size_t(index) * CFmVoiceBank::kVoiceSize, record,
                    CFmVoiceBank::kVoiceSize);
    return index;
}
