// The volume bar: the master, speaker, headphone and equaliser values of
// the device, their presets in the profile, and what the song and the
// device take of them.
#include "app/frame_volume_bar.h"

#include "app/command_router.h"
#include "app/control_bar.h"
#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/kwt_app.h"
#include "app/main_frame.h"
#include "app/numeric_edits.h"
#include "app/profile_values.h"
#include "app/string_table.h"
#include "app/volume_bar.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"
#include "playback/midi_out_ctrl.h"
#include "strings/string_ids.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

using namespace settings;

namespace {

// The preset name the profile keeps for the first entry.
const char* const kDefaultPreset = "Default";
// The master volume of the first preset entry, and the fallback for a named preset that has no MV
// in the profile.
inline constexpr int kDefaultPresetMv = 100;
// SP, HP and EQ of every chip mode: 0 to 31, 31 at first.
inline constexpr int kSubVolumeMax = 31;
// Also stands in for a negative value from the application, which counts as not set.
inline constexpr int kSubVolumeDefault = 31;

// For these two classes the preset save leaves out the master volume, a preset does not change it
// while a song is open, and in chip modes 3 and 5 its controls are disabled.
bool IsMelodyPair(ContentsClass cc) { return cc == contents::kClass1 || cc == contents::kClass7; }

// Preset A gets a profile section of its own, named by the volume section, a backslash and A.
// Loading and saving both build the name here, so they agree.
std::string PresetSection(const std::string& name) { return std::string(kSectionVolume) + "\\" + name; }

} // namespace

// Fills the preset list, connects the controls and then sets the values. The other methods return
// early or fall back while m_volumeBar is null, so they may be called before this one.
void CFrameVolumeBar::CreateVolumeBar(QWidget* panel)
{
    m_volumeBar = new CVolumeBar(m_app, m_frame.Router(), panel);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_volumeBar);
    CVolumeBar& bar = *m_volumeBar;
    // The text shown comes from the string table, while the profile keeps the fixed word Default.
    // That is why the code recognises this entry by index 0 or by its own text.
    bar.Preset()->addItem(DlgText(str::kVolumeDefault));
    for (const char* name : {"A", "B", "C", "D", "E"}) bar.Preset()->addItem(QString::fromLatin1(name));
    const std::string preset = m_app.GetProfileString(kSectionVolume, "Set", kDefaultPreset);
    // A stored name beyond A to E, one the user saved earlier, is added to the list first so that
    // it can be selected.
    if (!preset.empty() && preset != kDefaultPreset) {
        const QString name = QString::fromStdString(preset);
        if (bar.Preset()->findText(name) < 0) bar.Preset()->addItem(name);
        bar.Preset()->setCurrentIndex(bar.Preset()->findText(name));
    }
    // The activated signal comes from the user's choice and not from setCurrentIndex, so the
    // stored preset has to be applied by the explicit call further down.
    QObject::connect(bar.Preset(), qOverload<int>(&QComboBox::activated), &m_frame, [this] { OnVolumeBarPreset(); });
    const std::pair<CIntValueEdit*, int> edits[] = {
        {bar.Mv(), ctl::kVolumeMv}, {bar.Sp(), ctl::kVolumeSp}, {bar.Hp(), ctl::kVolumeHp}, {bar.Eq(), ctl::kVolumeEq}};
    // The textChanged signal also fires when the code sets a value, so such places raise
    // m_bLoadingVolumeBar or block the edit's signals. The id is captured with an initialiser
    // because C++17 does not let a lambda capture a structured binding directly.
    for (auto [edit, id] : edits)
        QObject::connect(edit, &QLineEdit::textChanged, &m_frame, [this, id = id] { OnVolumeValueEdited(id); });
    const std::pair<CUpDown*, int> upDowns[] = {{bar.MvUpDown(), ctl::kVolumeMvUpDown},
                                                {bar.SpUpDown(), ctl::kVolumeSpUpDown},
                                                {bar.HpUpDown(), ctl::kVolumeHpUpDown},
                                                {bar.EqUpDown(), ctl::kVolumeEqUpDown}};
    for (auto [upDown, id] : upDowns)
        upDown->SetDeltaHandler([this, id = id](int pos, int delta) { return OnVolumeUpDown(id, pos, delta); });
    m_frame.Commands().On(ctl::kVolumeSet, [this] { OnVolumeBarPresetSave(); });
    m_frame.Commands().OnUpdate(ctl::kVolumeSet, [this](CCmdUI& ui) {
        ui.Enable(m_volumeBar && m_volumeBar->Preset()->currentText() != m_volumeBar->Preset()->itemText(0));
    });
    SetupVolumeRanges(m_app.GetZRMode());
    // Passing 1 puts the start values into the application. It has to come before the preset is
    // applied, or it would overwrite the preset's values.
    LoadVolumeBar(1);
    // A named preset is applied; "Default" leaves the master volume at its
    // start value (the profile's MasterVolume outside the melody classes).
    if (bar.Preset()->currentIndex() > 0) OnVolumeBarPreset();
    // SP, HP and EQ are kept but not shown on the bar.
    for (int id : {ctl::kVolumeSp, ctl::kVolumeSpUpDown, ctl::kVolumeSpLabel, ctl::kVolumeHp, ctl::kVolumeHpUpDown,
                   ctl::kVolumeHpLabel, ctl::kVolumeEq, ctl::kVolumeEqUpDown, ctl::kVolumeEqLabel})
        if (QWidget* w = FindByCtrlId(m_volumeBar, id)) w->hide();
    // Melody files of makers 2 and 5 have no presets.
    const int maker = m_app.GetMakerID();
    // The two controls are hidden but still exist, so code that reads the preset's index or text
    // keeps working.
    if (m_app.GetContentsClass() == contents::kClass1 && (maker == 2 || maker == 5)) {
        bar.SetButton()->hide();
        bar.Preset()->hide();
    }
}

