// Every value field of the mixers, the bars, the Score Window's panel and
// the song's and voices' dialogs shows its widest value whole: in English and
// in Chinese, in the font the machine gives, in a font of the Chinese script
// (as a Chinese desktop gives) and in one half again as large, the fonts
// changed while the program runs (a dialog made later is made in the font of
// the moment). A field shows its value whole when, with the cursor at the
// text's end (where a new value leaves it), the text is not scrolled: the
// cursor's way from the text's start to its end is the text's whole width.
// The program as it ships.
#include "program/tests/shipped_program_fixture.h"

#include "app/audio_edit_dlg.h"
#include "app/control_bar.h"
#include "app/ctrl_id.h"
#include "app/frame_bars.h"
#include "app/mixer_ch16_dlg.h"
#include "app/mixer_dlg.h"
#include "app/panpot_dlg.h"
#include "app/song_dialog_ids.h"
#include "app/tests/support/generated_songs.h"
#include "app/tests/support/modal_driver.h"
#include "app/velocity_change_dlg.h"
#include "app/volume_bar.h"
#include "core/voices/voice_item.h"
#include "core/voices/voice_library.h"
#include "editors/range_edit_dlg.h"
#include "editors/score_ctrl_panel.h"
#include "gv/ui/gv_script_edit_dlg.h"
#include "gv/ui/gv_ui_common.h"
#include "voices/fm_voice_dialog_ids.h"
#include "voices/voice_choice_dlg.h"
#include "voices/voice_list_dialogs.h"

#include <QDialog>
#include <QFontDatabase>
#include <QLineEdit>
#include <QSlider>
#include <QTabWidget>
#include <QToolBar>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The language as a test's name shows it.
inline void PrintTo(ResLanguage language, std::ostream* out)
{
    *out << (language == ResLanguage::Chinese ? "Chinese" : "English");
}

namespace {

// A field by its control id and the values to show in it.
struct Field {
    int id;
    std::vector<QString> values;
};

class ValueFieldsTest : public ShippedProgramWithDeviceTest, public ::testing::WithParamInterface<ResLanguage> {
protected:
    QFont m_savedFont;
    std::string m_font; // the font of the moment, as the faults name it
    std::vector<std::string> m_faults;

    void SetUp() override
    {
        ShippedProgramWithDeviceTest::SetUp();
        m_savedFont = QApplication::font();
        StringTable().SetLanguage(GetParam());
        // The program starts in the font its language's desktop gives.
        QApplication::setFont(Fonts().front().second);
    }
    void TearDown() override
    {
        ShippedProgramWithDeviceTest::TearDown();
        QApplication::setFont(m_savedFont);
    }

    // The fonts, the one the program started in first: the machine's font
    // (in English), a font of the Chinese script where the machine has one
    // (first in Chinese) and the machine's font one half larger.
    std::vector<std::pair<std::string, QFont>> Fonts() const
    {
        QFont chinese = m_savedFont;
        const QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        if (!families.isEmpty()) chinese.setFamilies({families.front()});
        QFont larger = m_savedFont;
        if (larger.pixelSize() > 0) larger.setPixelSize(larger.pixelSize() * 3 / 2);
        else larger.setPointSizeF(larger.pointSizeF() * 1.5);
        std::vector<std::pair<std::string, QFont>> fonts = {{"the machine's font", m_savedFont},
                                                            {"a font of the Chinese script", chinese},
                                                            {"a font one half larger", larger}};
        if (GetParam() == ResLanguage::Chinese) std::swap(fonts[0], fonts[1]);
        return fonts;
    }

    // Runs `check` in each font, the program's windows following each change
    // of the font.
    void InEachFont(const std::function<void()>& check)
    {
        for (const auto& [name, font] : Fonts()) {
            m_font = name;
            QApplication::setFont(font);
            QApplication::processEvents();
            check();
        }
    }

    void StartWithSong(ChipMode chipMode, ContentsClass contentsClass)
    {
        const std::string song = dir.File("song.mid");
        WriteAll(song, GeneratedSong({0, 1}, 8, 480));
        ASSERT_NO_FATAL_FAILURE(Start(chipMode, contentsClass, {song}));
        ASSERT_NE(app.GetDocument(), nullptr);
        frame->show();
        QApplication::processEvents();
    }

    // The x of the cursor's middle at a place in the text, as the edit lays
    // the text out when it paints.
    static int CursorX(QLineEdit& edit, int position)
    {
        edit.setCursorPosition(position);
        edit.grab();
        return edit.inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    }

