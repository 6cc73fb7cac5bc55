#pragma once
#include "core/services/modes.h"

#include <QDialog>

#include <array>
#include <string>
#include <vector>

class CKwtApp;
class CMainFrame;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The Preference dialogs of the Option menu: the profile's "Setting" values,
// written back and applied to the running program on OK. Both are modal and
// live for one DoModal. A device that cannot be set up again on OK (or an
// error while OK applies the values) closes the dialog with GetFailure() set:
// the caller ends the program through the device-failure path, outside the
// dialog's event loop.

// Chip modes 1 and 2 (dialog 2021).
class CZR12PreferenceDlg : public QDialog {
    Q_OBJECT
public:
    CZR12PreferenceDlg(CKwtApp& app, QWidget* parent);

    // kIdOk or kIdCancel.
    int DoModal();

protected:
    void OnInitDialog();
    void OnOK();
    // "RS232C" enables the port list, "MIDI" the device list.
    void OnSelChangeOutputType();

private:
    CKwtApp& m_app;
    QComboBox* m_thruIn = nullptr;
    QComboBox* m_thruOut = nullptr;
    QComboBox* m_outputType = nullptr;
    QComboBox* m_port = nullptr;
    QComboBox* m_midiDevice = nullptr;
    QComboBox* m_chipMode = nullptr;
    QComboBox* m_modeSetting = nullptr;
    QComboBox* m_outputFormat = nullptr;
};

// Chip modes 3 and 5 (dialog 2022). The controls the user never sees (thru
// devices, output type, port, MIDI device, chip mode, Compress, blink rates,
// stream-PCM reserve) are held as plain values; OK writes and applies them
// as it does the others.
class CPreferenceDlg : public QDialog {
    Q_OBJECT
public:
    CPreferenceDlg(CKwtApp& app, QWidget* parent);

    // kIdOk or kIdCancel; kIdCancel with GetFailure() when OK failed beyond
    // repair, and without the dialog when initialisation stopped.
    int DoModal();
    // The message of a failure that ends the program (0: none).
    int GetFailure() const { return m_failure; }

    // The value codings of the lists.
    static int DensWidthToIndex(int ms);
    static int IndexToDensWidth(int index);
    static int FrequencyToIndex(int hz);
    static int IndexToFrequency(int index);
    // A status byte to the three checks (Edit, Save, Trans.; on when the bit
    // is 0) and back.
    static std::array<bool, 3> StatusToChecks(int status);
    static int ChecksToStatus(const std::array<bool, 3>& checks);

protected:
    // false when initialisation stopped (the Mobile Type list is missing).
    bool OnInitDialog();
    void OnOK();

private:
    void RunAtModeRule();
    void RunContentsModeRule();
    void EmptyVoiceClipboard();
    void RunMobileTypeRule();
    void RunGvRule();
    void OnGvClicked();
    void OnFolderButton(int n);
    void FillContentsMode(bool withAll64, int selection);
    bool HasDocument() const;
    int SelectedMobileCode() const;
    // OK's steps after the port opened; false when the program must end.
    // `previousChipMode`: the chip mode before OK (the one that comes back
    // when the new one's default voices cannot serve).
    bool ApplyAfterPort(bool modeChanged, ChipMode previousChipMode, int thruInNumber);
    // The default voices after a change of Contents Mode or chip mode
    // (`previousChipMode` none when the chip mode stays).
    bool ReloadVoicesForMode(int oldModeSetting, ChipMode previousChipMode);
    void UpdateDensity(int width);
    void Fail(int message);

    CKwtApp& m_app;
    CMainFrame* m_frame = nullptr;
    int m_failure = 0;
    // The GV type the GV rule chose, written on OK (see OnOK).
    int m_gvTypeHeld = 0;

    QLabel* m_atModeLabel = nullptr;
    QComboBox* m_atMode = nullptr;
    QCheckBox* m_gv = nullptr;
    QComboBox* m_contentsMode = nullptr;
    QComboBox* m_outputFormat = nullptr;
    QCheckBox* m_gvsg = nullptr;
    QGroupBox* m_gvTypeGroup = nullptr;
    QComboBox* m_gvType = nullptr;
    QGroupBox* m_mobileTypeGroup = nullptr;
    QComboBox* m_mobileType = nullptr;
    QGroupBox* m_contentsInfo = nullptr;
    std::array<QCheckBox*, 3> m_copy{};
    std::array<QCheckBox*, 3> m_edit{};
    QComboBox* m_densWidth = nullptr;
    QRadioButton* m_pch0 = nullptr;
    QRadioButton* m_pch1 = nullptr;
    QRadioButton* m_noteA3 = nullptr;
    QRadioButton* m_noteA4 = nullptr;
    QComboBox* m_frequency = nullptr;
    std::array<QLineEdit*, 4> m_dirEdits{};
    std::array<QPushButton*, 4> m_dirButtons{};

    // The hidden controls' values (list indexes; -1 none).
    std::vector<std::string> m_thruInEntries; // "(none)" first
    int m_thruIn = 0;
    int m_thruOut = 0;
    int m_outputType = -1;
    int m_port = -1;
    int m_midiDevice = 0;
    int m_chipModeIndex = 0;
    bool m_compress = true;
    int m_blinkLed = 0;
    int m_blinkMtr = 0;
    int m_streamPcmReserve = 0;
};
