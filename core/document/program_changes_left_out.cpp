#include "core/document/program_changes_left_out.h"

#include "core/chunks/setup_data.h"
#include "core/document/song_load_losses.h"
#include "core/document/song_timing.h"
#include "core/document/zr1_doc.h"
#include "core/services/app_services.h"
#include "core/services/bounded_list.h"
#include "core/services/voice_change_lines.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// "0.815 s, 1.200 s (2 changes), 1.847 s": the times of the ticks in
// ascending order, each once with its count, the first few of a long list
// and how many more.
std::string TimesText(const CZR1Doc& doc, std::vector<uint32_t> ticks)
{
    std::sort(ticks.begin(), ticks.end());
    std::vector<std::pair<uint32_t, int>> places;
    for (const uint32_t tick : ticks) {
        if (!places.empty() && places.back().first == tick) ++places.back().second;
        else places.push_back({tick, 1});
    }
    return BoundedList(places.size(), [&](std::size_t i) {
        return TimeOfChanges(Zr12TimeText(doc, places[i].first), places[i].second);
    });
}

// The banks the files of chip modes 1 and 2 play a voice of.
bool HeldBank(int bank) { return bank == 0 || bank == 124 || bank == 125; }

int ReasonText(ProgramChangeLoss why)
{
    switch (why) {
    case ProgramChangeLoss::kNoNotes: return str::kProgramOnChannelWithoutNotes;
    case ProgramChangeLoss::kBeforeFirstNote: return str::kProgramBeforeFirstNoteSetVoice;
    case ProgramChangeLoss::kBeforeFirstNoteUnplayed: return str::kProgramBeforeFirstNote;
    case ProgramChangeLoss::kFmmMode: return str::kProgramInFmmMode;
    case ProgramChangeLoss::kAfterLastNote: return str::kProgramAfterLastNote;
    case ProgramChangeLoss::kWhileNoteSounds: return str::kProgramWhileNoteSounds;
    case ProgramChangeLoss::kNoFreeEntry: break;
    }
    return str::kProgramNoFreeEntry;
}

} // namespace

uint64_t Zr12PlayedMs(const CZR1Doc& doc, uint64_t tick)
{
    const int played = CSongTiming::QuantizeTempo(doc.GetTempo(), CSongTiming::kLoadedSongStepMs);
    const uint64_t division = static_cast<uint64_t>(std::max(doc.GetSongDivision(), 1));
    // 60,000,000 microseconds a minute over the ticks of its quarter notes.
    return RoundedMs(tick * 60000000, static_cast<uint64_t>(played > 0 ? played : 1) * division);
}

uint64_t Zr12SongMs(const CZR1Doc& doc, uint64_t tick)
{
    const CSongLoadLosses& losses = doc.GetLoadLosses();
    if (losses.sourceDivision == 0) return Zr12PlayedMs(doc, tick);
    return RoundedMs(losses.SourceMicrosTimesDivision(tick), losses.sourceDivision);
}

std::string Zr12TimeText(const CZR1Doc& doc, uint64_t tick)
{
    const CSongLoadLosses& losses = doc.GetLoadLosses();
    if (losses.sourceDivision == 0) return SecondsText(Zr12SongMs(doc, tick));
    // A whole tempo a minute rounds a file's tempo by less than the tenth
    // of a percent at which the file's time is named.
    const int played = CSongTiming::QuantizeTempo(doc.GetTempo(), CSongTiming::kLoadedSongStepMs);
    const double songSeconds = double(losses.SourceMicrosTimesDivision(tick)) / losses.sourceDivision / 1e6;
    const double fileSeconds = double(tick) * 60.0 / (std::max(played, 1) * double(std::max(doc.GetSongDivision(), 1)));
    return SongTimeText(Zr12SongMs(doc, tick), songSeconds, Zr12PlayedMs(doc, tick), fileSeconds);
}

