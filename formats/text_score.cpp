/*
 * Turns a line of text such as "C4 D>8 R4" into note events of one channel and back. Both
 * directions take their note lengths from LengthTicks, so a length token means the same number of
 * ticks in each. The parser advances a running tick and octave through the tokens. The renderer
 * walks the channel's notes in list order and splits gaps and notes into the lengths available,
 * carrying rounding errors on into later rests. A tie is held in the events as an overlap of one
 * tick, which the parser creates and the renderer looks for.
 */
#include "formats/text_score.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/services/app_services.h"
#include "core/chunks/midi_event.h"
#include "core/document/zr1_doc.h"
#include "strings/string_ids.h"

namespace {

// Length tokens in the order the renderer tries them.
constexpr const char* kLengthTokens[] = {"1", "2.", "2", "4.", "4", "8.", "6", "8", "12", "16", "24", "32",
                                         "48", "96", "192"};
// Must match the token table and the cases of LengthTicks, which are numbered by position in that
// table.
constexpr int kLengthCount = 15;
// From "8." on, a token that would leave exactly one tick is not taken.
constexpr int kFirstExactToken = 5;
// Indexed by semitone above C; the renderer writes sharps only, while the parser also takes '-'
// for a flat.
constexpr const char* kKeyNames[12] = {"C", "C+", "D", "D+", "E", "F", "F+", "G", "G+", "A", "A+", "B"};

// x / y rounded half up, in tenths.
int RoundDiv(int x, int y)
{
    // RoundDiv(50, 12): 500 / 12 = 41, plus 5 is 46, giving 4.
    return (10 * x / y + 5) / 10;
}

// Ticks of the length token at `index` for a quarter note of `q` ticks. With q = 480 the table
// runs 1920, 1440, 960, 720, 480, 360, 320, 240, 160, 120, 80, 60, 40, 20, 10.
int LengthTicks(int index, int q)
{
    int v = 0;
    switch (index) {
    case 0: v = 4 * q; break;
    case 1: v = 3 * q; break;
    case 2: v = 2 * q; break;
    case 3: v = q + RoundDiv(q, 2); break;
    case 4: v = q; break;
    case 5: v = RoundDiv(q, 2) + RoundDiv(RoundDiv(q, 2), 2); break;
    // Twice the rounded "12", so two of those always equal one "6": q = 100 gives 2 * 33 = 66, not
    // 67.
    case 6: v = 2 * RoundDiv(q, 3); break;
    case 7: v = RoundDiv(q, 2); break;
    case 8: v = RoundDiv(q, 3); break;
    case 9: v = RoundDiv(q, 4); break;
    case 10: v = RoundDiv(q, 6); break;
    case 11: v = RoundDiv(q, 8); break;
    case 12: v = RoundDiv(q, 12); break;
    case 13: v = RoundDiv(q, 24); break;
    default: v = RoundDiv(q, 48); break;
    }
    // Short quarters round the finest lengths to 0, as q = 10 does for "192". At least 1 keeps the
    // renderer's loops moving and leaves 0 free to mean an unknown token.
    return v < 1 ? 1 : v;
}

// A quarter note of at least one tick, and small enough that every length
// fits an int.
int ClampQuarter(int quarter)
{
    return quarter < 1 ? 1 : quarter > 0x100000 ? 0x100000 : quarter;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// MIDI key of a letter in the octave from 60 to 71, or -1 for anything else, lower case included.
int LetterKey(char c)
{
    switch (c) {
    case 'C': return 60;
    case 'D': return 62;
    case 'E': return 64;
    case 'F': return 65;
    case 'G': return 67;
    case 'A': return 69;
    case 'B': return 71;
    default: return -1;
    }
}

} // namespace

// Needs an exact match with a table entry; an empty or unknown token gives 0, which the parser
// treats as an error.
int TextScoreLength(const std::string& token, int quarter)
{
    for (int i = 0; i < kLengthCount; ++i)
        if (token == kLengthTokens[i]) return LengthTicks(i, ClampQuarter(quarter));
    return 0;
}

// Appends the notes to `events`, counting time from tick 0 whatever the list already holds.
// Returns 1, or 0 with `message` set and the list as it was before the call.
int ParseTextScore(int channel, const std::string& text, int quarter, CMidiEventList& events,
                   std::string& message)
{
    for (unsigned char c : text) {
        if (c >= 0x80) {
            message = "It not support multi-byte description";
            return 0;
        }
    }
    std::string s;
    s.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A line break becomes one blank; a '\r' alone is kept and then fails as an illegal
        // character.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            s += ' ';
            ++i;
        } else {
            // '&' is another way to write a tie.
            s += text[i] == '&' ? '^' : text[i];
        }
    }

    const size_t madeBefore = events.size();
    int token = 0;
    const auto fail = [&]() {
        // The events are raw pointers made by this call, so they are deleted as well as removed;
        // earlier entries stay.
        while (events.size() > madeBefore) {
            delete events.back();
            events.pop_back();
        }
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "It found illegal description : %d channel, %d th caracter.",
                      channel + 1, token);
        message = buffer;
        return 0;
    };

    uint32_t t = 0;
    // In semitones, and kept from token to token: after "C>4", a plain "C4" is also key 72.
    int octave = 0;
    const size_t n = s.size();
    size_t i = 0;
    for (;;) {
        while (i < n && IsBlank(s[i])) ++i;
        if (i >= n) break;
        ++token;
        size_t end = i;
        while (end < n && !IsBlank(s[end])) ++end;

        size_t p = i;
        for (;;) {  // the notes of one token, joined by ties
            const char first = s[p];
            const bool rest = first == 'R';
            // A token that begins with a digit is a note on C in the current octave.
            int key = 60;
            if (rest) {
                ++p;
            } else if (!IsDigit(first)) {
                key = LetterKey(first);
                if (key < 0) return fail();
                ++p;
                bool accidental = false;
                // Marks stand between letter and length in any order, with at most one accidental.
                // An octave mark already counts for its own note, since `octave` is added after
                // this loop.
                while (p < end && !IsDigit(s[p])) {
                    const char mark = s[p++];
                    if (mark == '#' || mark == '+' || mark == '-') {
                        if (accidental) return fail();
                        accidental = true;
                        key += mark == '-' ? -1 : 1;
                        if (key < 0 || key > 127) return fail();
                    } else if (mark == '>') {
                        octave += 12;
                    } else if (mark == '<') {
                        octave -= 12;
                    } else {
                        return fail();
                    }
                }
            }
            if (!rest) {
                key += octave;
                if (key < 0 || key > 127) return fail();
            }

            // A missing length leaves an empty string here, which is refused; marks after 'R' fail
            // the same way.
            const size_t lengthStart = p;
            while (p < end && IsDigit(s[p])) ++p;
            if (p < end && s[p] == '.') ++p;
            const int length = TextScoreLength(s.substr(lengthStart, p - lengthStart), quarter);
            if (length == 0) return fail();

            bool tie = false;
            if (p < end) {
                // Only a tie may follow a length, and a rest cannot be tied.
                if (rest || s[p] != '^') return fail();
                tie = true;
                ++p;
            }
            if (!rest) {
                const uint8_t data[3] = {uint8_t(0x90 + (channel & 0x0F)), uint8_t(key), 0x40};
                // A tied note ends one tick after the next one starts: at 480 ticks per quarter,
                // "C4^C4" gives 0-481 and 480-960. The time itself advances by the plain length.
                events.push_back(new CMidiEvent(t, t + uint32_t(length) + (tie ? 1 : 0), 3, data));
            }
            t += uint32_t(length);
            if (p >= end) break;  // a tie may end the token
        }
        i = end;
    }
    return 1;
}

