/*
 * Shows the preference dialog, one class for chip modes 1 and 2 and one for 3 and 5, and carries
 * its values between the profile, the controls and the running program. DoModal fills the controls
 * from the profile, runs the dialog and reports OK or Cancel. OK tests the serial port first, and
 * a port that fails to open keeps the dialog on screen. In the second class small rule methods
 * keep AT Mode, Contents Mode, Mobile Type and GV consistent while the user chooses; OnOK then
 * applies chip mode and devices, and ApplyAfterPort the rest. The lists are appended to without
 * being cleared first, so an object serves one DoModal call.
 */
#include "app/preference_dlg.h"

#include "app/app_dialog_ids.h"
#include "app/busy_cursor.h"
#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/dialog_position.h"
#include "app/kwt_app.h"
#include "app/main_frame.h"
#include "app/profile_values.h"
#include "app/string_table.h"
#include "core/services/app_services.h"
#include "core/services/editor_view_services.h"
#include "core/services/chip_profile.h"
#include "core/services/modes.h"
#include "core/voices/voice_library.h"
#include "core/document/zr1_doc.h"
#include "playback/midi_out_ctrl.h"
#include "platform/file_path.h"
#include "platform/midi_port.h"
#include "strings/string_ids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <optional>

using namespace settings;

namespace {

QString Tr(int id)
{
    std::string text;
    StringTable().Load(id, text);
    return QString::fromStdString(text);
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The chip-mode lists hold the modes by number from ZR-1 up ("ZR1-ORVA",
// "ZR2-ORVA", "ZR3-ORVA"): an entry is a mode's number less ZR-1's.
int ChipModeEntry(ChipMode mode) { return chip::NumberOf(mode) - chip::NumberOf(chip::kZr1); }
// Inverse of ChipModeEntry: entry 0 gives ZR-1, entry 2 the mode numbered two above it.
ChipMode ChipModeOfEntry(int entry) { return chip::FromNumber(entry + chip::NumberOf(chip::kZr1)); }

// The parent given here owns the control, so nothing in this code deletes it. The id is what the
// control can be found by later.
template <typename T>
T* Make(QWidget* parent, int id)
{
    auto* control = new T(parent);
    SetCtrlId(control, id);
    return control;
}

QCheckBox* MakeCheck(QWidget* parent, int id, const QString& text)
{
    auto* check = Make<QCheckBox>(parent, id);
    check->setText(text);
    return check;
}

QRadioButton* MakeRadio(QWidget* parent, int id, const QString& text)
{
    auto* radio = Make<QRadioButton>(parent, id);
    radio->setText(text);
    return radio;
}

// Selects an entry as the list's selection index does: an index outside the
// list selects nothing.
void Select(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

// The rule of Select for a value that has no list in the dialog: with a count of 4, 3 stays 3,
// while 4 and -2 become -1, which later code reads as nothing chosen.
int SelectionOf(int value, int count) { return value >= 0 && value < count ? value : -1; }

// Connects Cancel but not OK: each dialog connects accepted to its own OnOK, which may refuse to
// close. The box is returned for that purpose.
QDialogButtonBox* AddOkCancel(QDialog* dialog, QLayout* layout)
{
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    SetCtrlId(box->button(QDialogButtonBox::Ok), ctl::kOk);
    SetCtrlId(box->button(QDialogButtonBox::Cancel), ctl::kCancel);
    layout->addWidget(box);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

// The device names as the playback engine reports them, in device order.
std::vector<std::string> DeviceNames(CMainFrame* frame, bool output)
{
    // Without a main frame there is no engine to ask, so the names come straight from the
    // platform's MIDI ports.
    if (!frame) return output ? platform::Midi().GetOutputNames() : platform::Midi().GetInputNames();
    const TMidiOutCtrl& engine = frame->GetMidiOutCtrl();
    std::vector<std::string> names;
    // The engine gives no count, so numbers are tried from 0 up until a name comes back empty. A
    // name's position in the result is therefore its device number.
    for (int n = 0;; ++n) {
        std::string name = output ? engine.GetMidiOutDeviceName(n) : engine.GetMidiInDeviceName(n);
        if (name.empty()) break;
        names.push_back(std::move(name));
    }
    return names;
}

std::string Lower(std::string text)
{
    // tolower is undefined for negative values, and a plain char above 127 may be negative, so the
    // characters pass through unsigned char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

const char* const kComPortFormat = "COM %1";
// The position is the value the profile stores: 0 for serial output, 1 for MIDI. Both the list and
// the test for serial output in the first dialog use this order.
const char* const kOutputTypes[] = {"RS232C", "MIDI"};
// Shares its index with kDensTexts, as kFrequencies does with kFrequencyTexts: entry 2 is 500 here
// and "0.5s" there. A value added to one array needs its text at the same place in the other, and
// the loop bounds and range tests of the index functions below must follow.
constexpr int kDensWidths[] = {100, 200, 500, 1000, 1500, 2000};
constexpr int kFrequencies[] = {48000, 44100, 32000, 22050};
constexpr const char* kDensTexts[] = {"0.1s", "0.2s", "0.5s", "1.0s", "1.5s", "2.0s"};
constexpr const char* kFrequencyTexts[] = {"48kHz", "44.1kHz", "32kHz", "22.05kHz"};
// Indexed by folder number 0 to 3, together with kDirLabels, kDefaultDirs and the edit and button
// arrays of the dialog. The order has to be the same in all of them.
constexpr int kDirTitles[] = {str::kDefaultInputDir, str::kDefaultOutputDir, str::kDefaultSoundDir,
                              str::kDefaultVoiceDir};
constexpr int kDirLabels[] = {str::kPrefInput, str::kPrefOutput, str::kPrefSoundFiles, str::kPrefVoiceFiles};

} // namespace

// ===========================================================================
// Chip modes 1 and 2

CZR12PreferenceDlg::CZR12PreferenceDlg(CKwtApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    // Only creates and places the controls. The lists stay empty until OnInitDialog, which DoModal
    // calls before the dialog is shown.
    setWindowTitle(Tr(str::kPrefTitle));
    SetCtrlId(this, ctl::kZr12PreferenceDlg);
    auto* layout = new QVBoxLayout(this);

    auto* thru = new QGroupBox(Tr(str::kPrefThruSetting), this);
    auto* thruGrid = new QGridLayout(thru);
    m_thruIn = Make<QComboBox>(thru, ctl::kPrefThruIn);
    m_thruOut = Make<QComboBox>(thru, ctl::kPrefThruOut);
    thruGrid->addWidget(new QLabel(Tr(str::kPrefInput), thru), 0, 0);
    thruGrid->addWidget(m_thruIn, 0, 1);
    thruGrid->addWidget(new QLabel(Tr(str::kPrefOutput), thru), 1, 0);
    thruGrid->addWidget(m_thruOut, 1, 1);
    layout->addWidget(thru);

    auto* output = new QGroupBox(Tr(str::kPrefOutputSetting), this);
    auto* outGrid = new QGridLayout(output);
    m_outputType = Make<QComboBox>(output, ctl::kPrefOutputType);
    m_port = Make<QComboBox>(output, ctl::kPrefPort);
    m_midiDevice = Make<QComboBox>(output, ctl::kPrefMidiDevice);
    outGrid->addWidget(new QLabel(Tr(str::kPrefForm), output), 0, 0);
    outGrid->addWidget(m_outputType, 0, 1);
    outGrid->addWidget(new QLabel(Tr(str::kPrefPort), output), 1, 0);
    outGrid->addWidget(m_port, 1, 1);
    outGrid->addWidget(new QLabel(Tr(str::kPrefDevice), output), 2, 0);
    outGrid->addWidget(m_midiDevice, 2, 1);
    layout->addWidget(output);

    auto* modes = new QGridLayout;
    m_chipMode = Make<QComboBox>(this, ctl::kPrefChipMode);
    m_modeSetting = Make<QComboBox>(this, ctl::kPrefModeSetting);
    m_outputFormat = Make<QComboBox>(this, ctl::kPrefOutputFormat);
    modes->addWidget(new QLabel(Tr(str::kPrefZrxMode), this), 0, 0);
    modes->addWidget(m_chipMode, 0, 1);
    modes->addWidget(new QLabel(Tr(str::kPrefModeSetting), this), 1, 0);
    modes->addWidget(m_modeSetting, 1, 1);
    modes->addWidget(new QLabel(Tr(str::kPrefOutputFormat), this), 2, 0);
    modes->addWidget(m_outputFormat, 2, 1);
    layout->addLayout(modes);

    QDialogButtonBox* box = AddOkCancel(this, layout);
    // OnOK calls accept itself once the port has opened; connecting straight to accept would close
    // the dialog on a port failure too.
    connect(box, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    // activated follows a user's choice and not a selection made by code, which is why
    // OnInitDialog calls the method once itself.
    connect(m_outputType, &QComboBox::activated, this, [this] { OnSelChangeOutputType(); });
}

// Fills the controls, then shows the dialog between restoring and saving its position. The
// position is saved after Cancel as well as after OK.
int CZR12PreferenceDlg::DoModal()
{
    OnInitDialog();
    RestoreDialogPosition(m_app, *this, "CZR12PreferenceDlg");
    const int result = exec();
    SaveDialogPosition(m_app, *this, "CZR12PreferenceDlg");
    return result == QDialog::Accepted ? kIdOk : kIdCancel;
}

void CZR12PreferenceDlg::OnInitDialog()
{
    auto profile = [this](const char* key, int def) { return m_app.GetProfileInt(kSectionSetting, key, def); };
    const std::vector<std::string> inputs = DeviceNames(m_app.GetMainFrame(), false);
    const std::vector<std::string> outputs = DeviceNames(m_app.GetMainFrame(), true);

    // "None" takes entry 0, so in both thru lists entry n means device n - 1: a stored 2 selects
    // the second device. The MIDI device list below has no such entry, and there the index is the
    // device number itself.
    m_thruIn->addItem(Tr(str::kPrefNone));
    for (const std::string& name : inputs) m_thruIn->addItem(Q(name));
    Select(m_thruIn, profile("MIDIDeviceThruIn", 0));
    m_thruOut->addItem(Tr(str::kPrefNone));
    for (const std::string& name : outputs) m_thruOut->addItem(Q(name));
    Select(m_thruOut, profile("MIDIDeviceThruOut", 0));

    for (const char* type : kOutputTypes) m_outputType->addItem(QString::fromLatin1(type));
    Select(m_outputType, m_app.GetProfileValue(kOutputType));
    // The profile stores the entry, not the port number: entry 0 is COM 1, so the default of 1
    // selects COM 2. OnOK adds 1 before it opens the port.
    for (int n = 1; n <= 4; ++n) m_port->addItem(QString::fromLatin1(kComPortFormat).arg(n));
    Select(m_port, profile("COMPort", 1));
    for (const std::string& name : outputs) m_midiDevice->addItem(Q(name));
    Select(m_midiDevice, profile("MIDIDeviceOut", 0));

    for (const char* mode : {"ZR1-ORVA", "ZR2-ORVA", "ZR3-ORVA"}) m_chipMode->addItem(QString::fromLatin1(mode));
    Select(m_chipMode, ChipModeEntry(m_app.GetZRMode()));
    // The chip mode is shown but cannot be changed here; OnOK reads the entry back and so sets the
    // mode the dialog was opened with.
    m_chipMode->setEnabled(false);

    // The FMM choice exists for ZR-1 alone and shows the frame's present state, not a profile
    // value. In another mode the list stays empty and disabled, and OnOK leaves the FMM mode
    // alone.
    if (m_app.GetZRMode() == chip::kZr1) {
        m_modeSetting->addItem(Tr(str::kPrefNormal));
        m_modeSetting->addItem(QStringLiteral("FMM"));
        CMainFrame* frame = m_app.GetMainFrame();
        m_modeSetting->setCurrentIndex(frame && frame->GetFMMMode() ? 1 : 0);
        m_modeSetting->setEnabled(true);
    } else {
        m_modeSetting->setEnabled(false);
    }

    m_outputFormat->addItem(Tr(str::kPrefHardwareFormat));
    m_outputFormat->addItem(Tr(str::kPrefNativeFormat));
    m_outputFormat->addItem(Tr(str::kPrefSmfFormat0));
    Select(m_outputFormat, profile("OutputFormat", 1));
    const ChipMode zrMode = m_app.GetZRMode();
    m_outputFormat->setEnabled(!chip::IsZr12(zrMode));

    // Brings the port and device lists in line with the type just selected by code.
    OnSelChangeOutputType();
}

void CZR12PreferenceDlg::OnSelChangeOutputType()
{
    // Compares the shown text, so an empty selection counts as not serial: the port list is then
    // disabled and the MIDI device list enabled.
    const bool serial = m_outputType->currentText() == QLatin1String(kOutputTypes[0]);
    m_port->setEnabled(serial);
    m_midiDevice->setEnabled(!serial);
}

void CZR12PreferenceDlg::OnOK()
{
    CMainFrame* frame = m_app.GetMainFrame();
    if (frame) frame->SetMidiOutDevice(m_midiDevice->currentIndex());
    const int thruIn = m_thruIn->currentIndex();
    const int thruOut = m_thruOut->currentIndex();
    // The thru connection goes through an optional hook and is skipped when none is installed.
    // Both numbers count "None" as 0.
    if (const auto& connect = m_app.GetSeams().connectMidiThru) connect(thruIn, thruOut);

    const bool serial = m_outputType->currentText() == QLatin1String(kOutputTypes[0]);
    // Port 0 means no serial port, and is used for MIDI output or when no entry is selected. Entry
    // 1 with serial output gives port 2.
    const int port = serial && m_port->currentIndex() >= 0 ? m_port->currentIndex() + 1 : 0;
    const int previous = m_app.GetComPort();
    if (!m_app.OpenComPort(port)) {
        AppMessageBox(msg::kMidiDeviceBusy);
        // Goes back to the port that was open before, unless there was none. The return without
        // accept leaves the dialog open for another choice, with none of the profile writes below
        // done.
        if (previous != 0) m_app.OpenComPort(previous);
        return;
    }
    m_app.WriteProfileInt(kSectionSetting, "OutputFormat", m_outputFormat->currentIndex());
    m_app.SetZRMode(ChipModeOfEntry(m_chipMode->currentIndex()));
    m_app.WriteProfileInt(kSectionSetting, "OutputType", m_outputType->currentIndex());
    m_app.WriteProfileInt(kSectionSetting, "COMPort", m_port->currentIndex());
    m_app.WriteProfileInt(kSectionSetting, "MIDIDeviceOut", m_midiDevice->currentIndex());
    m_app.WriteProfileInt(kSectionSetting, "MIDIDeviceThruIn", thruIn);
    m_app.WriteProfileInt(kSectionSetting, "MIDIDeviceThruOut", thruOut);
    // Mode Setting (chip mode 1 only): "FMM" sets the FMM mode as command
    // 32791 does, the song's events validated again; "Normal" clears it.
    if (frame && m_modeSetting->isEnabled() && m_modeSetting->currentIndex() >= 0)
        frame->SetFMMMode(m_modeSetting->currentIndex() == 1);
    if (CZR1Doc* doc = m_app.GetDocument()) doc->SetModified(2);
    accept();
}

// ===========================================================================
// Chip modes 3 and 5: value codings

int CPreferenceDlg::DensWidthToIndex(int ms)
{
    // Looks for an exact match. A width that is not in the table, say 300, takes entry 2, the same
    // 500 ms the profile defaults to.
    for (int i = 0; i < 6; ++i)
        if (kDensWidths[i] == ms) return i;
    return 2;
}

// Inverse of DensWidthToIndex; an index of -1, as from a list with no selection, also gives 500.
int CPreferenceDlg::IndexToDensWidth(int index) { return index >= 0 && index < 6 ? kDensWidths[index] : 500; }

int CPreferenceDlg::FrequencyToIndex(int hz)
{
    // Exact match again: 44100 gives 1, and a rate outside the table gives 0, which is 48000.
    for (int i = 0; i < 4; ++i)
        if (kFrequencies[i] == hz) return i;
    return 0;
}

// An index outside the table falls back to 48000, the profile's default for the emulator
// frequency.
int CPreferenceDlg::IndexToFrequency(int index) { return index >= 0 && index < 4 ? kFrequencies[index] : 48000; }

std::array<bool, 3> CPreferenceDlg::StatusToChecks(int status)
{
    // A set bit means the box is unticked, with bit 4 for Edit, 2 for Save and 1 for Trans. For
    // 253 the low three bits are 101, so only Save is ticked; for 128 they are 000, so all three
    // are.
    return {(status & 4) == 0, (status & 2) == 0, (status & 1) == 0};
}

int CPreferenceDlg::ChecksToStatus(const std::array<bool, 3>& checks)
{
    // Builds the status from the three marks with the upper five bits set: only Save ticked gives
    // 248 + 4 + 1 = 253, and all three ticked give 248. The upper bits of the status read earlier
    // are not carried over.
    return 0xF8 + (checks[0] ? 0 : 4) + (checks[1] ? 0 : 2) + (checks[2] ? 0 : 1);
}

// ===========================================================================
// Chip modes 3 and 5: the dialog

CPreferenceDlg::CPreferenceDlg(CKwtApp& app, QWidget* parent) : QDialog(parent), m_app(app), m_frame(app.GetMainFrame())
{
    // Creates every control the dialog may need, whatever the chip mode or contents class;
    // OnInitDialog then hides, fills or disables them. The other methods can therefore use the
    // control pointers without testing them.
    setWindowTitle(Tr(str::kPrefTitle));
    SetCtrlId(this, ctl::kPreferenceDlg);
    auto* layout = new QVBoxLayout(this);

    auto* modes = new QGridLayout;
    m_atModeLabel = new QLabel(Tr(str::kPrefAtMode), this);
    m_atMode = Make<QComboBox>(this, ctl::kPrefAtMode);
    m_gv = MakeCheck(this, ctl::kPrefGv, QStringLiteral("GV"));
    m_contentsMode = Make<QComboBox>(this, ctl::kPrefModeSetting);
    m_outputFormat = Make<QComboBox>(this, ctl::kPrefOutputFormat);
    m_gvsg = MakeCheck(this, ctl::kPrefGvsg, QStringLiteral("GV-Script/Global"));
    modes->addWidget(m_atModeLabel, 0, 0);
    modes->addWidget(m_atMode, 0, 1);
    modes->addWidget(m_gv, 0, 2);
    modes->addWidget(new QLabel(Tr(str::kPrefContentsMode), this), 1, 0);
    modes->addWidget(m_contentsMode, 1, 1);
    modes->addWidget(m_gvsg, 1, 2);
    modes->addWidget(new QLabel(Tr(str::kPrefOutputFormat), this), 2, 0);
    modes->addWidget(m_outputFormat, 2, 1);
    layout->addLayout(modes);

    auto* lists = new QHBoxLayout;
    m_gvTypeGroup = Make<QGroupBox>(this, ctl::kPrefGvTypeGroup);
    m_gvTypeGroup->setTitle(Tr(str::kPrefGvType));
    m_gvType = Make<QComboBox>(m_gvTypeGroup, ctl::kPrefGvType);
    (new QVBoxLayout(m_gvTypeGroup))->addWidget(m_gvType);
    m_mobileTypeGroup = Make<QGroupBox>(this, ctl::kPrefMobileTypeGroup);
    m_mobileTypeGroup->setTitle(Tr(str::kPrefMobileType));
    m_mobileType = Make<QComboBox>(m_mobileTypeGroup, ctl::kPrefMobileType);
    (new QVBoxLayout(m_mobileTypeGroup))->addWidget(m_mobileType);
    lists->addWidget(m_gvTypeGroup);
    lists->addWidget(m_mobileTypeGroup);
    layout->addLayout(lists);

    m_contentsInfo = new QGroupBox(Tr(str::kPrefContentsInfo), this);
    auto* info = new QGridLayout(m_contentsInfo);
    const int columns[3] = {str::kPrefEdit, str::kPrefSave, str::kPrefTrans};
    info->addWidget(new QLabel(Tr(str::kPrefCopyStatus), m_contentsInfo), 0, 0);
    info->addWidget(new QLabel(Tr(str::kPrefEditStatus), m_contentsInfo), 1, 0);
    for (int c = 0; c < 3; ++c) {
        // The ids of the three columns must be consecutive from kPrefCopyEdit and kPrefEditEdit.
        // Column order Edit, Save, Trans is also the order of StatusToChecks and ChecksToStatus.
        m_copy[std::size_t(c)] = MakeCheck(m_contentsInfo, ctl::kPrefCopyEdit + c, Tr(columns[c]));
        m_edit[std::size_t(c)] = MakeCheck(m_contentsInfo, ctl::kPrefEditEdit + c, Tr(columns[c]));
        info->addWidget(m_copy[std::size_t(c)], 0, c + 1);
        info->addWidget(m_edit[std::size_t(c)], 1, c + 1);
    }
    layout->addWidget(m_contentsInfo);

    auto* display = new QHBoxLayout;
    auto* dens = new QGroupBox(Tr(str::kPrefEventDens), this);
    auto* densLayout = new QHBoxLayout(dens);
    m_densWidth = Make<QComboBox>(dens, ctl::kPrefDensWidth);
    densLayout->addWidget(new QLabel(Tr(str::kPrefWidth), dens));
    densLayout->addWidget(m_densWidth);
    display->addWidget(dens);
    auto* pch = new QGroupBox(Tr(str::kPrefPchOrigin), this);
    auto* pchLayout = new QHBoxLayout(pch);
    // Radio buttons exclude one another within the same parent, so each pair has its own group
    // box; with one shared parent, choosing a program origin would clear the note origin.
    m_pch0 = MakeRadio(pch, ctl::kPrefPchOrigin0, QStringLiteral("0"));
    m_pch1 = MakeRadio(pch, ctl::kPrefPchOrigin1, QStringLiteral("1"));
    pchLayout->addWidget(m_pch0);
    pchLayout->addWidget(m_pch1);
    display->addWidget(pch);
    auto* note = new QGroupBox(Tr(str::kPrefNoteOrigin), this);
    auto* noteLayout = new QHBoxLayout(note);
    m_noteA3 = MakeRadio(note, ctl::kPrefNoteOriginA3, QStringLiteral("A3"));
    m_noteA4 = MakeRadio(note, ctl::kPrefNoteOriginA4, QStringLiteral("A4"));
    noteLayout->addWidget(m_noteA3);
    noteLayout->addWidget(m_noteA4);
    display->addWidget(note);
    layout->addLayout(display);

    auto* freq = new QHBoxLayout;
    m_frequency = Make<QComboBox>(this, ctl::kPrefEmulatorFrequency);
    freq->addWidget(new QLabel(Tr(str::kPrefEmulatorFrequency), this));
    freq->addWidget(m_frequency);
    layout->addLayout(freq);

    auto* dirs = new QGroupBox(Tr(str::kPrefDefaultDir), this);
    auto* dirGrid = new QGridLayout(dirs);
    for (int n = 0; n < 4; ++n) {
        // Edit and button ids run on from their base by folder number, so the four ids after each
        // base have to stay in folder order.
        m_dirEdits[std::size_t(n)] = Make<QLineEdit>(dirs, ctl::kPrefDirInput + n);
        m_dirButtons[std::size_t(n)] = Make<QPushButton>(dirs, ctl::kPrefDirInputButton + n);
        m_dirButtons[std::size_t(n)]->setText(QStringLiteral("..."));
        // A push button in a dialog is an auto-default button unless told otherwise, and Enter in
        // a folder edit could then open the folder browser instead of pressing OK.
        m_dirButtons[std::size_t(n)]->setAutoDefault(false);
        dirGrid->addWidget(new QLabel(Tr(kDirLabels[n]), dirs), n, 0);
        dirGrid->addWidget(m_dirEdits[std::size_t(n)], n, 1);
        dirGrid->addWidget(m_dirButtons[std::size_t(n)], n, 2);
        connect(m_dirButtons[std::size_t(n)], &QPushButton::clicked, this, [this, n] { OnFolderButton(n); });
    }
    layout->addWidget(dirs);

    QDialogButtonBox* box = AddOkCancel(this, layout);
    connect(box, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    // activated and clicked follow the user only, so the rules can change selections and marks
    // themselves without setting one another off. Both GV boxes lead to the same handler because
    // the GV rule reads the two together.
    connect(m_atMode, &QComboBox::activated, this, [this] { RunAtModeRule(); });
    connect(m_contentsMode, &QComboBox::activated, this, [this] { RunContentsModeRule(); });
    connect(m_mobileType, &QComboBox::activated, this, [this] { RunMobileTypeRule(); });
    connect(m_gv, &QCheckBox::clicked, this, [this] { OnGvClicked(); });
    connect(m_gvsg, &QCheckBox::clicked, this, [this] { OnGvClicked(); });
}

bool CPreferenceDlg::HasDocument() const { return m_app.GetDocument() != nullptr; }

int CPreferenceDlg::SelectedMobileCode() const
{
    // The code is the entry's item data, not its position: "N506" is entry 1 but code 3. With
    // nothing selected, or a list that was never filled, the result is -1.
    const int index = m_mobileType->currentIndex();
    return index >= 0 ? m_mobileType->itemData(index).toInt() : -1;
}

// Rebuilds the list so that its positions equal the stored mode setting: 0 FM16, 1 FM32, 2 ALL64.
// A selection of 2 without ALL64 would leave nothing selected, so RunAtModeRule lowers it to 1
// before calling.
void CPreferenceDlg::FillContentsMode(bool withAll64, int selection)
{
    // Clearing and refilling moves the current index several times; the blocker keeps those
    // passing states from being signalled.
    const QSignalBlocker block(m_contentsMode);
    m_contentsMode->clear();
    m_contentsMode->addItem(QStringLiteral("FM16"));
    m_contentsMode->addItem(QStringLiteral("FM32"));
    if (withAll64) m_contentsMode->addItem(QStringLiteral("ALL64"));
    Select(m_contentsMode, selection);
}

int CPreferenceDlg::DoModal()
{
    if (!OnInitDialog()) return kIdCancel;
    RestoreDialogPosition(m_app, *this, "CPreferenceDlg");
    const int result = exec();
    SaveDialogPosition(m_app, *this, "CPreferenceDlg");
    return result == QDialog::Accepted ? kIdOk : kIdCancel;
}

// Loads the profile into controls and held members in an order the rules depend on: the mode lists
// are filled before RunAtModeRule reads them, the GV type held is set before a rule may replace
// it, and RunContentsModeRule comes near the end. Settings without a control, such as the blink
// rates and the port, are kept in members and written back on OK.
bool CPreferenceDlg::OnInitDialog()
{
    auto profile = [this](const char* key, int def) { return m_app.GetProfileInt(kSectionSetting, key, def); };
    const ChipMode chipMode = m_app.GetZRMode();
    const ContentsClass contentsClass = m_app.GetContentsClass();
    const int maker = m_app.GetMakerID();
    const int language = GetUILanguage();
    const bool koreanOrChinese = language == kUiKorean || language == kUiChinese;
    const bool melody = contentsClass == contents::kClass1 || contentsClass == contents::kClass7;
    const bool document = HasDocument();
    m_gvTypeHeld = profile("GVType", 0);

    // 1. The Mobile Type list (classes 1 and 7 with maker 2).
    const bool mobile = melody && maker == 2;
    m_mobileTypeGroup->setVisible(mobile);
    if (mobile) {
        // Each entry carries its profile code as item data, because the order on screen is 1, 3, 2
        // and the last entry may be absent.
        m_mobileType->addItem(QStringLiteral("N505/N252"), 1);
        m_mobileType->addItem(QStringLiteral("N506"), 3);
        if (m_app.IsGVInstalled()) m_mobileType->addItem(QStringLiteral("N900"), 2);
        // A stored code with no entry falls back to the first one: code 2 without GV installed
        // shows "N505/N252", code 1.
        const int index = m_mobileType->findData(profile("Mobile Type", 1));
        m_mobileType->setCurrentIndex(index >= 0 ? index : 0);
        m_mobileType->setEnabled(!document);
    }

    // 2. AT Mode and Contents Mode.
    if (chip::IsZr35(chipMode)) {
        const bool tunlet = contents::IsTunletClass(contentsClass);
        // Entries are asked for from 0 up until an empty mode marks the end. The list position is
        // thus the entry number, which OnOK hands back to ModeOfAtModeEntry.
        for (int entry = 0;; ++entry) {
            const ChipMode mode = chip::ModeOfAtModeEntry(entry);
            if (mode == ChipMode()) break;
            const chip::Profile& row = chip::ProfileOf(mode);
            m_atMode->addItem(Tr(tunlet ? row.tunletAtModeTextId : row.atModeTextId));
        }
        // Selects by the chip mode in the profile, the same value OnOK compares the choice with to
        // see whether the generation changes.
        m_atMode->setCurrentIndex(chip::ProfileOf(m_app.GetProfileChipMode()).atModeEntry);
        int modeSetting = profile("ZR-3_ModeSetting", 0);
        if (modeSetting < 0 || modeSetting > 2) modeSetting = 0;
        // ZR-3 plays a mode setting 2 with the FM32 voices, and the bar
        // shows it so (its refresh corrects it to FM32 unless that was
        // refused): the list, which has no ALL64 then, shows the same.
        if (modeSetting == 2 && chipMode == chip::kZr3) modeSetting = 1;
        FillContentsMode(m_app.CanUseModeSetting2(), modeSetting);
        // Has no control here; it is held and written back by ApplyAfterPort.
        m_compress = profile("ZR-3_OutputCompress", 1) != 0;
    }

    // 3. Chip mode, output type and format, reserve, blink, width, folders,
    // contents information.
    m_chipModeIndex = ChipModeEntry(chipMode);
    // A type outside 0 and 1 becomes -1, which OnOK treats as not serial, so no port is opened for
    // it.
    m_outputType = SelectionOf(m_app.GetProfileValue(kOutputType), 2);
    // The contents class decides the format, so the list gets one entry, or none for a class not
    // named here, and is disabled further down.
    switch (contentsClass) {
    case contents::kClass1:
    case contents::kClass6:
    case contents::kClass7: m_outputFormat->addItem(QStringLiteral("MLD")); break;
    case contents::kClass4: m_outputFormat->addItem(QStringLiteral("ORVA/Tunlet")); break;
    case contents::kClass2:
    case contents::kClass3:
    case contents::kClass5:
    case contents::kClass8: m_outputFormat->addItem(QStringLiteral("ORVA")); break;
    default: break;
    }
    if (m_outputFormat->count() > 0) m_outputFormat->setCurrentIndex(0);
    const int reserve = profile(settings::kZR3StreamPCMReserve.key, settings::kZR3StreamPCMReserve.defaultValue);
    m_streamPcmReserve = reserve >= 0 && reserve <= 2 ? reserve : 0;
    // Rates 0 to 5 are kept and others become -1; ApplyAfterPort does not send a -1 to the engine.
    m_blinkLed = SelectionOf(profile("BlinkLED", 0), 6);
    m_blinkMtr = SelectionOf(profile("BlinkMTR", 0), 6);
    for (const char* text : kDensTexts) m_densWidth->addItem(QString::fromLatin1(text));
    m_densWidth->setCurrentIndex(DensWidthToIndex(profile("DensWidth", 500)));
    for (int n = 0; n < 4; ++n) m_dirEdits[std::size_t(n)]->setText(Q(m_app.GetProfileText(kDefaultDirs[n])));
    // With the defaults, 253 ticks only Save in the copy row and 128 ticks all three boxes in the
    // edit row.
    const auto copy = StatusToChecks(profile("CopyStatus", 253));
    const auto edit = StatusToChecks(profile("EditStatus", 128));
    for (std::size_t c = 0; c < 3; ++c) {
        m_copy[c]->setChecked(copy[c]);
        m_edit[c]->setChecked(edit[c]);
    }

    // 4. The GV check.
    bool gvSet = false;
    m_gv->setChecked(false);
    if (melody) {
        // For classes 1 and 7 the handset decides: code 2 makes the box usable with its stored
        // mark, a frame that had GV at the start shows it disabled, and otherwise it is hidden.
        // The remaining classes show it whenever GV is available.
        if (maker == 2 && profile("Mobile Type", 1) == 2) {
            m_gv->setEnabled(true);
            m_gv->setChecked(profile("GV", 1) != 0);
            gvSet = true;
        } else if (maker == 2 && m_frame && m_frame->IsGvAvailableAtStart()) {
            m_gv->setEnabled(false);
        } else {
            m_gv->setVisible(false);
        }
    } else {
        m_gv->setVisible(m_app.IsGVAvailable());
        if (m_app.IsGVAvailable()) {
            m_gv->setChecked(profile("GV", 1) != 0);
            gvSet = true;
        }
    }
    // Whether ALL64 is offered can depend on the GV mark, so the rule runs once the mark has been
    // loaded. Where the box was only disabled or hidden there is no loaded mark to act on.
    if (gvSet) RunAtModeRule();

    // 5. GV-Script/Global and the GV Type group.
    m_gvsg->setVisible(false);
    m_gvTypeGroup->setVisible(false);
    if (contentsClass == contents::kClass2 || contentsClass == contents::kClass3 || contentsClass == contents::kClass5 || contentsClass == contents::kClass8) {
        // GV-Script/Global is offered in the Korean and Chinese interface only, the two where
        // RunGvRule has a type other than 0 for it to override.
        if (koreanOrChinese) {
            m_gvsg->setVisible(m_app.IsGVAvailable());
            if (m_app.IsGVAvailable()) m_gvsg->setChecked(profile("GVSG", 0) != 0);
        }
        m_gvTypeGroup->setVisible(m_app.IsGVAvailable());
    }

    // 6. The GV type list by interface language.
    switch (language) {
    // The item data are the GV types RunGvRule works with: 0 global or Japanese, 1 Korean, 2
    // Chinese. In the two-entry lists the position differs from the type, so selections go through
    // findData.
    case kUiEnglish: m_gvType->addItem(Tr(str::kGvTypeGlobal), 0); break;
    case kUiJapanese: m_gvType->addItem(Tr(str::kGvTypeJapanese), 0); break;
    case kUiKorean:
        m_gvType->addItem(Tr(str::kGvTypeKorean), 1);
        m_gvType->addItem(Tr(str::kGvTypeGlobal), 0);
        break;
    case kUiChinese:
        m_gvType->addItem(Tr(str::kGvTypeChinese), 2);
        m_gvType->addItem(Tr(str::kGvTypeGlobal), 0);
        break;
    default: break;
    }
    // Uses the held type and not the profile's, since RunAtModeRule may already have replaced it
    // above while this list was still empty. A type with no entry selects nothing.
    m_gvType->setCurrentIndex(m_gvType->findData(m_gvTypeHeld));
    m_gvType->setEnabled(koreanOrChinese);

    // 7. What the chip mode, the contents class and an open song allow.
    m_outputFormat->setEnabled(false);
    if (melody || contentsClass == contents::kClass6) m_contentsInfo->setVisible(false);
    // An open song fixes the modes it was made for, so Contents Mode, Mobile Type and AT Mode can
    // be changed only while no song is open.
    m_contentsMode->setEnabled(!document);
    m_mobileType->setEnabled(!document);
    m_atMode->setEnabled(!document);

    // 8. Classes 1 and 7 have no AT Mode.
    if (melody) {
        // The list is hidden but keeps its selection, which OnOK still reads to find the chip
        // generation.
        m_atModeLabel->setVisible(false);
        m_atMode->setVisible(false);
    }

    // 9. Port and the origins.
    m_port = SelectionOf(profile("COMPort", 1), 4);
    (m_app.GetOriginPch() == 1 ? m_pch1 : m_pch0)->setChecked(true);
    (m_app.GetOriginNote() == 1 ? m_noteA4 : m_noteA3)->setChecked(true);

    // 10. The MIDI device and the thru input, without the devices the
    // engine reads the device's replies from.
    const std::vector<std::string> outputs = DeviceNames(m_frame, true);
    const int device = profile("MIDIDeviceOut", 0);
    // A stored device that is no longer present falls back to the first one, where the port and
    // the blink rates fall back to -1.
    m_midiDevice = device >= 0 && std::size_t(device) < outputs.size() ? device : 0;
    m_thruInEntries.assign(1, Tr(str::kPrefNone).toStdString());
    const std::vector<std::string> inputs = DeviceNames(m_frame, false);
    std::vector<int> entryDevice{-1};
    if (m_frame) {
        TMidiOutCtrl& engine = m_frame->GetMidiOutCtrl();
        // When the engine names its reply input, that name decides, whatever its case. Without a
        // name, the two known driver names are looked for and the engine is asked whether the
        // device is its matching pair.
        const std::string replyName = Lower(engine.GetInputDeviceName());
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const std::string& name = inputs[i];
            bool reply = false;
            if (!replyName.empty()) reply = Lower(name) == replyName;
            else if (name.find("Tavrin QDL Driver") != std::string::npos)
                reply = engine.FindDevice(1, name) == TMidiOutCtrl::kQdlPair;
            else if (name.find("Tavrin USB IN") != std::string::npos)
                reply = engine.FindDevice(2, name) == TMidiOutCtrl::kUsbPair;
            // Leaving devices out shifts the entries after them, so an entry number in
            // m_thruInEntries is no longer a device number plus 1. The search below goes by name
            // for that reason.
            if (reply) continue;
            m_thruInEntries.push_back(name);
            entryDevice.push_back(int(i));
        }
    }
    m_thruIn = 0;
    const int thruIn = profile("MIDIDeviceThruIn", 0);
    // The stored number counts all inputs, with 0 for "None". With inputs A, reply, B and a stored
    // 3, the name is B and it is found at entry 2 of None, A, B. A device that was left out is not
    // found, and the choice stays at 0.
    if (thruIn > 0 && std::size_t(thruIn - 1) < inputs.size()) {
        for (std::size_t e = 1; e < m_thruInEntries.size(); ++e)
            if (m_thruInEntries[e] == inputs[std::size_t(thruIn - 1)]) {
                m_thruIn = int(e);
                break;
            }
    }

    // 11. The thru output follows the MIDI device.
    m_thruOut = m_midiDevice + 1;

    // 12. The Contents Mode rule and the emulator frequency.
    RunContentsModeRule();
    for (const char* text : kFrequencyTexts) m_frequency->addItem(QString::fromLatin1(text));
    m_frequency->setCurrentIndex(FrequencyToIndex(profile("Emulator_Frequency", 48000)));
    m_frequency->setEnabled(!document);
    return true;
}

// Fits the Contents Mode list to the AT Mode entry: entry 0 has no ALL64, entry 1 has it if the
// ZR-5 can use it with the present GV mark, and another index leaves the list alone. The GV rule
// comes afterwards because it reads the Contents Mode selection this may change.
void CPreferenceDlg::RunAtModeRule()
{
    const int at = m_atMode->currentIndex();
    if (at == 0) {
        // A selected ALL64 becomes FM32, as min(2, 1) is 1; FM16, FM32 and no selection (-1) stay
        // as they were.
        if (m_contentsMode->count() > 2) FillContentsMode(false, std::min(m_contentsMode->currentIndex(), 1));
    } else if (at == 1) {
        const bool canAll64 = m_app.CanUseModeSetting2(chip::kZr5, m_gv->isChecked());
        if (m_contentsMode->count() < 3 && canAll64) {
            const QSignalBlocker block(m_contentsMode);
            // Appended at position 2 without a refill, so the user's present choice is kept.
            m_contentsMode->addItem(QStringLiteral("ALL64"));
        } else if (m_contentsMode->count() >= 3 && !canAll64) {
            FillContentsMode(false, std::min(m_contentsMode->currentIndex(), 1));
        }
    }
    RunGvRule();
    EmptyVoiceClipboard();
}

void CPreferenceDlg::RunContentsModeRule()
{
    // With no Contents Mode selected the GV rule has nothing to judge by and is left out.
    if (m_contentsMode->currentIndex() >= 0) RunGvRule();
    EmptyVoiceClipboard();
}

// A voice copied under another AT Mode or Contents Mode would not fit the
// new one, so a change of either forgets it.
void CPreferenceDlg::EmptyVoiceClipboard()
{
    if (m_frame && m_frame->GetVoiceClipboard()) m_frame->SetVoiceClipboard(nullptr, 0);
}

void CPreferenceDlg::RunMobileTypeRule()
{
    // Code 2, the handset entry offered only with GV installed, takes GV and gives up ALL64.
    if (SelectedMobileCode() == 2) {
        const int all64 = m_contentsMode->findText(QStringLiteral("ALL64"));
        if (all64 >= 0) {
            // The selection is moved to FM16 first; removing the current entry would leave it to
            // the list to pick another.
            if (m_contentsMode->currentIndex() == all64) m_contentsMode->setCurrentIndex(0);
            m_contentsMode->removeItem(all64);
        }
        m_gv->setEnabled(true);
    } else {
        // The box is disabled but keeps its mark. ApplyAfterPort turns GV off for these handsets
        // whatever the mark says.
        m_gv->setEnabled(false);
    }
}

void CPreferenceDlg::OnGvClicked()
{
    // The GV mark is one of the inputs to the ALL64 question, so a click runs the whole AT Mode
    // rule and not just the GV part.
    if (m_app.IsGVAvailable()) RunAtModeRule();
}

// Decides whether the two GV boxes can be used and which GV type goes with them, from AT Mode,
// Contents Mode, the handset, the language and an open song. Whether the GV box is enabled at the
// moment serves as state: it selects the branch, so calling the rule twice in a row may move from
// one branch to the other.
void CPreferenceDlg::RunGvRule()
{
    const int language = GetUILanguage();
    // GV-Script/Global forces type 0 in each language: in Korean the type is 1 with the box clear
    // and 0 with it ticked.
    const int t = m_gvsg->isChecked() ? 0 : language == kUiKorean ? 1 : language == kUiChinese ? 2 : 0;
    const int at = m_atMode->currentIndex();
    const bool document = HasDocument();
    if (at == 0) {
        // Entry 0 has no GV: both boxes are disabled and the GV mark is cleared. A box that is
        // already disabled is left as it is, mark included.
        if (m_gv->isEnabled()) {
            m_gv->setEnabled(false);
            m_gvsg->setEnabled(false);
            m_gv->setChecked(false);
        }
    } else if (at == 1) {
        const int contentsMode = m_contentsMode->currentIndex();
        if (!m_gv->isEnabled()) {
            // A disabled box can come back only without an open song and with FM16 or FM32
            // selected; ALL64 or no selection keeps it disabled.
            if (!document && (contentsMode == 0 || contentsMode == 1)) {
                const ContentsClass cc = m_app.GetContentsClass();
                // isHidden tells what OnInitDialog decided for the group even before the dialog is
                // on screen, when isVisible would be false either way. A hidden group has no
                // useful selection, so the profile's handset is taken.
                const int mobile = m_mobileTypeGroup->isHidden() ? m_app.GetProfileValue(settings::kMobileType)
                                                                  : SelectedMobileCode();
                // For classes 1 and 7 the handsets with codes 1 and 3 keep the box disabled, in
                // line with RunMobileTypeRule, which enables it for code 2 alone.
                const bool keep = (cc == contents::kClass1 || cc == contents::kClass7) && (mobile == 1 || mobile == 3);
                if (!keep) m_gv->setEnabled(m_app.IsGVAvailable());
                m_gvsg->setEnabled(m_gv->isChecked());
            }
        } else if (!document) {
            // ALL64 and GV exclude each other: choosing ALL64 disables both boxes. With another
            // choice, GV-Script/Global can be used only while GV is ticked.
            if (contentsMode == 2) {
                m_gv->setEnabled(false);
                m_gvsg->setEnabled(false);
            } else {
                m_gvsg->setEnabled(m_gv->isChecked());
            }
        } else {
            m_gv->setEnabled(false);
            m_gvsg->setEnabled(false);
        }
    }
    if (at == 0 || at == 1) {
        // The rule's GV type is held until OK: Cancel leaves the profile as
        // it was, and OK writes it with the rest (the image builders read it).
        if (m_gvTypeHeld != t) {
            m_gvTypeHeld = t;
            m_gvType->setCurrentIndex(m_gvType->findData(t));
        }
        // For both AT Mode entries the type follows from the rule, so the list only shows it.
        m_gvType->setEnabled(false);
    }
}

void CPreferenceDlg::OnFolderButton(int n)
{
    // The edit's text goes in as the folder to begin with and the same variable is read back as
    // the choice. If the browser returns false the edit stays as it is.
    std::string folder = m_dirEdits[std::size_t(n)]->text().toStdString();
    std::string title;
    StringTable().Load(kDirTitles[n], title);
    if (!m_app.BrowseForFolder(title, folder)) return;
    // A folder is kept whole or not at all: a cut one names another folder.
    if (folder.size() >= platform::kMaxPath) return;
    m_dirEdits[std::size_t(n)]->setText(Q(folder));
}

// Ends the dialog through reject, so DoModal returns kIdCancel just as for the user's Cancel; the
// message id is kept in m_failure.
void CPreferenceDlg::Fail(int message)
{
    m_failure = message;
    reject();
}

void CPreferenceDlg::OnOK()
{
    // OnOK is called from a signal, and an exception must not pass through Qt's event handling, so
    // it is turned into a failure message here.
    try {
        auto profile = [this](const char* key, int def) { return m_app.GetProfileInt(kSectionSetting, key, def); };
        auto write = [this](const char* key, int value) { m_app.WriteProfileInt(kSectionSetting, key, value); };
        // Read before the generation can change: the MIDI steps below go by the mode the dialog
        // was opened in, and ApplyAfterPort needs it to go back to if the new voices are refused.
        const ChipMode chipMode = m_app.GetZRMode();

        // 1. The serial port, before anything is applied: a port that fails
        // keeps the dialog open with every mode as it was (the chip mode,
        // its device and voices, the bars), whether OK comes again or
        // Cancel.
        const int port = m_outputType == 0 && m_port >= 0 ? m_port + 1 : 0;
        const int previous = m_app.GetComPort();
        if (!m_app.OpenComPort(port)) {
            AppMessageBox(msg::kMidiDeviceBusy);
            if (previous != 0) m_app.OpenComPort(previous);
            return;
        }

        // The bar's refreshes while the modes change wait for their end.
        std::optional<CMainFrame::ModeSwitch> switching;
        // Made only after the port test, since the return above changes no mode. It lives until
        // the try block is left, whether by accept, by Fail or by an exception, so the refreshes
        // cannot stay held back.
        if (m_frame) switching.emplace(*m_frame);

        // 2. The chip generation.
        // No entry chosen keeps the ZR-5 generation, the profile's default.
        const ChipMode chosen = chip::ModeOfAtModeEntry(m_atMode->currentIndex());
        const ChipMode generation = chosen != ChipMode() ? chosen : chip::kZr5;
        bool modeChanged = false;
        bool reinit = false;
        if (generation != m_app.GetProfileChipMode()) {
            // Written ahead of InitDevice and ApplyAfterPort. modeChanged later forces the default
            // voices to be reloaded even if Contents Mode stayed the same.
            m_app.WriteProfileChipMode(generation);
            modeChanged = reinit = true;
            m_app.GetVoiceLibrary().SetModified(0);
        }
        // 3. and 4. The GV switches.
        const int gvsg = m_gvsg->isChecked() ? 1 : 0;
        if (m_app.IsGVAvailable() && gvsg != profile("GVSG", 0)) {
            write("GVSG", gvsg);
            reinit = true;
        }
        // Here the GV switch is applied only when GV-Script/Global is on, so that the device start
        // below already sees it. In the other cases ApplyAfterPort sets the switch, without a new
        // start on its account.
        if ((gvsg != 0 || profile("GVSG", 0) != 0) && profile("GV", 1) != (m_gv->isChecked() ? 1 : 0)) {
            m_app.SetGVOn(m_gv->isChecked());
            reinit = true;
        }
        // 5. The GV type: the list's choice, else the one the GV rule held.
        const int gvTypeIndex = m_gvType->currentIndex();
        const int chosenType = gvTypeIndex >= 0 ? m_gvType->itemData(gvTypeIndex).toInt() : -1;
        // A choice made in an enabled list counts first and marks the song as changed. Otherwise
        // the type held by RunGvRule is written if it differs: in Korean with a stored 1, ticking
        // GV-Script/Global makes it 0.
        if (m_gvType->isEnabled() && chosenType != -1 && chosenType != m_gvTypeHeld) {
            write("GVType", chosenType);
            if (CZR1Doc* doc = m_app.GetDocument()) doc->SetModified(1);
        } else if (m_gvTypeHeld != profile("GVType", 0)) {
            write("GVType", m_gvTypeHeld);
        }
        // 6. The device for the new settings.
        if (reinit) {
            CBusyCursor busy;
            if (m_app.InitDevice(generation, true) == 0) return Fail(msg::kExitUnexpected);
            m_app.RebuildMenus();
        }
        // 7. to 9. MIDI devices.
        if (chip::IsZr35(chipMode)) m_thruOut = m_midiDevice + 1;
        int thruInNumber = m_thruIn;
        if (m_frame) {
            TMidiOutCtrl& engine = m_frame->GetMidiOutCtrl();
            m_frame->SetMidiOutDevice(m_midiDevice);
            engine.ReleaseMidiOut();
            if (chipMode == chip::kZr3 && engine.GetConnectionType() == TMidiOutCtrl::kMidiDevice) {
                // Turns the entry of the shortened list back into a number over all inputs: with
                // inputs A, reply, B, entry 2 is B, found at index 2, so the number is 3. Entry 0,
                // "None", needs no search. The first input whose name contains the text is taken.
                if (m_thruIn > 0 && std::size_t(m_thruIn) < m_thruInEntries.size()) {
                    const std::string& text = m_thruInEntries[std::size_t(m_thruIn)];
                    const std::vector<std::string> inputs = DeviceNames(m_frame, false);
                    for (std::size_t i = 0; i < inputs.size(); ++i)
                        if (inputs[i].find(text) != std::string::npos) {
                            thruInNumber = int(i) + 1;
                            break;
                        }
                }
                if (const auto& connect = m_app.GetSeams().connectMidiThru) connect(thruInNumber, m_thruOut);
            }
        }
        if (!ApplyAfterPort(modeChanged, chipMode, thruInNumber)) return Fail(msg::kExitUnexpected);
        accept();
    } catch (...) {
        Fail(msg::kExitUnexpected);
    }
}

// Writes the remaining settings and hands them to the frame, the engine and the song. It returns
// false when the device cannot be started or a reload reports failure, and OnOK then ends with
// Fail. Refused voices do not count as failure.
bool CPreferenceDlg::ApplyAfterPort(bool modeChanged, ChipMode previousChipMode, int thruInNumber)
{
    auto profile = [this](const char* key, int def) { return m_app.GetProfileInt(kSectionSetting, key, def); };
    auto write = [this](const char* key, int value) { m_app.WriteProfileInt(kSectionSetting, key, value); };
    // Read again because OnOK may have changed the mode; previousChipMode holds the one from
    // before.
    const ChipMode chipMode = m_app.GetZRMode();
    const ContentsClass contentsClass = m_app.GetContentsClass();
    CZR1Doc* doc = m_app.GetDocument();
    auto refreshViews = [this] {
        if (!m_frame) return;
        m_frame->UpdateEventViews();
        m_frame->UpdateVoiceViews();
    };
    auto reapplyVoiceList = [this] {
        if (!m_frame) return;
        const ChipMode mode = m_app.GetZRMode();
        // The voice list window of this mode may not be open, and then there is nothing to set.
        if (CEditorFrame* list = m_frame->GetWindow(CMainFrame::VoiceListKind(mode))) list->SetChipMode(mode);
    };

    // 1. The output format of the contents class.
    write("OutputFormat", contentsClass == contents::kClass1 || contentsClass == contents::kClass6 || contentsClass == contents::kClass7 ? 4
                          : contentsClass == contents::kClass4 && m_outputFormat->currentIndex() >= 0 ? 5
                                                                                      : 3);
    // 2. Devices and folders.
    write("OutputType", m_outputType);
    write("COMPort", m_port);
    write("MIDIDeviceOut", m_midiDevice);
    write("MIDIDeviceThruIn", thruInNumber);
    write("MIDIDeviceThruOut", m_thruOut);
    for (int n = 0; n < 4; ++n)
        m_app.WriteProfileText(kDefaultDirs[n], m_dirEdits[std::size_t(n)]->text().toStdString());
    // 3. The GV switch.
    if (m_gv->isChecked() != m_app.IsGVOn()) {
        m_app.SetGVOn(m_gv->isChecked());
        reapplyVoiceList();
    }
    // 4. Contents Mode and its voices.
    if (chip::IsZr35(chipMode)) {
        const int oldModeSetting = profile("ZR-3_ModeSetting", 0);
        // A new chip mode needs other voices even with the same Contents Mode, so either change
        // causes the reload.
        if (modeChanged || m_contentsMode->currentIndex() != oldModeSetting) {
            CBusyCursor busy;
            // The new setting goes into the profile before the reload; the old one is handed along
            // so that a refusal can restore it.
            write("ZR-3_ModeSetting", m_contentsMode->currentIndex());
            // The earlier chip mode is passed only if it changed. An empty mode tells
            // ReloadVoicesForMode that Contents Mode alone has to be restored.
            if (!ReloadVoicesForMode(oldModeSetting, modeChanged ? previousChipMode : ChipMode())) return false;
        }
        // Read back from the profile and not from the list, because a refusal may have restored
        // the old setting.
        const int modeSetting = profile("ZR-3_ModeSetting", 0);
        // Settings 0 and 1 are sent as they are and 2 is sent as 5. A value outside 0 to 2 is not
        // sent.
        if (m_frame && modeSetting >= 0 && modeSetting <= 2)
            m_frame->GetMidiOutCtrl().SendModeSetting(modeSetting == 2 ? 5 : modeSetting);
        if (m_frame)
            if (IVelocityChangeDlg* velocity = m_frame->GetVelocityChangeDlg()) velocity->FillChannelCombo(modeSetting);
        write("ZR-3_OutputCompress", m_compress ? 1 : 0);
    }
    // 5. Contents information.
    std::array<bool, 3> copy{}, edit{};
    for (std::size_t c = 0; c < 3; ++c) {
        copy[c] = m_copy[c]->isChecked();
        edit[c] = m_edit[c]->isChecked();
    }
    const int copyStatus = ChecksToStatus(copy);
    const int editStatus = ChecksToStatus(edit);
    write("CopyStatus", copyStatus);
    write("EditStatus", editStatus);
    if (doc) {
        CContentsInfo& info = doc->GetContentsInfo();
        bool changed = false;
        // The song keeps its own copy of both states. It is marked as changed once, and only if
        // one of them really differs, so pressing OK with equal states does not mark it here.
        if (info.GetCopyStatus() != copyStatus) {
            info.SetCopyStatus(std::uint8_t(copyStatus));
            changed = true;
        }
        if (info.GetEditStatus() != editStatus) {
            info.SetEditStatus(std::uint8_t(editStatus));
            changed = true;
        }
        if (changed) doc->SetModified(1);
    }
    // 6. Blink rates.
    write("BlinkLED", m_blinkLed);
    write("BlinkMTR", m_blinkMtr);
    if (m_frame) {
        m_frame->SetPreferenceByte1(m_blinkLed);
        m_frame->SetPreferenceByte2(m_blinkMtr);
        TMidiOutCtrl& engine = m_frame->GetMidiOutCtrl();
        // A rate of -1 is stored and given to the frame but not sent to the engine.
        if (m_blinkLed >= 0) engine.SendBlinkLed(m_blinkLed);
        if (m_blinkMtr >= 0) engine.SendBlinkMtr(m_blinkMtr);
    }
    // 7. Event density width.
    const int width = IndexToDensWidth(m_densWidth->currentIndex());
    // Rebuilding the density can be costly on a long song, so it is done only for a new width and
    // an open song; without a song the profile alone changes.
    if (width != profile("DensWidth", 500)) {
        write("DensWidth", width);
        if (doc) {
            CBusyCursor busy;
            UpdateDensity(width);
            refreshViews();
        }
    }
    // 8. Mobile Type.
    if (!m_mobileTypeGroup->isHidden() && m_mobileType->count() > 0 && m_mobileType->currentIndex() >= 0) {
        const int code = SelectedMobileCode();
        m_app.WriteProfileValue(settings::kMobileType, code);
        m_app.SendDeviceProfile();
        // For code 2 GV is made available before it is switched on, and for the others it is
        // switched off before it is withdrawn.
        if (code == 2) {
            m_app.SetGVAvailable(true);
            m_app.SetGVOn(m_gv->isChecked());
        } else {
            m_app.SetGVOn(false);
            m_app.SetGVAvailable(false);
        }
        reapplyVoiceList();
    }
    // 9. Origins.
    const int pch = m_pch1->isChecked() ? 1 : 0;
    // If neither button is ticked there is no choice, and the origin is kept. A new origin goes to
    // the profile and to the running program, and the views are refreshed to show it.
    if ((m_pch0->isChecked() || m_pch1->isChecked()) && m_app.GetOriginPch() != pch) {
        write("OriginPch", pch);
        m_app.SetOriginPch(std::uint8_t(pch));
        refreshViews();
    }
    const int note = m_noteA4->isChecked() ? 1 : 0;
    if ((m_noteA3->isChecked() || m_noteA4->isChecked()) && m_app.GetOriginNote() != note) {
        write("OriginNote", note);
        m_app.SetOriginNote(std::uint8_t(note));
        refreshViews();
    }
    // 10. Emulator frequency.
    const int frequency = IndexToFrequency(m_frequency->currentIndex());
    if (frequency != profile("Emulator_Frequency", 48000)) {
        write("Emulator_Frequency", frequency);
        // Starts the device again for the new frequency, with the chip mode read from the profile,
        // since a refused mode change may have put the earlier one back.
        if (m_app.InitDevice(m_app.GetProfileChipMode(), true) == 0) return false;
    }
    // 11. and 12. The song's device image.
    if (doc) {
        if (chip::IsZr35(chipMode)) {
            const int limit = doc->GetRamLimit();
            bool overflow = false;
            if (contentsClass == contents::kClass4) {
                // Class 4 is measured part by part against the limit, stopping at the first of the
                // four that exceeds it; the other classes are measured as a whole. Exceeding it
                // brings a message, and the settings stay applied.
                for (int part = 1; part <= 4 && !overflow; ++part) overflow = doc->GetPartRamSize(part) > limit;
            } else {
                overflow = doc->GetUsedRamSize() > limit;
            }
            if (overflow) AppMessageBox(msg::kConvertRamOverflow);
        }
        if (m_frame) m_frame->LoadVolumeBar(0);
        doc->SetModified(2);
    } else {
        // Without a song there is no image for the new settings, so the board's image no longer
        // counts as loaded.
        m_app.SetBoardImageLoaded(false);
    }
    return true;
}

// Loads the default voices for the mode and setting just written. If they cannot be used, the
// earlier choice is restored; the result is true in that case too, so ApplyAfterPort goes on with
// the remaining settings.
bool CPreferenceDlg::ReloadVoicesForMode(int oldModeSetting, ChipMode previousChipMode)
{
    CVoiceLibrary& library = m_app.GetVoiceLibrary();
    library.SetModified(0);
    const CKwtApp::DefaultVoiceFault fault = m_app.ReloadDefaultVoices();
    // An empty path in the result means the voices were loaded.
    if (!fault.path.empty()) {
        // Voices that cannot serve are not taken: the Contents Mode (and the
        // chip mode) in force come back with their voices, and the box
        // names the file and why.
        if (previousChipMode != ChipMode()) {
            // Here the old Contents Mode is written back before the chip mode is refused; in the
            // other branch it is passed to the refusal itself.
            m_app.WriteProfileInt(kSectionSetting, "ZR-3_ModeSetting", oldModeSetting);
            m_app.RefuseChipModeChange(previousChipMode, fault);
            // OnOK rebuilt the menus for the new mode, so they have to be built once more for the
            // restored one.
            m_app.RebuildMenus();
        } else {
            m_app.RefuseContentsModeChange(oldModeSetting, fault);
        }
    }
    if (m_frame) {
        // Refreshed after a refusal as well, since the voices in use may have been loaded anew
        // either way.
        m_frame->UpdateEventViews();
        m_frame->UpdateVoiceViews();
    }
    return true;
}

void CPreferenceDlg::UpdateDensity(int width)
{
    CZR1Doc* doc = m_app.GetDocument();
    if (!doc) return;
    (void)width; // the image's reader takes the width just written to the profile
    // If the image cannot be built, the density is cleared and detached, so that no values for the
    // earlier width remain on show.
    if (!doc->makeZR3NativeFormatForDensity()) {
        doc->ClearDensity(0);
        doc->SetEventDensity(nullptr);
    }
}
