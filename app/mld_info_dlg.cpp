/*
 * Edits the contents information of one song in a modal dialog. The constructor only builds the
 * controls; DoModal runs InitDialog to fill them from the document and the application, then exec.
 * OK goes to accept, which writes the fields back into the document, while Cancel leaves the
 * document as it was. The text code list depends on the contents class and the maker, and
 * InitDialog and accept have to decide this the same way.
 */
#include "app/mld_info_dlg.h"

#include "app/dialog_support.h"
#include "app/kwt_app.h"
#include "app/main_frame.h"
#include "app/song_dialog_ids.h"
#include "core/document/contents_info.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"
#include "strings/string_ids.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr std::uint8_t kProhibitBit = 0x04;

} // namespace

CMldInfoDlg::CMldInfoDlg(CKwtApp& app, CZR1Doc& doc, QWidget* parent) : QDialog(parent), m_app(app), m_doc(doc)
{
    SetCtrlId(this, ctl::kMldInfoDlg);
    setWindowTitle(DlgText(str::kMldTitle));
    auto* grid = new QGridLayout(this);
    auto list = [this, grid](int row, int labelId, int id, int labelCtrl = -1) {
        grid->addWidget(MakeLabel(this, labelId, labelCtrl), row, 0);
        auto* combo = MakeCtrl<QComboBox>(this, id);
        grid->addWidget(combo, row, 1);
        return combo;
    };
    m_distribution = list(0, str::kMldDistribution, ctl::kMldDistribution);
    m_version = list(1, str::kMldVersion, ctl::kMldVersion);
    m_version->setEnabled(false);
    m_code = list(2, str::kMldCodeType, ctl::kMldCodeType, ctl::kMldCodeTypeLabel);
    // This label alone is given a control id, so that it can be found again here and hidden
    // together with its list.
    m_codeLabel = FindByCtrlId<QLabel>(this, ctl::kMldCodeTypeLabel);
    auto text = [this, grid](int row, int labelId, int id) {
        grid->addWidget(MakeLabel(this, labelId), row, 0);
        auto* edit = MakeCtrl<QPlainTextEdit>(this, id);
        edit->setTabChangesFocus(true);
        edit->setFixedHeight(40);
        grid->addWidget(edit, row, 1);
        return edit;
    };
    m_title = text(3, str::kMldSongTitle, ctl::kMldTitle);
    grid->addWidget(MakeLabel(this, str::kMldDate), 4, 0);
    m_date = MakeCtrl<QLineEdit>(this, ctl::kMldDate);
    m_date->setMaxLength(kDateChars);
    grid->addWidget(m_date, 4, 1);
    m_copyright = text(5, str::kMldCopyright, ctl::kMldCopyright);
    m_copyrightManagement = text(6, str::kMldCopyrightManagement, ctl::kMldCopyrightManagement);
    m_dataManagement = text(7, str::kMldDataManagement, ctl::kMldDataManagement);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = box->button(QDialogButtonBox::Ok);
    m_ok->setText(DlgText(str::kDlgOk));
    SetCtrlId(m_ok, ctl::kOk);
    box->button(QDialogButtonBox::Cancel)->setText(DlgText(str::kDlgCancel));
    SetCtrlId(box->button(QDialogButtonBox::Cancel), ctl::kCancel);
    grid->addWidget(box, 8, 0, 1, 2);
    connect(box, &QDialogButtonBox::accepted, this, &CMldInfoDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CMldInfoDlg::reject);
    // The title holds 50 characters at most.
    connect(m_title, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = m_title->toPlainText();
        if (t.size() > kTitleChars) {
            // setPlainText fires textChanged again; the nested call finds 50 characters and ends.
            // It also puts the cursor at the start, hence the move to the end.
            m_title->setPlainText(t.left(kTitleChars));
            m_title->moveCursor(QTextCursor::End);
        }
    });
}

bool CMldInfoDlg::HasCodeList() const
{
    const ContentsClass cc = m_app.GetContentsClass();
    return cc == contents::kClass1 || cc == contents::kClass7;
}

// An index outside 0 to 2, such as the -1 of an empty list, gives appCode back.
int CMldInfoDlg::CodeIndexToByte(int index, int appCode)
{
    switch (index) {
    case 0: return CContentsInfo::kTextCodeShiftJis;
    case 1: return CContentsInfo::kTextCodeUcs2;
    case 2: return CContentsInfo::kTextCodeUtf8;
    default: return appCode;
    }
}

// The inner lambda knows UCS-2 (1) and UTF-8 (2) and gives -1 for the rest. A code it does not
// know is replaced by appCode, and when that is unknown too, max turns the -1 into 0, the first
// entry. With an unknown code and UTF-8 as appCode the result is 2.
int CMldInfoDlg::CodeByteToIndex(int code, int appCode)
{
    auto index = [](int c) { return c == CContentsInfo::kTextCodeUcs2 ? 1 : c == CContentsInfo::kTextCodeUtf8 ? 2 : -1; };
    if (code == 0) return 0;
    if (index(code) >= 0) return index(code);
    return std::max(index(appCode), 0);
}

