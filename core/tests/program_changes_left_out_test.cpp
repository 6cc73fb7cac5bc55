// The program changes chip modes 1 and 2 delete: the validation keeps a
// channel's program changes between two of its notes, and names every other
// one with its channel, reason and time, once: an edit at once, a load when
// the song is in.
#include "core/chunks/midi_event.h"
#include "core/document/edit_history.h"
#include "core/document/program_changes_left_out.h"
#include "core/document/zr1_doc.h"

#include "doc_fixture.h"
#include "smf_test_bytes.h"
#include "strings/string_ids.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

struct ProgramChangesTest : DocFixture {
    ProgramChangesTest() : DocFixture(chip::kZr1) {}

    // A fresh song at a tempo of the table, 50 quarter notes a minute: a
    // tick of 480 a quarter note lasts 2.5 ms.
    void Fresh(ChipMode mode)
    {
        NewDoc(mode);
        doc->SetTempo(50);
        services.app.messages.clear();
    }
    CMidiEvent* Note(uint32_t from, uint32_t to, int ch, int key = 60)
    {
        return Add(from, {static_cast<uint8_t>(0x90 | ch), static_cast<uint8_t>(key), 100}, to);
    }
    void Program(uint32_t tick, int ch, int program) { Add(tick, {static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(program)}); }
    // The program changes left in the song: "channel:program@tick".
    std::vector<std::string> Programs() const
    {
        std::vector<std::string> out;
        for (const CMidiEvent* e : doc->GetMidiList())
            if ((e->GetByte(0) & 0xF0) == 0xC0)
                out.push_back(std::to_string((e->GetByte(0) & 0x0F) + 1) + ":" + std::to_string(e->GetByte(1)) + "@" +
                              std::to_string(e->m_tick));
        return out;
    }
    // The lines of the messages that named deleted program changes (the
    // fake string table gives "#id" and the arguments).
    std::vector<std::string> Named() const
    {
        std::vector<std::string> out;
        for (const auto& m : services.app.messages)
            if (m.id == msg::kZr12ProgramChangesLeftOut) out.push_back(m.args.at(0).text);
        return out;
    }
    static std::string Line(int channel, int count, int reason, const std::string& times)
    {
        return count == 1 ? "#7532 " + std::to_string(channel) + " #" + std::to_string(reason) + " " + times
                          : "#7531 " + std::to_string(channel) + " " + std::to_string(count) + " #" +
                                std::to_string(reason) + " " + times;
    }
};

TEST_F(ProgramChangesTest, ATickOfTheSongIsTimedAtTheTableTempoItPlays)
{
    Fresh(chip::kZr1);
    EXPECT_EQ(Zr12PlayedMs(*doc, 480), 1200u);
    EXPECT_EQ(Zr12PlayedMs(*doc, 4000000), 10000000u);
    doc->SetTempo(125); // not in the table: played at 121, 495.87 ms, to the nearest ms
    EXPECT_EQ(Zr12PlayedMs(*doc, 480), 496u);
    EXPECT_EQ(SecondsText(0), "0.000 s");
    EXPECT_EQ(SecondsText(61005), "61.005 s");
}

