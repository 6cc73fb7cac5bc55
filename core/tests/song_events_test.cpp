#include "core/document/song_events.h"

#include "core/document/zr1_doc.h"
#include "core/services/song_change_services.h"
#include "core/voices/voice_library.h"
#include "fake_app_services.h"
#include "fake_device_services.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Counts the calls of the gate, as a player of the song would see them.
class CountingGate final : public ISongChangeServices {
public:
    CountingGate() { InstallSongChangeServices(this); }
    ~CountingGate() override { InstallSongChangeServices(nullptr); }
    CountingGate(const CountingGate&) = delete;
    CountingGate& operator=(const CountingGate&) = delete;

    void BeforeSongChange(const CSongEvents& events) override { asked.push_back(&events); }

    std::vector<const CSongEvents*> asked;
};

CMidiEvent* Ev(uint32_t tick, std::vector<uint8_t> bytes, uint32_t end = 0)
{
    return new CMidiEvent(tick, end, static_cast<uint32_t>(bytes.size()), bytes.data());
}

} // namespace

// A change of an event found by reading is handed out only through the gate
// and only for an event the song's lists hold: an equal copy, another
// song's event and an event taken out of the list are refused, and nothing
// is stopped for them.
TEST(SongEvents, EditEventHandsOutOnlyTheSongsOwnEventsThroughTheGate)
{
    CountingGate gate;
    CSongEvents events;
    CSongEvents other;
    events.EditList().push_back(Ev(0, {0x90, 60, 100}, 96));
    events.EditList().push_back(Ev(96, {0xC0, 5}));
    events.EditPcmList().push_back(Ev(48, {0x90, 1, 100}, 72));
    other.EditList().push_back(Ev(0, {0x90, 60, 100}, 96));
    CMidiEvent* out = Ev(0, {0xB0, 7, 100});
    events.EditList().push_back(out);
    events.EditList().pop_back();
    const CMidiEvent copy(*events.List().front());
    gate.asked.clear();

    // Reading asks nothing.
    EXPECT_EQ(events.GetEndTick(), 96u);
    EXPECT_EQ(events.List().size() + events.PcmList().size(), 3u);
    EXPECT_EQ(events.Timing().GetTempo(), CSongTiming().GetTempo());
    EXPECT_TRUE(gate.asked.empty());

    struct Case {
        const char* what;
        const CMidiEvent* event;
        bool held;
    };
    const Case cases[] = {
        {"a channel event", events.List().back(), true},
        {"a stream-PCM event", events.PcmList().front(), true},
        {"an equal copy", &copy, false},
        {"another song's event", other.List().front(), false},
        {"an event taken out of the list", out, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gate.asked.clear();
        CMidiEvent* edited = events.EditEvent(*c.event);
        if (!c.held) {
            EXPECT_EQ(edited, nullptr);
            EXPECT_TRUE(gate.asked.empty());
            continue;
        }
        ASSERT_EQ(edited, c.event);
        EXPECT_EQ(gate.asked, std::vector<const CSongEvents*>{&events});
    }

    // The change lands on the song's own event.
    if (CMidiEvent* edited = events.EditEvent(*events.List().back())) edited->GetData()[1] = 9;
    EXPECT_EQ(events.List().back()->GetByte(1), 9);
    EXPECT_EQ(copy.GetByte(1), 60);
    delete out;
}

// A voice map entry's program moves the program changes that play it
// through the gate, and a move that finds none to change stops no player.
TEST(SongEvents, AVoiceMoveTakesTheListToChangeOnlyWhenAProgramChangeMoves)
{
    ScopedFakeServices services;
    ScopedFakeDeviceServices device;
    CVoiceLibrary library;
    services.app.voiceLibrary = &library;
    services.app.zrMode = chip::kZr1;
    CZR1Doc doc;
    ASSERT_EQ(doc.SetPathName("song.mid"), 1);
    doc.EditMidiList().push_back(Ev(0, {0xC0, 0x00}));
    doc.EditMidiList().push_back(Ev(0, {0xC1, 0x05}));
    CountingGate gate;

    ASSERT_EQ(doc.AssignVoice(0, 0, 0, 9, 0), 1);
    EXPECT_EQ(doc.GetMidiList().front()->GetByte(1), 9);
    EXPECT_EQ(doc.GetMidiList().back()->GetByte(1), 5);
    EXPECT_FALSE(gate.asked.empty());

    // Entry 1 takes bank 124, program 5; channel 1's program change 5 is
    // in bank 0, another voice, and stays, and nothing stops for it.
    ASSERT_EQ(doc.AssignVoice(1, 124, 0, 5, 0), 1);
    gate.asked.clear();
    ASSERT_EQ(doc.AssignVoice(1, 124, 0, 6, 0), 1);
    EXPECT_EQ(doc.GetVamProgram(1), 6);
    EXPECT_EQ(doc.GetMidiList().front()->GetByte(1), 9);
    EXPECT_EQ(doc.GetMidiList().back()->GetByte(1), 5);
    EXPECT_TRUE(gate.asked.empty());
}
