// The user basic waveforms of the song, and the export of its setup data
// with the voices, waves and basic waveforms it uses for the writers.
#include "core/document/song_voice_map.h"

#include "core/chunks/named_block.h"
#include "core/chunks/setup_data.h"
#include "core/voices/stream_pcm_slots.h"
#include "core/voices/voice_assign_map.h"

#include "core/services/app_services.h"
#include "core/services/chip_profile.h"
#include "strings/string_ids.h"

#include <cstring>

namespace {

// The wave-select values that name user basic waveforms.
constexpr unsigned kUserBasicWaves[] = {15, 23, 31};
// "FM voice setting error : Invalid wave style Setting. - Set wave style '0'
// automatically."
constexpr int kMsgUserWaveDropped = msg::kWaveSelectDropped;

bool IsUserBasicWave(unsigned wave)
{
    for (unsigned w : kUserBasicWaves)
        if (w == wave) return true;
    return false;
}

} // namespace

void CSongVoiceMap::DeleteBasicWaves()
{
    // Resetting a slot frees its block, so a pointer got earlier from GetBasicWave must not be
    // used after this.
    for (auto& block : m_basicWaves) block.reset();
}

CNamedBlock* CSongVoiceMap::GetBasicWave(int slot)
{
    return slot >= 0 && slot < kBasicWaveSlots ? m_basicWaves[slot].get() : nullptr;
}

// Copies the caller's wave into the slot, which keeps its own block; null empties the slot. The
// result is 1 even for a slot out of range, so it tells nothing of success.
int CSongVoiceMap::SetBasicWave(int slot, const CNamedBlock* wave)
{
    if (slot < 0 || slot >= kBasicWaveSlots) return 1;
    if (!wave) {
        m_basicWaves[slot].reset();
        return 1;
    }
    // A caller may hand back the slot's own block, which then needs no copying.
    if (m_basicWaves[slot].get() == wave) return 1;
    if (!m_basicWaves[slot]) m_basicWaves[slot] = std::make_unique<CNamedBlock>();
    m_basicWaves[slot]->Assign(*wave);
    return 1;
}

int CSongVoiceMap::DropMissingBasicWaves(CVoiceItem* voice)
{
    bool allThere = true;
    // The wave-select value is itself the slot number, so the slots must reach at least 31.
    for (unsigned w : kUserBasicWaves) allThere = allThere && m_basicWaves[w];
    if (allThere) return 1;

    // Set by any drop, so that many changed operators still give one message.
    bool changed = false;
    auto drop = [&](CVoiceItem& v) {
        if (v.GetKind() != 0) return;
        for (int op = 1; op <= v.GetOperatorCount(); ++op) {
            const unsigned wave = v.GetWaveSelect(op);
            // With slot 15 filled and slot 23 empty, an operator on wave 15 is left alone and one
            // on wave 23 goes to 0. The first test also keeps other wave values from indexing the
            // slots.
            if (!IsUserBasicWave(wave) || m_basicWaves[wave]) continue;
            v.SetWaveSelect(op, 0);
            changed = true;
        }
    };
    if (voice) {
        drop(*voice);
    } else {
        for (int i = 0; i < m_voiceSlotCount && i < CVoiceAssignMap::kEntries; ++i) {
            CVoiceItem& v = *m_vam.GetVoiceItem(i);
            if (!m_vam.IsFree(i) && v.IsUserVoice()) drop(v);
        }
    }
    if (changed) AppMessageBox(kMsgUserWaveDropped);
    return 1;
}

int CSongVoiceMap::GetSetupData(CSetupData& out)
{
    // The song's own setup data stays as it is: unused voices and empty waves are cleared in the
    // copy only.
    CSetupData copy(m_setupData);
    for (int i = 0; i < m_voiceSlotCount && i < CSetupData::kVoices; ++i)
        copy.SetVoice(i, IsVoiceUnused(i, -1, 1) ? nullptr : m_vam.GetVoiceItem(i));
    // Stream PCM slots count from 1, unlike the voices and basic waves.
    for (int slot = 1; slot <= CStreamPcmSlots::kSlotCount; ++slot) {
        CWaveItem* wave = m_stmSlots.GetSlot(slot);
        if (wave->IsEmpty()) {
            copy.SetWavePanPending(slot, 0);
            copy.SetWave(slot, nullptr);
        } else {
            copy.SetWave(slot, wave);
        }
    }
    for (int i = 0; i < kBasicWaveSlots; ++i) copy.SetBasicWave(i, m_basicWaves[i].get());
    copy.SetMasterVolume(static_cast<uint8_t>(App().GetMasterVolume()));
    out = copy;
    return 1;
}

int CSongVoiceMap::IsStreamPcmModeSupported()
{
    return chip::ProfileOf(ZrMode()).IsKnown() ? 1 : 0;
}