    // Each value shown in each field of the window; a value the field does
    // not show whole is a fault, named with where it is.
    void Check(QWidget* window, const std::string& where, const std::vector<Field>& fields)
    {
        ASSERT_NE(window, nullptr) << where;
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        for (const Field& field : fields) {
            auto* edit = FindByCtrlId<QLineEdit>(window, field.id);
            ASSERT_NE(edit, nullptr) << where << ": field " << field.id;
            for (const QString& value : field.values) {
                edit->setText(value);
                if (edit->text() != value) {
                    m_faults.push_back(m_font + ", " + where + ": field " + std::to_string(field.id) + " does not take \"" +
                                       value.toStdString() + "\"");
                    continue;
                }
                const int end = CursorX(*edit, int(value.size()));
                const int start = CursorX(*edit, 0);
                const int needed = edit->fontMetrics().horizontalAdvance(value);
                if (end - start < needed || end >= edit->width() || start < 0)
                    m_faults.push_back(m_font + ", " + where + ": field " + std::to_string(field.id) + " shows " +
                                       std::to_string(std::max(0, end - std::max(0, start))) + " of the " +
                                       std::to_string(needed) + " pixels of \"" + value.toStdString() + "\" (" +
                                       std::to_string(edit->width()) + " pixels wide)");
            }
        }
    }

    void ExpectNoFaults()
    {
        std::string all;
        for (const std::string& fault : m_faults) all += "\n  " + fault;
        EXPECT_TRUE(m_faults.empty()) << "values not shown whole:" << all;
    }

