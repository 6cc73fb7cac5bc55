#include "core/services/bounded_list.h"

#include "core/services/app_services.h"
#include "strings/string_ids.h"

std::string BoundedList(std::size_t count, const std::function<std::string(std::size_t)>& itemAt)
{
    std::string list;
    for (std::size_t i = 0; i < count && i < kListedItems; ++i) list += (i ? ", " : "") + itemAt(i);
    if (count <= kListedItems) return list;
    return App().LoadMessageText(str::kListAndMore, {list, static_cast<long long>(count - kListedItems)});
}
