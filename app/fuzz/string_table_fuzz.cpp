// A string table's text: parsed, every entry looked up through the table in
// each language (missing ones from English), and every text formatted as a
// message with arguments of both kinds, too few and too many. A text is
// the format of its message, so whatever the table holds must format
// without reading past its arguments.
#include "app/message_format.h"
#include "app/string_table.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::map<int, std::string> table = CStringTable::Parse(text);
    for (const auto& entry : table)
        if (entry.first < 0 || entry.first > 65535) std::abort();

    // The same text as the English table and, cut in half, as the chosen
    // language's: every id of either is found, from one or the other.
    const std::map<int, std::string> half = CStringTable::Parse(text.substr(0, text.size() / 2));
    CStringTable tables;
    tables.SetTable(ResLanguage::English, table);
    tables.SetTable(ResLanguage::Chinese, half);
    tables.SetLanguage(ResLanguage::Chinese);

    const std::vector<std::vector<MsgArg>> argumentSets = {
        {},
        {MsgArg(7), MsgArg("name"), MsgArg(-1), MsgArg(4096u)},
        {MsgArg("a"), MsgArg(0x7FFFFFFFFFFFFFFFLL), MsgArg(std::string(300, 'x')), MsgArg('c'), MsgArg(-2147483647 - 1)},
    };
    for (const auto& entry : table) {
        std::string found;
        if (!tables.Load(entry.first, found)) std::abort();
        for (const auto& args : argumentSets) (void)FormatMessageText(found, args);
    }
    for (const auto& entry : half) {
        std::string found;
        if (!tables.Load(entry.first, found) || found != entry.second) std::abort();
    }
    // An id neither table holds stays missing.
    std::string none;
    if (!table.count(65535) && !half.count(65535) && tables.Load(65535, none)) std::abort();
    return 0;
}