    // The fields of range positions (measure, beat, sub-beat) at their
    // widest values.
    static std::vector<Field> RangeFields(std::initializer_list<std::array<int, 3>> positions)
    {
        std::vector<Field> fields;
        for (const std::array<int, 3>& ids : positions) {
            fields.push_back({ids[0], {QStringLiteral("999")}});
            fields.push_back({ids[1], {QStringLiteral("5")}});
            fields.push_back({ids[2], {QStringLiteral("23")}});
        }
        return fields;
    }
    // A range dialog's position from its measure field on.
    static std::array<int, 3> DialogPosition(int measure) { return {measure, measure + 1, measure + 2}; }
};

// Chip mode ZR-1: the four-channel mixer, the bars, the Score Window's panel
// and the range dialogs of the Edit menu.
TEST_P(ValueFieldsTest, ChipModeZr1)
{
    ASSERT_NO_FATAL_FAILURE(StartWithSong(chip::kZr1, contents::kClass2));
    ASSERT_TRUE(Run(cmd::kWindowMixer));
    std::vector<Field> mixer;
    for (int ch = 0; ch < 4; ++ch) {
        mixer.push_back({ctl::kMixerVolumeFirst + ch, {QStringLiteral("104"), QStringLiteral("127")}});
        for (int first : {ctl::kMixerBankMsbFirst, ctl::kMixerBankLsbFirst, ctl::kMixerProgramFirst})
            mixer.push_back({first + ch, {QStringLiteral("127")}});
    }
    const std::pair<int, std::vector<Field>> dialogs[] = {
        {cmd::kEditDuplicateMove,
         RangeFields({DialogPosition(ctl::kRangeFromMeasure), DialogPosition(ctl::kRangeToMeasure),
                      DialogPosition(ctl::kRangeTargetMeasure)})},
        {cmd::kEditErase, RangeFields({DialogPosition(ctl::kRangeFromMeasure), DialogPosition(ctl::kRangeToMeasure)})},
        {cmd::kEditTranspose,
         RangeFields({DialogPosition(ctl::kRangeFromMeasure), DialogPosition(ctl::kRangeToMeasure)})},
    };
    InEachFont([&] {
        Check(frame->GetMixer(), "the mixer", mixer);
        Check(frame->Bar(DialogBar::kControl), "the control bar",
              {{ctl::kCtrlBarTempo, {QStringLiteral("240")}},
               {ctl::kCtrlBarPosition, {QStringLiteral("99 . 59 . 999")}},
               {ctl::kCtrlBarTimebase, {QStringLiteral("65.535")}}});
        Check(frame->Bar(DialogBar::kVolume), "the volume bar",
              {{ctl::kVolumeMv, {QStringLiteral("127")}},
               {ctl::kVolumeSp, {QStringLiteral("31")}},
               {ctl::kVolumeHp, {QStringLiteral("31")}},
               {ctl::kVolumeEq, {QStringLiteral("31")}}});
        Check(frame->GetWindow(WindowKind::kScore), "the Score Window's panel",
              RangeFields({{ctl::kPanelFromMeasure, ctl::kPanelFromBeat, ctl::kPanelFromSub},
                           {ctl::kPanelToMeasure, ctl::kPanelToBeat, ctl::kPanelToSub}}));
        for (const auto& dialogFields : dialogs) {
            const int command = dialogFields.first;
            const std::vector<Field>& fields = dialogFields.second;
            const bool opened = DriveModal<QDialog>([&] { Run(command); }, [&](QDialog& dialog) {
                Check(&dialog, "the dialog of command " + std::to_string(command), fields);
                dialog.reject();
            });
            EXPECT_TRUE(opened) << command;
        }
    });
    ExpectNoFaults();
}

// Chip mode ZR-5: the sixteen-channel mixer, Velocity Change, the dialogs of
// a stream-PCM wave's pan, an audio note's velocity, the voice index and
// voice choice and the GV-Script editor; and the voice editor, where on each
// of its pages, with every slider at its lowest and at its highest, each
// value field shows the value its slider gives it.
TEST_P(ValueFieldsTest, ChipModeZr5)
{
    ASSERT_NO_FATAL_FAILURE(StartWithSong(chip::kZr5, contents::kClass2));
    ASSERT_TRUE(Run(cmd::kWindowMixer));
    ASSERT_TRUE(Run(cmd::kWindowVelocityChange));
    std::vector<Field> mixer;
    for (int ch = 0; ch < 16; ++ch) {
        mixer.push_back({ctl::kMixer16VolumeFirst + ch, {QStringLiteral("104"), QStringLiteral("127")}});
        for (int first : {ctl::kMixer16BankMsbFirst, ctl::kMixer16BankLsbFirst, ctl::kMixer16ProgramFirst})
            mixer.push_back({first + ch, {QStringLiteral("127")}});
    }
    // Made as their windows make them, then shown without their own loops.
    CPanpotDlg panpot(app, frame);
    panpot.InitDialog();
    panpot.show();
    CAudioEditDlg audio(app, frame);
    audio.InitDialog();
    audio.show();
    CVoiceIndexDlg index(app, frame);
    index.show();
    CVoiceChangeDlg choice(app, frame);
    choice.show();
    CGvScriptEditDlg script(app, frame);
    script.InitDialog();
    script.show();
    const CVoiceItem* voice = app.GetVoiceLibrary().GetVoice(124, 0, 0, 255);
    ASSERT_NE(voice, nullptr);

    InEachFont([&] {
        Check(frame->GetMixerCh16(), "the sixteen-channel mixer", mixer);
        Check(frame->GetVelocityChangeWindow(), "Velocity Change", {{ctl::kVelocityRate, {QStringLiteral("200")}}});
        Check(&panpot, "the wave's pan", {{ctl::kPanpotValue, {QStringLiteral("127")}}});
        Check(&audio, "the audio note's velocity", {{ctl::kAudioEditVelocity, {QStringLiteral("127")}}});
        Check(&index, "the voice index", {{vdlg::kVoiceIndexEdit, {QStringLiteral("128")}}});
        Check(&choice, "the voice choice",
              {{vdlg::kVoiceChangeMsb, {QStringLiteral("255")}},
               {vdlg::kVoiceChangeLsb, {QStringLiteral("255")}},
               {vdlg::kVoiceChangePch, {QStringLiteral("127")}},
               {vdlg::kVoiceChangeNote, {QStringLiteral("127")}}});
        Check(&script, "the GV-Script editor", {{ctl::kGvEditMv, {QStringLiteral("127")}}});

        std::unique_ptr<IVoiceEditSheet> sheet = GetVoiceListDialogs().makeVoiceEditSheet(frame, "voice");
        ASSERT_NE(sheet, nullptr);
        sheet->SetVoice(*voice, 1, 0);
        int pages = 0;
        const bool opened = DriveModal<QDialog>([&] { sheet->DoModal(); }, [&](QDialog& dialog) {
            std::vector<std::pair<QTabWidget*, int>> tabs{{nullptr, 0}};
            for (QTabWidget* t : dialog.findChildren<QTabWidget*>())
                for (int page = 0; page < t->count(); ++page) tabs.emplace_back(t, page);
            for (const auto& [t, page] : tabs) {
                if (t) t->setCurrentIndex(page);
                ++pages;
                for (const bool highest : {false, true}) {
                    for (QSlider* slider : dialog.findChildren<QSlider*>())
                        if (slider->isVisibleTo(&dialog) && slider->isEnabled())
                            slider->setValue(highest ? slider->maximum() : slider->minimum());
                    std::vector<Field> shown;
                    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
                        if (edit->isVisibleTo(&dialog) && CtrlId(edit) > 0 && !edit->text().isEmpty())
                            shown.push_back({CtrlId(edit), {edit->text()}});
                    Check(&dialog, "the voice editor, page " + std::to_string(page) + (highest ? ", highest" : ", lowest"),
                          shown);
                }
            }
            dialog.reject();
        });
        EXPECT_TRUE(opened);
        EXPECT_GT(pages, 1);
    });
    ExpectNoFaults();
}

INSTANTIATE_TEST_SUITE_P(Languages, ValueFieldsTest, ::testing::Values(ResLanguage::English, ResLanguage::Chinese),
                         [](const ::testing::TestParamInfo<ResLanguage>& info) {
                             return std::string(info.param == ResLanguage::Chinese ? "Chinese" : "English");
                         });

} // namespace
