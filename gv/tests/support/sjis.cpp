/*
 * Fixes CP932 as the charset; TextFromUtf8 converts and throws.
 */
#include "sjis.h"

#include "text_from_utf8.h"

std::string Sjis(const std::string& utf8) { return TextFromUtf8(utf8, "CP932"); }
