#pragma once
#include <string>

// Converts a UTF-8 test text to the bytes of `charset` (an iconv name);
// throws when the conversion is missing or the text has no such bytes.
std::string TextFromUtf8(const std::string& utf8, const char* charset);
