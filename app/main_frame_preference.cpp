// The preference bar (working chip mode, mode setting, handset type), the
// GV bar (GV switch and type) and the ZR-5S control bar (DVX switch and
// equaliser) of the main frame, with the chip-mode and mode-setting
// switches they run.
#include "app/busy_cursor.h"
#include "app/command_ids.h"
#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/editor_window.h"
#include "app/kwt_app.h"
#include "app/main_frame.h"
#include "app/preference_bar.h"
#include "app/profile_values.h"
#include "app/string_table.h"
#include "core/services/chip_profile.h"
#include "core/services/modes.h"
#include "core/voices/voice_library.h"
#include "core/document/zr1_doc.h"
#include "playback/midi_out_ctrl.h"
#include "playback/zr_sound_player.h"
#include "strings/string_ids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolBar>

using namespace settings;

namespace {

bool IsMelodyPair(ContentsClass cc) { return cc == contents::kClass1 || cc == contents::kClass7; }

const char* const kFm16 = "FM16";
const char* const kFm32 = "FM32";
const char* const kAll64 = "ALL64";
// The handset types of the Mobile Type list, in list order, and the values
// the profile keeps for them.
const char* const kMobileTypes[3] = {"N505/N252", "N506", "N900"};
constexpr int kMobileTypeValues[3] = {1, 3, 2};
// The device kind of the ZR-5S, and the equaliser presets it may offer.
constexpr int kZr5sDeviceKind = 2;
constexpr int kEqualizerPresets = 64;

void Select(QComboBox* combo, int index)
{
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(index);
}

void SetChecked(QCheckBox* box, bool checked)
{
    const QSignalBlocker block(box);
    box->setChecked(checked);
}

} // namespace

void CMainFrame::CreatePreferencePanels(DialogBar bar, QWidget* panel)
{
    const ContentsClass cc = m_app.GetContentsClass();
    const bool gv = m_app.IsGVAvailable();
    auto put = [panel](QWidget* content) {
        auto* layout = new QHBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    };
    switch (bar) {
    case DialogBar::kPreference: {
        m_preferenceBar = new CPreferenceBar(panel);
        put(m_preferenceBar);
        m_preferenceBar->SetAtModeHandler([this] { OnPreferenceBarATMode(); });
        m_preferenceBar->SetContentsModeHandler([this] { OnPreferenceBarContentsMode(); });
        m_preferenceBar->SetMobileTypeHandler([this] { OnPreferenceBarMobileType(); });
        QComboBox* contentsMode = m_preferenceBar->ContentsMode();
        contentsMode->addItem(QString::fromLatin1(kFm16));
        contentsMode->addItem(QString::fromLatin1(kFm32));
        // The installation's items: the chip mode is fixed for the melody
        // classes, and only their maker 2 names handsets; the group label
        // is never shown.
        auto hide = [this](int id) {
            if (QWidget* w = FindByCtrlId(m_preferenceBar, id)) w->hide();
        };
        if (IsMelodyPair(cc)) {
            hide(ctl::kPrefBarAtModeLabel);
            hide(ctl::kPrefBarAtMode);
            if (m_app.GetMakerID() != 2) {
                hide(ctl::kPrefBarMobileTypeLabel);
                hide(ctl::kPrefBarMobileType);
            }
        } else {
            hide(ctl::kPrefBarMobileTypeLabel);
            hide(ctl::kPrefBarMobileType);
        }
        hide(ctl::kPrefBarModeSettingLabel);
        break;
    }
    case DialogBar::kGv:
        m_gvBar = new CGvBar(panel);
        put(m_gvBar);
        m_gvBar->SetSwitchHandler([this] { OnGVBarSwitch(); });
        // The switch is a command too: it turns over, as a click does.
        m_commands.On(ctl::kGvBarSwitch, [this] {
            if (!m_gvBar || !m_gvBar->Switch()->isEnabled()) return;
            SetChecked(m_gvBar->Switch(), !m_gvBar->Switch()->isChecked());
            OnGVBarSwitch();
        });
        m_commands.OnUpdate(ctl::kGvBarSwitch, [this](CCmdUI& ui) {
            ui.Enable(m_gvBar && m_gvBar->Switch()->isEnabled());
            ui.SetCheck(m_gvBar && m_gvBar->Switch()->isChecked());
        });
        m_gvBar->SetTypeHandler([this] { OnGvBarType(); });
        m_gvBar->Type()->setEnabled(false);
        if (IsMelodyPair(cc) || !gv) {
            m_gvBar->Type()->hide();
            FindByCtrlId(m_gvBar, ctl::kGvBarTypeLabel)->hide();
        }
        if (!IsMelodyPair(cc) && !gv) m_gvBar->Switch()->setEnabled(false);
        break;
    case DialogBar::kZr5sControl:
        m_zr5sBar = new CZr5sControlBar(panel);
        put(m_zr5sBar);
        m_zr5sBar->SetDvxHandler([this] { OnZr5sDvx(); });
        m_zr5sBar->SetEqualizerHandler([this] { OnZr5sEqualizer(); });
        m_zr5sBar->Dvx()->setEnabled(false);
        m_zr5sBar->Equalizer()->setEnabled(false);
        break;
    default: break;
    }
}

