// GV channel and AL voices of the document, and the GV note fitted to its script.
#include "core/document/zr1_doc.h"

#include "core/services/app_services.h"
#include "core/services/device_services.h"
#include "core/services/gv_services.h"
#include "core/voices/pcm_voice_validator.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Switches voices between AL and their normal form as the GV channel changes, shares AL parameters
// among voices, and fits a GV note to the duration of its script. IsGvOnlyVoice decides which
// voices SetGvChannel may switch, by comparing the voice-use masks with m_gvChannel, so that field
// must hold the right channel whenever it is asked. SetVoiceAL does each switch and may ask the
// user first. The PCM check at the end stands apart: it validates one voice and reports the reason
// for a refusal.
constexpr int kAlVoiceLimit = 16;

// The Japanese script format code of the analyser, and its measuring form.
constexpr uint32_t kFormatJapanese = 0x52000000;
constexpr uint32_t kFormatMeasure = 0x00100000;

// The AL source type and noise flag live in the first byte of the AL block.
constexpr uint8_t kAlOwnBits = 0x1A;

bool IsUsedUserVoice(const CVoiceAssignMap& map, int entry)
{
    // The free test comes first, so the item is looked at only for an entry in use.
    return !map.IsFree(entry) && map.GetVoiceItem(entry)->IsUserVoice();
}

} // namespace

// ---- GV channel and AL voices ----

bool CZR1Doc::HasAlVoice() const
{
    for (int i = 0; i < m_voiceSlotCount && i < kVamEntries; ++i)
        if (!m_vam.IsFree(i) && m_vam.GetVoiceItem(i)->IsAL()) return true;
    return false;
}

int CZR1Doc::CountAlVoices() const
{
    int count = 0;
    for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i)
        if (!m_vam.IsFree(i) && m_vam.GetVoiceItem(i)->IsAL()) ++count;
    return count;
}

bool CZR1Doc::IsGvOnlyVoice(int entry) const
{
    if (m_gvChannel < 0 || entry < 0 || entry >= kVamEntries) return false;
    // The mask must hold the GV channel's bit and no other. With GV channel 3 it must equal 8; a
    // mask of 0x18 means channel 4 plays the voice too.
    if (m_voiceUse.GetMask(entry) != (1u << m_gvChannel)) return false;
    const int alVoices = CountAlVoices();
    // A voice that is AL is already in the count, so 16 is still within the limit. One that is not
    // needs a free place, so at most 15 others may be AL.
    return m_vam.GetVoiceItem(entry)->IsAL() ? alVoices <= kAlVoiceLimit : alVoices < kAlVoiceLimit;
}

int CZR1Doc::SetGvChannel(int channel, int markChanged)
{
    if (HasAlVoice()) {
        // Without a GV channel no AL voice can belong to it alone, so none can be switched back
        // here.
        if (m_gvChannel < 0) return 0;
        // This runs while m_gvChannel still names the old channel, since IsGvOnlyVoice tests
        // against it.
        for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i) {
            CVoiceItem* voice = m_vam.GetVoiceItem(i);
            if (IsGvOnlyVoice(i) && IsUsedUserVoice(m_vam, i) && voice->IsAL()) SetVoiceAL(voice, 0);
        }
        // AL voices that other channels play stay; the GV channel cannot
        // move while they do.
        if (HasAlVoice()) return 0;
    }
    if (channel < 0 || channel >= kChannels) return 0;

    const int old = m_gvChannel;
    if (old >= 0) {
        Device().SendChannelSwitch(old, 0);
        SetGvChannelMark(old, 0);
        m_gvChannel = -1;
    }
    // Choosing the current GV channel again only switches it off. If the device refuses the new
    // channel, the document is left with none, and the call still returns 1.
    if (channel != old && Device().SendChannelSwitch(channel, 1) == 1) {
        m_gvChannel = channel;
        SetGvChannelMark(channel, 1);
        // The new channel is already stored, as IsGvOnlyVoice needs. It recounts the AL voices for
        // each entry, so switching stops once 16 are AL.
        for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i) {
            CVoiceItem* voice = m_vam.GetVoiceItem(i);
            if (IsGvOnlyVoice(i) && IsUsedUserVoice(m_vam, i) && !voice->IsAL()) SetVoiceAL(voice, 1);
        }
    }
    if (markChanged == 1) SetModified(0);
    return 1;
}

int CZR1Doc::SetVoiceAL(CVoiceItem* voice, int on)
{
    // Returns 0 for a voice already in the wanted state, as for one the user declines to change.
    if (!voice || voice->IsAL() == (on != 0)) return 0;
    if (voice->IsAlNoise()) {
        if (on) {
            // Turning AL on for a noise voice drops its sound file, so the user has to agree; any
            // other answer leaves the voice untouched.
            if (voice->GetWaveRecord()) {
                if (AppMessageBox(msg::kSoundFileDetached) != kIdYes) return 0;
                voice->SetWaveRecord(nullptr, 0);
                voice->SetWaveId(0);
                voice->SetWaveFormat(0);
                voice->SetRomWave(1);
                voice->SetSamplingRate(0);
                voice->SetStartOffset(0);
                voice->SetLoopPoint(0);
                voice->SetEndPoint(0);
            }
        } else {
            voice->SetSamplingRate(10000);
            voice->SetStartOffset(0);
            voice->SetLoopPoint(937);
            voice->SetEndPoint(937);
        }
    }
    voice->SetAL(on ? 1 : 0);
    return 1;
}

