#pragma once
#include <string>

// Test texts are written in UTF-8 and converted to the bytes of the script's
// language: Shift-JIS (code page 932) for kana scripts.
std::string Sjis(const std::string& utf8);