int CMainFrame::SetPreferenceByte1(int value)
{
    if (value < 0 || value > 5) return 0;
    m_prefByte1 = value;
    return 1;
}

int CMainFrame::SetPreferenceByte2(int value)
{
    if (value < 0 || value > 5) return 0;
    m_prefByte2 = value;
    return 1;
}

// ---------------------------------------------------------------------------
// The preference bar

void CMainFrame::UpdatePreferenceBar()
{
    if (!m_preferenceBar) return;
    CPreferenceBar& bar = *m_preferenceBar;
    const ContentsClass cc = m_app.GetContentsClass();
    const bool idle = IsStopped() && !m_app.GetDocument();
    // 1. The switches run only while nothing plays and no song is open.
    for (QComboBox* combo : {bar.AtMode(), bar.ContentsMode(), bar.MobileType()}) combo->setEnabled(idle);

    // 2. The chip mode.
    const ChipMode atMode = m_app.GetProfileChipMode();
    if (m_bFillPreferenceLists) {
        const QSignalBlocker block(bar.AtMode());
        bar.AtMode()->clear();
        const bool tunlet = contents::IsTunletClass(cc);
        for (int entry = 0;; ++entry) {
            const ChipMode mode = chip::ModeOfAtModeEntry(entry);
            if (mode == ChipMode()) break;
            const chip::Profile& row = chip::ProfileOf(mode);
            bar.AtMode()->addItem(DlgText(tunlet ? row.tunletAtModeTextId : row.atModeTextId));
        }
    }
    // Chip modes ZR-1 and ZR-2 have no entry: none is shown (a filled list
    // would otherwise show its first entry, "ZR-3").
    Select(bar.AtMode(), chip::ProfileOf(atMode).atModeEntry);

    // 4. (first, so that the selection below finds its entry) "ALL64" only
    // where mode setting 2 can be used.
    QComboBox* contentsMode = bar.ContentsMode();
    const int all64 = contentsMode->findText(QString::fromLatin1(kAll64));
    const bool canUse2 = m_app.CanUseModeSetting2();
    if (canUse2 && all64 < 0) {
        const QSignalBlocker block(contentsMode);
        contentsMode->addItem(QString::fromLatin1(kAll64));
    } else if (!canUse2 && all64 >= 0) {
        const QSignalBlocker block(contentsMode);
        contentsMode->removeItem(all64);
    }
    // 3. The mode setting; ZR-3 never keeps mode setting 2.
    bool correct = false;
    switch (m_app.GetProfileValue(kModeSetting)) {
    case 0: Select(contentsMode, contentsMode->findText(QString::fromLatin1(kFm16))); break;
    case 1: Select(contentsMode, contentsMode->findText(QString::fromLatin1(kFm32))); break;
    case 2:
        if (atMode == chip::kZr5) {
            Select(contentsMode, contentsMode->findText(QString::fromLatin1(kAll64)));
        } else if (atMode == chip::kZr3) {
            Select(contentsMode, contentsMode->findText(QString::fromLatin1(kFm32)));
            correct = true;
        }
        break;
    default: break;
    }

    // 5. The handsets of the melody classes.
    QComboBox* mobile = bar.MobileType();
    if (m_bFillPreferenceLists && IsMelodyPair(cc)) {
        const QSignalBlocker block(mobile);
        mobile->clear();
        const int count = m_app.IsGVAvailable() ? 3 : 2;
        for (int n = 0; n < count; ++n) mobile->addItem(QString::fromLatin1(kMobileTypes[n]));
    }
    m_bFillPreferenceLists = false;

    // 6. A handset without GV turns GV off.
    if (IsMelodyPair(cc)) {
        const int type = m_app.GetProfileValue(kMobileType);
        if (type == 1 || type == 3) {
            Select(mobile, mobile->findText(QString::fromLatin1(type == 1 ? kMobileTypes[0] : kMobileTypes[1])));
            if (m_gvBar) {
                if (m_gvBar->Switch()->isChecked()) {
                    SetChecked(m_gvBar->Switch(), false);
                    m_app.SetGVOn(false);
                    const ChipMode mode = m_app.GetZRMode();
                    if (CEditorFrame* list = GetWindow(VoiceListKind(mode))) list->SetChipMode(mode);
                }
                m_gvBar->Switch()->setEnabled(false);
            }
        } else if (type == 2) {
            Select(mobile, mobile->findText(QString::fromLatin1(kMobileTypes[2])));
            if (m_gvBar) m_gvBar->Switch()->setEnabled(true);
        }
    }
    if (correct && !m_bSwitchingMode) OnPreferenceBarContentsMode();
}

