// The voices of the General MIDI banks that a song from outside lands on are
// named voices: the editor's OK takes them as they are, no rename asked.
#include "voices/tests/voice_edit_test_support.h"
#include "app/main_frame.h"
#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "strings/string_ids.h"

#include <QPushButton>

#include <string>
#include <vector>

namespace {

struct LibraryVoice {
    unsigned msb, lsb, program, note;
    const char* name;
};

class GeneralMidiVoiceEditTest : public VoiceEditTest {
protected:
    // Opens each voice of the started program's library in the editor and
    // presses OK: the sheet closes with 1, the voice keeps its name and no
    // box shows.
    void OkWithoutRename(const std::vector<LibraryVoice>& voices)
    {
        OnMidiDevice();
        for (const LibraryVoice& v : voices) {
            CVoiceItem voice;
            voice.Assign(*app.GetVoiceLibrary().GetVoice(v.msb, v.lsb, v.program, v.note));
            ASSERT_STREQ(voice.GetName(), v.name);
            CZRxVoiceEditDlg sheet(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
            sheet.SetVoice(voice, 1, 0);
            bool closed = false;
            const int result = Run(sheet, [&](CZRxVoiceEditDlg& s) {
                FindByCtrlId<QPushButton>(&s, ctl::kOk)->click();
                closed = !s.isVisible();
            });
            EXPECT_TRUE(closed) << v.name;
            EXPECT_EQ(result, 1) << v.name;
            EXPECT_STREQ(sheet.GetEditedVoice().GetName(), v.name);
            EXPECT_TRUE(ui.boxes.empty()) << v.name << ": box " << (ui.boxes.empty() ? 0 : ui.boxes.front().id);
            ui.boxes.clear();
        }
    }
};

} // namespace

// Chip mode 5 in a class whose set has PCM drums and user basic waveforms.
TEST_F(GeneralMidiVoiceEditTest, OkTakesTheVoicesOfAPcmSetAsTheyAre)
{
    Start(5, 2);
    OkWithoutRename({
        {124, 1, 0, 255, "GrandPno"},
        {124, 1, 16, 255, "DrawOrgn"},
        {124, 1, 81, 255, "Saw.Lead"}, // on a user basic waveform
        {125, 0, 2, 38, "Snare M"},    // a ROM-wave drum
        {125, 0, 2, 13, "Syn Drum 13"},
    });
}

// Chip mode 3 in the FM-only class.
TEST_F(GeneralMidiVoiceEditTest, OkTakesTheVoicesOfAnFmSetAsTheyAre)
{
    Start(3, 4);
    OkWithoutRename({
        {124, 1, 33, 255, "FngrBass"},
        {124, 1, 61, 255, "BrasSect"},
        {125, 0, 2, 36, "Bass Drum H"},
        {125, 0, 2, 42, "Hi-Hat Closed"},
    });
}