// Covers the speaker, headphone and equaliser controls; the master volume's range is not set here.
void CFrameVolumeBar::SetupVolumeRanges(ChipMode chipMode)
{
    (void)chipMode; // every chip mode takes the same ranges
    if (!m_volumeBar) return;
    const std::pair<CUpDown*, int> values[] = {{m_volumeBar->SpUpDown(), m_app.GetSpeakerVolume()},
                                               {m_volumeBar->HpUpDown(), m_app.GetHeadphoneVolume()},
                                               {m_volumeBar->EqUpDown(), m_app.GetEqualizer()}};
    for (auto [upDown, value] : values) {
        upDown->SetRange(0, kSubVolumeMax);
        // A value below 0 means not set and shows as 31; the application's own value is not
        // changed by this.
        upDown->SetPos(value < 0 ? kSubVolumeDefault : value);
    }
    for (CIntValueEdit* edit : {m_volumeBar->Sp(), m_volumeBar->Hp(), m_volumeBar->Eq()}) edit->SetRange(0, kSubVolumeMax);
}

// Carries the application's values to the bar, the opposite way to ApplyVolumeBar. With 0 it shows
// what is in force; with another value it first resets the application to the defaults.
void CFrameVolumeBar::LoadVolumeBar(int useDefaults)
{
    if (!m_volumeBar) return;
    CVolumeBar& bar = *m_volumeBar;
    if (useDefaults) {
        // With a song open and a master volume of 90, the 90 is kept. Without a song, or with a
        // negative value, the default is taken. The other three go to 31 in either case.
        const int mv = m_app.GetDocument() && m_app.GetMasterVolume() >= 0 ? m_app.GetMasterVolume()
                                                                            : m_app.GetDefaultMasterVolume();
        m_app.SetMasterVolume(mv);
        m_app.SetSpeakerVolume(kSubVolumeDefault);
        m_app.SetHeadphoneVolume(kSubVolumeDefault);
        m_app.SetEqualizer(kSubVolumeDefault);
    }
    // Needed for the call with 0, where the stored value may still be negative. The substitute is
    // shown but not written back.
    const int mv = m_app.GetMasterVolume() >= 0 ? m_app.GetMasterVolume() : m_app.GetDefaultMasterVolume();
    auto orDefault = [](int v) { return v < 0 ? kSubVolumeDefault : v; };
    // While this is set, OnVolumeValueEdited returns at once. Without it, each SetValue would come
    // back as a user's edit, changing the song and sending to the device.
    m_bLoadingVolumeBar = true;
    bar.Mv()->SetValue(mv);
    bar.MvUpDown()->SetPos(mv);
    bar.Sp()->SetValue(orDefault(m_app.GetSpeakerVolume()));
    bar.SpUpDown()->SetPos(orDefault(m_app.GetSpeakerVolume()));
    bar.Hp()->SetValue(orDefault(m_app.GetHeadphoneVolume()));
    bar.HpUpDown()->SetPos(orDefault(m_app.GetHeadphoneVolume()));
    bar.Eq()->SetValue(orDefault(m_app.GetEqualizer()));
    bar.EqUpDown()->SetPos(orDefault(m_app.GetEqualizer()));
    m_bLoadingVolumeBar = false;
}

