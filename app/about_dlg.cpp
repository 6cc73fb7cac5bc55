/*
 * Builds a modal information box and fills it once, during construction: the constructor creates
 * the labels and the tree, tags them with control ids, then calls OnInitDialog, which finds the
 * labels again by those ids. The values come from the application object and, when there is a main
 * frame, from its MIDI output engine. Static helpers turn the raw codes and words into text and
 * choose the library rows, so they can be called without a dialog. DoModal shows what was gathered
 * and does not read it again.
 */
#include "app/about_dlg.h"

#include "app/app_dialog_ids.h"
#include "app/busy_cursor.h"
#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/dialog_position.h"
#include "app/kwt_app.h"
#include "app/main_frame.h"
#include "app/string_table.h"
#include "core/services/app_services.h"
#include "core/services/chip_profile.h"
#include "core/services/modes.h"
#include "formats/cnv_library.h"
#include "playback/midi_out_ctrl.h"
#include "strings/string_ids.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdint>

namespace {

std::string Text(int id)
{
    std::string text;
    StringTable().Load(id, text);
    return text;
}

QString Tr(int id) { return QString::fromStdString(Text(id)); }

bool InRange(ContentsClass contentsClass) { return contents::IsClass1To8(contentsClass); }

} // namespace

CAboutDlg::CAboutDlg(CKwtApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    setWindowTitle(Tr(str::kAboutTitle));
    SetCtrlId(this, ctl::kAboutDlg);
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(Tr(str::kCaptionTunletTool), this);
    layout->addWidget(name);

    auto* grid = new QGridLayout;
    const struct {
        int label; // string id; 0: a field without a label
        int id;
    } kFields[] = {
        {0, ctl::kAboutProgramVersion},
        {str::kAboutZrMode, ctl::kAboutZrMode},
        {str::kAboutContentsClass, ctl::kAboutContentsClass},
        {str::kAboutDeviceId, ctl::kAboutDeviceId},
        {str::kAboutDeviceVersion, ctl::kAboutDeviceVersion},
        {str::kAboutEmulatorVersion, ctl::kAboutEmulatorVersion},
        {str::kAboutPellamVersion, ctl::kAboutPellamVersion},
        {0, ctl::kAboutFirmware1},
        {0, ctl::kAboutFirmware2},
    };
    int row = 0;
    for (const auto& f : kFields) {
        if (f.label) grid->addWidget(new QLabel(Tr(f.label), this), row, 0);
        auto* field = new QLabel(this);
        SetCtrlId(field, f.id);
        field->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(field, row, 1);
        ++row;
    }
    layout->addLayout(grid);

    m_libraries = new QTreeWidget(this);
    SetCtrlId(m_libraries, ctl::kAboutLibraries);
    m_libraries->setRootIsDecorated(false);
    m_libraries->setColumnCount(2);
    m_libraries->setHeaderLabels({Tr(str::kAboutFileName), Tr(str::kAboutVersion)});
    m_libraries->setMinimumWidth(400);
    layout->addWidget(m_libraries);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    SetCtrlId(box->button(QDialogButtonBox::Ok), ctl::kOk);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Has to come last, since it looks up the labels and adds rows to the m_libraries tree created
    // above.
    OnInitDialog();
}

// The result of exec is ignored, so closing the box with Escape gives kIdOk as well. The position
// is saved under the key it is restored from, so both strings must change together.
int CAboutDlg::DoModal()
{
    RestoreDialogPosition(m_app, *this, "CAboutDlg");
    exec();
    SaveDialogPosition(m_app, *this, "CAboutDlg");
    return kIdOk;
}

// FindByCtrlId is handed a non-const dialog, hence the cast. Callers use the result without a null
// test, so an id passed here must be one the constructor has set on a label.
QLabel* CAboutDlg::Field(int id) const { return FindByCtrlId<QLabel>(const_cast<CAboutDlg*>(this), id); }

