// Every string id the code names (strings/string_ids.h, generated from the
// English table) has its text in every table the program ships.
#include "app/string_table.h"
#include "strings/string_ids.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

std::map<int, std::string> ShippedTable(const std::string& file)
{
    std::ifstream in(std::string(std::getenv("SONQUILL_BIN_DIR")) + "/strings/" + file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return CStringTable::Parse(text);
}

TEST(StringIds, EveryNamedIdHasItsTextInEveryShippedTable)
{
    ASSERT_GT(std::size(kNamedStringIds), 150u);
    for (const char* file : {"strings_en.txt", "strings_zh_CN.txt"}) {
        const auto table = ShippedTable(file);
        ASSERT_FALSE(table.empty()) << file << " was not read";
        for (const NamedStringId& named : kNamedStringIds)
            EXPECT_TRUE(table.count(named.id)) << named.name << " (" << named.id << ") is missing from " << file;
    }
}

TEST(StringIds, NamesAreThoseOfTheTable)
{
    // A spot check of the generator: names, namespaces and values.
    static_assert(msg::kSaveChanges == 7091);
    static_assert(str::kExtMid == 2073);
    static_assert(str::kUiLanguageCode == 6500);
    const auto en = ShippedTable("strings_en.txt");
    ASSERT_TRUE(en.count(msg::kSaveChanges));
    EXPECT_EQ(en.at(msg::kSaveChanges), "Save the changed document?");
    std::map<int, int> seen;
    for (const NamedStringId& named : kNamedStringIds) EXPECT_EQ(++seen[named.id], 1) << named.id << " has two names";
}

TEST(StringIds, EachTableHoldsAnIdOnce)
{
    // Branches that add strings side by side can leave one id on two lines
    // when their tables are merged; the reader would silently keep one.
    const std::filesystem::path root = std::filesystem::current_path().parent_path().parent_path();
    for (const char* file : {"strings_en.txt", "strings_zh_CN.txt"}) {
        std::ifstream in(root / "resources/strings" / file);
        ASSERT_TRUE(in) << file;
        std::map<std::string, int> seen;
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#' || line.find('\t') == std::string::npos) continue;
            const std::string id = line.substr(0, line.find_first_of(" \t"));
            EXPECT_EQ(++seen[id], 1) << "id " << id << " stands twice in " << file;
        }
    }
}

TEST(StringIds, MessageCallsNameTheirIds)
{
    // The tests run in app/tests: the sources are two folders up.
    const std::filesystem::path root = std::filesystem::current_path().parent_path().parent_path();
    ASSERT_TRUE(std::filesystem::exists(root / "resources/strings/strings_en.txt")) << root;
    // The id is the first argument, of MessageBoxId the second.
    const std::regex rawId(R"((AppMessageBox|AppLogMessage|LoadString|LoadMessageText|StringTable\(\)\.Load)\(\s*[0-9]|MessageBoxId\(\s*\w+,\s*[0-9])");
    std::vector<std::string> raw;
    for (const char* layer : {"app", "core", "formats", "playback", "editors", "voices", "sound", "gv"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / layer)) {
            const std::string path = entry.path().string();
            if (path.find("/tests/") != std::string::npos || path.find("/fuzz/") != std::string::npos) continue;
            const auto ext = entry.path().extension();
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(path);
            std::string line;
            for (int n = 1; std::getline(in, line); ++n)
                if (std::regex_search(line.substr(0, line.find("//")), rawId)) raw.push_back(path + ":" + std::to_string(n));
        }
    }
    EXPECT_TRUE(raw.empty()) << "raw string ids (name them in strings_en.txt and use msg::/str::):\n"
                             << [&] { std::string all; for (const auto& r : raw) all += r + "\n"; return all; }();
}

} // namespace
