// Start-up in the ZR-1 and ZR-2 chip modes (chosen by the profile's ATMode
// of 1 or 2), and start-ups that fail naming their step on standard error.
// In process through the application object, then end to end through the
// built program on the bundled example song, its files read back through the
// ORVA reader that compiles ZR-1 song images.
#include "app/tests/support/startup_fixture.h"

#include "app/message_format.h"
#include "strings/string_ids.h"

#include "formats/zr1_voice_table.h"
#include "core/chunks/byte_stream.h"
#include "core/document/zr1_doc.h"
#include "core/voices/voice_library.h"
#include "formats/orva_event_reader.h"
#include "formats/orva_event_reader_ex.h"
#include "formats/orva_import_host.h"
#include "playback/midi_out_ctrl.h"

#include <QApplication>
#include <QImage>

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using NoteLine = std::vector<int>; // one part's notes, as steps above its lowest

Bytes ReadBytes(const std::string& path)
{
    const std::string text = ReadAll(path);
    return Bytes(text.begin(), text.end());
}

// Walks the channel events of a Standard MIDI File; `event` gets the byte
// offset of the status-less data and the status. Meta and exclusive events
// are skipped.
template <class F>
void ForEachChannelEvent(const Bytes& smf, F event)
{
    std::size_t at = 14;
    while (at + 8 <= smf.size()) {
        const std::size_t length =
            std::size_t(smf[at + 4]) << 24 | std::size_t(smf[at + 5]) << 16 | std::size_t(smf[at + 6]) << 8 | smf[at + 7];
        std::size_t i = at + 8;
        const std::size_t end = std::min(smf.size(), i + length);
        uint8_t running = 0;
        auto number = [&] {
            std::size_t v = 0;
            while (i < end) {
                const uint8_t b = smf[i++];
                v = v << 7 | (b & 0x7F);
                if (b < 0x80) break;
            }
            return v;
        };
        while (i < end) {
            number(); // delta time
            const uint8_t first = smf[i];
            if (first == 0xFF) {
                i += 2;
                i += number();
                continue;
            }
            if (first == 0xF0 || first == 0xF7) {
                ++i;
                i += number();
                continue;
            }
            if (first & 0x80) running = first, ++i;
            const uint8_t kind = running & 0xF0;
            event(i, running);
            i += (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
        }
        at = end;
    }
}

// Each part's notes in the order they start, repeats of one pitch merged
// (the chip's long notes come out as several words of one note).
std::vector<NoteLine> Normalised(std::map<int, NoteLine> parts)
{
    std::vector<NoteLine> lines;
    for (auto& [part, notes] : parts) {
        notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
        const int lowest = *std::min_element(notes.begin(), notes.end());
        for (int& n : notes) n -= lowest;
        lines.push_back(notes);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<NoteLine> SongNotes(const Bytes& smf)
{
    std::map<int, NoteLine> parts;
    ForEachChannelEvent(smf, [&](std::size_t i, uint8_t status) {
        if ((status & 0xF0) == 0x90 && smf[i + 1] != 0) parts[status & 0x0F].push_back(smf[i]);
    });
    return Normalised(parts);
}

// The note words of a ZR-1 song image, per chip channel: the octave block
// and the key code give the pitch up to the channel's octave offset.
std::vector<NoteLine> ImageNotes(const Bytes& image)
{
    static const int kSemitoneOfKey[16] = {-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11};
    std::map<int, NoteLine> parts;
    for (std::size_t i = 84; i + 1 < image.size(); i += 2) {
        const uint8_t b = image[i];
        if ((b & 0xC0) == 0) continue; // a rest
        const int semitone = kSemitoneOfKey[(b >> 2) & 0x0F];
        if (semitone < 0) return {};
        parts[b & 0x03].push_back(((b >> 6) - 1) * 12 + semitone);
    }
    return Normalised(parts);
}

// The ZR-1 song image that a reader compiles from an ORVA file, with the
// voices the program loads in chip mode 1; the reader's result. Reader B
// (the ordinary one) reads score track 0, which only ZR-1 files have; reader
// A reads every score track, so also those of a ZR-2 file.
template <class Reader>
int CompileZr1(const Bytes& orvaFile, Bytes& image)
{
    CVoiceLibrary voices;
    if (LoadStartupZr1Voices(voices, std::string(std::getenv("SONQUILL_BIN_DIR")) + "/") != 0) return -100;
    CByteStream orva(orvaFile.data(), int(orvaFile.size()));
    CByteStream out;
    COrvaImportHost host(orva, voices.GetZR1Bank0(), voices.GetZR1Bank1(), out);
    Reader reader;
    reader.SetHost(&host, &host);
    const int result = reader.Parse();
    image.assign(out.GetData(), out.GetData() + out.GetSize());
    return result;
}

} // namespace

// ---------------------------------------------------------------------------
// In process

class ChipModeStartupTest : public StartupTest {
protected:
    CKwtApp::StartResult Start(const std::vector<std::string>& arguments)
    {
        testing::internal::CaptureStderr();
        const CKwtApp::StartResult r = app.InitInstance(arguments);
        err = testing::internal::GetCapturedStderr();
        return r;
    }
    std::string err;
};

TEST_F(ChipModeStartupTest, TheZr1AndZr2ModesStartWithTheirOwnMenusAndVoices)
{
    for (ChipMode mode : {chip::kZr1, chip::kZr2}) {
        SCOPED_TRACE(mode);
        WriteIni(2);
        WriteProfile("[Setting]\nATMode=" + std::to_string(chip::NumberOf(mode)) + "\n");
        ASSERT_EQ(Start({}), CKwtApp::kStartRunning) << err;
        EXPECT_EQ(app.GetZRMode(), mode);
        EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
        EXPECT_EQ(err.find("start-up failed"), std::string::npos) << err;
        std::string reason = "unset";
        EXPECT_TRUE(app.CheckDevice(chip::kZr5, false, reason));
        EXPECT_EQ(reason, "");
        app.ExitInstance();
    }
}

TEST_F(ChipModeStartupTest, InChipModeOneTheSongOpensInItsScoreWindow)
{
    WriteIni(2);
    WriteProfile("[Setting]\nATMode=1\n");
    ASSERT_EQ(Start({std::string(SQ_EXAMPLES_DIR) + "song.mid"}), CKwtApp::kStartRunning) << err;
    ASSERT_NE(app.GetDocument(), nullptr);
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    CEditorFrame* score = frame->GetWindow(WindowKind::kScore);
    ASSERT_NE(score, nullptr);
    frame->resize(900, 600);
    frame->show();
    QApplication::processEvents();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(score->isVisible());
    const QImage shot = frame->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The Score Window lies inside the main window's picture and is drawn:
    // its area holds more than one colour.
    const QRect area(score->mapTo(frame, QPoint(0, 0)), score->size());
    ASSERT_TRUE(shot.rect().contains(area)) << area.x() << "," << area.y();
    bool drawn = false;
    const QRgb first = shot.pixel(area.topLeft());
    for (int y = area.top(); y <= area.bottom() && !drawn; y += 2)
        for (int x = area.left(); x <= area.right() && !drawn; x += 2) drawn = shot.pixel(x, y) != first;
    EXPECT_TRUE(drawn);
    EXPECT_EQ(std::filesystem::path(app.GetDocument()->GetPathName()).filename(), "song.mid");
    if (const char* out = std::getenv("SONQUILL_SCREENSHOT_DIR"))
        shot.save(QString::fromUtf8(out) + QStringLiteral("/main_window_zr1.png"));
}

TEST_F(ChipModeStartupTest, ADeviceCheckWithoutAReasonNamesItsStepAndTheChipMode)
{
    // A chip mode that no code path serves: the check's box says which
    // profile value names it, in the message convention's two lines, in
    // English and Chinese; a batch run also says where the start stopped.
    const struct {
        const char* atMode;
        int number; // the chip mode the value gives
    } rows[] = {{"4", 4}, {"0", 0}, {"6", 6}, {"five", 0}};
    for (const auto& row : rows) {
        for (const ResLanguage language : {ResLanguage::English, ResLanguage::Chinese}) {
            SCOPED_TRACE(std::string("ATMode=") + row.atMode + (language == ResLanguage::Chinese ? ", Chinese" : ""));
            StringTable().SetLanguage(language);
            WriteIni(2);
            WriteProfile(std::string("[Setting]\nATMode=") + row.atMode + "\n");
            ui.boxes.clear();
            CKwtApp::StartResult started{};
            StartFresh({}, [&](CKwtApp& fresh, CKwtApp::StartResult r) {
                started = r;
                std::string reason;
                EXPECT_FALSE(fresh.CheckDevice(chip::kZr5, false, reason));
                const std::string expected = fresh.GetMessageText(msg::kExitApplication) +
                                             FormatMessageText(fresh.GetMessageText(msg::kDeviceCheckNoChipMode), {row.atMode});
                EXPECT_EQ(reason, expected);
            });
            EXPECT_EQ(started, CKwtApp::kStartFailed);
            ASSERT_EQ(ui.boxes.size(), 1u);
            const std::string& text = ui.boxes.front().text;
            EXPECT_EQ(ui.boxes.front().style & kMbIconMask, unsigned(kMbIconStop));
            const std::vector<std::string> lines = MessageLines(text);
            ASSERT_EQ(lines.size(), 1u) << text; // "Exit application." with its "- ..." reason
            EXPECT_NE(text.find("\n- "), std::string::npos) << text;
            const std::string named = language == ResLanguage::Chinese ? std::string("ATMode（") + row.atMode + "）"
                                                                        : std::string("ATMode (") + row.atMode + ")";
            EXPECT_NE(text.find(named), std::string::npos) << text;
            EXPECT_EQ(text.rfind(language == ResLanguage::Chinese ? "退出应用程序。" : "Exit application.", 0), 0u) << text;
        }
    }
    StringTable().SetLanguage(ResLanguage::English);

    // The batch run's line names the step, the chip mode and the reason.
    WriteProfile("[Setting]\nATMode=4\n");
    EXPECT_EQ(Start({std::string(SQ_EXAMPLES_DIR) + "song.mid", "OUTPUT:" + dir.File("out.mmf")}), CKwtApp::kStartFailed);
    EXPECT_NE(err.find("sonquill: start-up failed: the device check of chip mode 4 failed: Exit application. - The "
                       "profile's value ATMode (4) names no chip mode"),
              std::string::npos)
        << err;
}

// Every way a device check fails gives its reason under "Exit
// application.": a connection of no type this program has (none open, in
// either check), and a MIDI device that is not found.
TEST_F(ChipModeStartupTest, EveryFailedDeviceCheckSaysItsReason)
{
    WriteIni(2);
    WriteProfile("[Setting]\nATMode=3\n");
    ASSERT_EQ(Start({}), CKwtApp::kStartRunning) << err;
    TMidiOutCtrl& engine = app.GetMainFrame()->GetMidiOutCtrl();
    const std::string exit = app.GetMessageText(msg::kExitApplication);
    const std::string noConnection = exit + FormatMessageText(app.GetMessageText(msg::kDeviceCheckNoConnection), {0});
    const struct {
        const char* what;
        int connection;
        ChipMode family;
        std::string reason;
    } rows[] = {
        {"no connection, chip family 5", 0, chip::kZr5, noConnection},
        {"no connection, chip family 3", 0, chip::kZr3, noConnection},
        {"a MIDI device that is not there", 1, chip::kZr3, exit + app.GetMessageText(msg::kBoardNotFound)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        engine.OpenConnection(row.connection);
        std::string reason;
        EXPECT_FALSE(app.CheckDevice(row.family, false, reason));
        EXPECT_EQ(reason, row.reason);
        ui.boxes.clear();
        EXPECT_FALSE(app.CheckDevice(row.family, true));
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes.front().text, row.reason);
    }
}

// ---------------------------------------------------------------------------
// End to end: the built program

namespace {

class ChipModeRunTest : public ::testing::Test {
protected:
    TempDir dir;
    const std::string examples = SQ_EXAMPLES_DIR;

    // The program on an installation of contents class 2 with the profile's
    // ATMode; `binDir` replaces the program's folder when not empty.
    ProgramRun RunProgram(int atMode, const std::vector<std::string>& arguments, const std::string& binDir = "",
                          const std::string& environment = "", int contentsClass = 2)
    {
        std::filesystem::create_directories(dir.File("config/Sonquill"));
        WriteAll(dir.File("ZR5_AT.ini"),
                 "[Setting]\nZRMode=5\nContentsClass=" + std::to_string(contentsClass) + "\nMakerID=1\nGV=0\n");
        WriteAll(dir.File("config/Sonquill/Tavrin.ini"),
                 "[Setting]\nATMode=" + std::to_string(atMode) + "\nOutputType=1\n");
        std::string env = environment + " SONQUILL_INI='" + dir.File("ZR5_AT.ini") + "' XDG_CONFIG_HOME='" +
                          dir.File("config") + "' QT_QPA_PLATFORM=offscreen";
        if (!binDir.empty()) env += " SONQUILL_BIN_DIR='" + binDir + "'";
        return RunProgramIn(dir, env, std::string(std::getenv("SONQUILL_BIN_DIR")) + "/sonquill", arguments);
    }

    // The example song with its bass an octave down: its lowest note (C2)
    // then lies below every octave window of the ZR-1's voices.
    std::string SongBelowTheZr1Range()
    {
        Bytes smf = ReadBytes(examples + "song.mid");
        ForEachChannelEvent(smf, [&](std::size_t i, uint8_t status) {
            const uint8_t kind = status & 0xF0;
            if ((kind == 0x80 || kind == 0x90) && (status & 0x0F) == 2) smf[i] = uint8_t(smf[i] - 12);
        });
        const std::string path = dir.File("song_low.mid");
        WriteAll(path, std::string(smf.begin(), smf.end()));
        return path;
    }
};

} // namespace

TEST_F(ChipModeRunTest, TheZr2ModeSavesOrvaFilesWithTheSongsNotes)
{
    // The example song as it stands: a whole ORVA file with the ZR-2's
    // score track (1 for the channels 0 to 3).
    const std::string target = dir.File("song.mmf");
    ProgramRun run = RunProgram(2, {examples + "song.mid", "OUTPUT:" + target});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, target + "\n");
    Bytes file = ReadBytes(target);
    ASSERT_GT(file.size(), 10u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "MMMD");
    EXPECT_EQ(std::size_t(file[4]) << 24 | std::size_t(file[5]) << 16 | std::size_t(file[6]) << 8 | file[7],
              file.size() - 8);
    EXPECT_NE(std::string(file.begin(), file.end()).find(std::string("MTR\x01", 4)), std::string::npos);

    // Read back by the reader that takes every score track, which wants
    // each part inside the ZR-1's octave windows, as the example song's are.
    const std::string song = examples + "song.mid";
    Bytes image;
    ASSERT_EQ(CompileZr1<COrvaEventReader>(file, image), 0);
    const std::vector<NoteLine> notes = SongNotes(ReadBytes(song));
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(ImageNotes(image), notes);
}

TEST_F(ChipModeRunTest, TheZr1ModeWritesOrvaFilesAndSongImagesOfWhatTheChipPlays)
{
    const std::string song = examples + "song.mid";
    const std::vector<NoteLine> notes = SongNotes(ReadBytes(song));
    ASSERT_EQ(notes.size(), 4u);

    const std::string mmf = dir.File("song.mmf");
    ProgramRun run = RunProgram(1, {song, "OUTPUT:" + mmf});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, mmf + "\n");
    Bytes image;
    ASSERT_EQ(CompileZr1<COrvaEventReaderEx>(ReadBytes(mmf), image), 0);
    EXPECT_EQ(ImageNotes(image), notes);

    const std::string zr1 = dir.File("song.zr1");
    run = RunProgram(1, {song, "OUTPUT:" + zr1});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, zr1 + "\n");
    const Bytes written = ReadBytes(zr1);
    ASSERT_GT(written.size(), 84u);
    EXPECT_EQ((written[0] << 8 | written[1]), int(written.size()));
    EXPECT_EQ(ImageNotes(written), notes);
}

