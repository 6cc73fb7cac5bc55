// Stream-PCM wave slots and user basic waveforms of the document, and the
// export of its setup data for the writers.
#include "core/zr1_doc.h"

#include "core/app_services.h"
#include "core/modes.h"

#include <cstring>

namespace {

// The wave-select values that name user basic waveforms.
constexpr unsigned kUserWaves[] = {15, 23, 31};
// "FM voice setting error : Invalid wave style Setting. - Set wave style '0'
// automatically."
constexpr int kMsgInvalidWaveStyle = 7185;

// Offsets of the channel block.
constexpr int kVolumeOffset = 32;
// Eight voice rows of 16 bytes fill offsets 64 to 191 and end right where the status bytes begin.
constexpr int kVoiceRowOffset = 64;
constexpr int kVoiceRowSize = 16;
constexpr int kStatusOffset = 192;
constexpr int kChannelWordOffset = 208;

bool IsUserWave(unsigned wave)
{
    for (unsigned w : kUserWaves)
        if (w == wave) return true;
    return false;
}

} // namespace

void CZR1Doc::ResetStreamPcmSlots()
{
    m_stmSlots.Reset();
}

void CZR1Doc::DeleteBasicWaveforms()
{
    for (auto& block : m_basicWaves) block.reset();
}

CNamedBlock* CZR1Doc::GetBasicWave(int slot)
{
    return slot >= 0 && slot < kBasicWaveSlots ? m_basicWaves[slot].get() : nullptr;
}

// Copies the wave into the slot, or clears the slot for null. The result is 1 even for a slot out
// of range, which is ignored.
int CZR1Doc::SetBasicWave(int slot, const CNamedBlock* wave)
{
    if (slot < 0 || slot >= kBasicWaveSlots) return 1;
    if (!wave) {
        m_basicWaves[slot].reset();
        return 1;
    }
    // Passing the slot's own block back must not assign it to itself. Otherwise an existing block
    // is reused, so a pointer from GetBasicWave stays good until the slot is cleared.
    if (m_basicWaves[slot].get() == wave) return 1;
    if (!m_basicWaves[slot]) m_basicWaves[slot] = std::make_unique<CNamedBlock>();
    m_basicWaves[slot]->Assign(*wave);
    return 1;
}

// Sets operators that select a user waveform the document lacks back to wave 0, in the given voice
// or, for null, in all user voices in use. One message covers the whole pass.
int CZR1Doc::DropMissingBasicWaves(CVoiceItem* voice)
{
    bool allThere = true;
    for (unsigned w : kUserWaves) allThere = allThere && m_basicWaves[w];
    if (allThere) return 1;

    bool changed = false;
    auto drop = [&](CVoiceItem& v) {
        if (v.GetKind() != 0) return;
        for (int op = 1; op <= v.GetOperatorCount(); ++op) {
            const unsigned wave = v.GetWaveSelect(op);
            // The wave-select value is itself the slot index, so the IsUserWave test must come
            // first: it limits the lookup to 15, 23 and 31.
            if (!IsUserWave(wave) || m_basicWaves[wave]) continue;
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
    if (changed) AppMessageBox(kMsgInvalidWaveStyle);
    return 1;
}

// Gathers voices, waves, basic waveforms and the application's master volume in a copy.
// m_setupData stays unchanged, and out is written only once the copy is complete.
int CZR1Doc::GetSetupData(CSetupData& out)
{
    CSetupData copy(m_setupData);
    for (int i = 0; i < m_voiceSlotCount && i < CSetupData::kVoices; ++i)
        copy.SetVoice(i, IsVoiceUnused(i, -1, 1) ? nullptr : m_vam.GetVoiceItem(i));
    // Wave slots count from 1. An empty slot also loses its pending pan, so none is exported
    // without a wave.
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

// Fills dest, which must hold kChannelBlockSize bytes, and returns it. Muted channels get volume 0
// unless keepMuted is set; the document's own volumes are not touched.
uint8_t* CZR1Doc::GetSetupBlock(uint8_t* dest, int keepMuted)
{
    uint8_t block[CSetupData::kChannelBlockSize];
    CSetupData setup;
    GetSetupData(setup);
    setup.BuildChannelBlock(block);

    if (!keepMuted)
        for (int ch = 0; ch < kChannels; ++ch)
            if (GetChannelMute(ch)) block[kVolumeOffset + ch] = 0;

    const int mode = ZrMode();
    if (mode == 1) {
        for (int i = 0; i < m_setupVoiceCount && i < 8; ++i) {
            // Row 2 starts at 64 + 16 * 2 = 96. It holds the index, bank, program and voice byte
            // 32, then voice bytes 20 to 31, which fill the row's remaining 12 bytes.
            uint8_t* row = block + kVoiceRowOffset + kVoiceRowSize * i;
            const uint8_t* voice = m_vam.GetZr1VoicePtr(i);
            row[0] = static_cast<uint8_t>(i);
            row[1] = m_vam.GetBankMSB(i);
            row[2] = m_vam.GetProgram(i);
            row[3] = voice[32];
            std::memcpy(row + 4, voice + 20, 12);
        }
    } else if (mode == 2) {
        // The block's 32-bit words cannot hold a pointer on every build: a
        // voice is named by its entry index + 1, 0 standing for none.
        for (int i = 0; i < m_setupVoiceCount && i < kChannels; ++i) {
            block[kStatusOffset + i] = 0;
            const uint32_t word = m_vam.GetZr2VoicePtr(i)->IsEmpty() ? 0 : static_cast<uint32_t>(i + 1);
            // Entry 3, when not empty, stores the value 4 at offset 208 + 12 = 220. The bytes are
            // copied in the machine's own order, with no alignment needed.
            std::memcpy(block + kChannelWordOffset + 4 * i, &word, sizeof word);
        }
    }
    std::memcpy(dest, block, sizeof block);
    return dest;
}

int CZR1Doc::IsStreamPcmModeSupported() const
{
    const int mode = ZrMode();
    return mode == 1 || mode == 2 || mode == 3 || mode == 5 ? 1 : 0;
}
