/*
 * Lets the user mute, solo and set the volume of a song's channels, and shows their bank and
 * program. The controls are made late, on first show or first access; until then CMixerDlg gathers
 * refreshes and resets in m_shown and hands them over once the controls exist. A change runs from
 * a control through Apply into the document, and Refresh brings the document's state back into the
 * controls. m_filling marks that way back, so that values set by code do not start another Apply.
 */
#include "app/mixer_dlg.h"

#include "app/dialog_support.h"
#include "app/kwt_app.h"
#include "app/main_frame.h"
#include "app/song_dialog_ids.h"
#include "core/services/app_services.h"
#include "core/document/zr1_doc.h"
#include "strings/string_ids.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <algorithm>

namespace {

// Rows of the mixer grid.
enum Row { kRowLabel, kRowMsb, kRowLsb, kRowProgram, kRowSlider, kRowVolume, kRowMute, kRowSolo };

} // namespace

CMixerBase::CMixerBase(CKwtApp& app, QWidget* parent, int channels, const Ids& ids, const char* runtimeClass)
    : QDialog(parent), m_app(app), m_ids(ids), m_channels(channels)
{
    SetCtrlId(this, ids.dialog);
    setProperty("sqRuntimeClass", QString::fromLatin1(runtimeClass));
    setWindowTitle(DlgText(str::kMixerTitle));
    setModal(false);
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(2);
    // Created hidden where the profile last had it.
    m_app.RestoreWindowPlacement(this, 0, 0, 0, 0, 0);
}

void CMixerBase::MakeChannels()
{
    // The flag goes up before any control exists: OnChannelsMade can reach the controls through
    // Mute() and Slider(), and with the flag still down Channels() would start making them a
    // second time.
    if (m_hasChannels) return;
    m_hasChannels = true;
    const Ids& ids = m_ids;
    const int channels = m_channels;
    auto* grid = static_cast<QGridLayout*>(layout());
    grid->addWidget(MakeLabel(this, str::kMixerBankMsb), kRowMsb, 0);
    grid->addWidget(MakeLabel(this, str::kMixerBankLsb), kRowLsb, 0);
    grid->addWidget(MakeLabel(this, str::kMixerProgram), kRowProgram, 0);
    grid->addWidget(MakeLabel(this, str::kMixerVolume), kRowVolume, 0);
    grid->addWidget(MakeLabel(this, str::kMixerMute), kRowMute, 0);
    grid->addWidget(MakeLabel(this, str::kMixerSolo), kRowSolo, 0);
    auto readOnly = [this](int id) {
        auto* e = MakeCtrl<QLineEdit>(this, id);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setMaximumWidth(40);
        FitValueField(e, QStringLiteral("000"));
        return e;
    };
    for (int ch = 0; ch < channels; ++ch) {
        const int col = ch + 1;
        auto* label = new QLabel(this);
        if (ids.label >= 0) SetCtrlId(label, ids.label + ch);
        label->setAlignment(Qt::AlignCenter);
        m_label.push_back(label);
        m_bankMsb.push_back(readOnly(ids.bankMsb + ch));
        m_bankLsb.push_back(readOnly(ids.bankLsb + ch));
        m_program.push_back(readOnly(ids.program + ch));
        auto* slider = MakeCtrl<QSlider>(this, ids.slider + ch);
        slider->setOrientation(Qt::Vertical);
        slider->setRange(0, 127);
        slider->setTickInterval(8);
        slider->setTickPosition(QSlider::TicksRight);
        // Position 0 (loudest) at the top; the up key moves towards it.
        slider->setInvertedAppearance(true);
        slider->setInvertedControls(true);
        slider->setMinimumHeight(100);
        m_slider.push_back(slider);
        auto* volume = MakeCtrl<QLineEdit>(this, ids.volume + ch);
        volume->setMaxLength(3);
        volume->setMaximumWidth(40);
        FitValueField(volume, QStringLiteral("000"));
        volume->installEventFilter(this);
        m_volume.push_back(volume);
        auto* mute = MakeCtrl<QCheckBox>(this, ids.mute + ch);
        auto* solo = MakeCtrl<QCheckBox>(this, ids.solo + ch);
        m_mute.push_back(mute);
        m_solo.push_back(solo);
        grid->addWidget(label, kRowLabel, col);
        grid->addWidget(m_bankMsb.back(), kRowMsb, col);
        grid->addWidget(m_bankLsb.back(), kRowLsb, col);
        grid->addWidget(m_program.back(), kRowProgram, col);
        grid->addWidget(slider, kRowSlider, col, Qt::AlignHCenter);
        grid->addWidget(volume, kRowVolume, col);
        grid->addWidget(mute, kRowMute, col, Qt::AlignHCenter);
        grid->addWidget(solo, kRowSolo, col, Qt::AlignHCenter);

        // QCheckBox emits clicked for clicks and not for setChecked, so filling the checks does
        // not end up here.
        connect(mute, &QCheckBox::clicked, this, [this] {
            if (!m_filling) Apply();
        });
        connect(solo, &QCheckBox::clicked, this, [this, ch] {
            if (!m_filling) OnSoloClicked(ch);
        });
        // Unlike clicked, valueChanged also fires when code moves the slider, so the m_filling
        // test is what keeps a refresh from writing to the song. Position 27 puts 100 into the
        // edit.
        connect(slider, &QSlider::valueChanged, this, [this, ch](int position) {
            if (m_filling) return;
            m_volume[std::size_t(ch)]->setText(QString::number(127 - position));
            Apply();
        });
    }
    OnChannelsMade();
}

