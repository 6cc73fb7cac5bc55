/*
 * Runs the song checker over the document and shows its verdict in read-only fields. DoModal
 * prepares the controls before the dialog opens, with the check button enabled only if the library
 * reports the checker available. A click then goes through OnCheck, which builds an image of the
 * song, converts it with the flags from CheckFlags, and passes the result to Evaluate and on to
 * ShowFields. CheckFlags and Evaluate work on their arguments alone and touch no control.
 */
#include "app/crestcheck_dlg.h"

#include "app/dialog_support.h"
#include "app/kwt_app.h"
#include "app/song_dialog_ids.h"
#include "core/chunks/byte_stream.h"
#include "core/services/chip_profile.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"
#include "formats/cnv_library.h"
#include "strings/string_ids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CCrestcheckDlg::CCrestcheckDlg(CKwtApp& app, CZR1Doc& doc, QWidget* parent) : QDialog(parent), m_app(app), m_doc(doc)
{
    SetCtrlId(this, ctl::kCrestcheckDlg);
    setWindowTitle(DlgText(str::kCrestTitle));
    auto* grid = new QGridLayout(this);
    auto* picture = MakeCtrl<QLabel>(this, ctl::kCrestPicture);
    picture->setFixedSize(32, 32);
    picture->setFrameShape(QFrame::StyledPanel);
    grid->addWidget(picture, 0, 0, 2, 1);
    grid->addWidget(MakeLabel(this, str::kCrestMode), 0, 1);
    m_mode = MakeCtrl<QComboBox>(this, ctl::kCrestMode);
    // The order of the two items matters: OnCheck takes index 1 as the sequence mode.
    m_mode->addItem(DlgText(str::kCrestModeOver));
    m_mode->addItem(DlgText(str::kCrestModeSequence));
    m_mode->setCurrentIndex(0);
    grid->addWidget(m_mode, 0, 2, 1, 3);
    m_outputFileCheck = MakeCtrl<QCheckBox>(this, ctl::kCrestOutputFile);
    m_outputFileCheck->setText(DlgText(str::kCrestOutputFile));
    grid->addWidget(m_outputFileCheck, 1, 1, 1, 2);
    m_check = MakeCtrl<QPushButton>(this, ctl::kCrestCheck);
    m_check->setText(DlgText(str::kCrestCheck));
    // Keeps Enter pressed elsewhere in the dialog from starting a check.
    m_check->setAutoDefault(false);
    grid->addWidget(m_check, 1, 4);
    // Adds one row of label, read-only field and unit label; a unitId of 0 leaves the unit out.
    auto field = [this, grid](int row, int labelId, int id, int unitId) {
        grid->addWidget(MakeLabel(this, labelId), row, 1);
        auto* edit = MakeCtrl<QLineEdit>(this, id);
        edit->setReadOnly(true);
        grid->addWidget(edit, row, 2, 1, 2);
        if (unitId) grid->addWidget(MakeLabel(this, unitId), row, 4);
        return edit;
    };
    m_result = field(2, str::kCrestResult, ctl::kCrestResult, 0);
    m_time = field(3, str::kCrestTime, ctl::kCrestTime, str::kCrestMs);
    m_fm = field(4, str::kCrestFm, ctl::kCrestFm, str::kCrestVoice);
    m_pcm = field(5, str::kCrestPcm, ctl::kCrestPcm, str::kCrestVoice);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Cancel)->setText(DlgText(str::kDlgCancel));
    SetCtrlId(box->button(QDialogButtonBox::Cancel), ctl::kCancel);
    grid->addWidget(box, 6, 0, 1, 5);
    connect(box, &QDialogButtonBox::rejected, this, &CCrestcheckDlg::reject);
    connect(m_check, &QPushButton::clicked, this, [this] { OnCheck(); });
}

void CCrestcheckDlg::InitDialog()
{
    // OnCheck stores the box's state in m_outputFile, so opening the dialog again brings back the
    // choice of the last check.
    m_outputFileCheck->setChecked(m_outputFile != 0);
    CCnvLibrary library;
    m_check->setEnabled(library.IsAvailable(cnvtype::kSongChecker, CCnvLibrary::kTo));
}

int CCrestcheckDlg::DoModal()
{
    InitDialog();
    return exec();
}

std::uint32_t CCrestcheckDlg::CheckFlags(int modeSetting, ChipMode chipMode, bool sequence, bool outputFile)
{
    // Mode settings other than 1 and 2 add no bits. Setting 2 with an output file and no sequence
    // gives 0x0A + 0x8000 = 0x800A.
    std::uint32_t flags = modeSetting == 1 ? 0x02 : modeSetting == 2 ? 0x0A : 0x00;
    // The flag is added, not or-ed, so a profile's value must share no bit with the mode bits or
    // it would carry into others.
    if (sequence) flags += chip::ProfileOf(chipMode).songCheckerSequenceFlag;
    if (outputFile) flags += 0x8000;
    return flags;
}

CCrestcheckDlg::Fields CCrestcheckDlg::Evaluate(std::uint32_t result, std::uint32_t flags, bool details,
                                                const std::function<int(int)>& tickToMs)
{
    Fields f;
    // A result with the top bit set is an error, and the three number fields stay empty. Past this
    // point the result fits an int, so the cast for tickToMs cannot turn negative.
    if (result >= 0x80000000u) {
        f.result = DlgText(str::kCrestError);
        return f;
    }
    const bool over = (flags & 0x08) != 0;
    f.result = DlgText(over ? str::kCrestOver : str::kCrestOk);
    // A song that passes shows its numbers only when details are asked for; one that is over shows
    // them in either mode.
    if (over || details) {
        f.time = QString::asprintf("%d", tickToMs(int(result)));
        // The voice counts sit in the two top bytes of the flags: 0x05100008 reads as over, with 5
        // for FM and 16 for PCM.
        f.fm = QString::asprintf("%d", int((flags >> 24) & 0xFF));
        f.pcm = QString::asprintf("%d", int((flags >> 16) & 0xFF));
    }
    return f;
}

void CCrestcheckDlg::ShowFields(const Fields& fields)
{
    m_result->setText(fields.result);
    m_time->setText(fields.time);
    m_fm->setText(fields.fm);
    m_pcm->setText(fields.pcm);
}

void CCrestcheckDlg::OnCheck()
{
    // Clears the previous verdict first, so that if the image cannot be built the fields stay
    // blank and show no old result.
    ShowFields(Fields{});
    m_outputFile = m_outputFileCheck->isChecked() ? 1 : 0;
    CByteStream image;
    if (!m_doc.makeZR3NativeFormat(image, 0, 1, 0)) return;
    const bool sequence = m_mode->currentIndex() == 1;
    const int modeSetting = m_app.GetProfileInt(settings::kSectionSetting, "ZR-3_ModeSetting", 0);
    CnvParam param{};
    param.flags = CheckFlags(modeSetting, m_app.GetZRMode(), sequence, m_outputFile != 0);
    // The input belongs to image, which has to outlive the Convert call.
    param.input = image.GetData();
    param.inputLength = std::uint32_t(image.GetSize());
    param.output = nullptr;
    param.outputSize = 0;
    CCnvLibrary library;
    const std::uint32_t result = library.Convert(&param, 20, cnvtype::kSongChecker, CCnvLibrary::kTo);
    // Convert gets the whole struct by pointer, and the flags are read from it after the call.
    // OnCheck passes the sequence mode as details, so that mode also shows the numbers for a song
    // that passes.
    ShowFields(Evaluate(result, param.flags, sequence, [this](int tick) { return m_doc.TickToMs(tick, 2); }));
}
