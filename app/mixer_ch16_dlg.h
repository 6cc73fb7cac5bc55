#pragma once
#include "app/mixer_dlg.h"

// The 16-channel mixer of chip modes 2, 3 and 5. Columns of channels the
// song does not use stay disabled; the GV channel is labelled "GV" while it
// sings. Its channels' controls are made when it first shows (or one is
// asked for): what they show is the song's, whenever they are made.
class CMixerCh16Dlg : public CMixerBase {
    Q_OBJECT
public:
    explicit CMixerCh16Dlg(CKwtApp& app, QWidget* parent = nullptr);

    void Refresh() override;
    void Apply() override;
    void EnableChannels(bool on) override;

    QLabel* Label(int ch) const
    {
        Channels();
        return m_label[std::size_t(ch)];
    }

protected:
    void OnChannelsMade() override;
    void OnVolumeEditLeft(int ch) override;
    void OnSoloClicked(int ch) override;

private:
    void EnableColumns();
    std::array<bool, 16> m_used{};
};