// The maker matters for kClass1 and kClass7, where 5 selects the MLD_S names and any other number
// falls to MLD_N. A class without a case, such as kClass6, gives an empty field.
std::string CAboutDlg::ContentsClassText(ContentsClass contentsClass, int makerId)
{
    switch (contentsClass) {
    case contents::kClass1: return makerId == 5 ? "MLD_S" : "MLD_N";
    case contents::kClass2:
    case contents::kClass3:
    case contents::kClass8: return "KWT";
    case contents::kClass4: return "KWT(ORVA/Tunlet)";
    case contents::kClass5: return "for Developer";
    case contents::kClass7: return makerId == 5 ? "MLD_S for Developer" : "MLD_N for Developer";
    default: return std::string();
    }
}

// Mode and state have to fit together. State 2 gives ZR-2 in kZr2, kZr3 and kZr5 and nothing in
// another mode; a state without a line here, such as 4, gives nothing in any mode.
std::string CAboutDlg::DeviceText(ChipMode chipMode, int state)
{
    const bool known = chip::ProfileOf(chipMode).IsKnown();
    if (state == 0 && known) return Text(str::kAboutSoftware);
    if (state == 1 && known) return "ZR-1";
    if (state == 2 && (chipMode == chip::kZr2 || chipMode == chip::kZr3 || chipMode == chip::kZr5)) return "ZR-2";
    if (state == 3 && (chip::IsZr35(chipMode))) return "ZR-3";
    if (state == 5 && (chip::IsZr35(chipMode))) return "ZR-5";
    return std::string();
}

std::string CAboutDlg::EmulatorVersionText(int word)
{
    if (word == -1) return std::string();
    // A word of 0x01040102 shows as 2.
    return std::to_string(std::uint32_t(word) & 0xFF);
}

std::string CAboutDlg::PellamVersionText(int word)
{
    if (word == -1) return std::string();
    const auto w = std::uint32_t(word);
    // The shifts bind tighter than the mask, so each byte is isolated before it is printed:
    // 0x01020304 gives 1.2.3. Working on uint32_t keeps a word with its top bit set from being
    // shifted as a negative number.
    return std::to_string(w >> 24 & 0xFF) + "." + std::to_string(w >> 16 & 0xFF) + "." + std::to_string(w >> 8 & 0xFF);
}

// The mode picks between two sets of file names; class and maker decide which rows apply. With
// kZr5, kClass1, maker 2, gvAvailable set and InRange true, the rows are CnvZR5SMF.DLL (24),
// CnvZR5MLD_N.DLL (27), ZR5Crestcheck.dll (22), ZRxGVDLL.DLL (35) and SmfFold.DLL. The order of
// the tests is the order of the rows on screen.
std::vector<CAboutDlg::Library> CAboutDlg::LibrariesFor(ChipMode chipMode, ContentsClass contentsClass, int makerId,
                                                        bool gvAvailable)
{
    std::vector<Library> rows;
    if (!chip::IsZr35(chipMode)) return rows;
    const bool zr3 = chipMode == chip::kZr3;
    const ContentsClass cc = contentsClass;
    const bool melody = cc == contents::kClass1 || cc == contents::kClass7;
    auto add = [&rows](const char* name, int type) { rows.push_back({name, type}); };

    if (InRange(cc)) zr3 ? add("CnvZR3SMF.DLL", 7) : add("CnvZR5SMF.DLL", 24);
    if (cc == contents::kClass2 || cc == contents::kClass3 || cc == contents::kClass5 || cc == contents::kClass8) zr3 ? add("CnvZR3Orva_SW.DLL", 8) : add("CnvZR5Orva_SW.DLL", 25);
    if (melody && makerId == 1) zr3 ? add("CnvZR3MFi.DLL", 10) : add("CnvZR5MFi.DLL", 26);
    if (zr3) {
        if (melody && makerId == 2) add("CnvZR3MFi_N.DLL", 11);
    } else {
        if (cc == contents::kClass1 && makerId == 2) add("CnvZR5MLD_N.DLL", 27);
        if (cc == contents::kClass1 && makerId == 5) add("CnvZR5MLD_SS.DLL", 36);
        if (cc == contents::kClass7 && makerId == 2) add("CnvZR5MFiDEV_N.DLL", 27);
    }
    if (melody && makerId == 4) zr3 ? add("CnvZR3MFi_S.DLL", 13) : add("CnvZR5MFi_S.DLL", 28);
    if (zr3 && melody) {
        if (makerId == 6) add("CnvZR3MLD_Vi.DLL", 14);
        if (makerId == 7) add("CnvZR3MLD_L.DLL", 15);
        if (makerId == 8) add("CnvZR3MLD_A.DLL", 16);
    }
    if (cc == contents::kClass4) zr3 ? add("CnvZR3OrvaTunlet_SW.DLL", 20) : add("CnvZR5OrvaTunlet_SW.DLL", 29);
    if (cc == contents::kClass6) {
        if (makerId == 1) zr3 ? add("CnvZR3MFiTunlet.DLL", 17) : add("CnvZR5MFiTunlet.DLL", 30);
        if (makerId == 2 || makerId == 5) zr3 ? add("CnvZR3MFiTunlet_N.DLL", 18) : add("CnvZR5MFiTunlet_N.DLL", 31);
        if (makerId == 4) zr3 ? add("CnvZR3MFiTunlet_SO.DLL", 19) : add("CnvZR5MFiTunlet_SO.DLL", 32);
    }
    // Type 22 serves both modes; the file name alone differs.
    if (InRange(cc) && cc != contents::kClass4 && cc != contents::kClass6) zr3 ? add("Crestcheck.DLL", 22) : add("ZR5Crestcheck.dll", 22);
    if (!zr3 && gvAvailable) add("ZRxGVDLL.DLL", 35);
    add("SmfFold.DLL", kFileVersion);
    return rows;
}