// QWidget's show() and hide() both come through here, so the controls exist before the dialog is
// laid out for its first show.
void CMixerBase::setVisible(bool visible)
{
    if (visible) MakeChannels();
    QDialog::setVisible(visible);
}

// The placement is saved only when the mixer was shown this session
// (CKwtApp::SaveWindowPlacement): one made hidden at start and never opened
// keeps the place the user last gave it.
CMixerBase::~CMixerBase() { m_app.SaveWindowPlacement(this); }

void CMixerBase::Reset()
{
    // Controls not made yet are made in this state.
    if (!HasChannels()) return;
    m_filling = true;
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        SetSoloChecked(ch, false);
        SetEntryTexts(ch, QString(), QString(), QString());
    }
    m_filling = false;
}

// Gives 0 for empty text, for text that does not start with a number and for "-5", and 127 for
// "200".
int CMixerBase::ClampedVolume(const QString& text)
{
    // Read as a signed number, as far as it goes ("-5", "12x" -> 12).
    const QString t = text.trimmed();
    int n = 0;
    bool negative = false;
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
    // The loop stops once n reaches 100000, so n is at most 999999 and cannot overflow however
    // long the text is.
    for (; i < t.size() && t[i].isDigit() && n < 100000; ++i) n = n * 10 + t[i].digitValue();
    return std::clamp(negative ? -n : n, 0, 127);
}

// Text "200" becomes 127 and moves the slider to 0. m_filling keeps that move from calling Apply,
// which is left to the caller. The flag is down afterwards, so code that is itself filling has to
// raise it again.
void CMixerBase::TakeVolumeEdit(int ch)
{
    const int v = ClampedVolume(m_volume[std::size_t(ch)]->text());
    m_filling = true;
    m_volume[std::size_t(ch)]->setText(QString::number(v));
    m_slider[std::size_t(ch)]->setValue(127 - v);
    m_filling = false;
}

void CMixerBase::OnOK()
{
    MakeChannels();
    // Every edit is taken before the one Apply: in CMixerDlg, Apply reads the sliders and its
    // refresh rewrites all edits, so a text not taken by then would be lost.
    for (int ch = 0; ch < ChannelCount(); ++ch) TakeVolumeEdit(ch);
    Apply();
}

bool CMixerBase::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Handled here and not passed on, so the key reaches neither the edit nor QDialog's
        // default button handling.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OnOK();
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut && !m_filling) {
        for (std::size_t ch = 0; ch < m_volume.size(); ++ch)
            if (watched == m_volume[ch]) {
                // A focus leaving with the window (hidden, closed) still
                // takes the edit.
                if (m_app.GetDocument()) OnVolumeEditLeft(int(ch));
                break;
            }
    }
    return QDialog::eventFilter(watched, event);
}

