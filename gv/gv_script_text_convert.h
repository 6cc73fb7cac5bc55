#pragma once
#include <cstdint>
#include <string>

// The repairs and conversions of the GV-Script text checker, on whole texts
// (header included). The text's header names its language.

// The width fold: in Japanese and Korean texts, outside comments, the
// half-width space, "-" and "~" become full-width, lower-case command
// letters and full-width command letters, digits and signs become ASCII
// upper case, the Japanese punctuation and dash forms become their ASCII
// or full-width dash forms, "う" with a voicing mark becomes the "b" kana,
// and a full-width "]" inside a comment becomes ASCII. Every text loses its
// stray "]". False for a text shorter than 4 bytes or without a language.
bool FoldGvScriptWidth(std::string& text);

// Romaji ("GV#G") to kana ("GV#J"), and back. Comments and other bytes are
// copied; a romaji token waits for its vowel (or "nn"), and one left at the
// end is dropped.
std::string GvRomajiToKana(const std::string& text);
std::string GvKanaToRomaji(const std::string& text);

// The normaliser: deletes from a Japanese, Korean or Chinese text what the
// compilers would ignore and what repeats a value already in force.
// Comments are kept byte for byte; one with more than commentLimit - 9 bytes
// between its brackets fails. U commands stay only with keepU.
enum class GvNormaliseResult { kDone, kCommentTooLong, kFailed };
GvNormaliseResult NormaliseGvScript(std::string& text, bool keepU, int commentLimit);
