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
        if (!haveFile && !IsSwitchArgument(a)) {
            info.fileName = a;
            haveFile = true;
        }
        if (info.comPort == 0) info.comPort = ParseComSwitch(a);
        const std::string output = ParseOutputSwitch(a);
        if (!output.empty()) {
            info.showSplash = false;
            info.hidden = true;
            if (info.outputPath.empty()) info.outputPath = output;
            ++info.outputSwitches;
        }
        if (IsEmptyOutputSwitch(a)) ++info.emptyOutputSwitches;
    }
    return info;
}
