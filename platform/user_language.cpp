#include "platform/user_language.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

struct LangEntry {
    const char* code;      // ISO 639-1 language code
    unsigned short langId; // primary language with the usual sublanguage
};

// Languages that the program tells apart, plus those whose ids the song
// information's language code maps.
const LangEntry kLanguages[] = {
    {"zh", 0x0804}, // Chinese (PRC); zh_TW is adjusted below
    {"de", 0x0407}, {"en", 0x0409}, {"es", 0x0C0A}, {"fr", 0x040C},
    {"it", 0x0410}, {"ja", 0x0411}, {"ko", 0x0412}, {"nl", 0x0413},
    {"pt", 0x0816}, {"sv", 0x041D}, {"ru", 0x0419},
};

} // namespace

unsigned short LangIdFromLocaleName(const std::string& locale)
{
    if (locale.size() < 2 || locale == "C" || locale == "POSIX") return 0x0409;
    const std::string code = locale.substr(0, 2);
    for (const auto& e : kLanguages) {
        if (code == e.code) {
            if (code == "zh" && (locale.find("_TW") != std::string::npos || locale.find("_HK") != std::string::npos))
                return 0x0404;
            return e.langId;
        }
    }
    return 0x0409;
}

unsigned short GetUserDefaultLangID()
{
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value) return LangIdFromLocaleName(value);
    }
    return 0x0409;
}

} // namespace platform