void CAboutDlg::OnInitDialog()
{
    CBusyCursor busy;
    const ChipMode chipMode = m_app.GetZRMode();
    const ContentsClass contentsClass = m_app.GetContentsClass();
    const int makerId = m_app.GetMakerID();

    Field(ctl::kAboutZrMode)->setText(QStringLiteral("ZR-%1").arg(unsigned(chip::NumberOf(chipMode))));
    Field(ctl::kAboutContentsClass)->setText(QString::fromStdString(ContentsClassText(contentsClass, makerId)));

    QString device, deviceVersion, emulator, pellam;
    // Without a main frame there is no engine to ask, and the four device fields are set to empty
    // text.
    if (CMainFrame* frame = m_app.GetMainFrame()) {
        TMidiOutCtrl& engine = frame->GetMidiOutCtrl();
        device = QString::fromStdString(DeviceText(chipMode, engine.QueryDeviceState(0)));
        const std::uint8_t version = engine.QueryDeviceState(1);
        // A version byte with bit 7 set is left blank: 0x05 shows as 5, 0x85 as nothing.
        if ((version & 0x80) == 0) deviceVersion = QString::number(version);
        emulator = QString::fromStdString(EmulatorVersionText(engine.GetEmuInfo(0)));
        pellam = QString::fromStdString(PellamVersionText(engine.GetEmuInfo(1)));
    }
    Field(ctl::kAboutDeviceId)->setText(device);
    Field(ctl::kAboutDeviceVersion)->setText(deviceVersion);
    Field(ctl::kAboutEmulatorVersion)->setText(emulator);
    Field(ctl::kAboutPellamVersion)->setText(pellam);
    Field(ctl::kAboutProgramVersion)->setText(Tr(str::kAboutProgramVersion));

    for (const Library& library : LibrariesFor(chipMode, contentsClass, makerId, m_app.IsGVAvailable())) {
        std::string version;
        // kFileVersion is a marker and no converter type, so it is sorted out before
        // GetVersionText is given the number; such a row is looked up by its file name.
        if (library.converterType == kFileVersion) {
            CCnvLibrary::GetFileVersionText(library.fileName, version);
        } else {
            CCnvLibrary binding;
            binding.GetVersionText(library.converterType, version);
        }
        // Passing the tree as parent appends the item and gives the tree ownership, so nothing is
        // deleted here.
        auto* item = new QTreeWidgetItem(m_libraries);
        item->setText(0, QString::fromStdString(library.fileName));
        item->setText(1, QString::fromStdString(version));
    }
    const int width = m_libraries->viewport()->width() > 0 ? m_libraries->minimumWidth() : 400;
    m_libraries->setColumnWidth(0, width * 3 / 4);
    m_libraries->setColumnWidth(1, width / 4);
}