void CMixerBase::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnOK();
        return;
    }
    QDialog::keyPressEvent(event); // Escape hides
}

// The value 255 puts the slider at 27. Setting the slider fires valueChanged, so the caller raises
// m_filling first, as ShowShown does.
void CMixerBase::ShowVolume(int ch, int volume)
{
    const int shown = volume == 255 ? 100 : std::clamp(volume, 0, 127);
    m_volume[std::size_t(ch)]->setText(QString::number(shown));
    m_slider[std::size_t(ch)]->setValue(127 - shown);
}

void CMixerBase::SetEntryTexts(int ch, const QString& msb, const QString& lsb, const QString& program)
{
    m_bankMsb[std::size_t(ch)]->setText(msb);
    m_bankLsb[std::size_t(ch)]->setText(lsb);
    m_program[std::size_t(ch)]->setText(program);
}

// The table set with SetChannelTable wins over the song; only without it are the document's values
// read, each narrowed to 8 bits.
MixerChannelEntry CMixerBase::EntryOf(const CZR1Doc& doc, int ch) const
{
    if (m_table) return (*m_table)[std::size_t(ch)];
    MixerChannelEntry e;
    e.bankMsb = std::uint8_t(doc.GetChannelBankMSB(ch));
    e.bankLsb = std::uint8_t(doc.GetChannelBankLSB(ch));
    e.program = std::uint8_t(doc.GetChannelProgram(ch));
    return e;
}

// m_fillingMadeChannels overrides the transport. Without a main frame the transport counts as
// stopped.
bool CMixerBase::FollowingPlayback() const
{
    if (m_fillingMadeChannels) return false;
    CMainFrame* frame = m_app.GetMainFrame();
    return frame && !frame->IsStopped();
}

void CMixerBase::SetMuteChecked(int ch, bool on) { m_mute[std::size_t(ch)]->setChecked(on); }
void CMixerBase::SetSoloChecked(int ch, bool on) { m_solo[std::size_t(ch)]->setChecked(on); }

// ---------------------------------------------------------------------------
// The 4-channel mixer

CMixerDlg::CMixerDlg(CKwtApp& app, QWidget* parent)
    : CMixerBase(app, parent, 4,
                 Ids{ctl::kMixerDlg, ctl::kMixerMuteFirst, ctl::kMixerSoloFirst, ctl::kMixerVolumeFirst,
                     ctl::kMixerSliderFirst, ctl::kMixerBankMsbFirst, ctl::kMixerBankLsbFirst,
                     ctl::kMixerProgramFirst, -1},
                 InfoOf(SongDialog::kMixer).runtimeClass)
{
}

void CMixerDlg::OnChannelsMade()
{
    for (int ch = 0; ch < 4; ++ch) m_label[std::size_t(ch)]->setText(QString::number(ch + 1));
    // What the refreshes, resets and the transport left while there were no
    // controls, as the controls would show it had they been there.
    ShowShown(true);
    if (m_enabledSet) EnableControls();
}

// The base class returns early while there are no controls, so the cleared texts and the set solos
// also go into m_shown, ready for controls made later. Mutes and volumes stay until the next
// Refresh.
void CMixerDlg::Reset()
{
    CMixerBase::Reset();
    for (auto& texts : m_shown.entry) texts = {};
    m_shown.solo.fill(true);
    if (HasChannels())
        for (int ch = 0; ch < 4; ++ch) SetSoloChecked(ch, true);
}

