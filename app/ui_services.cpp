/*
 * Passes message boxes to a user interface and, where nobody can answer, prints them on standard
 * error. ShowMessageBox is the common entry: it reports blank text first and then calls the
 * virtual ShowBox, which the console version answers through WriteBox.
 */
#include "app/ui_services.h"

#include "app/message_style.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

std::vector<std::string> MessageLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    // The test includes at == size, so an empty text still makes one pass, and its empty line is
    // dropped.
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
        if (line.empty()) continue;
        // "Cannot save\n- disk full" gives the single line "Cannot save - disk full"; a "- " line
        // with nothing before it stands alone.
        if (line.rfind("- ", 0) == 0 && !lines.empty())
            lines.back() += " " + line;
        else
            lines.push_back(line);
    }
    return lines;
}

bool IsTextlessBox(const std::string& text)
{
    // isspace is undefined for negative char values, hence the cast.
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

int IUiServices::ShowMessageBox(int id, const std::string& text, unsigned style, int helpId)
{
    if (IsTextlessBox(text)) BoxWithoutText(id, style);
    return ShowBox(id, text, style, helpId);
}

void IUiServices::BoxWithoutText(int id, unsigned style)
{
    std::fprintf(stderr, "sonquill: a message box without text (message %d, style 0x%X): its reason is missing\n", id,
                 style);
    std::fflush(stderr);
}

int CConsoleUiServices::WriteBox(const std::string& text, unsigned style)
{
    for (const std::string& line : MessageLines(text)) std::fprintf(stderr, "sonquill: %s\n", line.c_str());
    std::fflush(stderr);
    return FirstButtonOf(style);
}

int CConsoleUiServices::ShowBox(int, const std::string& text, unsigned style, int)
{
    return WriteBox(text, style);
}

bool CConsoleUiServices::OpenDocument(const std::string&)
{
    return false;
}
