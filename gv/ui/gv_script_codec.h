#pragma once
#include <QString>

#include <string>

class CKwtApp;

// How a GV-Script text is shown and typed: its header decides the coding
// ("GV#J" Japanese double-byte, "GV#K" Korean KS X 1001 double-byte, the
// other headers plain ASCII); a text without a header is coded as the
// language the song's check expects.
namespace gvcodec {

enum class Coding { kAscii, kJapanese, kKorean };

// The coding of a text from its first four characters.
Coding CodingOf(const std::string& header, CKwtApp& app);

// The bytes as text. Bytes an ASCII text should not hold show as their
// Latin-1 characters, so nothing is lost by looking.
QString Decode(const std::string& bytes, CKwtApp& app);
// The text as bytes; false when a character has no code in the text's
// coding.
bool Encode(const QString& text, CKwtApp& app, std::string& bytes);

} // namespace gvcodec
