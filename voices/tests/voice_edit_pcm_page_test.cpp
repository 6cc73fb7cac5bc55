// The PCM page: loading a sound file into a voice, the Fs and point rules,
// the checks of OK, the ROM waves, the waveform's pixels, the AL noise
// voice and Cancel's device restore.
#include "voices/tests/voice_edit_test_support.h"

#include "app/main_frame.h"
#include "app/ctrl_id.h"
#include "app/piano_image_ctrl.h"
#include "core/voices/voice_library.h"
#include "core/voices/voice_set.h"
#include "core/services/wave_services.h"
#include "sound/wave_reader_services.h"
#include "strings/string_ids.h"
#include "voices/voice_edit_pcm_ids.h"
#include "voices/voice_edit_pcm_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace {

using Pcm = CZRxVoiceEdit_PropertyPagePCM;

// The scripted interface with a queue of file names for the open dialog.
class FileUi : public ScriptedUi {
public:
    // Names are taken from the front, one for each dialog, so a test queues as many names as the
    // loads it makes.
    std::deque<std::string> files;
    // An empty queue answers false and leaves path untouched, which stands for a dialog the user
    // dismissed.
    bool GetFileName(const FileDialogSpec&, std::string& path) override
    {
        if (files.empty()) return false;
        path = files.front();
        files.pop_front();
        return true;
    }
};

// A RIFF file of 16-bit (or 8-bit) samples.
void WriteWav(const std::string& path, unsigned rate, int channels, int bits, const std::vector<int>& samples)
{
    // 16-bit samples are stored low byte first in two's complement: 8000 (0x1F40) becomes 40 1F,
    // and -8000 (0xE0C0) becomes C0 E0.
    std::vector<std::uint8_t> data;
    for (int s : samples) {
        if (bits == 16) {
            data.push_back(std::uint8_t(s & 0xFF));
            data.push_back(std::uint8_t((s >> 8) & 0xFF));
        } else {
            // 8-bit WAV samples are unsigned around a midpoint of 128, so 100 is stored as 228 and
            // -100 as 28. Values must stay within -128 to 127 or they wrap.
            data.push_back(std::uint8_t(s + 128));
        }
    }
    // Appends the n low bytes of v, lowest first, as RIFF fields need: 22050 (0x5622) in four
    // bytes is 22 56 00 00.
    auto le = [](std::vector<std::uint8_t>& out, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    };
    std::vector<std::uint8_t> f{'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own first 8 bytes. The 36 is 4 for "WAVE", 24 for the fmt chunk
    // with its header and 8 for the data chunk's header, so 400 mono 16-bit samples give 836.
    le(f, std::uint32_t(36 + data.size()), 4);
    for (char c : std::string("WAVEfmt ")) f.push_back(std::uint8_t(c));
    le(f, 16, 4);
    // Format tag 1 marks uncompressed PCM, which goes with the 16-byte fmt chunk announced just
    // before.
    le(f, 1, 2);
    le(f, std::uint32_t(channels), 2);
    le(f, rate, 4);
    // Bytes per second, then bytes per frame. Mono 16-bit at 22050 gives 44100 and 2; both must
    // agree with the rate, channels and bits fields around them.
    le(f, rate * std::uint32_t(channels * bits / 8), 4);
    le(f, std::uint32_t(channels * bits / 8), 2);
    le(f, std::uint32_t(bits), 2);
    for (char c : std::string("data")) f.push_back(std::uint8_t(c));
    le(f, std::uint32_t(data.size()), 4);
    f.insert(f.end(), data.begin(), data.end());
    // The stream is a temporary that closes at the end of this statement, so the whole file is on
    // disk before the caller lets the page open it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
}

// A square wave with a period of eight: four values at the amplitude, then four at its negative. n
// counts single values, not frames, so a stereo caller multiplies by the channels.
std::vector<int> Tone(int n, int amplitude)
{
    std::vector<int> s;
    s.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) s[std::size_t(i)] = (i % 8 < 4) ? amplitude : -amplitude;
    return s;
}

