// GV channel, AL voices and GV-Script services of the document.
#include "core/zr1_doc.h"

#include "core/app_services.h"
#include "core/device_services.h"
#include "core/gv_services.h"
#include "core/pcm_voice_validator.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kAlVoiceLimit = 16;
constexpr int kSegmentLimit = 100;
constexpr unsigned kScriptIds = CGvScriptEntry::kIdCount;

// Script format codes of the analyser, and the measuring form of each.
constexpr uint32_t kFormatJapanese = 0x52000000;
constexpr uint32_t kFormatKorean = 0x53000000;
constexpr uint32_t kFormatRomaji = 0x54000000;
constexpr uint32_t kFormatChinese = 0x55000000;
constexpr uint32_t kFormatMeasure = 0x00100000;

// Analyser check flags: romaji form to kana, kana to romaji form.
constexpr uint32_t kFixToKana = 0x10;
constexpr uint32_t kFixToRomaji = 0x20;

// The AL source type and noise flag live in the first byte of the AL block.
constexpr uint8_t kAlOwnBits = 0x1A;

bool IsClass5Or7() { return App().IsContentsClass5Or7(); }

// The script text of an entry as bytes.
std::string ScriptText(const CGvScriptEntry& entry)
{
    // The pointer is used only when the size is non-zero, so an entry without a script gives an
    // empty string and a possibly null pointer is not read.
    const CChunkBuffer& script = entry.GetScriptBuffer();
    return script.GetSize() ? std::string(reinterpret_cast<const char*>(script.GetData()), script.GetSize())
                            : std::string();
}

bool IsUsedUserVoice(const CVoiceAssignMap& map, int entry)
{
    return !map.IsFree(entry) && map.GetVoiceItem(entry)->IsUserVoice();
}

} // namespace

void CZR1Doc::ClearGvScriptSet()
{
    m_gvScriptSet.Reset();
}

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

// True when the GV channel is the sole player of the entry and the entry may be, or stay, an AL
// voice. The use mask must equal the GV channel's bit exactly: with GV channel 2 it must be
// 0x0004, so an entry that nobody plays (0) or that channel 0 shares (0x0005) fails.
bool CZR1Doc::IsGvOnlyVoice(int entry) const
{
    if (m_gvChannel < 0 || entry < 0 || entry >= kVamEntries) return false;
    if (m_channelUseMasks[entry] != (1u << m_gvChannel)) return false;
    const int alVoices = CountAlVoices();
    // An AL entry is already part of the count, so it may be the sixteenth; another entry needs a
    // free place. At a count of 16 the first test passes (16 <= 16) and the second fails (16 <
    // 16).
    return m_vam.GetVoiceItem(entry)->IsAL() ? alVoices <= kAlVoiceLimit : alVoices < kAlVoiceLimit;
}

// Moves the GV channel, or switches it off when the current channel is passed again. A result of 0
// means the move was refused; 1 means the request ran, even if the device declined the new channel
// and the document now has none.
int CZR1Doc::SetGvChannel(int channel, int markChanged)
{
    if (HasAlVoice()) {
        if (m_gvChannel < 0) return 0;
        for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i) {
            CVoiceItem* voice = m_vam.GetVoiceItem(i);
            // This has to run while m_gvChannel still holds the old channel, because IsGvOnlyVoice
            // compares the use masks with it. Voices shared with other channels keep their AL flag
            // here and are found by the second HasAlVoice below.
            if (IsGvOnlyVoice(i) && IsUsedUserVoice(m_vam, i) && voice->IsAL()) SetVoiceAL(voice, 0);
        }
        // AL voices that other channels play stay; the GV channel cannot
        // move while they do.
        if (HasAlVoice()) return 0;
    }
    if (channel < 0 || channel >= kChannels) return 0;

    const int old = m_gvChannel;
    // The old channel is released first and m_gvChannel set to -1, so a device that refuses the
    // new channel leaves no stale one behind. With channel 3 active, a call with 3 ends here at
    // -1, while a call with 5 switches 3 off and then 5 on.
    if (old >= 0) {
        Device().SendChannelSwitch(old, 0);
        SetGvChannelMark(old, 0);
        m_gvChannel = -1;
    }
    if (channel != old && Device().SendChannelSwitch(channel, 1) == 1) {
        m_gvChannel = channel;
        SetGvChannelMark(channel, 1);
        // m_gvChannel must already be the new channel for IsGvOnlyVoice to pick its voices. Each
        // voice switched raises the AL count that the next pass reads, so conversion ends once 16
        // melody voices are AL. A voice whose switch the user declines stays as it was, and the
        // loop goes on.
        for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i) {
            CVoiceItem* voice = m_vam.GetVoiceItem(i);
            if (IsGvOnlyVoice(i) && IsUsedUserVoice(m_vam, i) && !voice->IsAL()) SetVoiceAL(voice, 1);
        }
    }
    if (markChanged == 1) SetModified(0);
    return 1;
}

