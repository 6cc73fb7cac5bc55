// The main frame's song dialogs: the two mixers, the Velocity Change dialog
// and Edit Information, made hidden with the frame and only shown and hidden
// after that.
#include "app/command_ids.h"
#include "app/information_dlg.h"
#include "app/kwt_app.h"
#include "app/main_frame.h"
#include "app/mixer_ch16_dlg.h"
#include "app/mld_info_dlg.h"
#include "app/profile_values.h"
#include "app/velocity_change_dlg.h"
#include "core/services/app_services.h"
#include "core/services/chip_profile.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"

using namespace settings;

// ---------------------------------------------------------------------------
// The song's dialogs: mixers, Velocity Change, Edit Information

void CMainFrame::CreateSongDialogs()
{
    // A batch run never shows its window: the hidden dialogs would only load
    // fonts. Everything that reaches them checks for their absence.
    if (m_app.IsBatchMode()) return;
    auto* mixer = new CMixerDlg(m_app, this);
    auto* mixer16 = new CMixerCh16Dlg(m_app, this);
    mixer->SetChannelTable(&m_mixerTable);
    mixer16->SetChannelTable(&m_mixerTable);
    auto* velocity = new CVelocityChangeDlg(m_app, this);
    velocity->FillChannelCombo(::App().GetProfileInt(kSectionSetting, "ZR-3_ModeSetting", 0));
    velocity->hide();
    m_dialogs[std::size_t(SongDialog::kMixer)] = mixer;
    m_dialogs[std::size_t(SongDialog::kMixerCh16)] = mixer16;
    m_dialogs[std::size_t(SongDialog::kVelocityChange)] = velocity;
}

CMixerDlg* CMainFrame::GetMixer() const { return qobject_cast<CMixerDlg*>(GetSongDialog(SongDialog::kMixer)); }

CMixerCh16Dlg* CMainFrame::GetMixerCh16() const
{
    return qobject_cast<CMixerCh16Dlg*>(GetSongDialog(SongDialog::kMixerCh16));
}

CVelocityChangeDlg* CMainFrame::GetVelocityChangeWindow() const
{
    return qobject_cast<CVelocityChangeDlg*>(GetSongDialog(SongDialog::kVelocityChange));
}

IVelocityChangeDlg* CMainFrame::GetVelocityChangeDlg() { return GetVelocityChangeWindow(); }

CMixerBase* CMainFrame::MixerOfChipMode() const
{
    const chip::Profile& row = m_app.GetChipProfile();
    if (!row.IsKnown()) return nullptr;
    if (row.sixteenChannelMixer) return GetMixerCh16();
    return GetMixer();
}

void CMainFrame::CopyMixerChannelTable()
{
    const CZR1Doc* doc = m_app.GetDocument();
    if (!doc) return;
    for (int ch = 0; ch < m_nChannels && ch < 16; ++ch) {
        MixerChannelEntry& e = m_mixerTable[std::size_t(ch)];
        e.bankMsb = std::uint8_t(doc->GetChannelBankMSB(ch));
        e.bankLsb = std::uint8_t(doc->GetChannelBankLSB(ch));
        e.program = std::uint8_t(doc->GetChannelProgram(ch));
    }
}

void CMainFrame::OnWindowEditInformation()
{
    CZR1Doc* doc = m_app.GetDocument();
    if (!doc || !chip::IsZr35(m_app.GetZRMode()) || !IsStopped()) return;
    const ContentsClass cc = m_app.GetContentsClass();
    if (contents::IsMelodyClass(cc)) {
        CMldInfoDlg dlg(m_app, *doc, this);
        dlg.DoModal();
    } else if (contents::IsClass1To8(cc)) {
        CInformationDlg dlg(m_app, *doc, this);
        dlg.DoModal();
    }
}

void CMainFrame::BuildSongDialogCommands()
{
    using namespace cmd;
    m_commands.On(kWindowMixer, [this] {
        CMixerBase* mixer = HasDocument() ? MixerOfChipMode() : nullptr;
        if (!mixer) return;
        if (mixer->isVisible()) {
            mixer->hide();
            return;
        }
        mixer->Refresh();
        mixer->show();
        mixer->raise();
    });
    m_commands.OnUpdate(kWindowMixer, [this](CCmdUI& ui) {
        const ContentsClass cc = m_app.GetContentsClass();
        bool enabled = HasDocument();
        if (chip::IsZr35(m_app.GetZRMode()) && (cc == contents::kClass4 || cc == contents::kClass6)) enabled = false;
        ui.Enable(enabled);
        CMixerBase* mixer = MixerOfChipMode();
        ui.SetCheck(mixer && mixer->isVisible());
    });

    m_commands.On(kWindowVelocityChange, [this] {
        CVelocityChangeDlg* dlg = GetVelocityChangeWindow();
        if (!dlg || !HasDocument() || !chip::IsZr35(m_app.GetZRMode())) return;
        if (dlg->isVisible()) dlg->hide();
        else {
            dlg->show();
            dlg->raise();
        }
    });
    m_commands.OnUpdate(kWindowVelocityChange, [this](CCmdUI& ui) {
        const ChipMode mode = m_app.GetZRMode();
        const bool doc = HasDocument();
        ui.Enable((mode == chip::kZr3 && doc && m_app.GetContentsClass() != contents::kClass4) || (mode == chip::kZr5 && doc));
        CVelocityChangeDlg* dlg = GetVelocityChangeWindow();
        ui.SetCheck(dlg && dlg->isVisible());
    });

    m_commands.On(kWindowEditInformation, [this] { OnWindowEditInformation(); });
    // Enabled where it opens a dialog: the information of chip modes 1 and
    // 2 and of contents class 9 has none. A playing song refuses the
    // dialog's OK: the command is greyed then, as the song's other edits.
    m_commands.OnUpdate(kWindowEditInformation, [this](CCmdUI& ui) {
        const ContentsClass cc = m_app.GetContentsClass();
        ui.Enable(HasDocument() && chip::IsZr35(m_app.GetZRMode()) && IsStopped() &&
                  (contents::IsMelodyClass(cc) || contents::IsClass1To8(cc)));
    });
}
