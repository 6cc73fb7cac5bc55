// The song's GV-Script set: script checks, repairs and the device set-up.
#include "core/document/song_gv_scripts.h"

#include "core/services/app_services.h"
#include "core/services/device_services.h"
#include "core/services/gv_services.h"
#include "strings/string_ids.h"

#include <memory>
#include <utility>

namespace {

// Reads the scripts of a GV-Script set as text, has an analyser check or repair them, and sends
// the set to the device. Each check or repair creates its own analyser, loads the text under a
// format code and then queries it. The format normally follows the GVSG setting and the UI
// language, while the normalizing calls fix their own. Contents classes 5 and 7 are treated more
// leniently than the others: failing scripts can stay in the set, where other classes lose them.
constexpr int kSegmentLimit = 100;
constexpr unsigned kScriptIds = CGvScriptEntry::kIdCount;

// Script format codes of the analyser.
constexpr uint32_t kFormatJapanese = 0x52000000;
constexpr uint32_t kFormatKorean = 0x53000000;
constexpr uint32_t kFormatRomaji = 0x54000000;
constexpr uint32_t kFormatChinese = 0x55000000;

// Analyser check flags: romaji form to kana, kana to romaji form.
constexpr uint32_t kFixToKana = 0x10;
constexpr uint32_t kFixToRomaji = 0x20;

bool IsClass5Or7() { return App().IsContentsClass5Or7(); }

} // namespace

std::string CSongGvScripts::ScriptText(const CGvScriptEntry& entry)
{
    // The length comes from the buffer, so the script needs no terminating zero.
    const CChunkBuffer& script = entry.GetScriptBuffer();
    return script.GetSize() ? std::string(reinterpret_cast<const char*>(script.GetData()), script.GetSize())
                            : std::string();
}

void CSongGvScripts::SetMapState(int kind, int value)
{
    // Kind 0 sets both states, 1 the script map's, 2 the extended voice map's; another kind
    // changes nothing.
    if (kind == 0 || kind == 1) m_scriptMapState = value;
    if (kind == 0 || kind == 2) m_extVoiceMapState = value;
}

int CSongGvScripts::GetMapState(int kind) const
{
    switch (kind) {
    // For kind 0 the script map's state wins when it is nonzero, otherwise the extended voice
    // map's is the answer.
    case 0: return m_scriptMapState ? m_scriptMapState : m_extVoiceMapState;
    case 1: return m_scriptMapState;
    case 2: return m_extVoiceMapState;
    default: return 0;
    }
}

// ---- GV set-up of the device ----

int CSongGvScripts::SendSetup(int sendChannel, int sendName, int sendScripts) const
{
    if (sendChannel)
        Device().SendGvSetting(static_cast<int>(m_set.GetChannel()), static_cast<int>(m_set.GetType()));
    if (sendName) {
        const CChunkBuffer& data = m_set.GetVoiceDataBuffer();
        Device().SendGvVoiceData(data.GetData(), static_cast<int>(data.GetSize()));
    }
    if (sendScripts) {
        for (unsigned id = 0; id < kScriptIds; ++id) {
            CGvScriptEntry entry;
            std::string text;
            if (m_set.GetEntryById(id, entry)) text = ScriptText(entry);
            // A script that cannot be normalized is treated like a missing one.
            if (text.empty() || !NormalizeScript(text)) text.clear();
            // Sent for every id, with null and size 0 where there is no usable text, so the loop
            // leaves no id out.
            Device().SendGvScript(static_cast<int>(id), text.empty() ? nullptr : text.data(),
                                  static_cast<int>(text.size()));
        }
    }
    return 1;
}

// ---- GV-Script texts ----

uint32_t CSongGvScripts::FormatCode()
{
    // GVSG takes precedence over the UI language.
    if (App().IsGVSGOn()) return kFormatRomaji;
    switch (App().GetUILanguage()) {
    case 3: return kFormatKorean;
    case 4: return kFormatChinese;
    default: return kFormatJapanese;
    }
}

// Returns 1 with the repaired text in `text`; on each failure it returns 0 and leaves `text`
// untouched.
int CSongGvScripts::Repair(std::string& text, uint32_t formatCode, uint32_t flags, uint32_t segmentMode)
{
    std::unique_ptr<IGvScriptText> analyser = Gv().CreateScriptText();
    if (!analyser) return 0;
    // Only a negative result is a failure here, whereas the two later calls must return exactly 0.
    if (static_cast<int32_t>(analyser->SetScript(formatCode, text.data(), static_cast<int>(text.size()),
                                                 kSegmentLimit)) < 0)
        return 0;
    if (analyser->CheckAndFix(flags, segmentMode) != 0) return 0;
    const char* repaired = nullptr;
    int length = 0;
    // A null buffer is accepted only with length 0, which then yields an empty text.
    if (analyser->GetScriptBuffer(&repaired, &length) != 0 || length < 0 || (!repaired && length > 0)) return 0;
    text.assign(repaired ? repaired : "", static_cast<size_t>(length));
    return 1;
}

