// Play as the user meets it: the started program with its own windows and
// play images, a song opened from the command line, and the transport driven
// by command id on the silent engine (or on a fake MIDI device where the
// chip mode plays through one).
#include "app/tests/support/startup_fixture.h"
#include "app/tests/support/generated_songs.h"

#include "app/command_ids.h"
#include "app/control_bar.h"
#include "app/ctrl_id.h"
#include "app/song_dialog_ids.h"
#include "core/chunks/midi_event.h"
#include "core/document/zr1_doc.h"
#include "core/voices/zr2_fm_voice.h"
#include "platform/tests/support/fake_midi_backend.h"
#include "playback/midi_out_ctrl.h"
#include "playback/player_notify.h"
#include "strings/string_ids.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolButton>

#include <chrono>
#include <thread>

using namespace cmd;

namespace {

// The commands whose enable state tells whether the transport rests.
struct TransportState {
    bool play, stop, rewind, open, save, saveAs;
    bool operator==(const TransportState&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TransportState& s)
{
    return os << "play " << s.play << " stop " << s.stop << " rewind " << s.rewind << " open " << s.open << " save "
              << s.save << " save as " << s.saveAs;
}

} // namespace

class PlayJourneyTest : public StartupTest {
protected:
    CMainFrame* frame = nullptr;