// Switches the AL flag of a voice and settles the wave fields that depend on it. Returns 1 only
// when the flag changed; a null voice, a voice already in the wanted state and a declined question
// give 0.
int CZR1Doc::SetVoiceAL(CVoiceItem* voice, int on)
{
    if (!voice || voice->IsAL() == (on != 0)) return 0;
    if (voice->IsAlNoise()) {
        if (on) {
            if (voice->GetWaveRecord()) {
                // The question comes before any field is touched, so any answer but yes leaves the
                // voice and its wave unchanged. After a yes the record goes together with the id,
                // format, rate and points that described it.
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

// Stores the mode and, for mode 1 with an AL voice, copies that voice's AL parameters to the other
// AL user voices among the melody entries. Other modes, a null voice or a voice that is not AL
// change the stored mode alone.
int CZR1Doc::SetAlShareMode(int mode, const CVoiceItem* voice)
{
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
        // Each voice keeps its own kAlOwnBits and takes the remaining bits from the shared block.
        // A shared first byte of 0xFF and an own byte of 0x02 give (0xFF & 0xE5) | 0x02 = 0xE7.
        // The own byte is read before SetAlParams replaces it.
        block[0] = static_cast<uint8_t>((block[0] & ~kAlOwnBits) | (own & kAlOwnBits));
        other->SetAlParams(block);
    }
    return 1;
}

// ---- GV set-up of the device ----

int CZR1Doc::SendGVSetup(int sendChannel, int sendName, int sendScripts)
{
    if (sendChannel)
        Device().SendGvSetting(static_cast<int>(m_gvScriptSet.GetChannel()), static_cast<int>(m_gvScriptSet.GetType()));
    if (sendName) {
        const CChunkBuffer& data = m_gvScriptSet.GetVoiceDataBuffer();
        Device().SendGvVoiceData(data.GetData(), static_cast<int>(data.GetSize()));
    }
    if (sendScripts) {
        for (unsigned id = 0; id < kScriptIds; ++id) {
            CGvScriptEntry entry;
            std::string text;
            if (m_gvScriptSet.GetEntryById(id, entry)) text = ScriptText(entry);
            // Normalising works on the local text, so the stored script keeps its form. A missing
            // entry, an empty text and one that cannot be normalised are all sent as null with
            // length 0; the loop thus makes one call for every id instead of skipping the unused
            // ones.
            if (text.empty() || !NormalizeGVScript(text)) text.clear();
            Device().SendGvScript(static_cast<int>(id), text.empty() ? nullptr : text.data(),
                                  static_cast<int>(text.size()));
        }
    }
    return 1;
}

// ---- GV-Script texts ----

uint32_t CZR1Doc::GvScriptFormatCode()
{
    if (App().IsGVSGOn()) return kFormatRomaji;
    switch (App().GetUILanguage()) {
    case 3: return kFormatKorean;
    case 4: return kFormatChinese;
    default: return kFormatJapanese;
    }
}

// Runs one text through the analyser's check and fix. The text is replaced only after every step
// has succeeded, so callers can go on using the old text when the result is 0.
int CZR1Doc::RepairGvScript(std::string& text, uint32_t formatCode, uint32_t flags, uint32_t segmentMode)
{
    std::unique_ptr<IGvScriptText> analyser = Gv().CreateScriptText();
    if (!analyser) return 0;
    if (static_cast<int32_t>(analyser->SetScript(formatCode, text.data(), static_cast<int>(text.size()),
                                                 kSegmentLimit)) < 0)
        return 0;
    if (analyser->CheckAndFix(flags, segmentMode) != 0) return 0;
    const char* repaired = nullptr;
    int length = 0;
    // A null buffer is accepted only with length 0, which stands for an empty result. The text is
    // copied out before the analyser is destroyed on return.
    if (analyser->GetScriptBuffer(&repaired, &length) != 0 || length < 0 || (!repaired && length > 0)) return 0;
    text.assign(repaired ? repaired : "", static_cast<size_t>(length));
    return 1;
}

// Returns 1 when the text may be used. A script whose language matches is judged by its segment
// lengths; a mismatch goes on to the message part. Empty text, and text the analyser cannot take,
// fail without a message even when report is set.
int CZR1Doc::CheckGVScript(const std::string& text, int report, int strict)
{
    if (text.empty()) return 0;
    const uint32_t format = GvScriptFormatCode();
    std::unique_ptr<IGvScriptText> analyser = Gv().CreateScriptText();
    if (!analyser) return 0;
    if (static_cast<int32_t>(analyser->SetScript(format, text.data(), static_cast<int>(text.size()),
                                                 kSegmentLimit)) < 0)
        return 0;

    // The low half of the format's top byte is the language number expected back: 0x53000000 >> 24
    // is 0x53, and & 0x0F leaves 3.
    if (analyser->GetLanguage() == static_cast<int>((format >> 24) & 0x0F)) {
        if (analyser->CheckSegmentLength(kSegmentLimit)) return 1;
        if (IsClass5Or7()) {
            if (report) AppMessageBox(msg::kGvSegmentLength5, {kSegmentLimit});
            // For classes 5 and 7 an overlong segment is a warning that fails only a strict check;
            // for the other classes it fails every check.
            return strict ? 0 : 1;
        }
        if (report) AppMessageBox(msg::kGvSegmentLength, {kSegmentLimit});
        return 0;
    }
    // A silent call refuses the mismatch outright. The choice to continue exists only for classes
    // 5 and 7 with report set and strict off, so the same text can fail silently yet pass once the
    // user agrees.
    if (!report) return 0;
    if (IsClass5Or7()) {
        if (strict) {
            AppMessageBox(msg::kGvScriptInvalid5);
            return 0;
        }
        return AppMessageBox(msg::kGvScriptContinue) == kIdYes ? 1 : 0;
    }
    AppMessageBox(msg::kGvScriptInvalid);
    return 0;
}

// Empties the scripts that fail the check, with a message for the first one only: if ids 4 and 9
// fail, both are emptied but just 4 is reported. For classes 5 and 7 the pass is silent and leaves
// the set unchanged.
int CZR1Doc::CheckGVScripts(CGvScriptSet& set)
{
    const bool keepFailing = IsClass5Or7();
    bool reported = false;
    for (unsigned id = 0; id < kScriptIds; ++id) {
        CGvScriptEntry entry;
        if (!set.GetEntryById(id, entry)) continue;
        const std::string text = ScriptText(entry);
        if (text.empty()) continue;
        const int report = !reported && !keepFailing ? 1 : 0;
        if (CheckGVScript(text, report, 0)) continue;
        reported = true;
        if (!keepFailing) set.SetScriptById(id, nullptr, 0);
    }
    return 1;
}

int CZR1Doc::NormalizeGVScript(std::string& text)
{
    // With GVSG off there is nothing to convert, and the result is 1 with the text untouched, so
    // callers treat it as usable.
    if (!App().IsGVSGOn()) return 1;
    return RepairGvScript(text, kFormatRomaji, kFixToKana, 0);
}

int CZR1Doc::NormalizeGVScriptJP(std::string& text)
{
    return RepairGvScript(text, kFormatJapanese, kFixToRomaji, 0);
}

// Applies one normaliser to a copy of the entries and writes the whole list back once. An entry
// whose text cannot be normalised keeps its old script, and the result is 1 even then.
int CZR1Doc::NormalizeScriptsOf(CGvScriptSet& set, int (CZR1Doc::*normalize)(std::string&))
{
    CGvScriptEntryList entries;
    set.CopyEntriesTo(entries);
    for (CGvScriptEntry& entry : entries) {
        std::string text = ScriptText(entry);
        if ((this->*normalize)(text)) entry.SetScript(text.empty() ? nullptr : text.data(), static_cast<uint32_t>(text.size()));
    }
    set.SetEntries(entries);
    return 1;
}

int CZR1Doc::NormalizeGVScripts(CGvScriptSet& set) { return NormalizeScriptsOf(set, &CZR1Doc::NormalizeGVScript); }
int CZR1Doc::NormalizeGVScriptsJP(CGvScriptSet& set) { return NormalizeScriptsOf(set, &CZR1Doc::NormalizeGVScriptJP); }

int CZR1Doc::ConvertGVScript(std::string& text, int options, int segmentMode)
{
    const uint32_t bits = static_cast<uint32_t>(options);
    if ((bits & 7) != 0) {
        // Bits 0 and 1 pass through unchanged, while bit 2 moves up to bit 7: options 5 gives 1 |
        // 0x80 = 0x81. Options with none of the three bits set skip the repair and end in the
        // message.
        const uint32_t flags = (bits & 3) | ((bits & 4) << 5);
        std::string repaired = text;
        if (RepairGvScript(repaired, GvScriptFormatCode(), flags, static_cast<uint32_t>(segmentMode) & 7)) {
            text = std::move(repaired);
            return 1;
        }
    }
    AppMessageBox(IsClass5Or7() ? msg::kGvScriptInvalid5 : msg::kGvScriptInvalid);
    return 0;
}

// Sets the length of the last note on the GV channel that has a script to the script's measured
// duration. Any step that fails leaves the note as it is.
void CZR1Doc::FitGvNoteLength()
{
    if (!App().IsGVOn() || m_gvScriptSet.GetType() != 1) return;
    const unsigned channel = m_gvScriptSet.GetChannel();
    if (channel >= static_cast<unsigned>(kChannels)) return;

    CMidiEvent* note = nullptr;
    CGvScriptEntry entry;
    for (auto it = m_midlist.rbegin(); it != m_midlist.rend(); ++it) {
        CMidiEvent* e = *it;
        // Status 0x90 | channel is a MIDI note-on, and its note number serves as the script id.
        // The walk runs backwards, so the first hit is the latest in the list, and the lookup has
        // then filled entry with its script.
        if (e->GetByte(0) == (0x90 | channel) && m_gvScriptSet.GetEntryById(e->GetByte(1), entry)) {
            note = e;
            break;
        }
    }
    if (!note) return;

    std::string text = ScriptText(entry);
    uint32_t format = kFormatJapanese | kFormatMeasure;
    if (App().IsGVSGOn()) {
        // The normalised text is in kana, so it is measured with the Japanese code set above. With
        // GVSG off the text is measured as stored, under the interface language's code, for
        // example 0x53100000 for Korean.
        if (!NormalizeGVScript(text)) return;
    } else {
        format = (GvScriptFormatCode() & 0xFF000000) | kFormatMeasure;
    }
    std::unique_ptr<IGvScriptSource> source = Gv().CreateScriptSource();
    uint32_t ms = 0;
    if (!source || !source->Set(format, text.data(), static_cast<int>(text.size())) || !source->GetDuration(&ms))
        return;

    uint64_t ticks;
    if (m_division != 0) {
        // The product is formed in 64 bits because ms * 1000 overflows 32 bits beyond about 4.29
        // million ms. A tick of 2000 microseconds turns 500 ms into 250 ticks. MsToTicks takes an
        // int, hence the cap in the other branch.
        ticks = m_timebaseMicros != 0 ? uint64_t{ms} * 1000 / static_cast<uint32_t>(m_timebaseMicros)
                                      : static_cast<uint64_t>(MsToTicks(static_cast<int>(std::min<uint32_t>(ms, INT32_MAX))));
    } else {
        // Without a division, ticks are whole milliseconds per step, with 4 standing in for a step
        // that is not positive: 500 ms gives 125 ticks.
        ticks = ms / static_cast<uint32_t>(m_timebaseMs > 0 ? m_timebaseMs : 4);
    }
    const uint64_t end = note->m_tick + ticks;
    // A zero duration, a length that already fits and an end beyond the 32-bit tick range all
    // leave the note alone. The sum is held in 64 bits so that the last case can be seen.
    if (ticks != 0 && ticks != note->GetEndTick() - note->m_tick && end <= UINT32_MAX)
        note->SetEndTick(static_cast<uint32_t>(end));
}

// ---- PCM voices ----

int CZR1Doc::CheckPcmVoice(const CVoiceItem& voice)
{
    CPcmVoiceValidator validator;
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
    // The program number is shown with the origin setting added, so it matches the numbering the
    // user has chosen.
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
