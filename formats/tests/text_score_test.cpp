// The text score: parsing a channel's text into notes and rendering notes
// as text, at the document's division.
#include <gtest/gtest.h>

#include <vector>

#include "core/chunks/midi_event.h"
#include "core/tests/support/fake_app_services.h"
#include "core/document/zr1_doc.h"
#include "formats/text_score.h"

namespace {

struct Note {
    uint32_t tick, end;
    int key;
};

// Leaves out the status byte and the velocity, which the parsing test checks on the events
// themselves.
std::vector<Note> Notes(const CMidiEventList& list)
{
    std::vector<Note> notes;
    for (const CMidiEvent* e : list) notes.push_back({e->m_tick, e->GetEndTick(), e->GetByte(1)});
    return notes;
}

// EXPECT_EQ on vectors of Note needs this, and it has to be in the namespace of Note to be found.
bool operator==(const Note& a, const Note& b)
{
    return a.tick == b.tick && a.end == b.end && a.key == b.key;
}

// GoogleTest finds this by its name and argument type and uses it to show a Note when a comparison
// fails.
void PrintTo(const Note& n, std::ostream* os)
{
    *os << "{" << n.tick << ".." << n.end << " key " << n.key << "}";
}

// Without a flag from the caller each call starts unwarned; with one, the state carries over from
// call to call.
std::string Render(const CMidiEventList& list, int channel, int quarter, bool* warned = nullptr)
{
    std::string text;
    std::string message;
    bool w = false;
    EXPECT_EQ(RenderTextScore(list, channel, quarter, text, message, warned ? *warned : w), 1) << message;
    return text;
}

} // namespace

TEST(TextScore, ParsesTheExamplesAtAnyDivision)
{
    for (int q : {24, 480}) {
        struct Case {
            const char* text;
            std::vector<Note> notes;
        };
        // A tie, '^' or '&', makes the note end one tick after the next one starts, hence the + 1.
        // An octave mark stays in force: after "C>4" a plain C is still 72. The bare "4" after the
        // rest is a note of key 60. "B-<8." is 71 - 1 - 12 = 58, and its dot adds half of the
        // eighth.
        const Case cases[] = {
            {"C4 D4 E2", {{0, uint32_t(q), 60}, {uint32_t(q), uint32_t(2 * q), 62}, {uint32_t(2 * q), uint32_t(4 * q), 64}}},
            {"C4^C4", {{0, uint32_t(q) + 1, 60}, {uint32_t(q), uint32_t(2 * q), 60}}},
            {"C>4 C4", {{0, uint32_t(q), 72}, {uint32_t(q), uint32_t(2 * q), 72}}},
            {"R4 4\r\nB-<8.", {{uint32_t(q), uint32_t(2 * q), 60}, {uint32_t(2 * q), uint32_t(2 * q + q / 2 + q / 4), 58}}},
            {"C+1&\tD#16", {{0, uint32_t(4 * q) + 1, 61}, {uint32_t(4 * q), uint32_t(4 * q + q / 4), 63}}},
        };
        for (const Case& c : cases) {
            CMidiEventList events;
            std::string message;
            ASSERT_EQ(ParseTextScore(2, c.text, q, events, message), 1) << c.text << ": " << message;
            EXPECT_EQ(Notes(events), c.notes) << c.text << " at " << q;
            for (const CMidiEvent* e : events) {
                EXPECT_EQ(e->GetByte(0), 0x92);
                EXPECT_EQ(e->GetByte(2), 0x40);
            }
        }
    }
}

TEST(TextScore, LengthsFollowTheQuarterNote)
{
    // A length n is four quarters divided by n, and a dot adds half: "8." at 24 is 96 / 8 = 12,
    // plus 6. The result 0 means that no such length exists, so a known length too short for the
    // division gives 1 instead.
    EXPECT_EQ(TextScoreLength("8.", 24), 18);
    EXPECT_EQ(TextScoreLength("6", 24), 16);
    EXPECT_EQ(TextScoreLength("192", 24), 1);
    EXPECT_EQ(TextScoreLength("4.", 480), 720);
    EXPECT_EQ(TextScoreLength("12", 480), 160);
    EXPECT_EQ(TextScoreLength("192", 480), 10);
    EXPECT_EQ(TextScoreLength("96", 10), 1);  // 0 becomes 1
    EXPECT_EQ(TextScoreLength("3", 480), 0);
    EXPECT_EQ(TextScoreLength("1.", 480), 0);
}

TEST(TextScore, IllegalTextNamesChannelAndToken)
{
    struct Case {
        const char* text;
        int token;
    };
    // Tokens count from 1 and are split at blanks, so "C4^D4^Q4" is one token although its third
    // note is the bad one. Six octaves down from B is 71 - 72 = -1.
    const Case cases[] = {
        {"C#-4", 1},      // second accidental
        {"C4 D4 X4", 3},  // no note
        {"C4 C", 2},      // no length
        {"C4 C3", 2},     // no such length
        {"R4^ C4", 1},    // a rest is not tied
        {"C4x", 1},       // not a tie after the length
        {"C4^D4^Q4 E4", 1},
        {"B<<<<<<4", 1},  // below key 0
        {"C4\rD4", 1},    // a carriage return alone is no blank
    };
    for (const Case& c : cases) {
        CMidiEventList events;
        const uint8_t data[3] = {0x90, 60, 64};
        events.push_back(new CMidiEvent(0, 1, 3, data));  // kept: not made by the call
        std::string message;
        // Channel 4 is reported as 5. In "C4 D4 X4" two good notes come before the error, yet the
        // list must end with only the event it had.
        EXPECT_EQ(ParseTextScore(4, c.text, 24, events, message), 0) << c.text;
        EXPECT_EQ(message, "It found illegal description : 5 channel, " + std::to_string(c.token) + " th caracter.")
            << c.text;
        EXPECT_EQ(events.size(), 1u) << c.text;
    }
}

