#pragma once
#include "app/transport.h"
#include "core/services/editor_view_services.h"

#include <QDialog>

#include <cstdint>

class CKwtApp;
class CNumberEdit;
class CUpDownButtons;
class QComboBox;
class QPushButton;
class QRadioButton;

// "Velocity Change": rescales the velocities of the song's notes by a
// percentage (50..200) or a velocity curve, for one channel, the
// stream-PCM track or all. Modeless; the main frame creates it hidden,
// shows and hides it, and the model refills its channel list when the mode
// setting or the GV channel changes. OK and Cancel hide it.
class CVelocityChangeDlg : public QDialog, public IVelocityChangeDlg, public ITransportView {
    Q_OBJECT
public:
    static constexpr int kChannelStm = 16;
    static constexpr int kChannelAll = 255;

    explicit CVelocityChangeDlg(CKwtApp& app, QWidget* parent = nullptr);

    // IVelocityChangeDlg
    void FillChannelCombo(int modeSetting) override;

    // Rate 100, all channels, the same as the last OK values, mode setting 0.
    void Reset();
    // Enables the controls while the main frame allows editing (Cancel
    // always); the transport calls it when play starts or ends.
    void UpdateControlStates();
    // ITransportView: Play and Stop decide again (the frame's state holds).
    void EnableEditControls(bool) override { UpdateControlStates(); }

    int GetRate() const { return m_rate; }
    int GetChannelCode() const { return m_channel; }
    int GetModeSetting() const { return m_modeSetting; }
    // The channel code of the list's selection (255 without one), and the
    // selection of a code.
    int SelectedChannelCode() const;
    void SelectChannelCode(int code);

    void accept() override; // OK
    void reject() override; // Cancel

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool EditingAllowed() const;
    bool GvSkipsChannel(int& gvChannel) const;
    void OnRateText();
    void OnSpin(int direction);
    void ClampRate();
    void ShowRate();
    void UpdateRadioStates();
    void UpdateOkState();
    void FocusNext(QWidget* from);

    CKwtApp& m_app;
    int m_rate = 100;
    int m_channel = kChannelAll;
    int m_lastRate = 100;
    int m_lastChannel = kChannelAll;
    int m_modeSetting = 0;
    int m_stmIndex = -1;
    int m_allIndex = -1;
    bool m_showingRate = false;

    QComboBox* m_channelList;
    QRadioButton* m_rateRadio;
    QRadioButton* m_curveRadio;
    CNumberEdit* m_rateEdit;
    CUpDownButtons* m_spin;
    QComboBox* m_curveList;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
