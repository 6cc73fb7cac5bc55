#include "core/services/bounded_list.h"

#include "core/services/app_services.h"
#include "strings/string_ids.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// The first kListedItems items joined by `separator`, and the rest counted
// by `more` ("<list> and <n> more").
std::string Bounded(std::size_t count, const std::function<std::string(std::size_t)>& itemAt,
                    const std::string& separator, const std::function<std::string(const std::string&, long long)>& more)
{
    std::string list;
    for (std::size_t i = 0; i < count && i < kListedItems; ++i) list += (i ? separator : "") + itemAt(i);
    if (count <= kListedItems) return list;
    return more(list, static_cast<long long>(count - kListedItems));
}

// A text of the string tables; without an application (nothing is shown
// then) the English one, so that a list still reads and tells its items
// apart.
std::string TableText(int id, const std::vector<MsgArg>& args, const std::string& english)
{
    std::string text = App().LoadMessageText(id, args);
    return text.empty() ? english : text;
}

std::string Separator() { return TableText(str::kListSeparator, {}, ", "); }

} // namespace

std::string JoinedList(const std::vector<std::string>& items, ListedItems kind)
{
    return BoundedList(items.size(), [&](std::size_t i) { return items[i]; }, kind);
}

std::string ItemWithDetail(const std::string& item, const std::string& detail)
{
    return TableText(str::kItemWithDetail, {item, detail}, item + " (" + detail + ")");
}

uint64_t RoundedMs(uint64_t micros, uint64_t divisor)
{
    if (divisor == 0) divisor = 1;
    // micros / divisor / 1000 to the nearest: a whole ms and the rest.
    const uint64_t unit = 1000 * divisor;
    const uint64_t ms = micros / unit;
    return micros % unit >= unit / 2 ? ms + 1 : ms;
}

uint64_t RoundedMsOf(double ms)
{
    if (!(ms > 0.0)) return 0;
    if (ms >= 1.8e19) return UINT64_MAX;
    return static_cast<uint64_t>(std::floor(ms + 0.5));
}

std::string SecondsText(uint64_t ms)
{
    char number[32];
    std::snprintf(number, sizeof number, "%llu.%03llu", static_cast<unsigned long long>(ms / 1000),
                  static_cast<unsigned long long>(ms % 1000));
    return TableText(str::kSecondsOfTime, {std::string(number)}, std::string(number) + " s");
}

std::string SongTimeText(uint64_t songMs, double songSeconds, uint64_t fileMs, double fileSeconds)
{
    const std::string song = SecondsText(songMs);
    const std::string file = SecondsText(fileMs);
    if (song == file || std::fabs(songSeconds - fileSeconds) < songSeconds / 1000) return song;
    return TableText(str::kSongTimeAndFileTime, {song, file}, song + " (" + file + " in the file)");
}

std::string BoundedList(std::size_t count, const std::function<std::string(std::size_t)>& itemAt, ListedItems kind)
{
    const int moreId = kind == ListedItems::kValues ? str::kValuesAndMore : str::kListAndMore;
    return Bounded(count, itemAt, Separator(), [moreId](const std::string& list, long long rest) {
        return TableText(moreId, {list, rest}, list + " and " + std::to_string(rest) + " more");
    });
}