TEST(TextScore, MultiByteTextIsRefused)
{
    CMidiEventList events;
    std::string message;
    // The good "C4" in front does not help: the text is refused as a whole, with a message that
    // names no token.
    EXPECT_EQ(ParseTextScore(0, "C4 \xE9\x9F\xB3", 24, events, message), 0);
    EXPECT_EQ(message, "It not support multi-byte description");
    EXPECT_TRUE(events.empty());
}

TEST(TextScore, RendersNotesRestsTiesAndOctaves)
{
    CMidiEventList list;
    const auto add = [&](uint32_t tick, uint32_t end, int key, int channel = 0) {
        const uint8_t data[3] = {uint8_t(0x90 | channel), uint8_t(key), 0x40};
        list.push_back(new CMidiEvent(tick, end, 3, data));
    };
    // Rendering gives this one note two tokens, 24 + 6 ticks, written "C4^ C16".
    add(0, 30, 60);      // 30 ticks: a quarter tied to a sixteenth
    add(54, 78, 73);     // after a 24-tick rest, C+ an octave up
    // The length runs to the start of the next note, 102 - 78 = 24, and the one tick of overlap
    // becomes the '^'. The octave was one up after key 73, so 48 takes two '<'.
    add(78, 103, 48);    // tied into the next note (ends one tick after its start)
    add(102, 126, 50);
    add(0, 24, 40, 1);   // another channel
    EXPECT_EQ(Render(list, 0, 24), "C4^ C16 R4 C+>4 C<<4^ D4 ");
    // Octave marks start afresh in each render: 40 is E, 64, less two octaves.
    EXPECT_EQ(Render(list, 1, 24), "E<<4 ");
}

TEST(TextScore, RenderParseRenderIsStable)
{
    for (int q : {24, 480}) {
        for (const char* text : {"C4 D4 E2 ", "C4^ C16 R8 G<8. A+>>2^ A4 ", "R1 R96 C96 D+32 ", "C4^ D4 "}) {
            // "C4^ C16" parses to two notes, 0..25 and 24..30 at 24 ticks, and must still render
            // as the same text.
            CMidiEventList events;
            std::string message;
            ASSERT_EQ(ParseTextScore(0, text, q, events, message), 1) << text;
            const std::string once = Render(events, 0, q);
            CMidiEventList again;
            ASSERT_EQ(ParseTextScore(0, once, q, again, message), 1) << once;
            EXPECT_EQ(Render(again, 0, q), once) << text << " at " << q;
            if (q == 24) {
                EXPECT_EQ(once, text);
            }
        }
    }
}

TEST(TextScore, OverlappingNotesCannotBeRendered)
{
    CMidiEventList list;
    const uint8_t data[3] = {0x90, 60, 64};
    list.push_back(new CMidiEvent(0, 24, 3, data));
    // Starts two ticks before the first note ends. One tick would be a tie; two leave a negative
    // gap, and the caller's text must stay as it was.
    list.push_back(new CMidiEvent(22, 48, 3, data));
    std::string text = "kept";
    std::string message;
    bool warned = false;
    EXPECT_EQ(RenderTextScore(list, 0, 24, text, message, warned), 0);
    EXPECT_EQ(message, "It can not be converted to text score so that delta time of notes is minus.");
    EXPECT_EQ(text, "kept");
}

TEST(TextScore, TimingThatCannotBeWrittenAsksOnce)
{
    ScopedFakeServices services;
    CMidiEventList list;
    const uint8_t data[3] = {0x90, 60, 64};
    // At 480 ticks a quarter, the shortest length is 10 ticks.
    list.push_back(new CMidiEvent(5, 10, 3, data));
    // The gap of 11 ticks and the first note's 5 are not multiples of 10, so the text moves them:
    // a note of 10, a rest of 10, then the 20 ticks of C96.
    list.push_back(new CMidiEvent(21, 41, 3, data));
    bool warned = false;
    const std::string text = Render(list, 0, 480, &warned);
    EXPECT_TRUE(warned);
    ASSERT_EQ(services.app.messageIds.size(), 1u);
    EXPECT_EQ(services.app.messageIds[0], 7055);
    // No note is lost, and the next render of the same notes asks nothing.
    EXPECT_EQ(text, "C192 R192 C96 ");
    // The flag set by the first render is passed in again, which is what keeps the message count
    // at one.
    Render(list, 0, 480, &warned);
    EXPECT_EQ(services.app.messageIds.size(), 1u);
}

TEST(TextScore, DocumentUsesItsDivision)
{
    // Declared before the document, so the fake services are there when it is built and outlast
    // it.
    ScopedFakeServices services;
    CZR1Doc doc;
    const int q = doc.GetDivision();
    CMidiEventList events;
    std::string message;
    ASSERT_EQ(ParseTextScore(doc, 0, "C4 E8", events, message), 1);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events.back()->m_tick, uint32_t(q));
    // The document's list now holds the same event pointers, and the render below reads them
    // there, so the local list lets go of them first.
    for (CMidiEvent* e : events) doc.EditMidiList().push_back(e);
    events.clear();
    std::string text;
    bool warned = false;
    ASSERT_EQ(RenderTextScore(doc, 0, text, message, warned), 1);
    EXPECT_EQ(text, "C4 E8 ");
}
