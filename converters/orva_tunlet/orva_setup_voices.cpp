/*
 * Turns voice sub-chunks into numbered setup voices and hands each to the receiver through
 * SetVoice. The chip generation picks one of two paths. For generation 3 the slot is the
 * sub-chunk's own number; otherwise slots are counted in sub-chunk order, and waves are remembered
 * on the way for the PCM voices that name them. Sub-chunks that do not fit are skipped without an
 * error.
 */
#include "converters/orva_tunlet/orva_setup_voices.h"

#include "converters/orva_tunlet/orva_voice_chunks.h"

#include <algorithm>

namespace orva_cnv {

namespace {
constexpr int kWaveSlots = 16;
constexpr int kDrumCounters = 48;
} // namespace

namespace {

void ConvertZR3VoicesToSetup(const COrvaVoiceChunk& voice, IOrvaSetupVoices& setup)
{
    for (const auto& sub : voice.GetSubChunks()) {
        const auto* ex = dynamic_cast<const COrvaExVoiceChunk*>(sub.get());
        if (!ex || sub->m_kind != kKindExVoiceZR3 || !ex->HasData()) continue;
        const int slot = ex->m_number;
        if (slot < 0 || slot >= kSetupVoiceSlots) continue;
        COrvaSetupVoice v;
        v.bankMsb = 124;
        v.bankLsb = 1;
        v.program = static_cast<uint8_t>(slot);
        v.note = 0;
        v.kind = 0;
        const Bytes& data = ex->GetData();
        // The parameters begin with a 0 byte that the sub-chunk's data does not hold.
        v.fmParams.assign(1, 0);
        v.fmParams.insert(v.fmParams.end(), data.begin(), data.end());
        v.clearKeyOff = true;
        setup.SetVoice(slot, v);
    }
}

} // namespace

void ConvertVoicesToSetup(const COrvaVoiceChunk& voice, IOrvaSetupVoices& setup)
{
    if (voice.GetChip().generation == 3) {
        ConvertZR3VoicesToSetup(voice, setup);
        return;
    }
    // The first wave with data is kept for an id. A wave must come before the voice that names it,
    // as both are met in a single pass.
    std::vector<const Bytes*> waves(kWaveSlots, nullptr);
    // Each drum key counts its programs from 2: the first voice with m_p2 = 4 gets program 2 on
    // note 38, the next program 3.
    std::vector<uint8_t> drumPrograms(kDrumCounters, 2);
    int slot = 0;

    for (const auto& sub : voice.GetSubChunks()) {
        if (const auto* wave = dynamic_cast<const COrvaExWaveChunk*>(sub.get())) {
            if (wave->m_waveId < kWaveSlots && !waves[wave->m_waveId] && wave->HasData())
                waves[wave->m_waveId] = &wave->GetData();
            continue;
        }
        const auto* exVoice = dynamic_cast<const COrvaExVoiceChunk*>(sub.get());
        if (!exVoice || sub->m_kind != kKindExVoiceZR5) continue;
        const COrvaExVoiceChunk& ex = *exVoice;
        const Bytes& data = ex.GetData();
        // Two-operator algorithms (0 and 1) use 17 FM block bytes, the others 31.
        const std::size_t fmBlockSize = data.size() >= 2 && (data[1] & 0x07) <= 1 ? 17 : 31;
        // The stored FM block lacks its leading byte, hence 16 or 30 bytes. This test also covers
        // the copies below.
        if (data.size() < (ex.m_pcm ? 16 : fmBlockSize - 1)) continue;
        // The slot is taken before the drum key is tested, so a voice dropped there still uses up
        // a number, while one that is too short does not.
        const int n = slot++;
        if (n >= kSetupVoiceSlots) continue;

        COrvaSetupVoice v;
        if (ex.m_p1 == 1) {
            v.bankMsb = 124;
            v.bankLsb = 1;
            v.program = ex.m_p2;
            v.note = 0;
        } else {
            if (ex.m_p2 >= kDrumCounters) continue;
            v.bankMsb = 125;
            v.bankLsb = 0;
            v.program = drumPrograms[ex.m_p2]++;
            v.note = static_cast<uint8_t>(ex.m_p2 + 34);
        }
        v.kind = ex.m_pcm;
        if (ex.m_pcm) {
            v.pcmParams.assign(data.begin(), data.begin() + 16);
            // Byte 15: bit 7 set for a ROM wave, bits 6-0 the wave id.
            const uint8_t waveByte = v.pcmParams[15];
            const int waveId = waveByte & 0x7F;
            if (!(waveByte & 0x80) && waveId < kWaveSlots && waves[waveId]) {
                const Bytes& wave = *waves[waveId];
                v.hasWave = true;
                v.waveNo = static_cast<uint8_t>(waveId);
                v.waveData.assign(wave.begin(),
                                  wave.begin() + std::min<std::size_t>(wave.size(), kMaxVoiceWaveBytes));
                v.waveFormat = 0;
            }
        } else {
            v.fmParams.assign(1, 0);
            v.fmParams.insert(v.fmParams.end(), data.begin(), data.begin() + (fmBlockSize - 1));
            v.drumKey = ex.m_p3;
        }
        setup.SetVoice(n, v);
    }
}

} // namespace orva_cnv
