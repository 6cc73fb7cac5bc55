#pragma once
#include <string>
#include <string_view>

// Text conversion between the code pages the program meets in song files and
// UTF-16, over glibc iconv. Code pages go by their Windows numbers; 0 stands
// for the system ANSI code page, a setting of this module that follows the
// interface language (the application sets it at start-up).
//
// The conversions never fail on content: bytes that do not decode become
// U+FFFD, and characters that a code page cannot hold become its default
// character ('?'; U+FFFD for UTF-8), one for each character, so the text keeps
// its shape. Windows-1252's five undefined bytes (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to the control characters of the same number and back, so every
// byte string round-trips through that code page. Only an unknown code page
// fails.
namespace platform {

constexpr unsigned kCodePageAnsi = 0;          // the system ANSI code page setting
constexpr unsigned kCodePageJapanese = 932;    // Shift-JIS as Windows extends it
constexpr unsigned kCodePageChinese = 936;     // GBK
constexpr unsigned kCodePageKorean = 949;      // Unified Hangul Code
constexpr unsigned kCodePageBig5 = 950;        // Traditional Chinese
constexpr unsigned kCodePageUtf16Le = 1200;    // UTF-16, little-endian bytes
constexpr unsigned kCodePageWestern = 1252;
constexpr unsigned kCodePageUtf8 = 65001;

// The system ANSI code page. Until the application sets it, it is derived
// from the user's locale (GetUserDefaultLangID).
unsigned GetSystemAnsiCodePage();
// Sets the system ANSI code page; false (setting unchanged) for a code page
// this module does not know or that is not a byte code page (0, 1200).
bool SetSystemAnsiCodePage(unsigned codePage);

// The ANSI code page of an interface language as the application numbers
// them (1 English, 2 Japanese, 3 Korean, 4 Chinese, 0 other): 932, 949, 936,
// and Windows-1252 for every other language.
unsigned AnsiCodePageForUILanguage(int uiLanguage);
// The same for a Windows-style language id: Japanese 932, Korean 949,
// Chinese 936 (Traditional Chinese 950), anything else 1252.
unsigned AnsiCodePageForLangId(unsigned short langId);

// True for the code pages listed above (0 meaning the ANSI setting).
bool IsCodePageSupported(unsigned codePage);

// True when the byte starts a double-byte character in the code page (0: the
// ANSI setting). Always false for single-byte code pages and UTF-8.
bool IsDbcsLeadByte(unsigned codePage, unsigned char byte);

// Bytes of the code page to UTF-16. For 1200 the bytes are UTF-16LE (an odd
// last byte becomes U+FFFD). False only for an unknown code page.
bool MultiByteToWide(unsigned codePage, std::string_view bytes, std::u16string& out);

// UTF-16 to bytes of the code page. usedDefaultChar, when given, tells
// whether some character had to be replaced. False only for an unknown code
// page.
bool WideToMultiByte(unsigned codePage, std::u16string_view text, std::string& out,
                     bool* usedDefaultChar = nullptr);

// Bytes of one code page to bytes of another, through UTF-16.
bool ConvertCodePage(unsigned fromCodePage, unsigned toCodePage, std::string_view bytes, std::string& out);

} // namespace platform
