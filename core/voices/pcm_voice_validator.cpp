/*
 * Decodes a voice's wave to 16-bit samples and measures its loop and end points against the sample
 * count. Validate and AdjustLoopEndPoints share the mode test and the decoder; the first only
 * reports, the second writes corrected points back to the voice. Validate leaves m_error alone
 * when a voice passes, so an earlier error stays until ClearError, and the value belongs to the
 * last call only if that call returned 0.
 */
#include "core/voices/pcm_voice_validator.h"

#include "core/services/app_services.h"
#include "core/services/errors.h"
#include "core/services/modes.h"
#include "core/voices/rom_waves.h"
#include "core/voices/voice_item.h"
#include "core/services/wave_services.h"

#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Indexed by wave ID; the resource ids are not in numeric order (ID 0 is 2621, ID 6 is 2618), so
// they cannot be computed from the ID.
constexpr int kRomWaveIds[7] = {2621, 2623, 2624, 2619, 2620, 2622, 2618};
constexpr int kQuietLimit = 1000;

bool IsCheckedMode()
{
    const ChipMode mode = App().GetZRMode();
    return chip::IsZr35(mode);
}

// The decoded wave of a voice: its format code and its 16-bit samples.
struct DecodedWave {
    int format = 0;
    std::vector<int16_t> samples;
};

// Decodes the wave the voice plays; false when it has none or it cannot be
// decoded. A ROM wave is 4-bit ADPCM; a RAM wave is in the voice's format.
bool DecodeWave(const CVoiceItem& voice, DecodedWave& wave)
{
    const uint8_t* data;
    uint32_t size;
    if (voice.GetRomWave()) {
        // A wave ID above 6 becomes resource id 0, which yields null data and ends at the test
        // below.
        const RomWaveResource rom = FindRomWaveResource(CPcmVoiceValidator::RomWaveResourceId(voice.GetWaveId()));
        data = rom.data;
        size = rom.size;
        wave.format = 0;
    } else {
        data = voice.GetWaveData();
        size = voice.GetWaveDataSize();
        wave.format = static_cast<int>(voice.GetWaveFormat());
    }
    if (!data || size == 0) return false;

    std::unique_ptr<IWaveFileReader> reader = WaveServices().CreateWaveFileReader();
    if (!reader) return false;
    reader->SetSourceImage(data, size, wave.format);
    if (!reader->ConvertSourceImage()) return false;
    const uint8_t* bytes = reader->GetChannelData(0);
    // Two bytes make one sample; an odd last byte is dropped.
    const uint32_t count = reader->GetChannelSize(0) / 2;
    if (!bytes || count == 0) return false;
    try {
        wave.samples.resize(count);
    } catch (const std::bad_alloc&) {
        throw sq::kErrNoMemory;
    }
    // The high byte comes first: 0xFF, 0x38 gives 0xFF38, which is -200 as a signed sample.
    for (uint32_t i = 0; i < count; ++i)
        wave.samples[i] = static_cast<int16_t>(static_cast<uint16_t>((bytes[2 * i] << 8) | bytes[2 * i + 1]));
    return true;
}

bool IsEightBit(int format) { return format == 2 || format == 3; }

} // namespace

int CPcmVoiceValidator::RomWaveResourceId(unsigned waveId)
{
    return waveId < 7 ? kRomWaveIds[waveId] : 0;
}