int CSongGvScripts::CheckScript(const std::string& text, int report, int strict)
{
    if (text.empty()) return 0;
    const uint32_t format = FormatCode();
    std::unique_ptr<IGvScriptText> analyser = Gv().CreateScriptText();
    if (!analyser) return 0;
    if (static_cast<int32_t>(analyser->SetScript(format, text.data(), static_cast<int>(text.size()),
                                                 kSegmentLimit)) < 0)
        return 0;

    // The low four bits of the format's top byte are the language number to match: 0x52000000
    // gives 2, 0x54000000 gives 4.
    if (analyser->GetLanguage() == static_cast<int>((format >> 24) & 0x0F)) {
        if (analyser->CheckSegmentLength(kSegmentLimit)) return 1;
        if (IsClass5Or7()) {
            if (report) AppMessageBox(msg::kGvSegmentLength5, {kSegmentLimit});
            // In classes 5 and 7 an overlong segment fails only a strict check, though the message
            // appears either way when reporting.
            return strict ? 0 : 1;
        }
        if (report) AppMessageBox(msg::kGvSegmentLength, {kSegmentLimit});
        return 0;
    }
    // Without reporting the user cannot be asked, so a language mismatch simply fails.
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

int CSongGvScripts::CheckScripts(CGvScriptSet& set)
{
    const bool keepFailing = IsClass5Or7();
    bool reported = false;
    for (unsigned id = 0; id < kScriptIds; ++id) {
        CGvScriptEntry entry;
        if (!set.GetEntryById(id, entry)) continue;
        const std::string text = ScriptText(entry);
        if (text.empty()) continue;
        // At most one call reports, for the first failing script; classes 5 and 7 get no message
        // at all.
        const int report = !reported && !keepFailing ? 1 : 0;
        if (CheckScript(text, report, 0)) continue;
        reported = true;
        // Other classes have the failing script emptied in the set. The result is 1 in either
        // case, so it does not tell whether anything failed.
        if (!keepFailing) set.SetScriptById(id, nullptr, 0);
    }
    return 1;
}

int CSongGvScripts::NormalizeScript(std::string& text)
{
    // With GVSG off the text is accepted unchanged, which counts as success.
    if (!App().IsGVSGOn()) return 1;
    return Repair(text, kFormatRomaji, kFixToKana, 0);
}

int CSongGvScripts::NormalizeScriptJP(std::string& text)
{
    return Repair(text, kFormatJapanese, kFixToRomaji, 0);
}

// Works on copies of the entries and writes them all back at the end; an entry whose script fails
// to normalize keeps its old text.
int CSongGvScripts::NormalizeEach(CGvScriptSet& set, int (*normalize)(std::string&))
{
    CGvScriptEntryList entries;
    set.CopyEntriesTo(entries);
    for (CGvScriptEntry& entry : entries) {
        std::string text = ScriptText(entry);
        if (normalize(text)) entry.SetScript(text.empty() ? nullptr : text.data(), static_cast<uint32_t>(text.size()));
    }
    set.SetEntries(entries);
    return 1;
}

int CSongGvScripts::NormalizeScripts(CGvScriptSet& set) { return NormalizeEach(set, &NormalizeScript); }
int CSongGvScripts::NormalizeScriptsJP(CGvScriptSet& set) { return NormalizeEach(set, &NormalizeScriptJP); }

int CSongGvScripts::ConvertScript(std::string& text, int options, int segmentMode)
{
    const uint32_t bits = static_cast<uint32_t>(options);
    // With none of the three low bits set no repair is tried, and the call ends in the same
    // message and 0 as a failed one.
    if ((bits & 7) != 0) {
        // Bits 0 and 1 pass straight through and bit 2 moves up to bit 7: options 5 become 0x01 |
        // 0x80 = 0x81.
        const uint32_t flags = (bits & 3) | ((bits & 4) << 5);
        std::string repaired = text;
        if (Repair(repaired, FormatCode(), flags, static_cast<uint32_t>(segmentMode) & 7)) {
            text = std::move(repaired);
            return 1;
        }
    }
    AppMessageBox(IsClass5Or7() ? msg::kGvScriptInvalid5 : msg::kGvScriptInvalid);
    return 0;
}