std::vector<LaterBankNotHeld> LaterBanksNotHeld(const CZR1Doc& doc, int channels, Zr12File file)
{
    std::vector<LaterBankNotHeld> found;
    if (file == Zr12File::kZr1) return found;
    const int usable = doc.GetUsableChannelCount();
    const CSetupData& setup = doc.GetSetup();
    int songBank[CSetupData::kChannels] = {};
    int fileBank[CSetupData::kChannels] = {};
    for (int ch = 0; ch < CSetupData::kChannels && ch < usable; ++ch) {
        // A channel the chip plays starts with its set-up's voice, in bank 0
        // where the files hold no such bank; the song starts it in its own.
        const int start = doc.GetSongStartBank(ch);
        songBank[ch] = start == CSetupData::kUnset ? 0 : start;
        const int msb = setup.GetChannelBankMSB(ch);
        // The Standard MIDI File selects a user or drum bank only; an ORVA
        // file starts a channel in any bank it holds.
        const bool selected = file == Zr12File::kSmf ? msb == 124 || msb == 125 : HeldBank(msb);
        fileBank[ch] = selected ? msb : 0;
    }
    for (const CMidiEvent* e : doc.GetMidiList()) {
        if (e->GetMarkKind() != 0 || e->m_length < 2) continue;
        const int type = e->GetByte(0) & 0xF0;
        const int ch = e->GetByte(0) & 0x0F;
        if (ch >= channels || ch >= CSetupData::kChannels) continue;
        if (type == 0xB0 && e->m_length >= 3 && e->GetByte(1) == 0) {
            // A Standard MIDI File holds the bank select as it stands; an
            // ORVA file's voices are of the banks it holds.
            const int bank = e->GetByte(2);
            songBank[ch] = bank;
            fileBank[ch] = file == Zr12File::kSmf || HeldBank(bank) ? bank : 0;
        } else if (type == 0xC0 && songBank[ch] != fileBank[ch]) {
            found.push_back({ch, e->m_tick, e->GetByte(1), songBank[ch], fileBank[ch]});
        }
    }
    return found;
}

void SayLaterBanksNotHeld(CZR1Doc& doc, int channels, Zr12File file)
{
    // By channel, then the voice of the song and of the file.
    std::map<std::tuple<int, int, int, int>, std::vector<uint32_t>> voices;
    for (const LaterBankNotHeld& change : LaterBanksNotHeld(doc, channels, file))
        voices[{change.channel, change.songBank, change.program, change.fileBank}].push_back(change.tick);
    std::string lines;
    for (const auto& [voice, ticks] : voices) {
        const auto& [channel, songBank, program, fileBank] = voice;
        if (!lines.empty()) lines += '\n';
        lines += App().LoadMessageText(str::kLaterProgramBankNotHeld,
                                       {channel + 1, songBank, program, TimesText(doc, ticks), fileBank, program});
    }
    if (lines.empty() || !doc.TakeNotice(std::to_string(msg::kZr12LaterBanksNotHeld) + " " + lines)) return;
    AppMessageBox(msg::kZr12LaterBanksNotHeld, {lines});
}

void SayProgramChangesLeftOut(CZR1Doc& doc, const CProgramChangesLeftOut& lost, bool once)
{
    std::string lines;
    for (const auto& [channel, changes] : lost.channels) {
        std::map<ProgramChangeLoss, std::vector<uint32_t>> byReason;
        for (const auto& [tick, why] : changes) byReason[why].push_back(tick);
        for (const auto& [why, ticks] : byReason) {
            const std::string reason = App().LoadMessageText(ReasonText(why), {});
            const std::string times = TimesText(doc, ticks);
            if (!lines.empty()) lines += '\n';
            lines += ticks.size() == 1
                         ? App().LoadMessageText(str::kProgramChangeOfChannel, {channel + 1, reason, times})
                         : App().LoadMessageText(str::kProgramChangesOfChannel,
                                                 {channel + 1, static_cast<int>(ticks.size()), reason, times});
        }
    }
    if (lines.empty() || (once && !doc.TakeNotice("program changes " + lines))) return;
    AppMessageBox(msg::kZr12ProgramChangesLeftOut, {lines});
}

