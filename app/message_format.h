#pragma once
#include "core/services/app_services.h"

#include <string>
#include <vector>

// Formats a string-table text with its arguments by the printf rules
// ("%d", "%u", "%s", "%c", "%x", widths, precisions, "%%"). The result grows
// with what it holds, so no argument can overrun it. An argument of the
// wrong kind is shown as well as it can be (a number for "%s" in decimal, a
// text for "%d" as 0); a missing argument counts as 0 or an empty text; an
// incomplete or unknown conversion is copied as written.
std::string FormatMessageText(const std::string& format, const std::vector<MsgArg>& args);
