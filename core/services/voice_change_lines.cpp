/*
 * Turns a list of program changes and their times into message lines, one for each channel and
 * distinct change. The overload taking milliseconds makes each time a text and hands over to the
 * other, which groups the changes, has ListedTimes shorten each group's times and fills in a
 * string-table text. All wording comes through App(), so its services must be in place before a
 * call.
 */
#include "core/services/voice_change_lines.h"

#include "core/services/app_services.h"
#include "core/services/bounded_list.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <utility>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kNoBank = 0xFF;

// "125 (LSB 0)": a bank as a program change selects it, none as 0.
std::string BankText(uint8_t msb, uint8_t lsb)
{
    return App().LoadMessageText(str::kBankWithLsb, {msb == kNoBank ? 0 : int(msb), lsb == kNoBank ? 0 : int(lsb)});
}

} // namespace

std::string TimeOfChanges(const std::string& time, int count)
{
    return count == 1 ? time : App().LoadMessageText(str::kTimeOfChanges, {time, count});
}

std::string ListedTimes(const std::vector<std::string>& times)
{
    // Runs of equal neighbours, each with its count. The pointers refer into `times`, which
    // outlives the BoundedList call. Only the last run is compared, so an equal time further back
    // starts a new entry. The list's limit thus counts distinct runs, not changes.
    std::vector<std::pair<const std::string*, int>> places;
    for (const std::string& time : times) {
        if (!places.empty() && *places.back().first == time) ++places.back().second;
        else places.push_back({&time, 1});
    }
    return BoundedList(places.size(), [&places](std::size_t i) {
        return TimeOfChanges(*places[i].first, places[i].second);
    });
}

std::string VoiceChangeLines(const std::vector<VoiceChangeOfSong>& changes, const std::vector<uint64_t>& timesMs)
{
    std::vector<std::string> times;
    times.reserve(timesMs.size());
    for (const uint64_t ms : timesMs) times.push_back(SecondsText(ms));
    return VoiceChangeLines(changes, times);
}

std::string VoiceChangeLines(const std::vector<VoiceChangeOfSong>& changes, const std::vector<std::string>& times)
{
    using Change = std::array<uint8_t, 6>;
    // The map puts channels in ascending order; the vector inside keeps changes in the order they
    // first appear, which a map keyed by Change would lose.
    std::map<int, std::vector<std::pair<Change, std::vector<std::string>>>> channels;
    // Stops at the shorter list: a change without a time gets no line.
    for (std::size_t i = 0; i < changes.size() && i < times.size(); ++i) {
        const VoiceChangeOfSong& c = changes[i];
        const Change change = {c.songMsb, c.songLsb, c.songProgram, c.msb, c.lsb, c.program};
        auto& ofChannel = channels[c.channel];
        auto same = std::find_if(ofChannel.begin(), ofChannel.end(), [&](const auto& g) { return g.first == change; });
        // insert answers the new element's place, so `same` is valid even if the vector moved its
        // storage.
        if (same == ofChannel.end()) same = ofChannel.insert(ofChannel.end(), {change, {}});
        same->second.push_back(times[i]);
    }
    std::string lines;
    for (const auto& [channel, ofChannel] : channels) {
        for (const auto& group : ofChannel) {
            const Change& change = group.first;
            const std::vector<std::string>& at = group.second;
            const std::string when = ListedTimes(at);
            const std::string song = BankText(change[0], change[1]);
            const std::string played = BankText(change[3], change[4]);
            if (!lines.empty()) lines += '\n';
            // The text for several changes takes their number as an extra second argument, which
            // shifts the later ones. Channel 0 is named as 1.
            lines += at.size() == 1 ? App().LoadMessageText(str::kVoiceChangeOfChannel,
                                                            {channel + 1, song, int(change[2]), when, played, int(change[5])})
                                    : App().LoadMessageText(str::kVoiceChangesOfChannel,
                                                            {channel + 1, static_cast<long long>(at.size()), song,
                                                             int(change[2]), when, played, int(change[5])});
        }
    }
    return lines;
}
