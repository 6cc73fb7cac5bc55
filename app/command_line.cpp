#include "app/command_line.h"

#include "app/message_format.h"
#include "app/string_table.h"
#include "core/services/bounded_list.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

std::string SkipLead(const std::string& argument)
{
    if (!argument.empty() && (argument[0] == '-' || argument[0] == '/')) return argument.substr(1);
    return argument;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// A text of the string tables in the run's language.
std::string CommandLineText(int id, const std::vector<MsgArg>& args = {})
{
    std::string format;
    StringTable().Load(id, format);
    return FormatMessageText(format, args);
}

// The code points of a UTF-8 text; false when it is no valid UTF-8 (an
// overlong form, a surrogate, a sequence cut short or past U+10FFFF).
bool DecodeUtf8(const std::string& text, std::vector<char32_t>& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = [&](std::size_t n) { return static_cast<unsigned char>(text[n]); };
        const unsigned char lead = byte(i);
        int length = 0;
        char32_t c = 0;
        if (lead < 0x80) {
            length = 1;
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            c = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            c = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            c = lead & 0x07;
        } else {
            return false;
        }
        if (text.size() - i < static_cast<std::size_t>(length)) return false;
        for (int k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) return false;
            c = (c << 6) | (byte(i + k) & 0x3F);
        }
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        out.push_back(c);
        i += static_cast<std::size_t>(length);
    }
    return true;
}

// A character that shows as nothing: the white space of Unicode (the ASCII
// blanks and line breaks, the no-break, typographic and ideographic spaces)
// and the characters of no width (the zero-width space, joiners, the word
// joiner and the byte-order mark).
bool IsBlankCodePoint(char32_t c)
{
    if ((c >= 0x09 && c <= 0x0D) || (c >= 0x2000 && c <= 0x200D)) return true;
    switch (c) {
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x180E:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x2060:
    case 0x3000:
    case 0xFEFF: return true;
    default: return false;
    }
}

} // namespace

int ParseComSwitch(const std::string& argument)
{
    const std::string a = SkipLead(argument);
    if (a.size() < 5 || !StartsWith(a, "COM:")) return 0;
    int port = 0;
    return ParseComPort(a.substr(4), port) ? port : 0;
}

bool ParseComPort(const std::string& text, int& port)
{
    // The whole text is the number: "3x" is no port 3, and a number too
    // large for a port is none either.
    if (text.empty()) return false;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        if (value > INT_MAX) return false;
    }
    port = static_cast<int>(value);
    return true;
}

bool IsSwitchWrittenAsSong(const std::string& argument)
{
    if (IsSwitchArgument(argument)) return false;
    const std::string body = SkipLead(argument);
    return !ParseOutputSwitch(argument).empty() || IsEmptyOutputSwitch(argument) || StartsWith(body, "COM:");
}

std::string ParseOutputSwitch(const std::string& argument)
{
    const std::string a = SkipLead(argument);
    if (a.size() <= 7 || !(StartsWith(a, "OUTPUT:") || StartsWith(a, "output:"))) return std::string();
    return a.substr(7);
}

bool IsEmptyOutputSwitch(const std::string& argument)
{
    const std::string a = SkipLead(argument);
    return a == "OUTPUT:" || a == "output:";
}

bool IsSwitchArgument(const std::string& argument)
{
    if (argument.empty()) return false;
    if (argument[0] == '-') return true;
    return StartsWith(argument, "/OUTPUT:") || StartsWith(argument, "/output:") || StartsWith(argument, "/COM:");
}

bool IsBlankArgument(const std::string& argument)
{
    std::vector<char32_t> codePoints;
    return DecodeUtf8(argument, codePoints) && std::all_of(codePoints.begin(), codePoints.end(), IsBlankCodePoint);
}

std::string BlankCodePoints(const std::string& argument)
{
    // A long run of blanks names the first few and how many more, as every
    // list a message gives: the line stays one a terminal shows.
    std::vector<char32_t> codePoints;
    if (!DecodeUtf8(argument, codePoints)) return std::string();
    return BoundedList(
        codePoints.size(),
        [&](std::size_t i) {
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoints[i]));
            return std::string(name);
        },
        ListedItems::kValues);
}

CCommandLineInfo ParseCommandLine(const std::vector<std::string>& arguments)
{
    CCommandLineInfo info;
    bool haveFile = false;
    for (const std::string& a : arguments) {
        if (!haveFile && IsBlankArgument(a)) info.emptySongArgument = true;
        const bool isSwitch = IsSwitchArgument(a);
        const std::string output = ParseOutputSwitch(a);
        const std::string body = SkipLead(a);
        // "OUTPUT:" and "COM:" are switches also without their '-'.
        const bool known = !output.empty() || IsEmptyOutputSwitch(a) || StartsWith(body, "COM:");
        if (!haveFile && !isSwitch) {
            info.fileName = a;
            haveFile = true;
        } else if (!isSwitch && !known) {
            using Why = CCommandLineInfo::Unused::Why;
            info.unused.push_back({a, info.emptySongArgument ? Why::kInSongsPlace : Why::kSecondSong, info.fileName});
        }
        if (info.comPort == 0) info.comPort = ParseComSwitch(a);
        if (!output.empty()) {
            info.showSplash = false;
            info.hidden = true;
            if (info.outputPath.empty()) info.outputPath = output;
            ++info.outputSwitches;
        }
        if (IsEmptyOutputSwitch(a)) ++info.emptyOutputSwitches;
        // A "COM:" switch names its port by a whole decimal number ("COM:0"
        // names none, and means so); any other switch is none the program
        // knows.
        if (StartsWith(body, "COM:")) {
            int port = 0;
            if (ParseComPort(body.substr(4), port))
                ++info.comSwitches;
            else
                info.unused.push_back({a, CCommandLineInfo::Unused::Why::kBadComPort, std::string()});
        } else if (isSwitch && !known) {
            info.unused.push_back({a, CCommandLineInfo::Unused::Why::kNoSuchSwitch, std::string()});
        }
    }
    return info;
}

std::string ArgumentName(const std::string& argument)
{
    // An empty or blank argument written as it stands would read as
    // nothing: it is named as what it is.
    if (argument.empty()) return CommandLineText(str::kArgumentEmpty);
    if (IsBlankArgument(argument)) return CommandLineText(str::kArgumentBlank, {BlankCodePoints(argument)});
    return CommandLineText(str::kArgumentNamed, {argument});
}

std::string UnusedArgumentText(const CCommandLineInfo::Unused& unused)
{
    using Why = CCommandLineInfo::Unused::Why;
    std::string why;
    switch (unused.why) {
    case Why::kSecondSong: why = CommandLineText(str::kArgumentSecondSong, {unused.song}); break;
    case Why::kInSongsPlace: why = CommandLineText(str::kArgumentInSongsPlace, {ArgumentName(unused.song)}); break;
    case Why::kBadComPort: why = CommandLineText(str::kArgumentBadComPort); break;
    case Why::kNoSuchSwitch: why = CommandLineText(str::kArgumentNoSuchSwitch); break;
    }
    return CommandLineText(str::kArgumentNotUsed, {ArgumentName(unused.argument), why});
}