int CZR1Doc::SetAlShareMode(int mode, const CVoiceItem* voice)
{
    // The mode is stored in every case; parameters are copied only for mode 1 with an AL voice to
    // copy from.
    m_alShareMode = mode;
    if (mode != 1 || !voice || !voice->IsAL()) return 1;
    const uint8_t* shared = voice->GetAlParams();
    for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i) {
        CVoiceItem* other = m_vam.GetVoiceItem(i);
        if (other == voice || !IsUsedUserVoice(m_vam, i) || !other->IsAL()) continue;
        if (std::memcmp(other->GetAlParams(), shared, CVoiceItem::kAlSize) == 0) continue;
        uint8_t block[CVoiceItem::kAlSize];
        std::memcpy(block, shared, sizeof block);
        const uint8_t own = other->GetAlParams()[0];
        // Each voice keeps its own bits of 0x1A and takes the rest from the shared block: shared
        // 0x45 and own 0x1B give 0x45 | 0x1A = 0x5F.
        block[0] = static_cast<uint8_t>((block[0] & ~kAlOwnBits) | (own & kAlOwnBits));
        other->SetAlParams(block);
    }
    return 1;
}

void CZR1Doc::FitGvNoteLength()
{
    if (!App().IsGVOn() || m_gvScripts.Set().GetType() != 1) return;
    const unsigned channel = m_gvScripts.Set().GetChannel();
    // The unsigned comparison also turns away a negative channel.
    if (channel >= static_cast<unsigned>(kChannels)) return;

    const CMidiEvent* note = nullptr;
    CGvScriptEntry entry;
    // The search runs from the end, so only the last note in the list that has a script is fitted.
    for (auto it = m_events.List().rbegin(); it != m_events.List().rend(); ++it) {
        const CMidiEvent* e = *it;
        if (e->GetByte(0) == (0x90 | channel) && m_gvScripts.Set().GetEntryById(e->GetByte(1), entry)) {
            note = e;
            break;
        }
    }
    if (!note) return;

    std::string text = CSongGvScripts::ScriptText(entry);
    uint32_t format = kFormatJapanese | kFormatMeasure;
    if (App().IsGVSGOn()) {
        if (!NormalizeGVScript(text)) return;
    } else {
        // Only the top byte of the script's format code is kept, and the measuring form is added
        // to it.
        format = (CSongGvScripts::FormatCode() & 0xFF000000) | kFormatMeasure;
    }
    std::unique_ptr<IGvScriptSource> source = Gv().CreateScriptSource();
    uint32_t ms = 0;
    if (!source || !source->Set(format, text.data(), static_cast<int>(text.size())) || !source->GetDuration(&ms))
        return;

    uint64_t ticks;
    const int micros = m_events.Timing().GetTimebaseMicros();
    const int stepMs = m_events.Timing().GetTimebaseMs();
    if (m_events.Timing().GetDivision() != 0) {
        // Milliseconds become ticks, rounded down: 1500 ms at 4000 microseconds a tick give 375.
        // The value is widened to 64 bits first so that the multiplication cannot overflow.
        ticks = micros != 0 ? uint64_t{ms} * 1000 / static_cast<uint32_t>(micros)
                            : static_cast<uint64_t>(MsToTicks(static_cast<int>(std::min<uint32_t>(ms, INT32_MAX))));
    } else {
        // With no division a tick lasts the millisecond timebase, or 4 ms when that is not
        // positive, which also keeps the divisor from being zero.
        ticks = ms / static_cast<uint32_t>(stepMs > 0 ? stepMs : 4);
    }
    const uint64_t end = note->m_tick + ticks;
    // The note is left alone when the script is shorter than one tick, when the length already
    // fits, or when the end would not fit in 32 bits.
    if (ticks == 0 || ticks == note->GetEndTick() - note->m_tick || end > UINT32_MAX) return;
    if (CMidiEvent* edited = m_events.EditEvent(*note)) edited->SetEndTick(static_cast<uint32_t>(end));
}

// ---- PCM voices ----

int CZR1Doc::CheckPcmVoice(const CVoiceItem& voice)
{
    CPcmVoiceValidator validator;
    // A nonzero result means the voice passed; the message below is built only for 0.
    const int result = validator.Validate(voice);
    if (result) return result;

    int reason = 0;
    switch (validator.GetError()) {
    case CPcmVoiceValidator::kErrLoopPoint: reason = msg::kPcmLoopPoint; break;
    case CPcmVoiceValidator::kErrEndPoint: reason = msg::kPcmEndPoint; break;
    case CPcmVoiceValidator::kErrSustainRate: reason = msg::kPcmSustainRate; break;
    case CPcmVoiceValidator::kErrDecaySustain: reason = msg::kPcmDecaySustain; break;
    case CPcmVoiceValidator::kErrReleaseRate: reason = msg::kPcmReleaseRate; break;
    default: break;
    }
    // The program number is shifted by the user's numbering origin for display only.
    const unsigned program = voice.GetProgram() + App().GetOriginPch();
    std::string text = reason ? App().LoadMessageText(reason, {}) : std::string();
    text += "\n";
    if (voice.IsDrumVoice())
        text += App().LoadMessageText(msg::kVoiceBankProgramNote, {voice.GetBankMSB(), voice.GetBankLSB(), program, voice.GetNote()});
    else
        text += App().LoadMessageText(msg::kVoiceBankProgram, {voice.GetBankMSB(), voice.GetBankLSB(), program});
    text += voice.GetName();
    App().MessageBoxText(kIdOk, text, kMbOk | kMbIconStop, 0);
    return result;
}
