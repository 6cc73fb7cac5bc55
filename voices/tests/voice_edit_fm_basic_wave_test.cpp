// The FM page's close check for operators on user basic waveforms.
#include "voices/tests/voice_edit_test_support.h"

#include "core/named_block.h"
#include "core/voice_library.h"
#include "strings/string_ids.h"
#include "voices/voice_edit_fm_page.h"

namespace {

using Fm = CZRxVoiceEdit_PropertyPageFM;

class FmBasicWaveTest : public VoiceEditTest {};

TEST_F(FmBasicWaveTest, AnOperatorOnAnEmptyUserWaveformKeepsTheSheetOpen)
{
    Start(5, 2);
    OnMidiDevice();
    CVoiceItem voice;
    MakeVoice(voice);
    for (int ws : {15, 23, 31}) {
        SCOPED_TRACE(ws);
        voice.SetWaveSelect(2, unsigned(ws));
        app.GetVoiceLibrary().DeleteBasicWave(ws);
        CZRxVoiceEditDlg sheet(app, str::kVoiceEditCaption);
        sheet.SetVoice(voice, 1, 0);
        Run(sheet, [&](CZRxVoiceEditDlg& s) {
            auto* page = static_cast<Fm*>(s.FindPage(VoiceEditPageKind::kFm));
            ui.boxes.clear();
            ASSERT_EQ(s.GetEditedVoice().GetWaveSelect(2), unsigned(ws));
            EXPECT_EQ(page->OnApply(), 0);
            EXPECT_TRUE(ui.Shown(msg::kFmBasicWaveMissing));
            // Loaded, the slot lets the sheet close.
            CNamedBlock wave;
            const std::uint8_t bytes[4] = {0, 1, 0, 2};
            wave.SetData(bytes, sizeof bytes);
            wave.SetName("cycle.wav");
            app.GetVoiceLibrary().SetBasicWave(ws, wave);
            ui.boxes.clear();
            EXPECT_EQ(page->OnApply(), 1);
            EXPECT_FALSE(ui.Shown(msg::kFmBasicWaveMissing));
            app.GetVoiceLibrary().DeleteBasicWave(ws);
        });
    }
}

} // namespace
