// The FM page's close check for operators on user basic waveforms.
#include "voices/tests/voice_edit_test_support.h"

#include "core/chunks/named_block.h"
#include "core/voices/voice_library.h"
#include "strings/string_ids.h"
#include "voices/voice_edit_fm_page.h"
#include "voices/voice_edit_ids.h"
#include "core/voices/voice_set.h"
#include "app/main_frame.h"
#include "app/ctrl_id.h"

#include <QPushButton>

#include <deque>
#include <fstream>
#include <regex>

namespace {

using Fm = CZRxVoiceEdit_PropertyPageFM;

// Stands in for the file dialog with a queue of paths: each call takes one off the front. An empty
// queue acts like a cancelled dialog, returning false and leaving path as it was.
class FileUi : public ScriptedUi {
public:
    std::deque<std::string> files;
    bool GetFileName(const FileDialogSpec&, std::string& path) override
    {
        if (files.empty()) return false;
        path = files.front();
        files.pop_front();
        return true;
    }
};

// A mono 16-bit RIFF file of n samples of one value.
void WriteWav(const std::string& path, int n, int value)
{
    std::vector<std::uint8_t> f;
    // Appends the low byte first, as RIFF needs: le(16000, 4) adds 0x80, 0x3E, 0, 0.
    auto le = [&f](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) f.push_back(std::uint8_t(v >> (8 * i)));
    };
    auto tag = [&f](const char* t) { f.insert(f.end(), t, t + 4); };
    tag("RIFF");
    // The size counts what follows this field: 4 bytes for WAVE, 24 for the fmt chunk, 8 for the
    // data header and 2 per sample. 64 samples give 164, in a file of 172 bytes.
    le(std::uint32_t(36 + 2 * n), 4);
    tag("WAVE");
    tag("fmt ");
    le(16, 4);
    // PCM with one channel. The byte rate further down must agree with the rest: 16000 samples of
    // 2 bytes make 32000.
    le(1, 2);
    le(1, 2);
    le(16000, 4);
    le(32000, 4);
    le(2, 2);
    le(16, 2);
    tag("data");
    le(std::uint32_t(2 * n), 4);
    for (int i = 0; i < n; ++i) le(std::uint32_t(std::uint16_t(value)), 2);
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement and a test can load it at once.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
}

class FmBasicWaveTest : public VoiceEditTest {};

TEST(FmBasicWaveName, LongNamesAreShortenedToSixteenCharacters)
{
    // 18 letters are cut to 11, which with the tilde and the 4 of the extension make 16. The
    // second name has exactly 16 characters and stays whole.
    EXPECT_EQ(Fm::BasicWaveName("/x/abcdefghijklmnopqr.wav"), "abcdefghijk~.wav");
    EXPECT_EQ(Fm::BasicWaveName("/x/abcdefghijkl.wav"), "abcdefghijkl.wav");
}