// Reads the song into m_shown and settles the solos, then updates the controls if they exist.
// Without a song, or during playback, m_shown keeps its former values.
void CMixerDlg::Refresh()
{
    CZR1Doc* doc = m_app.GetDocument();
    if (!doc || FollowingPlayback()) return;
    int muted = 0;
    for (int ch = 0; ch < 4; ++ch) {
        const auto c = std::size_t(ch);
        m_shown.mute[c] = doc->GetChannelMute(ch) != 0;
        if (m_shown.mute[c]) ++muted;
        m_shown.volume[c] = doc->GetChannelVolume(ch);
        const MixerChannelEntry e = EntryOf(*doc, ch);
        m_shown.entry[c] = {QString::number(e.bankMsb), QString::number(e.bankLsb), QString::number(e.program)};
    }
    m_shown.volumeShown = true;
    // The one channel left heard keeps its solo; every other solo goes.
    for (int ch = 0; ch < 4; ++ch) {
        // With mutes 1, 1, 0, 1 muted is 3, so channel 2 keeps its solo while 0, 1 and 3 lose
        // theirs. With all four heard or all four muted no channel is skipped and every solo is
        // cleared.
        if (!m_shown.mute[std::size_t(ch)] && muted == 3) continue;
        if (HasChannels()) {
            m_filling = true;
            SetSoloChecked(ch, false);
            m_filling = false;
        } else {
            m_shown.solo[std::size_t(ch)] = false;
        }
    }
    if (HasChannels()) ShowShown(false);
}

// ShowVolume moves sliders, hence m_filling around the loop. Before the first Refresh volumeShown
// is false and the volumes are left out; the zeros in m_shown.volume would otherwise show as real
// volumes.
void CMixerDlg::ShowShown(bool solos)
{
    m_filling = true;
    for (int ch = 0; ch < 4; ++ch) {
        const auto c = std::size_t(ch);
        SetMuteChecked(ch, m_shown.mute[c]);
        if (solos) SetSoloChecked(ch, m_shown.solo[c]);
        if (m_shown.volumeShown) ShowVolume(ch, m_shown.volume[c]);
        SetEntryTexts(ch, m_shown.entry[c][0], m_shown.entry[c][1], m_shown.entry[c][2]);
    }
    m_filling = false;
}

// The volume comes from the slider, so an edit's text counts only after TakeVolumeEdit has moved
// the slider. The closing Refresh clears the solos unless exactly one channel is heard.
void CMixerDlg::Apply()
{
    CZR1Doc* doc = m_app.GetDocument();
    if (!doc) return;
    for (int ch = 0; ch < 4; ++ch) {
        doc->SetChannelMute(ch, Mute(ch)->isChecked() ? 1 : 0);
        doc->SetChannelVolume(ch, 127 - Slider(ch)->value());
    }
    doc->SetModified(0);
    ::MainFrame().UpdateVoiceViews();
    Refresh();
}

void CMixerDlg::EnableChannels(bool on)
{
    // Kept even without controls, because OnChannelsMade applies it to those made later.
    m_enabled = on;
    m_enabledSet = true;
    if (HasChannels()) EnableControls();
}

void CMixerDlg::EnableControls()
{
    for (int ch = 0; ch < 4; ++ch)
        for (QWidget* w : {static_cast<QWidget*>(Mute(ch)), static_cast<QWidget*>(Solo(ch)),
                           static_cast<QWidget*>(Volume(ch)), static_cast<QWidget*>(Slider(ch))})
            w->setEnabled(m_enabled);
}

void CMixerDlg::OnVolumeEditLeft(int ch)
{
    TakeVolumeEdit(ch);
    Apply();
}

// A solo is carried out through mutes: soloing channel 2 gives mutes 1, 1, 0, 1 and ending it
// gives 0, 0, 0, 0. Mutes set by hand before are overwritten either way.
void CMixerDlg::OnSoloClicked(int k)
{
    const bool soloed = Solo(k)->isChecked();
    m_filling = true;
    for (int ch = 0; ch < 4; ++ch) {
        if (ch == k) {
            SetMuteChecked(ch, false);
            continue;
        }
        SetSoloChecked(ch, false);
        SetMuteChecked(ch, soloed);
    }
    m_filling = false;
    Apply();
    // The song knows solos only as mutes: the clicked solo stays shown.
    m_filling = true;
    SetSoloChecked(k, soloed);
    m_filling = false;
}
