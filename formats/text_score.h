#pragma once
// The text score: one channel's notes as a compact text of note letters
// with accidentals and octave marks, lengths as note values, rests and
// ties, separated by blanks ("C4 D+8 R4 C>2^ C>8"). The text score window
// renders a channel with RenderTextScore and puts the events of an edited
// text (ParseTextScore) into the document. Neither changes the document.
//
// Lengths are note values of a quarter note of `quarter` ticks: the
// document's division, in both directions, so that a text survives a
// render and a parse whatever the division.
#include <string>

class CMidiEventList;
class CZR1Doc;

// Appends one note-on event per note of the text (status 0x90 + channel,
// velocity 0x40) to `events`. Returns 1, or 0 with the message set and the
// events made by this call removed again.
int ParseTextScore(int channel, const std::string& text, int quarter, CMidiEventList& events,
                   std::string& message);

// Appends the text score of the channel's notes in `list` to `text`.
// Returns 1, or 0 with the message set when a note starts before the
// previous one ends. Timing that cannot be written exactly is adjusted by a
// tick at a time, with the question 7055 once while `warned` is false.
int RenderTextScore(const CMidiEventList& list, int channel, int quarter, std::string& text,
                    std::string& message, bool& warned);

// The document's side: its division and its event list.
int ParseTextScore(const CZR1Doc& doc, int channel, const std::string& text, CMidiEventList& events,
                   std::string& message);
int RenderTextScore(const CZR1Doc& doc, int channel, std::string& text, std::string& message, bool& warned);

// Ticks of a length token ("4", "8.", "192" ...) at a quarter note of
// `quarter` ticks, at least 1; 0 for a text that is no length.
int TextScoreLength(const std::string& token, int quarter);