TEST_F(ChipModeRunTest, TheZr1ModeRefusesASongWhoseNotesItCannotPlay)
{
    // A low C below the ZR-1's octave windows: an image without it is no
    // image of the song, and nothing is written.
    const std::string song = SongBelowTheZr1Range();
    for (const char* name : {"song.mmf", "song.zr1"}) {
        const ProgramRun run = RunProgram(1, {song, "OUTPUT:" + dir.File(name)});
        EXPECT_EQ(run.status, CKwtApp::kBatchFailed) << name << "\n" << run.err;
        EXPECT_EQ(run.out, "") << name;
        EXPECT_FALSE(std::filesystem::exists(dir.File(name))) << name;
        EXPECT_EQ(run.err.find("start-up failed"), std::string::npos) << run.err;
    }
}

TEST_F(ChipModeRunTest, TheZr1AndZr2ModesWriteNoTunletFileAndSayWhy)
{
    const std::string song = examples + "song.mid";
    for (ChipMode mode : {chip::kZr1, chip::kZr2}) {
        const std::string target = dir.File("song.tnf");
        const ProgramRun run = RunProgram(chip::NumberOf(mode), {song, "OUTPUT:" + target}, "", "", 4);
        EXPECT_EQ(run.status, CKwtApp::kBatchFailed) << mode << "\n" << run.err;
        EXPECT_NE(run.err.find("sonquill: chip mode ZR-" + std::to_string(chip::NumberOf(mode)) + " writes no ORVA/Tunlet file"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(std::filesystem::exists(target));
    }
}

TEST_F(ChipModeRunTest, AStartUpThatFailsNamesItsStepOnStandardError)
{
    // The program's folder with a fake chip emulator that refuses to start.
    const std::string bin = dir.File("bin");
    std::filesystem::create_directories(bin);
    for (const auto& entry : std::filesystem::directory_iterator(std::getenv("SONQUILL_BIN_DIR")))
        std::filesystem::create_symlink(entry.path(), bin + "/" + entry.path().filename().string());
    std::filesystem::create_symlink(std::string(SQ_FAKE_ENGINE_DIR) + "/Z5_EmuPellam5.so", bin + "/Z5_EmuPellam5.so");
    const std::string target = dir.File("song.mmf");

    const ProgramRun accepted = RunProgram(2, {examples + "song.mid", "OUTPUT:" + target}, bin);
    EXPECT_EQ(accepted.status, 0) << accepted.err;
    std::filesystem::remove(target);

    const struct {
        int atMode;
        const char* refuse;
        const char* step;
    } rows[] = {
        {1, "ZrSound_Initialize", "sonquill: start-up failed: the sound device of chip mode 1 did not open\n"},
        {3, "ZrSound_Create", "sonquill: start-up failed: the sound device of chip mode 3 did not open\n"},
        {4, "", "sonquill: start-up failed: the device check of chip mode 4 failed"},
    };
    for (const auto& row : rows) {
        const ProgramRun run = RunProgram(row.atMode, {examples + "song.mid", "OUTPUT:" + target}, bin,
                                          std::string("FAKE_ENGINE_REFUSE=") + row.refuse);
        EXPECT_EQ(run.status, 1) << row.atMode;
        EXPECT_NE(run.err.find(row.step), std::string::npos) << run.err;
        std::size_t lines = 0;
        for (std::size_t at = 0; (at = run.err.find("start-up failed", at)) != std::string::npos; ++at) ++lines;
        EXPECT_EQ(lines, 1u) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(std::filesystem::exists(target));
    }
}
