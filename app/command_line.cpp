#include "app/command_line.h"

#include <algorithm>
#include <cctype>
#include <climits>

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
    return std::all_of(argument.begin(), argument.end(),
                       [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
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
            info.unused.push_back({a, info.emptySongArgument
                                          ? "a run converts one song, and " + ArgumentName(info.fileName) + " stands in its place"
                                          : "a run converts one song, and the song is " + info.fileName});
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
                info.unused.push_back({a, "a COM: switch names its port by a whole decimal number (COM:1 and above for "
                                          "serial port COM1 and above, COM:0 for none)"});
        } else if (isSwitch && !known) {
            info.unused.push_back({a, "the program has no such switch (it takes OUTPUT:<path> and COM:<port>)"});
        }
    }
    return info;
}

std::string ArgumentName(const std::string& argument)
{
    // An empty or blank argument written as it stands would read as
    // nothing: it is named as what it is.
    if (argument.empty()) return "an empty argument";
    if (IsBlankArgument(argument)) return "an argument of white space only (\"" + argument + "\")";
    return "the argument " + argument;
}

std::string UnusedArgumentText(const CCommandLineInfo::Unused& unused)
{
    return ArgumentName(unused.argument) + " is not used: " + unused.why;
}
