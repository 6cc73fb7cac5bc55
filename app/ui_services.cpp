#include "app/ui_services.h"

#include "app/message_style.h"

#include <cstdio>

std::vector<std::string> MessageLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
        if (line.empty()) continue;
        if (line.rfind("- ", 0) == 0 && !lines.empty())
            lines.back() += " " + line;
        else
            lines.push_back(line);
    }
    return lines;
}

int CConsoleUiServices::ShowMessageBox(int, const std::string& text, unsigned style, int)
{
    for (const std::string& line : MessageLines(text)) std::fprintf(stderr, "sonquill: %s\n", line.c_str());
    std::fflush(stderr);
    return FirstButtonOf(style);
}

bool CConsoleUiServices::OpenDocument(const std::string&)
{
    return false;
}
