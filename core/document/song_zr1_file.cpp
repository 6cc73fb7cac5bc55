// The ZR-1 song file (".zr1") read as a song (CSongImport::ReadZR1Image),
// and the ties of its notes merged (MergeZr1Ties).
#include "core/document/song_import.h"

#include "core/document/song_import_support.h"
#include "core/document/zr1_tie_merge.h"
#include "core/document/zr1_doc.h"
#include "core/services/app_services.h"
#include "core/voices/fm_voice_bank.h"
#include "core/services/chip_profile.h"
#include "core/document/song_file_limit.h"
#include "core/voices/voice_library.h"
#include "core/voices/zr1_loudness.h"
#include "platform/file_bytes.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>

using namespace song_import_detail;

int CSongImport::ReadZR1File(const std::string& path)
{
    std::vector<uint8_t> file;
    if (!platform::ReadFileBytes(path, file, kMaxSongFileBytes)) return 0;
    return ReadZR1Image(file.data(), file.size());
}

namespace {

// The time of the ZR-1 image's steps in the song's ticks. A step lasts
// 5000 (t + 1) / 8739 ms at tempo word t (1.7478 steps a millisecond at
// word 0). The song takes the image's tempo as a whole number of quarter
// notes a minute: 48 steps a quarter note with the load factor 2, or twice
// that tempo with 24 steps a quarter note with the factor 1 (the same music
// in notes of twice the length). Every time is the step's time at the
// image's own tempo, counted in ticks of 480 a quarter note at the song's
// whole tempo: ten ticks a step with the factor 2, twenty with 1, corrected
// by the rounding of the tempo, so that the song lasts what the image lasts
// however long it is, and no step code is cut short.
class CZr1StepTime {
public:
    CZr1StepTime(unsigned tempoWord, int factor)
        : m_stepScale(uint64_t{tempoWord} + 1),
          m_tempo(std::max(1, static_cast<int>(8739.0 / (tempoWord + 1) / (2.0 * factor) + 0.5)))
    {
    }
    int Tempo() const { return m_tempo; }
    // ms of `steps` = steps x 5000 (t + 1) / 8739; a tick lasts
    // 60000 / (tempo x 480) = 125 / tempo ms.
    uint64_t Ticks(uint64_t steps) const
    {
        return (steps * 40 * m_stepScale * static_cast<uint64_t>(m_tempo) + kWordScale / 2) / kWordScale;
    }

private:
    static constexpr uint64_t kWordScale = 8739;
    uint64_t m_stepScale;
    int m_tempo;
};

} // namespace