// A load names what its validations deleted once the song is in, in one
// message after those of the notes, with a line for each channel and
// reason. Before a channel's first note only the last program change
// counts, and it gives the channel its voice: neither it nor the earlier
// ones there are a loss, except that in chip mode 1 a channel beyond the
// four the chip plays takes no voice, and the last one of it waits with the
// song for the file that holds it. A channel without notes keeps the last
// program the song gives it, and loses the others. A song whose program
// changes all stay, or give a channel its voice, hears nothing of them.
TEST_F(ProgramChangesTest, ALoadNamesWhatItsValidationDeletedByChannelReasonAndTime)
{
    using smfbytes::Bytes;
    const auto on = [](uint32_t tick, int ch, int key) { return std::pair<uint32_t, Bytes>{tick, {uint8_t(0x90 | ch), uint8_t(key), 100}}; };
    const auto off = [](uint32_t tick, int ch, int key) { return std::pair<uint32_t, Bytes>{tick, {uint8_t(0x80 | ch), uint8_t(key), 0}}; };
    const auto pc = [](uint32_t tick, int ch, int program) { return std::pair<uint32_t, Bytes>{tick, {uint8_t(0xC0 | ch), uint8_t(program)}}; };
    const auto cc = [](uint32_t tick, int ch, int controller, int value) {
        return std::pair<uint32_t, Bytes>{tick, {uint8_t(0xB0 | ch), uint8_t(controller), uint8_t(value)}};
    };
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("program_changes_" + std::to_string(::getpid()) + ".mid")).string();
    const struct {
        const char* what;
        std::vector<std::pair<uint32_t, Bytes>> events;
        std::vector<std::string> kept;
        std::vector<std::string> zr1, zr2;   // the lines named
        std::vector<std::string> zr1Held;    // what chip mode 1 keeps for the file: "channel@tick"
        std::vector<int> voices;             // the programs channels 1, 3 and 5 start with
    } rows[] = {
        {"every reason",
         {pc(0, 0, 5), pc(0, 0, 7), pc(0, 4, 3), on(0, 4, 60), pc(5, 0, 5), on(10, 0, 60), pc(50, 0, 6), off(100, 0, 60),
          off(100, 4, 60), pc(120, 0, 8), pc(130, 0, 9), on(150, 0, 62), pc(1500, 0, 4), off(2000, 0, 62), pc(2300, 0, 3)},
         {"1:8@120", "1:9@130"},
         {Line(1, 2, 7534, "0.125 s, 3.750 s"), Line(1, 1, 7535, "5.750 s")},
         {Line(1, 2, 7534, "0.125 s, 3.750 s"), Line(1, 1, 7535, "5.750 s")},
         {"5@0"},
         {5, 0, 3}},
        {"the voices of channels 1 and 5, a change in a rest",
         {pc(0, 0, 3), pc(0, 4, 9), on(0, 0, 60), on(0, 4, 60), off(100, 0, 60), off(100, 4, 60), pc(150, 0, 4),
          on(200, 0, 62), off(300, 0, 62)},
         {"1:4@150"},
         {},
         {},
         {"5@0"},
         {3, 0, 9}},
        // The channel plays its first note with the last program change
        // before it, also one at the note's own tick ahead of it; a channel
        // without notes keeps its last.
        {"the last before the first note, a channel without notes",
         {pc(0, 0, 7), pc(0, 2, 4), pc(0, 4, 1), pc(5, 0, 9), pc(5, 4, 2), on(10, 4, 60), pc(10, 0, 11), on(10, 0, 60),
          pc(20, 2, 6), pc(30, 2, 4), off(100, 0, 60), off(100, 4, 60)},
         {},
         {Line(3, 1, 7580, "0.050 s")},
         {Line(3, 1, 7580, "0.050 s")},
         {"5@5"},
         {11, 4, 2}},
        // A voice is a bank (MSB and LSB) and a program together. The last
        // program change at the first note's tick, after its note-on, is
        // program 3 of bank 124, where the channel starts with 3 of bank 0:
        // the files play the later notes with 3 of bank 0, and it is named.
        {"the first note's program in another bank after its note-on",
         {pc(0, 0, 3), on(0, 0, 60), cc(0, 0, 0, 124), cc(0, 0, 32, 0), pc(0, 0, 3), off(80, 0, 60), on(96, 0, 62),
          off(176, 0, 62), on(192, 0, 64), off(272, 0, 64)},
         {},
         {Line(1, 1, 7582, "0.000 s")},
         {Line(1, 1, 7582, "0.000 s")},
         {},
         {3, 0, 0}},
        {"another LSB of the program after a note-on",
         {pc(0, 0, 3), on(0, 0, 60), off(100, 0, 60), on(200, 0, 62), cc(200, 0, 32, 1), pc(200, 0, 3), off(300, 0, 62),
          on(400, 0, 64), off(500, 0, 64)},
         {},
         {Line(1, 1, 7534, "0.500 s")},
         {Line(1, 1, 7534, "0.500 s")},
         {},
         {3, 0, 0}},
        // Program changes that come back to the voice in force before a
        // note plays change nothing that sounds: no word. Two that leave it
        // are named with their one time and its count.
        {"back to the voice in force after a note-on, at the first note and later",
         {pc(0, 0, 3), on(0, 0, 60), pc(0, 0, 3), off(100, 0, 60), on(200, 0, 62), pc(200, 0, 41), pc(200, 0, 3),
          off(300, 0, 62), on(400, 0, 64), off(500, 0, 64)},
         {},
         {},
         {},
         {},
         {3, 0, 0}},
        {"two voices after a note-on at one tick",
         {pc(0, 0, 3), on(0, 0, 60), off(100, 0, 60), on(200, 0, 62), pc(200, 0, 41), pc(200, 0, 5), off(300, 0, 62),
          on(400, 0, 64), off(500, 0, 64)},
         {},
         {Line(1, 2, 7534, "#7845 0.500 s 2")},
         {Line(1, 2, 7534, "#7845 0.500 s 2")},
         {},
         {3, 0, 0}},
        // A channel without notes keeps the voice of its last program
        // change, here program 5 of bank 124: program 5 of bank 0 is lost.
        {"a channel without notes, its program in two banks",
         {pc(0, 2, 5), on(0, 0, 60), cc(10, 2, 0, 124), pc(10, 2, 5), off(100, 0, 60)},
         {},
         {Line(3, 1, 7580, "0.000 s")},
         {Line(3, 1, 7580, "0.000 s")},
         {},
         {0, 5, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        {
            std::vector<std::pair<uint32_t, Bytes>> all = {{0, {0xFF, 0x51, 0x03, 0x12, 0x4F, 0x80}}}; // 50 a minute
            all.insert(all.end(), row.events.begin(), row.events.end());
            const Bytes bytes = smfbytes::Smf({smfbytes::TrackAt(all)}, 480, 0);
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        for (const ChipMode mode : {chip::kZr1, chip::kZr2}) {
            SCOPED_TRACE(chip::NumberOf(mode));
            NewDoc(mode);
            doc->SetLoading(1);
            services.app.messages.clear();
            ASSERT_EQ(doc->OpenWithOptions(path, 0xFFFF, 24), 1); // every channel, as the program opens a song
            EXPECT_EQ(Programs(), row.kept);
            const std::vector<std::string>& lines = mode == chip::kZr1 ? row.zr1 : row.zr2;
            std::string joined;
            for (const std::string& line : lines) joined += (joined.empty() ? "" : "\n") + line;
            EXPECT_EQ(Named(), joined.empty() ? std::vector<std::string>{} : std::vector<std::string>{joined});
            if (!joined.empty()) {
                EXPECT_EQ(services.app.messages.back().id, msg::kZr12ProgramChangesLeftOut);
            }
            std::vector<std::string> held;
            for (const auto& [channel, changes] : doc->GetLoadLosses().programChanges.channels)
                for (const auto& [tick, why] : changes) held.push_back(std::to_string(channel + 1) + "@" + std::to_string(tick));
            EXPECT_EQ(held, mode == chip::kZr1 ? row.zr1Held : std::vector<std::string>{});
            // Chip mode 1 gives channels 5 to 16 no voice of the song's.
            EXPECT_EQ(doc->GetSetup().GetChannelProgram(0), row.voices[0]);
            EXPECT_EQ(doc->GetSetup().GetChannelProgram(2), row.voices[1]);
            if (mode == chip::kZr2) {
                EXPECT_EQ(doc->GetSetup().GetChannelProgram(4), row.voices[2]);
            }

            // Validated again after the load, the song holds nothing more
            // to delete or name.
            services.app.messages.clear();
            ASSERT_EQ(doc->ValidateMidiList(0), 1);
            EXPECT_EQ(Programs(), row.kept);
            EXPECT_TRUE(services.app.messages.empty());
        }
    }
    std::remove(path.c_str());
}

TEST_F(ProgramChangesTest, FmmModeAndAFullVoiceAssignMapAreNamedAsTheirReasons)
{
    Fresh(chip::kZr1);
    services.frame.fmmMode = 1;
    Note(0, 100, 0);
    Program(200, 0, 6);
    Note(300, 400, 0);
    doc->ValidateMidiList(0);
    EXPECT_TRUE(Programs().empty());
    EXPECT_EQ(Named(), std::vector<std::string>{Line(1, 1, 7536, "0.500 s")});

    // Every melody entry holds a program, none of them 9.
    Fresh(chip::kZr1);
    services.frame.fmmMode = 0;
    for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i) {
        doc->GetVoiceAssignMap().SetBankMSB(i, 0);
        doc->GetVoiceAssignMap().SetProgram(i, static_cast<uint8_t>(i == 9 ? 0 : i));
    }
    Note(0, 10, 0);
    Program(20, 0, 9);
    Program(20, 0, 5);
    Note(30, 40, 0);
    doc->ValidateMidiList(0);
    EXPECT_EQ(Programs(), std::vector<std::string>{"1:5@20"});
    EXPECT_EQ(Named(), std::vector<std::string>{Line(1, 1, 7537, "0.050 s")});
}

// An edit that leaves a program change where the chip cannot keep it names
// it at once, in one message; undoing the edit brings the note back, not
// the program change, and says nothing more. A program change put before
// the first note of a song's channel does not give it its voice, which the
// song has: it is named too.
TEST_F(ProgramChangesTest, AnEditNamesTheProgramChangeItsValidationDeletesOnce)
{
    Fresh(chip::kZr1);
    Note(0, 100, 0);
    Program(150, 0, 7);
    CMidiEvent* last = Note(200, 300, 0);
    doc->ValidateMidiList(0);
    ASSERT_EQ(Programs(), std::vector<std::string>{"1:7@150"});
    ASSERT_TRUE(Named().empty());

    doc->GetEditHistory().Execute(new CDeleteEventCommand(doc.get(), last));
    EXPECT_TRUE(Programs().empty());
    EXPECT_EQ(Named(), std::vector<std::string>{Line(1, 1, 7535, "0.375 s")});
    services.app.messages.clear();
    doc->GetEditHistory().Toggle();
    EXPECT_EQ(doc->GetMidiList().size(), 2u);
    EXPECT_TRUE(services.app.messages.empty());

    // An edit sets a program change at a note's tick before that note.
    CMidiEventList added;
    DocFixture::Add(added, 0, {0xC0, 9});
    AddEditedEvents(doc->EditMidiList(), added);
    doc->ValidateMidiList(0);
    EXPECT_TRUE(Programs().empty());
    EXPECT_EQ(Named(), std::vector<std::string>{Line(1, 1, str::kProgramBeforeFirstNoteSetVoice, "0.000 s")});
}

// The voice a channel starts with is a bank and a program together: an edit
// that puts a program change of the channel's program before its first
// note, in another bank, is named, as the file keeps the channel's voice.
TEST_F(ProgramChangesTest, AnEditedStartInAnotherBankOfTheProgramIsNamed)
{
    Fresh(chip::kZr2);
    Note(0, 100, 0);
    Note(200, 300, 0);
    doc->ValidateMidiList(0);
    ASSERT_TRUE(Named().empty());
    const int program = doc->GetSetup().GetChannelProgram(0);
    const struct {
        int msb;
        std::vector<std::string> named;
    } rows[] = {
        {doc->GetSetup().GetChannelBankMSB(0), {}},
        {124, {Line(1, 1, str::kProgramBeforeFirstNoteSetVoice, "0.000 s")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.msb);
        services.app.messages.clear();
        CMidiEventList added;
        DocFixture::Add(added, 0, {0xB0, 0x00, static_cast<uint8_t>(row.msb)});
        DocFixture::Add(added, 0, {0xC0, static_cast<uint8_t>(program)});
        AddEditedEvents(doc->EditMidiList(), added);
        doc->ValidateMidiList(0);
        EXPECT_TRUE(Programs().empty());
        EXPECT_EQ(Named(), row.named);
    }
}

// Thirty program changes under one note make one line that names the
// times of the first ten, in the song's order whatever the list's, and
// counts the others.
TEST_F(ProgramChangesTest, ALongLineNamesTheFirstTenTimesAndCountsTheOthers)
{
    Fresh(chip::kZr2);
    Note(0, 48000, 0);
    for (uint32_t i = 30; i-- > 0;) Program(400 + 40 * i, 0, 1 + int(i % 5));
    Note(48000, 48100, 0);
    doc->ValidateMidiList(0);
    std::string times;
    for (uint32_t i = 0; i < 10; ++i) times += (i ? ", " : "") + SecondsText(Zr12PlayedMs(*doc, 400 + 40 * i));
    EXPECT_EQ(Named(), std::vector<std::string>{Line(1, 30, 7534, "#7581 " + times + " 20")});
}

} // namespace