void CMainFrame::OnPreferenceBarATMode()
{
    if (!m_preferenceBar) return;
    // 1. A changed voice library may be saved first.
    m_app.SaveVoiceLibraryIfModified();
    // 2. The chip mode chosen; the current one, or none, only refreshes the
    // bars.
    const ChipMode mode = chip::ModeOfAtModeEntry(m_preferenceBar->AtMode()->currentIndex());
    if (mode != ChipMode() && mode != m_app.GetProfileChipMode(ChipMode())) {
        const ModeSwitch switching(*this);
        const ChipMode previous = m_app.GetZRMode();
        // 3. and 4.
        m_app.WriteProfileChipMode(mode);
        CVoiceLibrary& library = m_app.GetVoiceLibrary();
        library.SetModified(0);
        SetPlayImageLoaded(false);
        CBusyCursor busy;
        // 5. The device again; a device that cannot be set up ends the run.
        if (m_app.InitDevice(mode, true) == 0) m_app.EndAfterDeviceFailure(msg::kExitUnexpected);
        // 6. The Velocity Change item of the new mode.
        m_app.UpdateVelocityChangeMenu();
        // 7. The default voices of the new mode. A mode whose voices cannot
        // serve is not kept: the chip mode in force comes back, and the
        // box names the file and why.
        if (const CKwtApp::DefaultVoiceFault fault = m_app.ReloadDefaultVoices(); !fault.path.empty())
            m_app.RefuseChipModeChange(previous, fault);
        UpdateEventViews();
        UpdateVoiceViews();
        // 8. The blink settings again.
        m_pPlayer->SendBlinkLed(m_app.GetProfileValue(kBlinkLED));
        m_pPlayer->SendBlinkMtr(m_app.GetProfileValue(kBlinkMTR));
    }
    // 9.
    UpdatePreferenceBar();
    UpdateGvBar();
}

void CMainFrame::OnPreferenceBarContentsMode()
{
    if (!m_preferenceBar || m_bSwitchingMode) return;
    const ModeSwitch switching(*this);
    m_app.SaveVoiceLibraryIfModified();
    int setting = m_preferenceBar->ContentsMode()->currentIndex();
    if (setting < 0 || setting > 2) setting = 0;
    const int old = m_app.GetProfileValue(kModeSetting);
    if (setting != old) {
        m_app.WriteProfileValue(kModeSetting, setting);
        CVoiceLibrary& library = m_app.GetVoiceLibrary();
        library.SetModified(0);
        SetPlayImageLoaded(false);
        CBusyCursor busy;
        // The old setting and its voices come back when the new one's
        // cannot serve, and the box names the file and why.
        if (const CKwtApp::DefaultVoiceFault fault = m_app.ReloadDefaultVoices(); !fault.path.empty())
            m_app.RefuseContentsModeChange(old, fault);
        UpdateEventViews();
        UpdateVoiceViews();
        // The device is told the setting in force.
        const int now = m_app.GetProfileValue(kModeSetting);
        m_pPlayer->SendModeSetting(now == 1 ? 1 : now == 2 ? 5 : 0);
    }
    // The box shows the setting in force, the one chosen or, refused, the
    // one kept (the chip-mode switch's refresh does the same).
    UpdatePreferenceBar();
    UpdateGvBar();
}

void CMainFrame::OnPreferenceBarMobileType()
{
    if (!m_preferenceBar) return;
    const int index = m_preferenceBar->MobileType()->currentIndex();
    if (index >= 0 && index < 3) m_app.WriteProfileValue(kMobileType, kMobileTypeValues[index]);
    SetPlayImageLoaded(false);
    UpdatePreferenceBar();
}

// ---------------------------------------------------------------------------
// The GV bar

