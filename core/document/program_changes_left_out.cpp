#include "core/document/program_changes_left_out.h"

#include "core/document/song_timing.h"
#include "core/document/zr1_doc.h"
#include "core/services/app_services.h"
#include "core/services/bounded_list.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <cstddef>

namespace {

// "0.815 s, 1.847 s": the times of the ticks in ascending order, the first
// few of a long list and how many more.
std::string TimesText(const CZR1Doc& doc, std::vector<uint32_t> ticks)
{
    std::sort(ticks.begin(), ticks.end());
    return BoundedList(ticks.size(), [&](std::size_t i) { return SecondsText(Zr12PlayedMs(doc, ticks[i])); });
}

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
    return tick * 60000 / (static_cast<uint64_t>(played > 0 ? played : 1) * division);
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

void SayZr1ProgramChangesNotHeld(CZR1Doc& doc, const std::map<int, std::vector<uint32_t>>& ticks)
{
    std::string lines;
    for (const auto& [channel, at] : ticks) {
        if (at.empty()) continue;
        const std::string times = TimesText(doc, at);
        if (!lines.empty()) lines += '\n';
        lines += at.size() == 1 ? App().LoadMessageText(str::kProgramChangeAt, {channel + 1, times})
                                : App().LoadMessageText(str::kProgramChangesAt,
                                                        {channel + 1, static_cast<int>(at.size()), times});
    }
    if (!lines.empty()) AppMessageBox(msg::kZr1ProgramChangesNotHeld, {lines});
}