void CMldInfoDlg::InitDialog()
{
    const CContentsInfo& info = m_doc.GetContentsInfo();
    m_title->setPlainText(AnsiToQt(info.GetTexts().GetTitle()).left(kTitleChars));
    m_date->setText(AnsiToQt(info.GetCreationDate()).left(kDateChars));
    m_copyright->setPlainText(AnsiToQt(info.GetCopyright()));
    m_copyrightManagement->setPlainText(AnsiToQt(info.GetManagementGroup()));
    m_dataManagement->setPlainText(AnsiToQt(info.GetManagementInfo()));

    // The lists are cleared before they are filled, so a second call does not double the entries.
    m_distribution->clear();
    m_distribution->addItem(DlgText(str::kMldAllow));
    m_distribution->addItem(DlgText(str::kMldProhibit));
    m_version->clear();
    m_version->addItem(DlgText(str::kMldVersion31));
    m_code->clear();
    const int maker = m_app.GetMakerID();
    if (HasCodeList()) {
        if (maker == 5) m_code->addItem(DlgText(str::kCodeUtf8));
        else {
            m_code->addItem(DlgText(str::kCodeShiftJis));
            m_code->addItem(DlgText(str::kCodeUcs2));
            m_code->addItem(DlgText(str::kCodeUtf8));
        }
    }
    m_distribution->setCurrentIndex((info.GetCopyStatus() & kProhibitBit) ? 1 : 0);
    m_version->setCurrentIndex(0);
    if (HasCodeList() && maker == 2) {
        const int code = info.GetTextCodeType();
        m_code->setCurrentIndex(CodeByteToIndex(code, m_app.GetVentraCodeType()));
        // Comes after the index is worked out: it overwrites the application's code, which
        // CodeByteToIndex uses in place of a byte the list cannot show.
        m_app.SetVentraCodeType(code);
    } else if (HasCodeList() && maker == 5) {
        // The list has this one entry, so it is shown but cannot be changed.
        m_code->setCurrentIndex(0);
        m_code->setEnabled(false);
    } else {
        m_code->hide();
        m_codeLabel->hide();
    }
    CMainFrame* frame = m_app.GetMainFrame();
    // OK is available only if the transport is stopped when the dialog is filled; without a main
    // frame it counts as stopped.
    m_ok->setEnabled(!frame || frame->IsStopped());
}

int CMldInfoDlg::DoModal()
{
    InitDialog();
    return exec();
}

void CMldInfoDlg::accept()
{
    CContentsInfo& info = m_doc.GetContentsInfo();
    std::uint8_t status = info.GetCopyStatus();
    // Only this bit changes: status 0x03 becomes 0x07 for Prohibit, and 0x07 becomes 0x03 for
    // Allow.
    if (m_distribution->currentIndex() == 1) status |= kProhibitBit;
    else status &= std::uint8_t(~kProhibitBit);
    info.SetCopyStatus(status);

    const int maker = m_app.GetMakerID();
    // Stays 0 for classes without a code list and for makers other than 2 and 5; CodeByteToIndex
    // reads 0 as the first entry.
    int code = 0;
    if (HasCodeList() && maker == 2) {
        code = CodeIndexToByte(m_code->currentIndex(), m_app.GetVentraCodeType());
        m_app.SetVentraCodeType(code);
    } else if (HasCodeList() && maker == 5) {
        code = CContentsInfo::kTextCodeUtf8;
    }
    info.SetTextCodeType(std::uint8_t(code));

    // A title of more than 50 bytes is cut to 50 without splitting a
    // double-byte character.
    CContentsText texts = info.GetTexts();
    // The edit limits characters, this limits bytes: 30 double-byte characters pass the edit but
    // are 60 bytes, of which 25 characters remain.
    texts.SetTitle(CutAnsiBytes(QtToAnsi(m_title->toPlainText()), kTitleChars));
    info.SetCreationDate(QtToAnsi(m_date->text()));
    info.SetCopyright(CutAnsiBytes(QtToAnsi(m_copyright->toPlainText()), 255));
    info.SetManagementGroup(CutAnsiBytes(QtToAnsi(m_copyrightManagement->toPlainText()), 255));
    info.SetManagementInfo(CutAnsiBytes(QtToAnsi(m_dataManagement->toPlainText()), 255));
    info.SetTexts(texts);
    // Comes last, so that it works on the texts just stored.
    info.TruncateTexts(0x30301);

    m_doc.SetModified(0);
    QDialog::accept();
}