    // Starts the program in the chip mode on an installation of the contents
    // class, with the song (when given) opened from the command line.
    void Start(ChipMode atMode, int contentsClass, const std::string& song, const std::string& profile = "")
    {
        WriteIni("ZRMode=5\nContentsClass=" + std::to_string(contentsClass) + "\nMakerID=1\nGV=0\n");
        WriteProfile("[Setting]\nATMode=" + std::to_string(chip::NumberOf(atMode)) + "\nOutputType=1\n" + profile);
        std::vector<std::string> arguments;
        if (!song.empty()) arguments.push_back(song);
        const auto started = app.InitInstance(arguments);
        ASSERT_EQ(started, CKwtApp::kStartRunning);
        frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        if (!song.empty()) {
            ASSERT_NE(app.GetDocument(), nullptr);
        }
        g_repeatOn = 0;
        g_notifyBusy = 0;
        ui.boxes.clear();
    }
    void TearDown() override
    {
        if (frame) frame->GetMidiOutCtrl().Stop();
        g_repeatOn = 0;
        StartupTest::TearDown();
    }
    bool Enabled(int id) { return frame->Router().Query(id).IsEnabled(); }
    TransportState State()
    {
        frame->Router().UpdateAll();
        return {Enabled(kTransportPlay), Enabled(kTransportStop), Enabled(kTransportRewind),
                Enabled(kFileOpen),      Enabled(kFileSave),      Enabled(kFileSaveAs)};
    }
    void Pump()
    {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // Runs the event loop until the condition holds or about five seconds
    // passed.
    template <class F>
    bool PumpUntil(F done)
    {
        for (int i = 0; i < 500 && !done(); ++i) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    std::string Example(const std::string& name) const { return std::string(SQ_EXAMPLES_DIR) + name; }
};

// ---------------------------------------------------------------------------
// A Play that fails

TEST_F(PlayJourneyTest, APlayThatFailsLeavesTheTransportStoppedAndTheSongSaveable)
{
    // Class 2 in chip mode 3 has no ORVA converter here: the play image
    // cannot be made.
    Start(chip::kZr3, 2, Example("song.mid"));
    const TransportState before = State();
    ASSERT_TRUE(before.play);
    ASSERT_FALSE(before.stop);
    frame->Router().Execute(kTransportPlay);
    Pump();
    EXPECT_TRUE(Shown(msg::kPlayIllegalStream));
    EXPECT_TRUE(frame->IsStopped());
    EXPECT_EQ(State(), before);
    EXPECT_FALSE(frame->GetControlBar()->Stop()->isEnabled());
    EXPECT_TRUE(frame->GetControlBar()->Play()->isEnabled());
    EXPECT_TRUE(frame->GetControlBar()->Tempo()->isEnabled()) << "the bar's controls are back";
}

TEST_F(PlayJourneyTest, InChineseAFailedPlayStaysStoppedAfterTheSongIsClosed)
{
    StringTable().SetLanguage(ResLanguage::Chinese);
    Start(chip::kZr3, 2, Example("song.mid"));
    frame->Router().Execute(kTransportPlay);
    Pump();
    EXPECT_TRUE(Shown(msg::kPlayIllegalStream));
    EXPECT_TRUE(frame->IsStopped());
    frame->Router().Execute(kFileClose);
    Pump();
    ASSERT_EQ(app.GetDocument(), nullptr);
    const TransportState s = State();
    EXPECT_FALSE(s.stop);
    EXPECT_FALSE(s.play) << "no source";
    EXPECT_FALSE(frame->GetControlBar()->Stop()->isEnabled());
}

TEST_F(PlayJourneyTest, ChipModeOneWithoutAMidiDeviceSaysSoAndComesBackToRest)
{
    ScopedFakeMidi midi; // a system without MIDI ports
    Start(chip::kZr1, 2, Example("song.mid"));
    const TransportState before = State();
    frame->Router().Execute(kTransportPlay);
    ASSERT_TRUE(PumpUntil([&] { return Shown(msg::kMidiNoOutputToOpen); }));
    Pump();
    EXPECT_TRUE(frame->IsStopped());
    EXPECT_EQ(State(), before);
    EXPECT_FALSE(frame->GetControlBar()->Stop()->isEnabled());
    EXPECT_TRUE(frame->GetControlBar()->Tempo()->isEnabled()) << "the bar's controls are back";
    // The box gives the true reason alone: no other application holds a
    // device that is not there.
    std::string reason;
    ASSERT_TRUE(StringTable().Load(msg::kMidiNoOutputDevice, reason));
    const std::string text = ui.boxes.back().text;
    EXPECT_EQ(text.find("MIDI device is used another application."), std::string::npos) << text;
    EXPECT_NE(text.find(reason), std::string::npos) << text;
    EXPECT_FALSE(Shown(msg::kMidiDeviceBusy));

    // With the device there but taken by another program, the message's own
    // reason stands alone.
    midi.midi.AddOutput("Synth");
    midi.midi.failingOutputs.insert("Synth");
    ui.boxes.clear();
    frame->Router().Execute(kTransportPlay);
    ASSERT_TRUE(PumpUntil([&] { return Shown(msg::kMidiDeviceBusy); }));
    EXPECT_EQ(ui.boxes.back().text.find(reason), std::string::npos);
    Pump();
    EXPECT_TRUE(frame->IsStopped());
}

// ---------------------------------------------------------------------------
// Chip mode 2 plays

TEST_F(PlayJourneyTest, ChipModeTwoUploadsTheSongsOrvaImageAndThePositionMoves)
{
    ScopedFakeMidi midi;
    midi.midi.AddOutput("Synth");
    Start(chip::kZr2, 2, Example("song.mid"));
    ASSERT_TRUE(app.GetDocument()->IsModified(2));
    frame->Router().Execute(kTransportPlay);
    EXPECT_FALSE(frame->IsStopped());
    EXPECT_TRUE(State().stop);
    ASSERT_TRUE(PumpUntil([] { return g_playPosition > 200; })) << g_playPosition;
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;

    // The upload: its begin, ORVA data pieces, its end and the start.
    bool begin = false, data = false, end = false, start = false;
    for (const auto& bytes : midi.midi.SentBytes()) {
        const auto is = [&](std::initializer_list<uint8_t> p) {
            return bytes.size() >= p.size() && std::equal(p.begin(), p.end(), bytes.begin());
        };
        begin = begin || is({0xF0, 0x43, 0x79, 0x05, 0x7E, 0x00, 0xF7});
        data = data || is({0xF0, 0x43, 0x79, 0x05, 0x00});
        end = end || is({0xF0, 0x43, 0x79, 0x05, 0x7E, 0x01, 0xF7});
        start = start || is({0xF0, 0x43, 0x79, 0x05, 0x7E, 0x03, 0x01, 0xF7});
    }
    EXPECT_TRUE(begin && data && end && start) << begin << data << end << start;

    frame->Router().Execute(kTransportStop);
    EXPECT_TRUE(frame->IsStopped());
    EXPECT_TRUE(State().play);
}

// ---------------------------------------------------------------------------
// The checks of Play

TEST_F(PlayJourneyTest, ASongAboveTheDensityLimitIsRefusedAtPlay)
{
    // Notes about 5 ms apart (some 190 a second, each several bytes) lie
    // far above 500 bytes a second on average and 1000 at most.
    const std::string song = dir.File("dense.mid");
    WriteAll(song, GeneratedSong({0}, 3000, 5));
    Start(chip::kZr5, 2, song);
    frame->Router().Execute(kTransportPlay);
    Pump();
    EXPECT_TRUE(Shown(msg::kAssureAverageDensity) || Shown(msg::kAssureMaxDensity));
    EXPECT_TRUE(frame->IsStopped());
    EXPECT_FALSE(State().stop);
}

// ---------------------------------------------------------------------------
// The windows of chip modes 1 and 2 know the song's channels

TEST_F(PlayJourneyTest, ALoadedZr1OrZr2SongMarksTheChannelsThatPlayNotes)
{
    for (ChipMode mode : {chip::kZr1, chip::kZr2}) {
        SCOPED_TRACE(mode);
        Start(mode, 2, Example("song.mid"));
        CZR1Doc* doc = app.GetDocument();
        bool notes[16] = {};
        for (const CMidiEvent* e : doc->GetMidiList())
            if (e->m_length >= 3 && (e->GetByte(0) & 0xF0) == 0x90) notes[e->GetByte(0) & 0x0F] = true;
        int channels = 0;
        for (int ch = 0; ch < 16; ++ch) {
            EXPECT_EQ(doc->ChannelHasNotes(ch) != 0, notes[ch]) << "channel " << ch;
            channels += notes[ch] ? 1 : 0;
        }
        EXPECT_GT(channels, 1);
        app.ExitInstance();
        frame = nullptr;
    }
}

TEST_F(PlayJourneyTest, TheZr2MixerShowsEachPlayingChannelsVoiceAsTheMapHoldsIt)
{
    Start(chip::kZr2, 2, Example("song.mid"));
    CZR1Doc* doc = app.GetDocument();
    ASSERT_TRUE(frame->Router().Execute(kWindowMixer));
    QWidget* mixer = FindByCtrlId(frame, ctl::kMixer16Dlg);
    ASSERT_NE(mixer, nullptr);
    int shown = 0;
    for (int ch = 0; ch < 16; ++ch) {
        SCOPED_TRACE(ch);
        auto* msb = FindByCtrlId<QLineEdit>(mixer, ctl::kMixer16BankMsbFirst + ch);
        auto* program = FindByCtrlId<QLineEdit>(mixer, ctl::kMixer16ProgramFirst + ch);
        auto* mute = FindByCtrlId<QWidget>(mixer, ctl::kMixer16MuteFirst + ch);
        ASSERT_TRUE(msb && program && mute);
        if (!doc->ChannelHasNotes(ch)) {
            EXPECT_FALSE(mute->isEnabled());
            continue;
        }
        ++shown;
        EXPECT_TRUE(mute->isEnabled());
        EXPECT_TRUE(msb->isEnabled());
        const int entry = doc->GetChannelVamIndex(ch);
        ASSERT_GE(entry, 0);
        EXPECT_EQ(msb->text(), QString::number(doc->GetVamBankMSB(entry)));
        EXPECT_EQ(program->text(), QString::number(doc->GetVamProgram(entry) + app.GetOriginPch()));
        // The voice of that entry is the one the ZR-2 entry dialog shows.
        CZR2FmVoice voice;
        doc->GetVamZr2Voice(voice, entry);
        EXPECT_FALSE(voice.GetName().empty());
        if (ch == 0) {
            // The example's first channel: the flute of the ZR-2 voices.
            EXPECT_EQ(voice.GetName(), "Flute");
            EXPECT_EQ(msb->text(), "0");
            EXPECT_EQ(doc->GetVamProgram(entry), 73);
        }
    }
    EXPECT_GT(shown, 1);
}
