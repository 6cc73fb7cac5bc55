/*
 * Shows the mute, solo, volume, bank and program of the song's 16 channels and writes mutes and
 * volumes back. Refresh fills the widgets from the document, and Apply goes the other way and ends
 * with a Refresh. Solo is not stored in the document: it lives in the check boxes and takes effect
 * as mutes on the other channels. EnableColumns combines the dialog's overall switch with m_used,
 * which Refresh keeps up to date.
 */
#include "app/mixer_ch16_dlg.h"

#include "app/dialog_support.h"
#include "app/kwt_app.h"
#include "app/main_frame.h"
#include "app/song_dialog_ids.h"
#include "core/services/app_services.h"
#include "core/document/zr1_doc.h"
#include "strings/string_ids.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

CMixerCh16Dlg::CMixerCh16Dlg(CKwtApp& app, QWidget* parent)
    : CMixerBase(app, parent, 16,
                 Ids{ctl::kMixer16Dlg, ctl::kMixer16MuteFirst, ctl::kMixer16SoloFirst, ctl::kMixer16VolumeFirst,
                     ctl::kMixer16SliderFirst, ctl::kMixer16BankMsbFirst, ctl::kMixer16BankLsbFirst,
                     ctl::kMixer16ProgramFirst, ctl::kMixer16LabelFirst},
                 InfoOf(SongDialog::kMixerCh16).runtimeClass)
{
}

void CMixerCh16Dlg::OnChannelsMade()
{
    for (int ch = 0; ch < 16; ++ch) m_label[std::size_t(ch)]->setText(DlgText(str::kMixerChannel, ch + 1));
    // EnableChannels may have been called before the widgets existed. Its state is applied here
    // because Refresh returns early without a document.
    if (m_enabledSet) EnableColumns();
    // The refreshes before had nothing to fill: the song's state now, even
    // while it plays (no solo is ever set without the dialog shown).
    m_fillingMadeChannels = true;
    Refresh();
    m_fillingMadeChannels = false;
}

void CMixerCh16Dlg::Refresh()
{
    CZR1Doc* doc = m_app.GetDocument();
    if (!doc || !HasChannels() || FollowingPlayback()) return;
    // Set only after the early returns, so none of them can leave it on.
    m_filling = true;
    int muted = 0;
    for (int ch = 0; ch < 16; ++ch) {
        const bool mute = doc->GetChannelMute(ch) != 0;
        SetMuteChecked(ch, mute);
        if (mute) {
            SetSoloChecked(ch, false);
            ++muted;
        }
    }
    const bool gvSings = m_app.IsGVOn() && doc->GetGvScriptSet().GetType() == 1;
    // -1 matches no channel when the GV does not sing.
    const int gvChannel = gvSings ? int(doc->GetGvScriptSet().GetChannel()) : -1;
    for (int ch = 0; ch < 16; ++ch) {
        // Exactly 15 mutes leave one open channel, which may keep its solo tick. With any other
        // count no solo can hold, so all ticks go.
        if (muted != 15) SetSoloChecked(ch, false);
        ShowVolume(ch, doc->GetChannelVolume(ch));
        m_used[std::size_t(ch)] = doc->ChannelHasNotes(ch) != 0;
        if (ch == gvChannel || !m_used[std::size_t(ch)]) {
            SetEntryTexts(ch, QString(), QString(), QString());
        } else {
            const MixerChannelEntry e = EntryOf(*doc, ch);
            // The program is shown from the application's origin: with an origin of 1, program 0
            // reads as 1.
            SetEntryTexts(ch, QString::number(e.bankMsb), QString::number(e.bankLsb),
                          QString::number(e.program + m_app.GetOriginPch()));
        }
        m_label[std::size_t(ch)]->setText(ch == gvChannel ? DlgText(str::kMixerGv)
                                                          : DlgText(str::kMixerChannel, ch + 1));
    }
    EnableColumns();
    m_filling = false;
}

void CMixerCh16Dlg::Apply()
{
    CZR1Doc* doc = m_app.GetDocument();
    if (!doc) return;
    for (int ch = 0; ch < 16; ++ch) {
        doc->SetChannelMute(ch, Mute(ch)->isChecked() ? 1 : 0);
        // Only a moved slider or a typed number changes the volume: an
        // unset volume (shown as 100) stays unset.
        const int volume = 127 - Slider(ch)->value();
        const int stored = doc->GetChannelVolume(ch);
        // 255 stands for an unset volume. With the slider at 27 the volume is 100, equal to what
        // is shown, so nothing is stored; at 20 it is 107 and is written.
        const int shown = stored == 255 ? 100 : stored;
        if (volume != shown) doc->SetChannelVolume(ch, volume);
    }
    doc->SetModified(0);
    ::MainFrame().UpdateVoiceViews();
    Refresh();
}

// Can be called before the channels are made: the state is kept and OnChannelsMade applies it.
void CMixerCh16Dlg::EnableChannels(bool on)
{
    m_enabled = on;
    m_enabledSet = true;
    if (HasChannels()) EnableColumns();
}

void CMixerCh16Dlg::EnableColumns()
{
    for (int ch = 0; ch < 16; ++ch) {
        // A channel without notes stays disabled even when the dialog as a whole is enabled.
        const bool on = m_enabled && m_used[std::size_t(ch)];
        for (QWidget* w : {static_cast<QWidget*>(Mute(ch)), static_cast<QWidget*>(Solo(ch)),
                           static_cast<QWidget*>(Volume(ch)), static_cast<QWidget*>(Slider(ch)),
                           static_cast<QWidget*>(m_bankMsb[std::size_t(ch)]),
                           static_cast<QWidget*>(m_bankLsb[std::size_t(ch)]),
                           static_cast<QWidget*>(m_program[std::size_t(ch)]), static_cast<QWidget*>(Label(ch))})
            w->setEnabled(on);
    }
}

void CMixerCh16Dlg::OnVolumeEditLeft(int)
{
    // Apply reads the sliders and not the edit fields, so the typed values of all channels are
    // taken in first.
    for (int ch = 0; ch < 16; ++ch) TakeVolumeEdit(ch);
    Apply();
}

void CMixerCh16Dlg::OnSoloClicked(int)
{
    int solos = 0;
    for (int ch = 0; ch < 16; ++ch) solos += Solo(ch)->isChecked() ? 1 : 0;
    m_filling = true;
    if (solos > 1) {
        // The earlier solo is the channel that is not muted; the channel
        // just clicked was muted by it.
        for (int ch = 0; ch < 16; ++ch)
            if (!Mute(ch)->isChecked()) SetSoloChecked(ch, false);
    }
    bool any = false;
    for (int ch = 0; ch < 16; ++ch) any = any || Solo(ch)->isChecked();
    // One solo mutes the other 15, the count at which the Refresh in Apply leaves the tick alone.
    // With no solo left every mute is cleared, those set by hand included.
    for (int ch = 0; ch < 16; ++ch) SetMuteChecked(ch, any && !Solo(ch)->isChecked());
    m_filling = false;
    Apply();
}
