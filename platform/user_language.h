#pragma once
#include <string>

namespace platform {

// The user's language as a Windows-style language id (primary language in
// the low 10 bits, sublanguage above), derived from the POSIX locale
// variables LC_ALL, LC_MESSAGES and LANG in that order. "C", "POSIX" or no
// setting count as US English (0x0409).
unsigned short GetUserDefaultLangID();

// The same, from one locale name such as "zh_CN.UTF-8" or "ja_JP".
unsigned short LangIdFromLocaleName(const std::string& locale);

// Primary language number of a language id.
inline int PrimaryLangId(unsigned short langId) { return langId & 0x3FF; }

} // namespace platform