void CMainFrame::UpdateGvBar()
{
    if (!m_gvBar || !m_bGvAvailableAtStart) return;
    QCheckBox* gvSwitch = m_gvBar->Switch();
    const ChipMode atMode = m_app.GetProfileChipMode();
    const bool gvSetting = m_app.GetProfileValue(kGV) != 0;
    if (atMode == chip::kZr3) {
        // 1. ZR-3 has no GV.
        if (gvSetting) m_app.SetGVOn(false);
        SetChecked(gvSwitch, false);
        gvSwitch->setEnabled(false);
    } else if (atMode == chip::kZr5) {
        const int modeSetting = m_app.GetProfileValue(kModeSetting);
        bool enable = false;
        if (modeSetting == 2) {
            enable = false; // 2.
        } else if (m_app.GetDocument()) {
            enable = false; // 3. not while a song is open
        } else if (IsMelodyPair(m_app.GetContentsClass())) {
            enable = m_app.GetProfileValue(kMobileType) == 2;
        } else {
            enable = true;
        }
        gvSwitch->setEnabled(enable);
        SetChecked(gvSwitch, gvSetting);
    }
    // 4. The GV type list, filled once by the interface language.
    QComboBox* type = m_gvBar->Type();
    const int language = GetUILanguage();
    if (m_bFillGvTypeList) {
        const QSignalBlocker block(type);
        type->clear();
        switch (language) {
        case kUiEnglish: type->addItem(DlgText(str::kGvTypeGlobal), 0); break;
        case kUiJapanese: type->addItem(DlgText(str::kGvTypeJapanese), 0); break;
        case kUiKorean:
            type->addItem(DlgText(str::kGvTypeKorean), 1);
            type->addItem(DlgText(str::kGvTypeGlobal), 0);
            break;
        case kUiChinese:
            type->addItem(DlgText(str::kGvTypeChinese), 2);
            type->addItem(DlgText(str::kGvTypeGlobal), 0);
            break;
        default: break;
        }
        type->setEnabled(false);
        m_bFillGvTypeList = false;
    }
    // 5. The selection.
    if (language == kUiKorean || language == kUiChinese) Select(type, m_app.GetProfileValue(kGVType) != 0 ? 0 : 1);
    else Select(type, 0);
}

void CMainFrame::OnGVBarSwitch()
{
    if (!m_gvBar) return;
    m_app.SetGVOn(m_gvBar->Switch()->isChecked());
    const ChipMode mode = m_app.GetZRMode();
    if (chip::IsZr35(mode))
        if (CEditorFrame* list = GetWindow(VoiceListKind(mode))) list->SetChipMode(mode);
    UpdatePreferenceBar();
}

void CMainFrame::OnGvBarType()
{
    if (!m_gvBar) return;
    const int index = m_gvBar->Type()->currentIndex();
    if (index < 0) return;
    const int value = m_gvBar->Type()->itemData(index).toInt();
    if (value != m_app.GetProfileValue(kGVType)) m_app.WriteProfileValue(kGVType, value);
}

// ---------------------------------------------------------------------------
// The ZR-5S control bar

void CMainFrame::InitZr5sControlBar()
{
    QToolBar* bar = Bar(DialogBar::kZr5sControl);
    if (!bar || !m_zr5sBar) return;
    CZrSoundPlayer& player = m_pPlayer->GetSoundPlayer();
    if (m_pPlayer->GetConnectionType() != 2 || player.QueryDeviceInfo() != kZr5sDeviceKind) {
        bar->hide();
        return;
    }
    bar->show();
    m_bZr5sBarInUse = true;
    AddZr5sViewItem();
    if (m_menusSet) SetMenus(m_frameMenu, m_docMenu);
    // The equaliser presets the device takes.
    QComboBox* combo = m_zr5sBar->Equalizer();
    {
        const QSignalBlocker block(combo);
        combo->clear();
        for (int n = 0; n < kEqualizerPresets; ++n)
            if (player.SetEqualizer3(1, n, 0) == kZr5sDeviceKind) combo->addItem(QString::number(n));
        if (combo->count() > 0) combo->setCurrentIndex(0);
    }
    const bool any = combo->count() > 0;
    combo->setEnabled(any);
    m_zr5sBar->Dvx()->setEnabled(any);
}

void CMainFrame::AddZr5sViewItem()
{
    // Appended to the third popup (View) of both menus.
    const std::string text = DlgText(str::kMenuZr5sControlBar).toStdString();
    for (CMenuResource* menu : {&m_frameMenu, &m_docMenu}) {
        if (menu->Popups().size() < 3 || menu->HasItem(cmd::kViewZr5sControlBar)) continue;
        CMenuItem item;
        item.kind = CMenuItem::kCommand;
        item.id = cmd::kViewZr5sControlBar;
        item.text = text;
        menu->Popups()[2].children.push_back(item);
    }
}

void CMainFrame::OnZr5sDvx()
{
    if (!m_zr5sBar) return;
    m_pPlayer->GetSoundPlayer().SetEqualizer3(3, m_zr5sBar->Dvx()->isChecked() ? 1 : 0, 0);
    OnZr5sEqualizer();
}

void CMainFrame::OnZr5sEqualizer()
{
    if (!m_zr5sBar) return;
    const QString text = m_zr5sBar->Equalizer()->currentText();
    if (!text.isEmpty()) m_pPlayer->GetSoundPlayer().SetEqualizer3(2, text.toInt(), 0);
}

void CMainFrame::ReapplyDvxSwitch()
{
    if (!m_zr5sBar) return;
    if (m_pPlayer->GetSoundPlayer().QueryDeviceInfo() == kZr5sDeviceKind) OnZr5sDvx();
}