std::string ProgramChangesAtLine(int channel, std::size_t count, const std::string& times)
{
    return count == 1 ? App().LoadMessageText(str::kProgramChangeAt, {channel + 1, times})
                      : App().LoadMessageText(str::kProgramChangesAt, {channel + 1, static_cast<int>(count), times});
}

void SayZr1ProgramChangesNotHeld(CZR1Doc& doc, const std::map<int, std::vector<uint32_t>>& ticks)
{
    std::string lines;
    for (const auto& [channel, at] : ticks) {
        if (at.empty()) continue;
        const std::string times = TimesText(doc, at);
        if (!lines.empty()) lines += '\n';
        lines += ProgramChangesAtLine(channel, at.size(), times);
    }
    if (!lines.empty()) AppMessageBox(msg::kZr1ProgramChangesNotHeld, {lines});
}

void SayZr35ProgramsAfterNotes(CZR1Doc& doc, Zr35File file)
{
    const std::vector<IDocumentIoServices::SmfProgramAfterNote>& found = doc.GetLoadLosses().programsAfterNotes;
    if (found.empty()) return;
    // Those of the notes the file writes: a Tunlet file writes a channel's
    // last note of a tick only, and only the channels its parts hold; each
    // file only the play range where one is set. An edit since the load may
    // have taken the program change or the notes of its tick away: the song
    // must still have both there.
    const bool ranged = doc.IsPlayRangeOn() != 0;
    const uint64_t rangeStart = static_cast<uint64_t>(std::max(doc.GetPlayRangeStart(), 0));
    const uint64_t rangeEnd = static_cast<uint64_t>(std::max(doc.GetPlayRangeEnd(), 0));
    std::vector<const IDocumentIoServices::SmfProgramAfterNote*> named;
    for (const IDocumentIoServices::SmfProgramAfterNote& change : found) {
        if (!(file == Zr35File::kTunlet ? change.lastNoteOnly : change.allNotes)) continue;
        if (change.channel < 0 || change.channel >= CSetupData::kChannels) continue;
        if (file == Zr35File::kTunlet && doc.GetChannelPart(change.channel) == 0) continue;
        if (ranged && (change.tick < rangeStart || change.tick >= rangeEnd)) continue;
        named.push_back(&change);
    }
    if (named.empty()) return;
    // The song's program changes and note-ons at those ticks, by channel:
    // one walk of the list beside the changes, both in tick order.
    std::vector<std::pair<bool, bool>> held(named.size());
    std::size_t next = 0;
    for (const CMidiEvent* e : doc.GetMidiList()) {
        while (next < named.size() && named[next]->tick < e->m_tick) ++next;
        if (next == named.size()) break;
        if (e->GetMarkKind() != 0 || e->m_length < 2 || named[next]->tick != e->m_tick) continue;
        const int kind = e->GetByte(0) & 0xF0;
        const bool on = kind == 0x90 && e->m_length >= 3 && e->GetByte(2) != 0;
        if (kind != 0xC0 && !on) continue;
        for (std::size_t i = next; i < named.size() && named[i]->tick == e->m_tick; ++i) {
            if (named[i]->channel != (e->GetByte(0) & 0x0F)) continue;
            (kind == 0xC0 ? held[i].first : held[i].second) = true;
        }
    }
    std::map<int, std::vector<std::string>> timesOf;
    for (std::size_t i = 0; i < named.size(); ++i)
        if (held[i].first && held[i].second) timesOf[named[i]->channel].push_back(SecondsText(named[i]->ms));
    std::string lines;
    for (const auto& [channel, times] : timesOf) {
        if (!lines.empty()) lines += '\n';
        lines += ProgramChangesAtLine(channel, times.size(), ListedTimes(times));
    }
    // A save builds the song more than once: said once until it changes.
    if (lines.empty() || !doc.TakeNotice(std::to_string(msg::kZr35ProgramsAfterNotes) + " " + lines)) return;
    AppMessageBox(msg::kZr35ProgramsAfterNotes, {lines});
}