TEST_F(FmBasicWaveTest, LoadAndClearASlotMarkTheLibraryAndTheClearChecksUsers)
{
    const std::string file = dir.File("cycle.wav");
    WriteWav(file, 64, 20000);
    const std::string notes = dir.File("notes.wav");
    WriteAll(notes, "some notes, no sound");
    Start(5, 2);
    OnMidiDevice();
    FileUi fileUi;
    app.SetUiServices(&fileUi);
    // The order matters: the first load below gets the text file and the second gets the sound.
    fileUi.files = {notes, file};
    app.GetVoiceLibrary().DeleteBasicWave(23);
    // Another library voice uses WS 23.
    CVoiceItem other;
    MakeVoice(other, 124, 1, 9);
    other.SetWaveSelect(1, 23);
    CVoiceItem voice;
    MakeVoice(voice);
    CZRxVoiceEditDlg sheet(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
    sheet.SetVoice(voice, 1, 0);
    Run(sheet, [&](CZRxVoiceEditDlg& s) {
        auto* page = static_cast<Fm*>(s.FindPage(VoiceEditPageKind::kFm));
        // Resets the flag, so that the later check for a modified library proves something about
        // loading.
        app.GetVoiceLibrary().SetModified(0);
        // A file that is no sound file is named; the slot stays empty.
        EXPECT_EQ(page->LoadBasicWave(23), 0);
        ASSERT_EQ(fileUi.boxes.size(), 1u);
        EXPECT_EQ(fileUi.boxes[0].text, "Can not convert sound file.\n- \"" + notes + "\" is not a WAV or AIFF file that can be read.");
        EXPECT_EQ(app.GetVoiceLibrary().GetBasicWave(23), nullptr);
        fileUi.boxes.clear();

        EXPECT_EQ(page->LoadBasicWave(23), 1);
        const CNamedBlock* block = app.GetVoiceLibrary().GetBasicWave(23);
        ASSERT_NE(block, nullptr);
        // 64 samples of 2 bytes each.
        EXPECT_EQ(block->GetDataSize(), 128u);
        EXPECT_NE(app.GetVoiceLibrary().IsModified(), 0);
        EXPECT_FALSE(FindByCtrlId<QPushButton>(&s, ctl::fm::kWs23Load)->isEnabled());
        EXPECT_TRUE(FindByCtrlId<QPushButton>(&s, ctl::fm::kWs23Clear)->isEnabled());

        // Stored only now, so the loads above ran before this user of WS 23 was in the library.
        app.GetVoiceLibrary().GetVoiceSet().SetVoice(124, 1, 9, other);
        fileUi.boxes.clear();
        EXPECT_EQ(page->IsBasicWaveFree(23), 0);
        ASSERT_FALSE(fileUi.boxes.empty());
        // The user's bank and program, formatted from the string table's text.
        EXPECT_TRUE(std::regex_search(fileUi.boxes.back().text, std::regex("\nBank MSB/LSB: \\d+ / \\d+  Pch: \\d+")))
            << fileUi.boxes.back().text;

        app.GetVoiceLibrary().SetModified(0);
        // The clear goes through although the voice stored above still selects WS 23.
        EXPECT_EQ(page->ClearBasicWave(23), 1);
        EXPECT_EQ(app.GetVoiceLibrary().GetBasicWave(23), nullptr);
        EXPECT_NE(app.GetVoiceLibrary().IsModified(), 0);
    });
}

TEST_F(FmBasicWaveTest, AnOperatorOnAnEmptyUserWaveformKeepsTheSheetOpen)
{
    Start(5, 2);
    OnMidiDevice();
    CVoiceItem voice;
    MakeVoice(voice);
    // These are the three waveforms that the FM page's slider skips when there are no user basic
    // waveforms.
    for (int ws : {15, 23, 31}) {
        SCOPED_TRACE(ws);
        voice.SetWaveSelect(2, unsigned(ws));
        app.GetVoiceLibrary().DeleteBasicWave(ws);
        CZRxVoiceEditDlg sheet(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
        sheet.SetVoice(voice, 1, 0);
        Run(sheet, [&](CZRxVoiceEditDlg& s) {
            auto* page = static_cast<Fm*>(s.FindPage(VoiceEditPageKind::kFm));
            ui.boxes.clear();
            // Makes sure the sheet took the waveform over unchanged; otherwise the refusal below
            // would prove nothing.
            ASSERT_EQ(s.GetEditedVoice().GetWaveSelect(2), unsigned(ws));
            EXPECT_EQ(page->OnApply(), 0);
            EXPECT_TRUE(ui.Shown(msg::kFmBasicWaveMissing));
            // Loaded, the slot lets the sheet close.
            CNamedBlock wave;
            // Any data will do here, since the slot only has to be filled.
            const std::uint8_t bytes[4] = {0, 1, 0, 2};
            wave.SetData(bytes, sizeof bytes);
            wave.SetName("cycle.wav");
            app.GetVoiceLibrary().SetBasicWave(ws, wave);
            ui.boxes.clear();
            EXPECT_EQ(page->OnApply(), 1);
            EXPECT_FALSE(ui.Shown(msg::kFmBasicWaveMissing));
            // Leaves the library without this waveform before the next round.
            app.GetVoiceLibrary().DeleteBasicWave(ws);
        });
    }
}

} // namespace
