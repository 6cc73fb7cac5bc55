#include "app/ui_services.h"

#include "app/message_style.h"

#include <cstdio>

int CConsoleUiServices::ShowMessageBox(int, const std::string& text, unsigned style, int)
{
    std::fprintf(stderr, "sonquill: %s\n", text.c_str());
    return FirstButtonOf(style);
}

bool CConsoleUiServices::OpenDocument(const std::string&)
{
    return false;
}