// The master volume into the application and, with a song, its start
// volume (the song is then changed).
void CFrameVolumeBar::ApplyMasterVolume(int value)
{
    m_app.SetMasterVolume(value);
    if (CZR1Doc* doc = m_app.GetDocument()) {
        // The value is read back from the application, so the song gets what the application
        // holds. The event views are redrawn when the document reports a change.
        if (doc->SetStartMasterVolume(m_app.GetMasterVolume())) m_frame.UpdateEventViews();
        doc->SetModified(0);
    }
}

// One step of an up-down control: the new value goes to the application and then to the edit
// beside it. The loading flag keeps the edit's signal from handling the step a second time.
bool CFrameVolumeBar::OnVolumeUpDown(int id, int pos, int delta)
{
    if (!m_volumeBar) return false;
    const int value = pos + delta;
    CVolumeBar& bar = *m_volumeBar;
    m_bLoadingVolumeBar = true;
    switch (id) {
    case ctl::kVolumeMvUpDown:
        // From 127 a step of +1 gives 128, which is dropped, so the application, the song and the
        // edit stay as they were. The break still leads to the line that clears the loading flag.
        if (value < 0 || value > 127) break;
        ApplyMasterVolume(value);
        bar.Mv()->SetValue(value);
        break;
    case ctl::kVolumeSpUpDown:
        m_app.SetSpeakerVolume(value);
        // The edit shows the value read back from the application, not the one computed from the
        // step.
        bar.Sp()->SetValue(m_app.GetSpeakerVolume());
        break;
    case ctl::kVolumeHpUpDown:
        m_app.SetHeadphoneVolume(CKwtApp::Clamp(value, kSubVolumeMax));
        bar.Hp()->SetValue(m_app.GetHeadphoneVolume());
        break;
    case ctl::kVolumeEqUpDown:
        m_app.SetEqualizer(value);
        bar.Eq()->SetValue(m_app.GetEqualizer());
        break;
    default: break;
    }
    m_bLoadingVolumeBar = false;
    return true;
}

// Handles what the user types: the value goes to the application, the up-down and the device.
// Changes made by the code itself are turned away by the flag.
void CFrameVolumeBar::OnVolumeValueEdited(int id)
{
    if (!m_volumeBar || m_bLoadingVolumeBar) return;
    CVolumeBar& bar = *m_volumeBar;
    if (id == ctl::kVolumeMv) {
        const int value = bar.Mv()->GetValue();
        // An unchanged value does not mark the song as changed, though the device message below is
        // sent in either case.
        if (value != m_app.GetMasterVolume()) {
            ApplyMasterVolume(value);
            bar.MvUpDown()->SetPos(m_app.GetMasterVolume());
        }
        m_frame.GetMidiOutCtrl().SendMasterVolume(m_app.GetMasterVolume());
        return;
    }
    // An id that is neither the speaker's nor the headphone's falls to the equaliser, so a further
    // edit connected here would need its own case.
    CIntValueEdit* edit = id == ctl::kVolumeSp ? bar.Sp() : id == ctl::kVolumeHp ? bar.Hp() : bar.Eq();
    int value = edit->GetValue();
    if (value > kSubVolumeMax) {
        value = kSubVolumeMax;
        // Typing 40 puts 31 back into the edit. The blocker keeps that correction from calling
        // this method again.
        const QSignalBlocker block(edit);
        edit->SetValue(value);
    }
    if (id == ctl::kVolumeSp) {
        m_app.SetSpeakerVolume(value);
        bar.SpUpDown()->SetPos(value);
        m_frame.GetMidiOutCtrl().SendSpeakerVolume(value);
    } else if (id == ctl::kVolumeHp) {
        m_app.SetHeadphoneVolume(value);
        bar.HpUpDown()->SetPos(value);
        m_frame.GetMidiOutCtrl().SendHeadphoneVolume(value, value);
    } else {
        m_app.SetEqualizer(value);
        bar.EqUpDown()->SetPos(value);
        m_frame.GetMidiOutCtrl().SendEqualizer(value);
    }
}