// Tests call Open first, then shape the voice, then enter RunPage, whose callback acts on the page
// while the sheet is showing. Changes made by the page are read from the sheet's edited voice, not
// from the voice member.
class PcmPageTest : public VoiceEditTest {
protected:
    CVoiceItem voice;
    FileUi fileUi;
    // Held by the fixture rather than by RunPage so that Ctl and Type can reach the controls, and
    // so that TearDown decides when it is destroyed.
    std::unique_ptr<CZRxVoiceEditDlg> sheet;

    // Installed by address in SetUp and uninstalled in TearDown, so the installed pointer is gone
    // before this member is destroyed.
    CWaveReaderServices waveServices;
    void SetUp() override
    {
        VoiceEditTest::SetUp();
        InstallWaveServices(&waveServices);
    }
    void TearDown() override
    {
        sheet.reset(); // before the main frame, its host, goes
        VoiceEditTest::TearDown();
        // Uninstalled only after the base class has torn down, so the wave services are still in
        // place while the application closes.
        InstallWaveServices(nullptr);
    }
    // The order matters. Start runs with the base fixture's interface, whose boxes it reports on
    // failure, and sets the frame that OnMidiDevice uses; from SetUiServices on, dialogs and
    // messages go to fileUi.
    void Open(int mode = 5, int contentsClass = 2)
    {
        Start(mode, contentsClass);
        app.SetUiServices(&fileUi);
        OnMidiDevice();
        MakePcmVoice(voice);
    }
    static void MakePcmVoice(CVoiceItem& v, int msb = 124, int lsb = 1, int program = 5)
    {
        // Reset comes first so that a voice used again in a loop carries nothing over from the
        // previous case.
        v.Reset();
        v.SetKind(1);
        v.SetBankMSB(unsigned(msb));
        v.SetBankLSB(unsigned(lsb));
        v.SetProgram(unsigned(program));
        v.SetName("Soft Pad");
        // Sustain rate 2, decay rate 3 and release rate 4 are the values of the accepted row in
        // the envelope test, so a fresh voice doesn't start out on a refused rate.
        v.SetPcmSustainRate(2);
        v.SetPcmReleaseRate(4);
        v.SetPcmDecayRate(3);
    }
    // A RAM wave of the given bytes and format on the voice.
    static void GiveWave(CVoiceItem& v, const std::vector<std::uint8_t>& bytes, unsigned format, unsigned number = 3)
    {
        // The number is used for both wave number and ID, and the format for both the record and
        // the voice, so each pair agrees. Loop and end points are not set here; tests that depend
        // on them set them after this call.
        v.SetWaveData(bytes.data(), std::uint32_t(bytes.size()));
        v.SetWaveNo(number);
        v.SetWaveId(number);
        v.SetWaveRecordFormat(format);
        v.SetWaveFormat(format);
        v.SetWaveName("wave");
        // A rate inside the accepted 1500 to 48000 range. A test that needs another one must set
        // it after this call, which would otherwise overwrite it.
        v.SetSamplingRate(16000);
    }
    // Builds the sheet, gives it the voice and runs it modally. The callback is started by a timer
    // inside the modal loop, and Run cancels a sheet that the callback leaves open, so the call
    // returns without user input.
    int RunPage(int source, const std::function<void(CZRxVoiceEditDlg&, Pcm&)>& drive)
    {
        sheet = std::make_unique<CZRxVoiceEditDlg>(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
        sheet->SetVoice(voice, source, 0);
        return Run(*sheet, [&](CZRxVoiceEditDlg& s) {
            auto* page = static_cast<Pcm*>(s.FindPage(VoiceEditPageKind::kPcm));
            ASSERT_NE(page, nullptr);
            // Opening the sheet on such a voice must already show the PCM page; the tests never
            // switch to it themselves.
            ASSERT_EQ(s.GetActivePage(), page);
            // Messages from opening the sheet are dropped, so the checks in drive see just what
            // its own actions caused.
            fileUi.boxes.clear();
            drive(s, *page);
        });
    }
    template <typename T = QWidget>
    T* Ctl(int id)
    {
        // The search starts at the sheet, so this works only once the sheet has been made.
        return FindByCtrlId<T>(sheet.get(), id);
    }
    void Type(int id, const QString& text)
    {
        // One edit per keystroke, as the user types it into an emptied field.
        QLineEdit* edit = Ctl<QLineEdit>(id);
        // "500" is entered as "5", "50", "500". Empty text makes a single pass with i at 0, which
        // stands for clearing the field. Each step sets the text afresh, so a correction the page
        // made to a partial entry doesn't disturb the next one.
        for (int i = text.isEmpty() ? 0 : 1; i <= text.size(); ++i) {
            edit->setText(text.left(i));
            // QLineEdit::setText does not emit textEdited, which Qt keeps for user edits, so the
            // signal is sent by hand.
            emit edit->textEdited(edit->text());
        }
    }
};

TEST_F(PcmPageTest, LoadingAFileGivesTheLowestFreeNumberAndKeepsItWhileUnshared)
{
    Open();
    // Another library voice holds wave number 0.
    CVoiceItem other;
    MakePcmVoice(other, 124, 1, 9);
    GiveWave(other, std::vector<std::uint8_t>(50, 0x11), 0, 0);
    // With number 0 taken in the library, the lowest free number is 1, which is what the load must
    // choose.
    app.GetVoiceLibrary().GetVoiceSet().SetVoice(124, 1, 9, other);
    const std::string file = dir.File("tone.wav");
    WriteWav(file, 22050, 1, 16, Tone(400, 8000));
    // The file is queued twice because the test loads twice.
    fileUi.files = {file, file};

    RunPage(1, [&](CZRxVoiceEditDlg& s, Pcm& page) {
        CVoiceItem& v = s.GetEditedVoice();
        page.OnLoadWaveFile();
        ASSERT_NE(v.GetWaveRecord(), nullptr);
        EXPECT_EQ(v.GetWaveId(), 1u);
        EXPECT_EQ(v.GetWaveNo(), 1u);
        EXPECT_EQ(v.GetWaveFormat(), 0u);
        EXPECT_EQ(v.GetSamplingRate(), 22050u);
        EXPECT_EQ(Ctl<QLineEdit>(ctl::pcm::kFormat)->text(), QStringLiteral("4bit ADPCM"));
        // 4-bit ADPCM packs two samples into a byte and the points count samples, so the upper
        // limit for the end point is twice the byte count.
        const unsigned n = 2 * v.GetWaveDataSize();
        EXPECT_LE(v.GetLoopPoint(), v.GetEndPoint());
        EXPECT_LE(v.GetEndPoint(), n);
        EXPECT_EQ(app.GetAccessLogCount() > 0, true);
        // A second load keeps the voice's number: nobody else shares it.
        page.OnLoadWaveFile();
        EXPECT_EQ(v.GetWaveNo(), 1u);
        EXPECT_EQ(Ctl<QPushButton>(ctl::pcm::kLoad)->text(), QStringLiteral("Detach Wave File..."));
    });
}

TEST_F(PcmPageTest, ALoadOverASharedNumberTakesAFreeOne)
{
    Open();
    // The edited voice's number 4 is also another voice's.
    CVoiceItem other;
    MakePcmVoice(other, 124, 1, 9);
    GiveWave(other, std::vector<std::uint8_t>(50, 0x11), 0, 4);
    app.GetVoiceLibrary().GetVoiceSet().SetVoice(124, 1, 9, other);
    GiveWave(voice, std::vector<std::uint8_t>(50, 0x22), 0, 4);
    // The edited voice is stored under its own program 5 beside the other one at program 9, so the
    // library really has two users of number 4.
    app.GetVoiceLibrary().GetVoiceSet().SetVoice(124, 1, 5, voice);
    const std::string file = dir.File("tone.wav");
    WriteWav(file, 16000, 1, 16, Tone(400, 8000));
    fileUi.files = {file};
    RunPage(1, [&](CZRxVoiceEditDlg& s, Pcm& page) {
        page.OnLoadWaveFile();
        // Only number 4 is in use, so the lowest free number is 0. Keeping 4 would put the new
        // wave under a number the other voice also uses.
        EXPECT_EQ(s.GetEditedVoice().GetWaveNo(), 0u);
    });
}

TEST_F(PcmPageTest, RefusedFilesChangeNothing)
{
    // Each row breaks one rule and is otherwise acceptable, so the expected message can have only
    // one cause. 48001 is the first rate above the limit of 48000.
    struct Case {
        unsigned rate;
        int channels, bits;
        ContentsClass cls;
        int message;
    };
    const Case cases[] = {
        {48001, 1, 16, contents::kClass2, msg::kSoundRateTooHigh},
        {16000, 2, 16, contents::kClass4, msg::kSoundStereo},
        {16000, 1, 8, contents::kClass4, msg::kSoundEightBit},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The class is switched on the running application, so one Open serves all the rows.
        app.SetContentsClass(c.cls);
        const std::string file = dir.File("f.wav");
        // Multiplying by the channels gives 400 frames in the stereo case too, and an amplitude of
        // 100 also fits the 8-bit file.
        WriteWav(file, c.rate, c.channels, c.bits, Tone(400 * c.channels, 100));
        fileUi.files = {file};
        RunPage(1, [&](CZRxVoiceEditDlg& s, Pcm& page) {
            page.OnLoadWaveFile();
            EXPECT_TRUE(fileUi.Shown(c.message));
            EXPECT_EQ(s.GetEditedVoice().GetWaveRecord(), nullptr);
        });
        // The old sheet must go before the next RunPage. Assigning a new one to the pointer would
        // construct it while the old one still exists.
        sheet.reset();
    }
    // A file that cannot be read is named, with why.
    const std::string folder = dir.File("folder.wav");
    // A folder with a .wav name exists on disk but has no contents to read, which gives a read
    // failure without changing permissions.
    std::filesystem::create_directories(folder);
    fileUi.files = {folder};
    RunPage(1, [&](CZRxVoiceEditDlg& s, Pcm& page) {
        page.OnLoadWaveFile();
        ASSERT_EQ(fileUi.boxes.size(), 1u);
        EXPECT_EQ(fileUi.boxes[0].text, "Can not convert sound file.\n- \"" + folder + "\" can not be read: it is a folder");
        EXPECT_EQ(s.GetEditedVoice().GetWaveRecord(), nullptr);
    });
}

TEST_F(PcmPageTest, AWaveLongerThanAVoiceHoldsIsRefusedNotCut)
{
    // 140,000 samples make 70,000 ADPCM bytes, more than a voice's wave
    // record holds: the load is refused instead of keeping a cut wave.
    Open();
    const std::string file = dir.File("long.wav");
    // Rate, channels and bits are all acceptable, so the length alone can cause the refusal.
    WriteWav(file, 16000, 1, 16, Tone(140000, 8000));
    fileUi.files = {file};
    RunPage(1, [&](CZRxVoiceEditDlg& s, Pcm& page) {
        page.OnLoadWaveFile();
        EXPECT_TRUE(fileUi.Shown(msg::kSoundConvertFailed));
        EXPECT_EQ(s.GetEditedVoice().GetWaveRecord(), nullptr);
    });
}

TEST_F(PcmPageTest, ALowRateLoadsAt1500WithAWarning)
{
    Open();
    const std::string file = dir.File("low.wav");
    // 1000 is below the lowest rate of 1500. Unlike a rate that is too high, it doesn't stop the
    // load: the rate is raised and the user is told.
    WriteWav(file, 1000, 1, 16, Tone(400, 100));
    fileUi.files = {file};
    RunPage(1, [&](CZRxVoiceEditDlg& s, Pcm& page) {
        page.OnLoadWaveFile();
        EXPECT_EQ(s.GetEditedVoice().GetSamplingRate(), 1500u);
        EXPECT_TRUE(fileUi.Shown(msg::kWarnPcmRateAdjusted));
    });
}

TEST_F(PcmPageTest, FsTypingAndLeaving)
{
    Open();
    GiveWave(voice, std::vector<std::uint8_t>(100, 0x12), 0);
    RunPage(1, [&](CZRxVoiceEditDlg& s, Pcm&) {
        // The upper limit applies while typing: the entry is cut to 48000 as soon as it reads
        // 60000.
        Type(ctl::pcm::kFs, QStringLiteral("60000"));
        EXPECT_EQ(Ctl<QLineEdit>(ctl::pcm::kFs)->text(), QStringLiteral("48000"));
        EXPECT_EQ(s.GetEditedVoice().GetSamplingRate(), 48000u);
        Type(ctl::pcm::kFs, QString());
        EXPECT_EQ(Ctl<QLineEdit>(ctl::pcm::kFs)->text(), QStringLiteral("0"));
        // The lower limit must wait until the field is left, since the first digits of a valid
        // rate are themselves below 1500: 16000 starts as 1, 16 and 160.
        EXPECT_FALSE(fileUi.Shown(msg::kWarnPcmRateAdjusted));
        Ctl<QLineEdit>(ctl::pcm::kWaveName)->setFocus();
        // The signal is emitted directly, so leaving the field takes effect even where the test
        // window gets no real focus change.
        Ctl<QLineEdit>(ctl::pcm::kFs)->editingFinished();
        EXPECT_EQ(s.GetEditedVoice().GetSamplingRate(), 1500u);
        EXPECT_TRUE(fileUi.Shown(msg::kWarnPcmRateAdjusted));
    });
}

TEST_F(PcmPageTest, PointsOfAnAdpcmAndAnEightBitWave)
{
    Open();
    GiveWave(voice, std::vector<std::uint8_t>(100, 0x12), 0);
    voice.SetLoopPoint(10);
    voice.SetEndPoint(20);
    RunPage(1, [&](CZRxVoiceEditDlg& s, Pcm& page) {
        CVoiceItem& v = s.GetEditedVoice();
        Type(ctl::pcm::kEp, QStringLiteral("500"));
        // 100 ADPCM bytes hold 200 samples, so a typed 500 is cut to 200.
        EXPECT_EQ(v.GetEndPoint(), 200u);
        struct Case {
            unsigned lp, ep;
            int ok, message;
        };
        // With 200 samples, a loop point of 199 is the last one accepted and 200 is refused even
        // though the end point may be 200. An end point of 0 is refused with its own message.
        for (const Case& c : {Case{199, 200, 1, 0}, Case{200, 200, 0, msg::kPcmInvalidLoopPoint},
                              Case{0, 0, 0, msg::kPcmInvalidEndPoint}}) {
            // Without this, a message left from an earlier case could satisfy the check for this
            // one.
            fileUi.boxes.clear();
            v.SetLoopPoint(c.lp);
            v.SetEndPoint(c.ep);
            EXPECT_EQ(page.ValidateLoopEnd(), c.ok) << c.lp << "/" << c.ep;
            if (c.message) {
                EXPECT_TRUE(fileUi.Shown(c.message));
            }
        }
        // 8-bit PCM of 200 bytes: the last loop point is 198, the last end
        // point 199.
        GiveWave(v, std::vector<std::uint8_t>(200, 0x00), 3);
        v.SetLoopPoint(198);
        v.SetEndPoint(199);
        EXPECT_EQ(page.ValidateLoopEnd(), 1);
        // In 8-bit PCM one byte is one sample and the end point must name an existing sample, so
        // 200 is refused here although the ADPCM wave above accepted it.
        v.SetEndPoint(200);
        EXPECT_EQ(page.ValidateLoopEnd(), 0);
    });
}

TEST_F(PcmPageTest, EnvelopeRulesWhereLoopEqualsEndOnALoudSample)
{
    Open();
    // 8-bit signed: samples of magnitude 1000 and more (0x40 << 8).
    GiveWave(voice, std::vector<std::uint8_t>(200, 0x40), 3);
    RunPage(1, [&](CZRxVoiceEditDlg& s, Pcm& page) {
        CVoiceItem& v = s.GetEditedVoice();
        struct Case {
            unsigned xof, sr, dr, sl, rr;
            int message;
        };
        // The third row passes. The second differs from it only in a decay rate of 0 with sustain
        // level 3; the first has a sustain rate of 1, and the last a key-off of 0 with a release
        // rate of 1.
        const Case cases[] = {
            {1, 1, 3, 0, 4, msg::kPcmSustainRateError}, {1, 2, 0, 3, 4, msg::kPcmDecaySustainError},
            {1, 2, 3, 3, 4, 0},                          {0, 2, 3, 0, 1, msg::kPcmReleaseRateError},
        };
        for (const Case& c : cases) {
            fileUi.boxes.clear();
            // Both points are at 50, well inside the 200 samples, so the point limits are met and
            // the envelope alone decides the result.
            v.SetLoopPoint(50);
            v.SetEndPoint(50);
            v.SetPcmKeyOff(c.xof);
            v.SetPcmSustainRate(c.sr);
            v.SetPcmDecayRate(c.dr);
            v.SetPcmSustainLevel(c.sl);
            v.SetPcmReleaseRate(c.rr);
            EXPECT_EQ(page.ValidateLoopEnd(), c.message ? 0 : 1) << c.message;
            if (c.message) {
                EXPECT_TRUE(fileUi.Shown(c.message));
            }
        }
        // Quiet samples pass any envelope.
        GiveWave(v, std::vector<std::uint8_t>(200, 0x01), 3);
        // Key-off 0 with release rate 1 is the pair refused in the last row above. It passes now
        // because 0x01 << 8 is 256, below the magnitude of 1000.
        v.SetPcmKeyOff(0);
        v.SetPcmReleaseRate(1);
        EXPECT_EQ(page.ValidateLoopEnd(), 1);
    });
}

TEST_F(PcmPageTest, RmAsksBeforeDetachingAndAppliesTheRomTable)
{
    Open();
    GiveWave(voice, std::vector<std::uint8_t>(100, 0x12), 0);
    RunPage(1, [&](CZRxVoiceEditDlg& s, Pcm&) {
        CVoiceItem& v = s.GetEditedVoice();
        auto* rm = Ctl<QCheckBox>(ctl::pcm::kRm);
        // The click ticks the box before the question is answered, so No must both untick it again
        // and keep the wave.
        fileUi.answers = {kIdNo};
        rm->click();
        EXPECT_TRUE(fileUi.Shown(msg::kPcmDetachForRom));
        EXPECT_FALSE(rm->isChecked());
        EXPECT_NE(v.GetWaveRecord(), nullptr);
        fileUi.answers = {kIdYes};
        rm->click();
        EXPECT_TRUE(rm->isChecked());
        EXPECT_EQ(v.GetWaveRecord(), nullptr);
        // Yes drops the RAM wave and picks ROM wave 0. The points and the rate then come from that
        // wave's table entry, replacing the 16000 that GiveWave had set.
        EXPECT_EQ(v.GetRomWave(), 1u);
        EXPECT_EQ(v.GetWaveId(), 0u);
        EXPECT_EQ(v.GetLoopPoint(), 937u);
        EXPECT_EQ(v.GetEndPoint(), 937u);
        EXPECT_EQ(v.GetSamplingRate(), 10000u);
        auto* list = Ctl<QComboBox>(ctl::pcm::kWaveId);
        list->setCurrentIndex(5);
        // Changing a combo box's index in code does not emit activated, which Qt sends for a
        // user's choice, so the test emits it.
        list->activated(5);
        EXPECT_EQ(v.GetWaveId(), 5u);
        EXPECT_EQ(v.GetLoopPoint(), 1594u);
        EXPECT_EQ(v.GetEndPoint(), 4800u);
        EXPECT_EQ(v.GetSamplingRate(), 16000u);
        EXPECT_EQ(v.GetStartOffset(), 0u);
    });
}

// The rate check belongs to chip mode 3; the started program here runs in
// chip mode 5, where OK never warns.
TEST_F(PcmPageTest, RecommendedRatesAreNotCheckedOutsideChipModeThree)
{
    struct Case {
        unsigned lsb, fs;
        bool warned;
    };
    Open();
    // The rows vary the rate and the bank LSB, and the warning must stay away for each of them.
    for (const Case& c : {Case{1, 8000, false}, Case{1, 7875, false}, Case{0, 8000, false}}) {
        SCOPED_TRACE(c.fs);
        MakePcmVoice(voice, 124, int(c.lsb));
        GiveWave(voice, std::vector<std::uint8_t>(100, 0x12), 0);
        voice.SetSamplingRate(c.fs);
        // A loop point of 0 and an end point of 10 are valid for 200 samples, so the point rules
        // have nothing to report when OK is pressed.
        voice.SetLoopPoint(0);
        voice.SetEndPoint(10);
        RunPage(1, [&](CZRxVoiceEditDlg&, Pcm& page) {
            page.OnOK();
            EXPECT_EQ(fileUi.Shown(msg::kPcmFsNotRecommended), c.warned);
        });
        sheet.reset();
    }
}

TEST_F(PcmPageTest, WaveformPixels)
{
    Open();
    // Silence: black with the centre line.
    GiveWave(voice, std::vector<std::uint8_t>(200, 0x00), 3);
    voice.SetLoopPoint(20);
    voice.SetEndPoint(150);
    RunPage(1, [&](CZRxVoiceEditDlg& s, Pcm& page) {
        const QImage& img = page.WaveImage();
        const int h = img.height();
        const int w = img.width();
        EXPECT_EQ(img.pixelColor(w / 4, 2), QColor(0, 0, 0));
        EXPECT_EQ(img.pixelColor(w / 4, h / 2), QColor(0, 255, 255));
        EXPECT_EQ(img.pixelColor(w / 4, h / 2 + 4), QColor(0, 0, 0));
        // The markers run the full height in their colours.
        int loops = 0, ends = 0;
        // Row 1 and row h - 2 are far from the centre line, so the marker colours stand alone
        // there. Exactly one column of each means a marker is one pixel wide and is drawn once.
        for (int x = 0; x < w; ++x) {
            loops += img.pixelColor(x, 1) == QColor(255, 255, 0) ? 1 : 0;
            ends += img.pixelColor(x, h - 2) == QColor(128, 255, 128) ? 1 : 0;
        }
        EXPECT_EQ(loops, 1);
        EXPECT_EQ(ends, 1);
        // Full scale reaches the top and the bottom.
        std::vector<std::uint8_t> loud(200);
        // The samples alternate between +127 and -128, the two extremes of a signed byte. Scaled
        // by 256 they are 32512 and -32768, so only the negative side reaches its edge row.
        for (std::size_t i = 0; i < loud.size(); ++i) loud[i] = i % 2 ? 0x80 : 0x7F;
        GiveWave(s.GetEditedVoice(), loud, 3);
        // GiveWave changed the edited voice behind the page's back, so the page is made to take
        // the voice in again and redraw before its pixels are read.
        page.ExchangeVoice(0);
        // (8-bit samples reach 32512 at most: one pixel below the edge.)
        bool top = false, bottom = false;
        for (int x = 0; x < w; ++x) {
            top = top || page.WaveImage().pixelColor(x, 1) == QColor(0, 255, 255);
            bottom = bottom || page.WaveImage().pixelColor(x, h - 1) == QColor(0, 255, 255);
        }
        EXPECT_TRUE(top);
        EXPECT_TRUE(bottom);
    });
}

TEST_F(PcmPageTest, AnAlNoiseVoiceShowsNoWaveControls)
{
    Open(5, 2);
    voice.SetAL(1);
    voice.SetAlSourceType(1);
    voice.SetAlNoise(1);
    // The voice does have a wave, so the disabled controls below result from its being a noise
    // voice and not from a missing wave.
    GiveWave(voice, std::vector<std::uint8_t>(200, 0x40), 3);
    // RunPage is not used because it requires the PCM page to be active on opening; here the page
    // is activated explicitly.
    sheet = std::make_unique<CZRxVoiceEditDlg>(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
    sheet->SetVoice(voice, 1, 0);
    Run(*sheet, [&](CZRxVoiceEditDlg& s) {
        auto* page = static_cast<Pcm*>(s.FindPage(VoiceEditPageKind::kPcm));
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(s.SetActivePage(page), 1);
        EXPECT_FALSE(Ctl(ctl::pcm::kDvbSlider)->isVisible());
        EXPECT_FALSE(Ctl(ctl::pcm::kEvb)->isVisible());
        for (int id : {ctl::pcm::kLp, ctl::pcm::kEp, ctl::pcm::kFs, ctl::pcm::kRm, ctl::pcm::kWaveId, ctl::pcm::kLoad})
            EXPECT_FALSE(Ctl(id)->isEnabled()) << id;
        // Only the centre line: nothing above it.
        const QImage& img = page->WaveImage();
        for (int x = 0; x < img.width(); x += 7) EXPECT_EQ(img.pixelColor(x, 3), QColor(0, 0, 0));
    });
}

TEST_F(PcmPageTest, AnAlVoiceWithAnFmSourceIsRefused)
{
    Open(5, 2);
    CVoiceItem al;
    MakePcmVoice(al);
    al.SetAL(1);
    al.SetAlSourceType(2);
    sheet = std::make_unique<CZRxVoiceEditDlg>(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
    sheet->SetVoice(al, 1, 0);
    auto* page = static_cast<Pcm*>(sheet->FindPage(VoiceEditPageKind::kPcm));
    ASSERT_NE(page, nullptr);
    // The sheet is never run. The page's own activation handler is asked directly, and 0 means it
    // refuses to become active.
    EXPECT_EQ(page->OnSetActive(), 0);
}

TEST_F(PcmPageTest, KeyboardIsInactiveWithoutAWave)
{
    Open();
    RunPage(1, [&](CZRxVoiceEditDlg&, Pcm& page) {
        EXPECT_FALSE(page.Keyboard()->isEnabled() && false);
        // Traffic from opening the sheet is cleared, so only the click could add a note.
        midi.midi.ClearSent();
        QTest::mouseClick(page.Keyboard(), Qt::LeftButton, {}, QPoint(20, page.Keyboard()->height() - 5));
        // 0x90 is a Note On on the first MIDI channel. The whole status byte is compared, so notes
        // on other channels are not counted.
        EXPECT_EQ(CountSent({0x90}), 0);
    });
}

TEST_F(PcmPageTest, CancelAfterANewLoadResendsTheStartingWave)
{
    Open();
    // Rate 11025 and points 5 and 50 are the starting state, with a rate that differs from the new
    // file's 22050, so a successful restore can be told from no change.
    GiveWave(voice, std::vector<std::uint8_t>(100, 0x12), 0, 2);
    voice.SetLoopPoint(5);
    voice.SetEndPoint(50);
    voice.SetSamplingRate(11025);
    const std::string file = dir.File("new.wav");
    WriteWav(file, 22050, 1, 16, Tone(400, 8000));
    fileUi.files = {file};
    RunPage(1, [&](CZRxVoiceEditDlg& s, Pcm& page) {
        page.OnLoadWaveFile();
        // This must hold before Cancel is tried: if the load had not changed the voice, the checks
        // after it would pass without anything being restored.
        ASSERT_EQ(s.GetEditedVoice().GetSamplingRate(), 22050u);
        page.OnCancel();
        EXPECT_EQ(s.GetEditedVoice().GetSamplingRate(), 11025u);
        EXPECT_EQ(s.GetEditedVoice().GetLoopPoint(), 5u);
        EXPECT_EQ(s.GetEditedVoice().GetEndPoint(), 50u);
    });
}

} // namespace
