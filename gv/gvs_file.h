#pragma once
#include <string>

// The ".gvs" file: one GV-Script text, header first, exactly as its bytes
// stand: no terminator, byte order mark or other framing.

// True when the path ends with ".gvs" (in any case).
bool HasGvsExtension(const std::string& path);

// Reads the whole file into `text`; false (text untouched) when the file
// cannot be read.
bool ReadGvsFile(const std::string& path, std::string& text);

// Writes the text through a temporary file in the target's folder that then
// replaces the target, so a failed write leaves an existing file whole.
bool WriteGvsFile(const std::string& path, const std::string& text);