int CSongImport::ReadZR1Image(const uint8_t* data, size_t size)
{
    if (ZrMode() != chip::kZr1 || !data) return 0;
    const int option = m_doc.m_zr1LoadTempoOption;
    if (option <= 0) return 0;
    constexpr size_t kSongStart = 84;
    if (size < kSongStart) return 0;

    static const int kKey[16] = {0, 0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11};
    static const int kNoteSteps[16] = {0, 2, 3, 4, 6, 8, 9, 12, 18, 24, 48, 0, 16, 24, 36, 48};
    static const int kRestSteps[16] = {3, 2, 3, 4, 6, 8, 9, 12, 18, 24, 48, 1, 16, 24, 36, 48};
    static const int kGateShort[8] = {1, 2, 3, 5, 7, 8, 11, 17};
    // A long gate of code 7 holds its note into the channel's next word (56
    // steps, as the image's writer counts it): that word, up to 56 steps
    // later, goes on with the note instead of striking it again.
    static const int kGateLong[8] = {15, 23, 29, 32, 35, 41, 47, 56};

    try {
        // A voice frame holds, in its carrier's total level, the attenuation
        // of the first volume of the channel that plays it, which the chip
        // plays throughout: it comes back as that channel's volume, the
        // loudest of its step, and the voice plays at its own full level
        // (the frame written of the song again holds the same attenuation).
        CVoiceLibrary* library = App().GetVoiceLibrary();
        int attenuation[8] = {};
        for (int v = 0; v < 8; ++v) {
            uint8_t record[CFmVoiceBank::kVoiceSize] = {};
            if (library) std::memcpy(record, library->GetZR1Voice(0, 0), sizeof record);
            std::memcpy(record + CFmVoiceBank::kWordOffset, data + 2 + 8 * v, 8);
            attenuation[v] = Zr1RecordAttenuation(record);
            SetZr1RecordAttenuation(record, 0);
            m_doc.AssignZr1Voice(v, 0, v, record);
        }
        const uint16_t channelVoices = Be16(data + 66);
        int volume[4] = {};
        for (int c = 0; c < 4; ++c) {
            const int voice = (channelVoices >> (4 * c)) & 7;
            m_doc.SetChannelVamIndex(c, voice);
            volume[c] = Zr1VolumeOfAttenuation(attenuation[voice]);
        }
        const CZr1StepTime time(Be16(data + 68), option);
        m_doc.SetTempo(time.Tempo());

        // Steps are counted from the song's start, and each time becomes
        // ticks from there, so that no rounding adds up.
        uint64_t step = 0;
        int modulation[4] = {};
        auto add = [&](uint64_t fromStep, uint64_t toStep, std::initializer_list<uint8_t> bytes, int mark) {
            const uint64_t from = time.Ticks(fromStep);
            const uint64_t to = toStep ? time.Ticks(toStep) : 0;
            if (to > kMaxTick) throw SmfReadFailure{};
            const std::vector<uint8_t> b(bytes);
            auto event = std::make_unique<CMidiEvent>(static_cast<uint32_t>(from), static_cast<uint32_t>(to),
                                                      static_cast<uint32_t>(b.size()), b.data(), mark);
            m_doc.m_events.EditList().push_back(event.get());
            event.release();
        };
        size_t pos = kSongStart;
        for (; size - pos >= 2; pos += 2) {
            if (time.Ticks(step) > kMaxTick) return 0;
            const unsigned w = Be16(data + pos);
            if (w == 0) continue;
            const int c = (w >> 8) & 3;
            const int d = (w >> 3) & 15;
            if ((w & 0xFC00) == 0x3000) {
                if (w & 0x80) {
                    const int voice = static_cast<int>(w & 7);
                    add(step, 0, {static_cast<uint8_t>(0xC0 + c), static_cast<uint8_t>(m_doc.m_vam.GetProgram(voice))}, 0);
                }
                step += static_cast<uint64_t>(kRestSteps[d]);
                continue;
            }
            const int k = (w >> 10) & 15;
            const int octave = static_cast<int>(w >> 14);
            const int g = static_cast<int>(w & 7);
            const int m = (w >> 7) & 1;
            const int key = kKey[k] + 12 * octave + 37;
            const uint64_t end = step + static_cast<uint64_t>(d < 11 ? kGateShort[g] : kGateLong[g]);
            if (m != modulation[c]) {
                add(step, end, {static_cast<uint8_t>(0xB0 + c), 1, static_cast<uint8_t>(m ? 127 : 0)}, 0);
                modulation[c] = m;
            }
            if (k != 8 && k != 12) {
                const uint8_t velocity = k == 0 ? 0xFF : 100;
                add(step, end, {static_cast<uint8_t>(0x90 + c), static_cast<uint8_t>(key), velocity},
                    d >= 11 && g == 7 ? -1 : 0);
            }
            step += static_cast<uint64_t>(kNoteSteps[d]);
        }
        // An odd byte after the last whole word is a read past the end.
        if (pos != size) return 0;

        MergeZr1Ties();
        m_doc.ValidateMidiList(0);
        for (int ch = 0; ch < m_doc.m_usableChannels; ++ch) m_doc.SetChannelVolume(ch, ch < 4 ? volume[ch] : 127);
        return 1;
    } catch (...) {
        return 0;
    }
}

int CSongImport::MergeZr1Ties()
{
    MergeZr1TiedNotes(m_doc.m_events.EditList());
    return 1;
}
