/*
 * Builds a voice item from each file record and stores it in a slot of the setup data, which is
 * borrowed by reference and must outlive this object. The kind decides whether the PCM or the FM
 * parameters are taken.
 */
#include "converters/orva_tunlet/song/cnv_setup_voices.h"

#include "core/chunks/setup_data.h"
#include "core/voices/voice_item.h"

#include <algorithm>
#include <memory>

namespace orva_cnv {

// The caller owns the returned item. Parameters pass through a zeroed block of fixed size, so a
// short record is padded with zeros and a long one is cut.
CVoiceItem* CCnvSetupVoices::MakeVoice(const COrvaSetupVoice& record)
{
    auto voice = std::make_unique<CVoiceItem>();
    voice->SetBankMSB(record.bankMsb);
    voice->SetBankLSB(record.bankLsb);
    voice->SetProgram(record.program);
    voice->SetNote(record.note);
    voice->SetKind(record.kind);
    if (record.kind) {
        uint8_t block[CVoiceItem::kPcmSize] = {};
        std::copy_n(record.pcmParams.begin(), std::min<std::size_t>(record.pcmParams.size(), sizeof block), block);
        voice->SetPcmParams(block);
        if (record.hasWave) {
            voice->SetWaveNo(record.waveNo);
            voice->SetWaveData(record.waveData.data(), static_cast<uint32_t>(record.waveData.size()));
            voice->SetWaveRecordFormat(record.waveFormat);
        }
    } else {
        uint8_t block[CVoiceItem::kFmSize] = {};
        std::copy_n(record.fmParams.begin(), std::min<std::size_t>(record.fmParams.size(), sizeof block), block);
        voice->SetFmParams(block);
        voice->SetDrumKey(record.drumKey);
        if (record.clearKeyOff)
            for (int op = 1; op <= 4; ++op) voice->SetKeyOff(op, 0);
    }
    return voice.release();
}

void CCnvSetupVoices::SetVoice(int slot, const COrvaSetupVoice& record)
{
    if (slot < 0 || slot >= CSetupData::kVoices) return;
    // Built before the old voice is deleted, so an exception while building leaves the slot as it
    // was.
    std::unique_ptr<CVoiceItem> voice(MakeVoice(record));
    if (m_setup.IsOwner()) delete m_setup.GetVoice(slot);
    m_setup.SetVoice(slot, voice.release());
}

} // namespace orva_cnv