int CPcmVoiceValidator::Validate(const CVoiceItem& voice)
{
    if (!IsCheckedMode()) return 1;
    if (voice.GetKind() != 1 || voice.IsAlNoise()) return 1;

    DecodedWave wave;
    if (!DecodeWave(voice, wave)) return 1;

    const long n = static_cast<long>(wave.samples.size());
    const long lp = voice.GetLoopPoint();
    const long ep = voice.GetEndPoint();

    // Tested first for every format, so the code below can rely on lp <= ep.
    if (ep < lp) {
        m_error = kErrLoopPoint;
        return 0;
    }
    // With 100 samples the loop point may reach 98 and the end point 99. The tighter loop limit
    // also keeps the read of samples[lp + 1] below inside the wave.
    if (IsEightBit(wave.format)) {
        if (lp > n - 2) { m_error = kErrLoopPoint; return 0; }
        if (ep > n - 1) { m_error = kErrEndPoint; return 0; }
    } else if (wave.format == 0) {
        if (lp > n - 1) { m_error = kErrLoopPoint; return 0; }
        if (ep == 0 || ep > n) { m_error = kErrEndPoint; return 0; }
    }
    if (lp != ep) return 1;

    // Played once to its end: a quiet end needs no envelope to silence it.
    int a = 0, b = 0;
    // Eight-bit waves are judged by the sample at the point and the one after it, ADPCM waves by
    // the one at the point and the one before. For other formats both values stay 0 and count as
    // quiet.
    if (IsEightBit(wave.format)) {
        a = wave.samples[lp];
        b = wave.samples[lp + 1];
    } else if (wave.format == 0) {
        a = wave.samples[lp];
        if (lp > 0) b = wave.samples[lp - 1];
    }
    // Both samples must be quiet: 999 and -999 pass, while a single 1000 brings in the envelope
    // rules.
    if (std::abs(a) < kQuietLimit && std::abs(b) < kQuietLimit) return 1;

    // The key-off flag decides which rates matter: sustain and decay when it is set, release alone
    // when it is not.
    if (voice.GetPcmKeyOff()) {
        if (voice.GetPcmSustainRate() <= 1) { m_error = kErrSustainRate; return 0; }
        if (voice.GetPcmDecayRate() == 0 && voice.GetPcmSustainLevel() != 0) {
            m_error = kErrDecaySustain;
            return 0;
        }
        return 1;
    }
    if (voice.GetPcmReleaseRate() <= 1) {
        m_error = kErrReleaseRate;
        return 0;
    }
    return 1;
}

int CPcmVoiceValidator::AdjustLoopEndPoints(CVoiceItem& voice)
{
    if (!IsCheckedMode()) return 0;

    DecodedWave wave;
    if (!DecodeWave(voice, wave)) return 0;

    const long n = static_cast<long>(wave.samples.size());
    long lp = voice.GetLoopPoint();
    long ep = voice.GetEndPoint();
    int code = 0;

    // Once lp <= ep holds, an end point inside its limit means the loop point is inside too, so
    // the clamps below need only start from ep.
    if (ep < lp) {
        lp = ep;
        code = kChangedLoop;
    }
    if (IsEightBit(wave.format)) {
        if (ep >= n - 1) {
            // A one-sample wave has no room for a loop; the points stay on
            // its only sample rather than falling before the wave.
            const long last = n >= 2 ? n - 2 : 0;
            if (lp >= n - 1) {
                // With two or more samples this is always true; it matters for a one-sample wave
                // whose points are both 0 already and so count as unchanged.
                if (lp != last || ep != last) code = kChangedBoth;
                lp = ep = last;
            } else if (ep > n - 1) {
                ep = n - 1;
                code = kChangedEnd;
            }
        }
    } else if (wave.format == 0) {
        // With 100 samples, loop 10 and end 150 become 10 and 100, while loop 100 and end 100 both
        // become 99.
        if (ep >= n) {
            if (lp >= n) {
                // An empty wave keeps both points on 0, never before it.
                const long last = n >= 1 ? n - 1 : 0;
                if (lp != last || ep != last) code = kChangedBoth;
                lp = ep = last;
            } else if (ep > n) {
                ep = n;
                code = kChangedEnd;
            }
        }
    }
    if (code == 0) return 0;
    voice.SetEndPoint(static_cast<unsigned>(ep));
    voice.SetLoopPoint(static_cast<unsigned>(lp));
    return code;
}
