#pragma once
#include <cstddef>
#include <string_view>

// The first `limit` bytes of a text in the ANSI code page, never ending
// inside a double-byte character (the whole text when it is no longer).
std::string_view CutAnsiText(std::string_view text, std::size_t limit);
