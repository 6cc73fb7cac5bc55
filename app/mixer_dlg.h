#pragma once
#include "app/transport.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <vector>

class CKwtApp;
class CZR1Doc;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;

// Bank MSB, bank LSB and program of a channel as the main frame copies them
// for the mixers.
struct MixerChannelEntry {
    std::uint8_t bankMsb = 0;
    std::uint8_t bankLsb = 0;
    std::uint8_t program = 0;
};
using MixerChannelTable = std::array<MixerChannelEntry, 16>;

// What the two "Mixer" dialogs share: per channel a mute and a solo check,
// a vertical volume slider (top loud: its position is 127 - volume) with
// a volume edit, and read-only bank and program fields. They change the
// song's channel mutes and volumes only; the song is the truth, the
// dialogs show it again after each change. Enter applies the volume edits
// and never closes the dialog. Both live as long as the main frame and are
// only shown or hidden.
class CMixerBase : public QDialog, public ITransportView {
    Q_OBJECT
public:
    // ITransportView: the channels follow the transport (editable only
    // while nothing plays).
    void EnableEditControls(bool enable) override { EnableChannels(enable); }

    // The controls' ids: the first of each row, one per channel after it.
    struct Ids {
        int dialog, mute, solo, volume, slider, bankMsb, bankLsb, program, label;
    };

    // The channel table the main frame keeps (null: the song's own values).
    void SetChannelTable(const MixerChannelTable* table) { m_table = table; }
    int ChannelCount() const { return m_channels; }

    // Reloads every control from the song (nothing without one).
    virtual void Refresh() = 0;
    // Writes mutes and volumes into the song, then shows it again.
    virtual void Apply() = 0;
    // Enables or disables every channel's controls (disabled while playing).
    virtual void EnableChannels(bool on) = 0;
    // Back to the state after construction: no solos, nothing shown.
    virtual void Reset();

    // A channel's controls (made first when they are not yet).
    QCheckBox* Mute(int ch) const { return Channels().m_mute[std::size_t(ch)]; }
    QCheckBox* Solo(int ch) const { return Channels().m_solo[std::size_t(ch)]; }
    QLineEdit* Volume(int ch) const { return Channels().m_volume[std::size_t(ch)]; }
    QSlider* Slider(int ch) const { return Channels().m_slider[std::size_t(ch)]; }
    // Whether the channels' controls are made yet.
    bool HasChannels() const { return m_hasChannels; }

    void setVisible(bool visible) override;

    // A volume edit's text as a signed number within 0..127.
    static int ClampedVolume(const QString& text);

protected:
    // Makes the dialog hidden where the profile last had it; the channels'
    // controls are made by MakeChannels, at the latest before it first
    // shows or when one of them is asked for.
    CMixerBase(CKwtApp& app, QWidget* parent, int channels, const Ids& ids, const char* runtimeClass);
    ~CMixerBase() override;

    void MakeChannels();
    // The made controls' own part of a mixer (texts, first states).
    virtual void OnChannelsMade() {}
    const CMixerBase& Channels() const
    {
        // Making the controls changes what the dialog holds, not what it
        // shows: a const look may make them.
        if (!m_hasChannels) const_cast<CMixerBase*>(this)->MakeChannels();
        return *this;
    }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // Takes an edited volume: clamped, shown again, slider moved.
    void TakeVolumeEdit(int ch);
    virtual void OnVolumeEditLeft(int ch) = 0;
    virtual void OnSoloClicked(int ch) = 0;
    // OK (Enter): every volume edit taken, then applied.
    void OnOK();
    // Shows a volume in the edit and the slider (255, unset, as 100).
    void ShowVolume(int ch, int volume);
    void SetEntryTexts(int ch, const QString& msb, const QString& lsb, const QString& program);
    MixerChannelEntry EntryOf(const CZR1Doc& doc, int ch) const;
    // Mutes of the song into the checks (no signals).
    void SetMuteChecked(int ch, bool on);
    void SetSoloChecked(int ch, bool on);
    // While playback follows the position a refresh has nothing to show
    // (the level indicators are not built).
    bool FollowingPlayback() const;

    CKwtApp& m_app;
    const MixerChannelTable* m_table = nullptr;
    bool m_enabled = true;
    // EnableChannels was called: controls made later take its state.
    bool m_enabledSet = false;
    bool m_filling = false;
    // Controls made late show the song even while it plays.
    bool m_fillingMadeChannels = false;
    std::vector<QCheckBox*> m_mute, m_solo;
    std::vector<QLineEdit*> m_volume, m_bankMsb, m_bankLsb, m_program;
    std::vector<QSlider*> m_slider;
    std::vector<QLabel*> m_label;

private:
    const Ids m_ids;
    const int m_channels;
    bool m_hasChannels = false;
};

// The 4-channel mixer of chip mode 1.
class CMixerDlg : public CMixerBase {
    Q_OBJECT
public:
    explicit CMixerDlg(CKwtApp& app, QWidget* parent = nullptr);

    void Refresh() override;
    void Apply() override;
    void EnableChannels(bool on) override;
    void Reset() override;

protected:
    void OnChannelsMade() override;
    void OnVolumeEditLeft(int ch) override;
    void OnSoloClicked(int ch) override;

private:
    // What the last refresh gave the channels. Until the controls are made
    // the solos live here too: a refresh clears the solos of muted channels
    // (all of them unless exactly one channel is heard), so what a solo
    // shows depends on every refresh before; the controls, once made, take
    // it over.
    struct Shown {
        std::array<bool, 4> mute{};
        std::array<bool, 4> solo{true, true, true, true};
        std::array<int, 4> volume{};
        bool volumeShown = false;
        std::array<std::array<QString, 3>, 4> entry;
    };
    // Gives the made controls what `m_shown` holds (the solos when `solos`).
    void ShowShown(bool solos);
    void EnableControls();

    Shown m_shown;
};