void CFrameVolumeBar::ApplyVolumeBar()
{
    if (!m_volumeBar) return;
    CVolumeBar& bar = *m_volumeBar;
    // Has to be worked out before the setters below, which bring the application in line with the
    // bar and would hide the difference.
    const bool differed = bar.Mv()->GetValue() != m_app.GetMasterVolume() ||
                          bar.Sp()->GetValue() != m_app.GetSpeakerVolume() ||
                          bar.Hp()->GetValue() != m_app.GetHeadphoneVolume() ||
                          bar.Eq()->GetValue() != m_app.GetEqualizer();
    m_app.SetMasterVolume(bar.Mv()->GetValue());
    m_app.SetSpeakerVolume(bar.Sp()->GetValue());
    m_app.SetHeadphoneVolume(CKwtApp::Clamp(bar.Hp()->GetValue(), kSubVolumeMax));
    m_app.SetEqualizer(bar.Eq()->GetValue());
    // Chip mode 1 sends the board its volumes at each call, whether or not something differed.
    if (m_app.GetZRMode() == chip::kZr1) m_app.SendBoardVolumes();
    // Shows the values the application accepted. The 0 matters, as the defaults would otherwise
    // replace what was just applied.
    if (chip::IsZr35(m_app.GetZRMode()) && differed) LoadVolumeBar(0);
}

// Sets the application and the bar without going through ApplyMasterVolume, so the song's start
// volume and its changed mark are left alone. It works before the bar exists, as the application
// is set first.
void CFrameVolumeBar::SetMasterVolume(int value)
{
    // A value with bit 7 set is taken as the maximum: 200 becomes 127, while 100 has the bit clear
    // and stays.
    const int mv = (value & 0x80) ? 127 : value;
    m_app.SetMasterVolume(mv);
    if (!m_volumeBar) return;
    m_bLoadingVolumeBar = true;
    m_volumeBar->MvUpDown()->SetPos(m_app.GetMasterVolume());
    m_volumeBar->Mv()->SetValue(m_app.GetMasterVolume());
    m_bLoadingVolumeBar = false;
}

void CFrameVolumeBar::UpdateVolumeBarState()
{
    if (!m_volumeBar) return;
    CVolumeBar& bar = *m_volumeBar;
    const bool idle = m_frame.IsStopped();
    const ChipMode mode = m_app.GetZRMode();
    const ContentsClass cc = m_app.GetContentsClass();
    // The general rule comes first, and the chip mode's rules below override it. In the other
    // order, a stopped player would enable the controls that the melody classes keep disabled.
    for (QWidget* w : std::initializer_list<QWidget*>{bar.Mv(), bar.MvUpDown(), bar.Preset()}) w->setEnabled(idle);
    if (chip::IsZr12(mode)) {
        bar.Sp()->setEnabled(mode == chip::kZr1);
        bar.SpUpDown()->setEnabled(mode == chip::kZr1);
    } else if (chip::IsZr35(mode)) {
        if (IsMelodyPair(cc)) {
            bar.Mv()->setEnabled(false);
            bar.MvUpDown()->setEnabled(false);
        }
        // Visibility is set in both directions, so the master volume comes back when the contents
        // class changes to one that uses it.
        const bool hideMv = cc == contents::kClass4 || cc == contents::kClass6;
        for (QWidget* w : std::initializer_list<QWidget*>{bar.MvLabel(), bar.Mv(), bar.MvUpDown()}) w->setVisible(!hideMv);
    }
    // Set ahead of ApplyVolumeBar, whose comparison then finds the master volume equal if the
    // application took it unchanged. A reload of the bar there depends in that case on the other
    // three values.
    m_app.SetMasterVolume(bar.Mv()->GetValue());
    ApplyVolumeBar();
}

