#include "app/command_line.h"

#include <cstdlib>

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

} // namespace

int ParseComSwitch(const std::string& argument)
{
    const std::string a = SkipLead(argument);
    if (a.size() < 5 || !StartsWith(a, "COM:")) return 0;
    // The decimal number after the colon; anything that is not one is 0.
    const std::string digits = a.substr(4);
    std::size_t n = 0;
    while (n < digits.size() && digits[n] >= '0' && digits[n] <= '9' && n < 9) ++n;
    return n == 0 ? 0 : std::atoi(digits.substr(0, n).c_str());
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

CCommandLineInfo ParseCommandLine(const std::vector<std::string>& arguments)
{
    CCommandLineInfo info;
    bool haveFile = false;
    for (const std::string& a : arguments) {
        const bool isSwitch = IsSwitchArgument(a);
        const std::string output = ParseOutputSwitch(a);
        const std::string body = SkipLead(a);
        // "OUTPUT:" and "COM:" are switches also without their '-'.
        const bool known = !output.empty() || IsEmptyOutputSwitch(a) || StartsWith(body, "COM:");
        if (!haveFile && !isSwitch) {
            info.fileName = a;
            haveFile = true;
        } else if (!isSwitch && !known) {
            info.unused.push_back({a, "a run converts one song, and the song is " + info.fileName});
        }
        if (info.comPort == 0) info.comPort = ParseComSwitch(a);
        if (!output.empty()) {
            info.showSplash = false;
            info.hidden = true;
            if (info.outputPath.empty()) info.outputPath = output;
            ++info.outputSwitches;
        }
        if (IsEmptyOutputSwitch(a)) ++info.emptyOutputSwitches;
        // A "COM:" switch names its port by a decimal number ("COM:0" names
        // none, and means so); any other switch is none the program knows.
        if (StartsWith(body, "COM:")) {
            if (body.size() < 5 || body[4] < '0' || body[4] > '9')
                info.unused.push_back({a, "a COM: switch names its port by number (COM:1 to COM:4)"});
        } else if (isSwitch && !known) {
            info.unused.push_back({a, "the program has no such switch (it takes OUTPUT:<path> and COM:<port>)"});
        }
    }
    return info;
}

std::string UnusedArgumentText(const CCommandLineInfo::Unused& unused)
{
    return "the argument " + unused.argument + " is not used: " + unused.why;
}
