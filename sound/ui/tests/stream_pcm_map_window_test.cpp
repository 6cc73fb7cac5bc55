// The Stream PCM Assign Map on the started program: opened by its command,
// its commands run through the router on sound files the tests write, the
// device's messages read back from the fake MIDI backend.
#include "sound/ui/aam_view.h"
#include "sound/ui/sound_windows.h"

#include "app/command_ids.h"
#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/tests/support/startup_fixture.h"
#include "core/chunks/midi_event.h"
#include "core/chunks/setup_data.h"
#include "core/voices/stream_pcm_slots.h"
#include "core/document/zr1_doc.h"
#include "platform/tests/support/fake_midi_backend.h"
#include "playback/midi_out_ctrl.h"
#include "sound/ui/stream_pcm_map_ops.h"
#include "strings/string_ids.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>

#include <sys/stat.h>

#include <deque>
#include <fstream>

namespace {

using FileUi = ScriptedFileUi;

// Builds a plain PCM file in memory, a 44-byte header and then the data, and writes it in one go.
// For 400 stereo frames of 8 bits the block is 2 bytes, the data 800 and the RIFF size 836. The
// sizes come from the arguments, so the header agrees with the data.
void WriteWav(const std::string& path, int channels, int bits, uint32_t rate, uint32_t frames = 400)
{
    const uint32_t block = uint32_t(channels * bits / 8);
    const uint32_t dataSize = frames * block;
    std::vector<uint8_t> out;
    // Bytes are pushed low end first by shifting, so the file is little-endian whatever the
    // machine's own order.
    auto u32 = [&out](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i))); };
    auto u16 = [&out](uint32_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
    // Takes exactly four characters, which is why "fmt " carries its trailing space.
    auto tag = [&out](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36.
    u32(36 + dataSize);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    // Format tag 1 is plain PCM; CWavMmioReader::Open refuses any other.
    u16(1);
    u16(uint32_t(channels));
    u32(rate);
    u32(rate * block);
    u16(block);
    u16(uint32_t(bits));
    tag("data");
    u32(dataSize);
    // 37 is odd, so the pattern runs through all 256 byte values before it repeats; the wave is
    // neither silent nor constant.
    for (uint32_t i = 0; i < dataSize; ++i) out.push_back(uint8_t((i * 37) & 0xFF));
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // when the caller hands its path on.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

// Fixture for the map window's tests. The pointers stay null until Start has run, so each test
// calls it first; the helpers then work on the view and document it leaves behind.
class StreamPcmMapTest : public StartupTest {
protected:
    ScopedFakeMidi midi;
    // Stands in for the file dialogs and message boxes once Start installs it: a test queues paths
    // in `files` and replies in `answers` beforehand, and reads the messages from `boxes`
    // afterwards.
    FileUi files;
    CMainFrame* frame = nullptr;
    CZR1Doc* doc = nullptr;
    CAAMView* view = nullptr;

    // Brings the program up in the given mode, connects the fake device, installs an empty
    // document and opens the map. `settings` is appended inside the [Setting] section, so it must
    // be whole "key=value" lines. A failed ASSERT here returns from Start alone; the test body
    // would still go on.
    void Start(ChipMode mode, int contentsClass, int maker = 1, const std::string& settings = "")
    {
        app.SetWindowRegistration([](CMainFrame& f) { RegisterSoundWindows(f); });
        WriteProfile("[Setting]\nATMode=" + std::to_string(chip::NumberOf(mode)) + "\n" + settings);
        WriteIni(contentsClass, maker);
        const auto started = app.InitInstance({});
        // The ids of the startup boxes go into the failure message, since a refused start would
        // otherwise give no reason.
        std::string boxes;
        for (const auto& box : ui.boxes) boxes += std::to_string(box.id) + " ";
        ASSERT_EQ(started, CKwtApp::kStartRunning) << "boxes: " << boxes;
        frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        frame->CloseSplash();
        // From here on boxes and dialogs go to `files`; those of the startup went to `ui`.
        app.SetUiServices(&files);
        midi.midi.AddOutput("Tavrin QDL A Driver");
        midi.midi.AddInput("Tavrin QDL Driver");
        midi.midi.AddReply("Tavrin QDL A Driver", "Tavrin QDL Driver", {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x07},
                           {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x08, 0x03, 0xF7});
        ASSERT_EQ(frame->GetMidiOutCtrl().OpenConnection(1), 1);
        ASSERT_EQ(frame->GetMidiOutCtrl().FindDevice(0), TMidiOutCtrl::kQdlPair);

        app.SetZRMode(mode);
        auto song = std::make_unique<CZR1Doc>();
        song->SetChipMode(mode);
        song->SetLoading(0);
        // Taken before the move below, which leaves `song` empty; the application owns the
        // document from then on.
        doc = song.get();
        app.SetDocument(std::move(song));
        // The flag is static and would carry over from an earlier test in the same process.
        CAAMView::SetMapChanged(false);

        ASSERT_TRUE(frame->Router().Execute(cmd::kWindowStreamPcmMap));
        CEditorFrame* window = frame->GetWindow(WindowKind::kStreamPcmMap);
        ASSERT_NE(window, nullptr);
        view = FindByCtrlId<CAAMView>(window, ctl::kEditorView);
        ASSERT_NE(view, nullptr);
        // A fixed size keeps the pixel positions used by the tests inside the view; the widest
        // area read ends at x = 455.
        window->resize(500, 400);
        // Drops what connecting and opening the window produced, so that a test sees just its own
        // messages and boxes.
        midi.midi.ClearSent();
        files.boxes.clear();
    }
    void TearDown() override
    {
        // These hooks are static, and the tests' lambdas capture local variables by reference;
        // left set, they would point into a finished test.
        CWaveDrag::SetWidgetLookup(nullptr);
        CAAMView::SetMenuTracker(nullptr);
        CAAMView::SetPanpotRunner(nullptr);
        StartupTest::TearDown();
    }

    bool Shown(int id) const { return files.Shown(id); }
    std::string Wav(const std::string& name, int channels, int bits, uint32_t rate)
    {
        const std::string path = dir.File(name);
        WriteWav(path, channels, bits, rate);
        return path;
    }
    // Queues the path before OnNew, whose file dialog takes it. Success is not checked here,
    // because many tests expect a refusal; Holds tells the outcome.
    void New(int slot, const std::string& path)
    {
        view->SetSelectedSlot(slot);
        files.files.push_back(path);
        view->OnNew();
    }
    const CWaveItem& Slot(int s) { return *doc->GetStreamPcmSlots().GetSlot(s); }
    // A slot counts as empty while its program is kUnset, whatever else its item still contains.
    bool Holds(int s) { return doc->GetStreamPcmSlots().GetSlotProgram(s) != CWaveItem::kUnset; }
    // The device messages with the map's five-byte prefix, in the order sent. `command` selects on
    // the sixth byte; 0 lets all of them through, for tests that check a whole sequence.
    std::vector<FakeMidiBackend::Bytes> Sent(uint8_t command)
    {
        std::vector<FakeMidiBackend::Bytes> out;
        // The size is tested first, so the six bytes compared next are known to exist.
        for (const auto& b : midi.midi.SentBytes())
            if (b.size() > 5 && b[0] == 0xF0 && b[1] == 0x43 && b[2] == 0x79 && b[3] == 0x06 && b[4] == 0x7F &&
                (command == 0 || b[5] == command))
                out.push_back(b);
        return out;
    }
    // Puts a 48-tick note straight into the document's PCM list, past the editor; a view already
    // painted needs a Refresh to show it.
    void AddNote(int key, int track, uint32_t tick = 0)
    {
        const uint8_t bytes[3] = {0x90, uint8_t(key), 100};
        auto* e = new CMidiEvent(tick, tick + 48, 3, bytes);
        e->SetStmTrack(track);
        doc->EditMidiListPCM().push_back(e);
    }
};

TEST_F(StreamPcmMapTest, OpensByItsCommandScrolledToTheModesFirstColumn)
{
    Start(chip::kZr3, 2);
    EXPECT_EQ(view->Layout().firstColumn, 2);
    int slot = 0;
    // The point lies just right of the 55-pixel row heading and, with rows 20 pixels high, in row
    // 1. HitTest returns the column and writes the row's slot through its second argument.
    EXPECT_EQ(view->HitTest(QPoint(60, 25), slot), 2);
    EXPECT_EQ(slot, 1);
    view->SetChipMode(chip::kZr5);
    // The same point now gives column 1, as mode 5 does not scroll the first column away.
    EXPECT_EQ(view->HitTest(QPoint(60, 25), slot), 1);
    EXPECT_TRUE(frame->Router().Execute(cmd::kWindowStreamPcmMap)) << "the toggle closes it";
    EXPECT_EQ(frame->GetWindow(WindowKind::kStreamPcmMap), nullptr);
}

TEST_F(StreamPcmMapTest, NewChecksRatesAndPairsAStereoFileInModeThree)
{
    Start(chip::kZr3, 2);
    // Both ends of the rate range are refused: 22050 is too high for this mode, and 3999 is one
    // below the lowest rate, which the stereo file further down uses.
    New(1, Wav("m22050.wav", 1, 16, 22050));
    EXPECT_TRUE(Shown(msg::kAamUnder16k));
    EXPECT_FALSE(Holds(1));
    New(1, Wav("m3999.wav", 1, 16, 3999));
    EXPECT_TRUE(Shown(msg::kAamOver4k));
    EXPECT_FALSE(Holds(1));

    files.boxes.clear();
    // A stereo file takes two neighbouring slots, the left half in the chosen one and the right
    // half in the next, each naming the other as its pair.
    New(5, Wav("st4000.wav", 2, 8, 4000));
    EXPECT_TRUE(Shown(msg::kAamPcm8Converted));
    ASSERT_TRUE(Holds(5));
    ASSERT_TRUE(Holds(6));
    EXPECT_EQ(Slot(5).GetPairSlot(), 6);
    EXPECT_EQ(Slot(6).GetPairSlot(), 5);
    EXPECT_EQ(doc->GetSetup().GetWavePanMode(5), 0);
    EXPECT_EQ(doc->GetSetup().GetWavePanValue(5), 0);
    EXPECT_EQ(doc->GetSetup().GetWavePanValue(6), 127);
    // The pair is also recorded as an event in the PCM list, and there must be exactly one, not
    // one for each half.
    int pairs = 0;
    for (const CMidiEvent* e : doc->GetMidiListPCM()) pairs += e->Classify() == kEventStmPair ? 1 : 0;
    EXPECT_EQ(pairs, 1);
    EXPECT_TRUE(Sent(0x08).empty()) << "the pair is not sent when assigned";
    EXPECT_TRUE(CAAMView::IsMapChanged());

    files.boxes.clear();
    // Slot 32 is the last row, so the right half would need slot 33.
    New(32, Wav("st4000b.wav", 2, 8, 4000));
    EXPECT_TRUE(Shown(msg::kAamStereoOverId));
    EXPECT_FALSE(Holds(32));
    files.boxes.clear();
    New(4, Wav("st4000d.wav", 2, 8, 4000)); // its right half would go to slot 5, which is taken
    EXPECT_TRUE(Shown(msg::kAamStereoAssigned));
    EXPECT_FALSE(Holds(4));
}

TEST_F(StreamPcmMapTest, NewNamesAndPansAMonoWave)
{
    Start(chip::kZr3, 2);
    New(2, Wav("a_very_long_wave_name.wav", 1, 16, 8000));
    ASSERT_TRUE(Holds(2));
    // The name is cut to 16 characters with its extension kept: 11 of the title, "~" and ".wav".
    EXPECT_STREQ(Slot(2).GetName(), "a_very_long~.wav");
    EXPECT_EQ(Slot(2).GetFormat(), 0);
    // A mono wave in this mode gets pan mode 2 and the middle value 64; the stereo halves of the
    // test above keep mode 0, as mono does in mode 5.
    EXPECT_EQ(doc->GetSetup().GetWavePanMode(2), 2);
    EXPECT_EQ(doc->GetSetup().GetWavePanValue(2), 64);
    // The index is evaluated only when the check fails, which means there is at least one box.
    EXPECT_FALSE(files.boxes.size() > 0) << files.boxes[0].id;
}

TEST_F(StreamPcmMapTest, ModeFiveMakerFiveTakesMonoAt24kButNotStereo)
{
    Start(chip::kZr5, 1, 5);
    New(1, Wav("m24k.wav", 1, 16, 24000));
    ASSERT_TRUE(Holds(1));
    EXPECT_EQ(doc->GetSetup().GetWavePanMode(1), 0);
    EXPECT_EQ(doc->GetSetup().GetWavePanValue(1), 64);
    // The rate mono was just allowed is refused for stereo, so the limit depends on the channel
    // count.
    New(2, Wav("s24k.wav", 2, 16, 24000));
    EXPECT_TRUE(Shown(msg::kAamUnder12k));
    EXPECT_FALSE(Holds(2));
    files.boxes.clear();
    New(3, Wav("m8bit.wav", 1, 8, 8000));
    EXPECT_TRUE(Shown(msg::kSoundEightBit)) << "class 1 loads ADPCM only";
}

// A sound file or a set that cannot be read names the file and why; a pipe
// picked by name is not waited on.
TEST_F(StreamPcmMapTest, FilesThatCannotBeReadAreNamedWithTheReason)
{
    Start(chip::kZr5, 2);
    const std::string pipe = dir.File("pipe.wav");
    // Nothing ever writes to this pipe, so an open that waited for a writer would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    New(1, pipe);
    EXPECT_FALSE(Holds(1));
    ASSERT_EQ(files.boxes.size(), 1u);
    EXPECT_EQ(files.boxes[0].text, "Can not convert sound file.\n- \"" + pipe + "\" can not be read: it is not a file (a device or a pipe)");

    files.boxes.clear();
    const std::string set = dir.File("missing.sz5");
    files.files.push_back(set);
    view->OnImport();
    ASSERT_EQ(files.boxes.size(), 1u);
    EXPECT_EQ(files.boxes[0].text, "Can not open StreamPCM File.\n- \"" + set + "\" can not be read: No such file or directory");
}

TEST_F(StreamPcmMapTest, ReserveFollowsTheNotesOfAnAssignedAndADeletedWave)
{
    Start(chip::kZr3, 2, 1, "ZR-3_StreamPCMReserve=0\n");
    doc->SetStreamPcmSetting(0);
    // The note is placed before the wave, on the key that belongs to slot 3, so assigning the wave
    // is what makes it playable and raises the reserve from 0 to 1.
    AddNote(doc->GetStreamPcmSlots().GetSlotKey(3), 1);
    New(3, Wav("m8k.wav", 1, 16, 8000));
    ASSERT_TRUE(Holds(3));
    EXPECT_EQ(doc->GetStreamPcmSetting(), 1);
    // The new reserve must reach three places: the document, the device and the profile.
    EXPECT_EQ(Sent(0x07), (std::vector<FakeMidiBackend::Bytes>{{0xF0, 0x43, 0x79, 0x06, 0x7F, 0x07, 0x01, 0xF7}}));
    EXPECT_EQ(app.GetProfileInt("Setting", "ZR-3_StreamPCMReserve", -1), 1);

    midi.midi.ClearSent();
    view->SetSelectedSlot(3);
    ASSERT_TRUE(frame->Router().Execute(cmd::kAamDelete));
    EXPECT_FALSE(Holds(3));
    // The whole sequence is compared, order included: the delete naming slot 3 comes first and the
    // reserve, back at 0, last. The note is still in the list, so it no longer counts once its
    // wave is gone.
    EXPECT_EQ(Sent(0), (std::vector<FakeMidiBackend::Bytes>{{0xF0, 0x43, 0x79, 0x06, 0x7F, 0x06, 0x03, 0xF7},
                                                            {0xF0, 0x43, 0x79, 0x06, 0x7F, 0x0B, 0x03, 0x01, 0x40, 0xF7},
                                                            {0xF0, 0x43, 0x79, 0x06, 0x7F, 0x07, 0x00, 0xF7}}));
    EXPECT_EQ(doc->GetStreamPcmSetting(), 0);
    EXPECT_EQ(app.GetProfileInt("Setting", "ZR-3_StreamPCMReserve", -1), 0);
}

TEST_F(StreamPcmMapTest, Sz5RoundTripAndRefusedFilesLeaveTheMap)
{
    Start(chip::kZr5, 2);
    New(1, Wav("a.wav", 1, 16, 8000));
    ASSERT_TRUE(Holds(1));
    const std::string out = dir.File("map.sz5");
    files.files.push_back(out);
    EXPECT_TRUE(view->OnExport());
    // With the mark cleared, the imports below run without first offering an export.
    EXPECT_FALSE(CAAMView::IsMapChanged());

    // An id past the rows refuses the whole file before anything goes.
    std::ifstream in(out, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 9u);
    // 33 is the first id past the 32 rows and 50 lies well beyond; byte 8 of the file holds the
    // first wave's id.
    for (char id : {char(33), char(50)}) {
        std::vector<char> bad = bytes;
        bad[8] = id;
        const std::string badPath = dir.File("bad.sz5");
        std::ofstream(badPath, std::ios::binary).write(bad.data(), std::streamsize(bad.size()));
        // Cleared in each round, so the second id cannot pass on the box the first one raised.
        midi.midi.ClearSent();
        files.boxes.clear();
        files.files.push_back(badPath);
        view->OnImport();
        EXPECT_TRUE(Shown(msg::kAamOpenSpcmIllegal));
        EXPECT_TRUE(Holds(1));
        EXPECT_TRUE(Sent(0x06).empty()) << "the device keeps its waves";
    }

    // The map is read back equal into an emptied slot.
    view->SetSelectedSlot(1);
    view->OnDelete();
    // Deleting marks the map as changed, and the import would then ask before reading.
    CAAMView::SetMapChanged(false);
    files.files.push_back(out);
    view->OnImport();
    ASSERT_TRUE(Holds(1));
    EXPECT_STREQ(Slot(1).GetName(), "a.wav");
    EXPECT_EQ(Slot(1).GetSamplingRate(), 8000);
}

TEST_F(StreamPcmMapTest, ExportRefusesLongTitlesAndMissingExtensions)
{
    Start(chip::kZr5, 2);
    New(1, Wav("a.wav", 1, 16, 8000));
    files.boxes.clear();
    // Sixty letters and ".sz5" make 64 characters and are refused; the 59 letters tried next make
    // 63 and pass.
    files.files.push_back(dir.File(std::string(60, 't') + ".sz5"));
    EXPECT_FALSE(view->OnExport());
    EXPECT_TRUE(Shown(msg::kFileNameTooLong));
    EXPECT_TRUE(CAAMView::IsMapChanged()) << "nothing written, the map stays marked";
    files.files.push_back(dir.File(std::string(59, 't') + ".sz5"));
    EXPECT_TRUE(view->OnExport());
    files.boxes.clear();
    files.files.push_back(dir.File("noext"));
    EXPECT_FALSE(view->OnExport());
    EXPECT_TRUE(Shown(msg::kFileNoExtension));
}

TEST_F(StreamPcmMapTest, ImportAsksFirstAndStopsWhenTheExportWroteNothing)
{
    Start(chip::kZr5, 2);
    New(1, Wav("old.wav", 1, 16, 8000));
    ASSERT_TRUE(CAAMView::IsMapChanged());
    files.boxes.clear();
    files.answers.push_back(kIdYes);
    files.files.push_back(""); // the export's dialog is cancelled
    view->OnImport();
    EXPECT_TRUE(Shown(msg::kAamOverwriteExport));
    EXPECT_EQ(files.dialogs.back().defaultExt, "sz5") << "no import dialog after the export's";
    // The cancelled export used up the one queued entry.
    EXPECT_TRUE(files.files.empty());
    EXPECT_TRUE(Holds(1));

    // A failed export (no such folder) stops it too, and the map stays marked.
    files.boxes.clear();
    files.answers.push_back(kIdYes);
    files.files.push_back(dir.File("missing/folder/map.sz5"));
    // A decoy: an import dialog would take this path, so finding it still queued proves that none
    // opened.
    files.files.push_back(dir.File("never.sz5"));
    view->OnImport();
    EXPECT_TRUE(Shown(msg::kAamSaveSpcmFileFailed));
    EXPECT_EQ(files.files.size(), 1u) << "no import dialog";
    EXPECT_TRUE(CAAMView::IsMapChanged());
    EXPECT_TRUE(Holds(1));
}

TEST_F(StreamPcmMapTest, ModeFiveReadsSz3AndShowsNoOldName)
{
    Start(chip::kZr5, 2);
    New(1, Wav("old.wav", 1, 16, 8000));
    // A ".sz3" of the same wave, written by the mode-3 export.
    app.SetZRMode(chip::kZr3);
    // The application's mode alone is switched for the export, while the document stays in mode 5.
    // The upper-case extension must be accepted for writing as well as for reading.
    const std::string sz3 = dir.File("X.SZ3");
    files.files.push_back(sz3);
    ASSERT_TRUE(view->OnExport());
    app.SetZRMode(chip::kZr5);
    CAAMView::SetMapChanged(false);
    files.files.push_back(sz3);
    files.boxes.clear();
    view->OnImport();
    EXPECT_FALSE(Shown(msg::kAamOpenSpcmIllegal));
    EXPECT_FALSE(Shown(msg::kAamOpenSpcmUnreadable));
    ASSERT_TRUE(Holds(1));
    // The name "old.wav" was in this slot before the import and must not survive it.
    EXPECT_STREQ(Slot(1).GetName(), "");
    // Every assigned slot is deleted twice (its own and the reset's).
    EXPECT_EQ(Sent(0x06).size(), 2u);
}

TEST_F(StreamPcmMapTest, UnplayedWavesArePaintedGreyAndAPairHasNoLine)
{
    Start(chip::kZr3, 2);
    New(1, Wav("a.wav", 1, 16, 8000));
    New(3, Wav("st.wav", 2, 8, 4000));
    ASSERT_TRUE(Holds(4));
    const QImage unplayed = view->viewport()->grab().toImage();
    // Counts the pixels of one colour, edges included, since QRect's bottom and right lie inside
    // the rectangle; the mask ignores alpha.
    auto countColour = [](const QImage& img, QRect r, QRgb rgb) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
        return n;
    };
    // Covers y 21 to 38, clear of the lines at 20 and 40, and starts right of the row headings.
    const QRect row1(56, 21, 400, 18);
    EXPECT_GT(countColour(unplayed, row1, 0xC0C0C0), 0);
    EXPECT_EQ(countColour(unplayed, row1, 0x000000), 0);
    // The line between the pair's rows (3 and 4, at y = 80) is white; the
    // one between rows 1 and 2 (y = 40) is not.
    EXPECT_EQ(unplayed.pixel(100, 80) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(unplayed.pixel(100, 40) & 0xFFFFFF, 0xC0C0C0u);

    AddNote(doc->GetStreamPcmSlots().GetSlotKey(1), 1);
    // The note went in behind the view's back, so it must be told before the second picture is
    // taken.
    view->Refresh(nullptr);
    const QImage played = view->viewport()->grab().toImage();
    EXPECT_GT(countColour(played, row1, 0x000000), 0);
}

// A pane that accepts a wave at any point and records each drop, so a missing drop can't be blamed
// on the target.
class FakePane : public QWidget, public IWaveDropTarget {
public:
    std::vector<std::pair<QPoint, int>> drops;
    bool CanDropWave(const QPoint&, int) override { return true; }
    void DropWave(const QPoint& p, int slot) override { drops.push_back({p, slot}); }
};

TEST_F(StreamPcmMapTest, ADraggedWaveDropsOnlyOnThePane)
{
    Start(chip::kZr3, 2);
    New(4, Wav("a.wav", 1, 16, 8000));
    // The Piano Roll's window with a pane that takes waves.
    auto* pane = new FakePane;
    frame->SetWindowMaker(WindowKind::kPianoRoll, [pane](IEditorHost& main) {
        return main.MakeEditorFrame(WindowKind::kPianoRoll, pane);
    });
    ASSERT_NE(frame->OpenWindow(WindowKind::kPianoRoll), nullptr);
    QWidget* under = pane;
    // The lookup returns `under` by reference and ignores the point, so changing that variable
    // decides what lies below the pointer, wherever the mouse events are sent.
    CWaveDrag::SetWidgetLookup([&under](const QPoint&) { return under; });

    // Row 4 begins at y = 80; the 5 pixels more land inside it.
    const QPoint cell(60, 4 * 20 + 5);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, cell);
    ASSERT_TRUE(view->Drag().IsDragging());
    EXPECT_EQ(view->SelectedSlot(), 4);
    view->Drag().Move(QPoint(10, 10));
    EXPECT_TRUE(view->Drag().IsShowingAccept());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, cell);
    ASSERT_EQ(pane->drops.size(), 1u);
    EXPECT_EQ(pane->drops[0].second, 4);

    // Released elsewhere, after Escape or a lost grab: no drop.
    under = view->viewport();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, cell);
    view->Drag().Move(QPoint(10, 10));
    EXPECT_FALSE(view->Drag().IsShowingAccept());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, cell);
    // The pane is back under the pointer, so the releases below would drop if the cancelled drags
    // were still alive.
    under = pane;
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, cell);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(view->Drag().IsDragging());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, cell);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, cell);
    QEvent lost(QEvent::UngrabMouse);
    QApplication::sendEvent(view->viewport(), &lost);
    EXPECT_FALSE(view->Drag().IsDragging());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, cell);
    // Still just the drop of the first drag.
    EXPECT_EQ(pane->drops.size(), 1u);
}

TEST_F(StreamPcmMapTest, PanDoubleClickOpensThePanpotDespiteTheDrag)
{
    Start(chip::kZr3, 2);
    New(1, Wav("a.wav", 1, 16, 8000));
    int runs = 0;
    // Replaces the panpot dialog: it counts its calls, sets mode 0 and value 20, and returns true
    // as if confirmed.
    CAAMView::SetPanpotRunner([&runs](int& kind, int& value) {
        ++runs;
        kind = 0;
        value = 20;
        return true;
    });
    // Column 5 (Pan) of row 1 in mode 3: 55 + 75 + 50 + 125 = 305.
    const QPoint pan(310, 25);
    // The simulated double click begins with an ordinary press, which on a filled row starts a
    // drag; that drag must not block the dialog or outlive it.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, pan);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(doc->GetSetup().GetWavePanValue(1), 20);
    EXPECT_FALSE(view->Drag().IsDragging());
}

} // namespace