// Appends the score to `text` only on success; a refusal returns 0 with `message` set. `warned`
// belongs to the caller, so the timing message appears once over several calls that share it.
int RenderTextScore(const CMidiEventList& list, int channel, int quarter, std::string& text,
                    std::string& message, bool& warned)
{
    const int q = ClampQuarter(quarter);
    int ticks[kLengthCount];
    for (int i = 0; i < kLengthCount; ++i) ticks[i] = LengthTicks(i, q);
    const int shortest = ticks[kLengthCount - 1];

    std::vector<const CMidiEvent*> notes;
    for (const CMidiEvent* e : list)
        if (e->Classify() == kEventNoteOn && (e->GetByte(0) & 0x0F) == channel) notes.push_back(e);

    const auto fits = [&](int64_t n) {
        // The first fitting token wins. At q = 480, 21 ticks take "192" and not "96", which would
        // leave 1. Neither fits 11 ticks, so the result is -1 and the caller drops a tick.
        for (int i = 0; i < kLengthCount; ++i)
            if (ticks[i] <= n && (i < kFirstExactToken || n - ticks[i] != 1)) return i;
        return -1;
    };
    const auto warn = [&]() {
        if (warned) return;
        warned = true;
        AppMessageBox(msg::kAdjustNoteTiming);
    };

    std::string out;
    int64_t b = 0;      // where the previous note ended
    int64_t d = 0;      // ticks written more (+) or less (-) than the song has
    int64_t carry = 0;  // what the previous note was written longer
    int r = 0;          // octave of the marks written so far
    for (size_t k = 0; k < notes.size(); ++k) {
        const CMidiEvent& e = *notes[k];
        const int64_t start = e.m_tick;
        const int64_t end = e.GetEndTick();
        // The one-tick overlap the parser gives a tied note.
        const bool tied = k + 1 < notes.size() && end == int64_t(notes[k + 1]->m_tick) + 1;

        int64_t n = start - b;
        // Any larger overlap is refused below, which includes chords, since the score has one
        // voice.
        if (n == -1) {  // the previous note was tied into this one
            d += carry;
            n = 0;
        } else if (n < -1) {
            message = "It can not be converted to text score so that delta time of notes is minus.";
            return 0;
        }
        // A rest longer than the accumulated error absorbs it: with d = -3 a gap of 10 is written
        // as 13. Otherwise the error waits for a later rest.
        if (std::llabs(d) < n) {
            n -= d;
            d = 0;
        }
        while (n > 0) {
            const int i = fits(n);
            if (i < 0) {
                warn();
                // No length fits, so one tick is left out and recorded in `d`, until a token fits
                // or nothing remains.
                --n;
                --d;
                continue;
            }
            out += 'R';
            out += kLengthTokens[i];
            out += ' ';
            n -= ticks[i];
        }

        int key = e.GetByte(1);
        int u = 0;
        // Shifts the key into 60 to 71, counting octaves in `u`. Key 50 becomes 62 with u = -1, so
        // from octave 0 it is written as D with one '<'.
        while (key > 71) {
            key -= 12;
            ++u;
        }
        while (key < 60) {
            key += 12;
            --u;
        }
        // Marks are relative to the octave already reached, just as the parser accumulates them.
        const std::string marks = u >= r ? std::string(size_t(u - r), '>') : std::string(size_t(r - u), '<');
        r = u;

        // The extra tick of a tie is not part of the written length.
        int64_t m = end - start - (tied ? 1 : 0);
        carry = 0;
        if (m < shortest) {  // written as the shortest length there is
            carry = shortest - m;
            m = shortest;
            warn();
        }
        bool firstToken = true;
        while (m > 0) {
            const int i = fits(m);
            if (i < 0) {
                warn();
                --m;
                --d;
                continue;
            }
            out += kKeyNames[key - 60];
            // Later pieces of the same note need no marks, because the parser keeps the octave.
            if (firstToken) out += marks;
            firstToken = false;
            out += kLengthTokens[i];
            m -= ticks[i];
            // The tie joins the pieces of a split note, or this note to the next.
            if (m > 0 || tied) out += '^';
            out += ' ';
        }
        // Counting the lengthened end shortens the following rest: a note of 4 ticks written as 10
        // turns a gap of 20 into 14.
        b = end + carry;
    }
    text += out;
    return 1;
}

int ParseTextScore(const CZR1Doc& doc, int channel, const std::string& text, CMidiEventList& events,
                   std::string& message)
{
    // The document's division serves as the ticks of a quarter note.
    return ParseTextScore(channel, text, doc.GetDivision(), events, message);
}

int RenderTextScore(const CZR1Doc& doc, int channel, std::string& text, std::string& message, bool& warned)
{
    return RenderTextScore(doc.GetMidiList(), channel, doc.GetDivision(), text, message, warned);
}