// Applies the selected preset to the application and the bar. The choice itself is not written to
// the profile here; OnVolumeBarPresetSave does that.
void CFrameVolumeBar::OnVolumeBarPreset()
{
    if (!m_volumeBar) return;
    CVolumeBar& bar = *m_volumeBar;
    const ContentsClass cc = m_app.GetContentsClass();
    CZR1Doc* doc = m_app.GetDocument();
    int mv = kDefaultPresetMv, sp = kSubVolumeDefault, hp = kSubVolumeDefault, eq = kSubVolumeDefault;
    // Index 0 reads nothing from the profile and gives 100 for the master volume and 31 for the
    // other three. A named preset falls back to the same numbers for entries it lacks.
    if (bar.Preset()->currentIndex() > 0) {
        const std::string section = PresetSection(bar.Preset()->currentText().toStdString());
        sp = m_app.GetProfileInt(section, "SP", kSubVolumeDefault);
        hp = m_app.GetProfileInt(section, "HP", kSubVolumeDefault);
        eq = m_app.GetProfileInt(section, "EQ", kSubVolumeDefault);
        mv = IsMelodyPair(cc) && !doc ? kDefaultPresetMv : m_app.GetProfileInt(section, "MV", kDefaultPresetMv);
    }
    m_volumePreset = bar.Preset()->currentIndex() > 0 ? bar.Preset()->currentText().toStdString() : kDefaultPreset;
    // Classes 4 and 6 keep their master volume, as do the melody classes while a song is open.
    // ApplyMasterVolume is then not called, so choosing a preset does not mark the song as
    // changed.
    const bool keepsMv = cc == contents::kClass4 || cc == contents::kClass6 || (IsMelodyPair(cc) && doc);
    m_bLoadingVolumeBar = true;
    if (!keepsMv) {
        ApplyMasterVolume(mv);
        bar.Mv()->SetValue(m_app.GetMasterVolume());
        bar.MvUpDown()->SetPos(m_app.GetMasterVolume());
    }
    m_app.SetSpeakerVolume(sp);
    m_app.SetHeadphoneVolume(CKwtApp::Clamp(hp, kSubVolumeMax));
    m_app.SetEqualizer(eq);
    bar.Sp()->SetValue(m_app.GetSpeakerVolume());
    bar.SpUpDown()->SetPos(m_app.GetSpeakerVolume());
    bar.Hp()->SetValue(m_app.GetHeadphoneVolume());
    bar.HpUpDown()->SetPos(m_app.GetHeadphoneVolume());
    bar.Eq()->SetValue(m_app.GetEqualizer());
    bar.EqUpDown()->SetPos(m_app.GetEqualizer());
    m_bLoadingVolumeBar = false;
}

// Stores the values the application holds, not the text in the edits.
void CFrameVolumeBar::OnVolumeBarPresetSave()
{
    if (!m_volumeBar) return;
    QComboBox* preset = m_volumeBar->Preset();
    const QString text = preset->currentText();
    // The first entry stands for the fixed defaults and cannot be overwritten; an empty name would
    // give a section without a name.
    if (text.isEmpty() || text == preset->itemText(0)) return;
    const std::string name = text.toStdString();
    // CreateVolumeBar reads this entry, so the preset saved last is the one applied at the next
    // start.
    m_app.WriteProfileString(kSectionVolume, "Set", name);
    const std::string section = PresetSection(name);
    const ContentsClass cc = m_app.GetContentsClass();
    // For these classes an MV stored earlier under the same name stays in the profile unchanged.
    if (!IsMelodyPair(cc) && cc != contents::kClass4 && cc != contents::kClass6)
        m_app.WriteProfileInt(section, "MV", m_app.GetMasterVolume());
    m_app.WriteProfileInt(section, "SP", m_app.GetSpeakerVolume());
    m_app.WriteProfileInt(section, "HP", m_app.GetHeadphoneVolume());
    m_app.WriteProfileInt(section, "EQ", m_app.GetEqualizer());
    // A new name is added once. Saving again under an existing name updates its values without a
    // second entry in the list.
    if (preset->findText(text) < 0) preset->addItem(text);
    preset->setCurrentIndex(preset->findText(text));
    m_volumePreset = name;
}

std::string CFrameVolumeBar::GetVolumePresetName() const
{
    // Without a bar no preset can be in force, so the profile's word for the first entry is
    // returned.
    return m_volumeBar ? m_volumePreset : std::string(kDefaultPreset);
}
