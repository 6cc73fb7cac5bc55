/*
 * Shows a song's contents information in lists and text boxes and writes it back on OK. DoModal
 * first runs InitDialog, which fills and selects everything from the document, then enters the
 * event loop; accept stores the selections and texts. The application's contents class and the
 * result of IsZr35 decide which entries the lists get and how an index becomes a stored byte. The
 * contents class stored in the song is a separate value, held by the first list. Entries carry
 * meaning by position, so a change to a list must be matched in InitDialog, ApplyClassRule and
 * accept.
 */
#include "app/information_dlg.h"

#include "app/dialog_support.h"
#include "app/kwt_app.h"
#include "app/main_frame.h"
#include "app/song_dialog_ids.h"
#include "core/document/contents_info.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"
#include "strings/string_ids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The text code types of UCS texts, for which a language code is written.
bool IsUcsTextCode(int code) { return code >= 0x20 && code <= 0x25; }

constexpr std::size_t kMaxTextBytes = 255;

} // namespace

// Builds the widgets once and leaves the lists empty; InitDialog clears and refills them on each
// DoModal. The grid layout has to exist before the first AddText, which fetches it back through
// layout().
CInformationDlg::CInformationDlg(CKwtApp& app, CZR1Doc& doc, QWidget* parent) : QDialog(parent), m_app(app), m_doc(doc)
{
    SetCtrlId(this, ctl::kInformationDlg);
    setWindowTitle(DlgText(str::kInfoTitle));
    auto* grid = new QGridLayout(this);
    auto list = [this, grid](int row, int labelId, int id) {
        auto* label = MakeLabel(this, labelId);
        grid->addWidget(label, row, 0);
        auto* combo = MakeCtrl<QComboBox>(this, id);
        grid->addWidget(combo, row, 1);
        return combo;
    };
    m_class = list(0, str::kInfoContentsClass, ctl::kInfoContentsClass);
    m_type = list(1, str::kInfoContentsType, ctl::kInfoContentsType);
    m_code = list(2, str::kInfoCodeType, ctl::kInfoCodeType);
    m_langLabel = MakeLabel(this, str::kInfoLanguage);
    grid->addWidget(m_langLabel, 3, 0);
    auto* langRow = new QHBoxLayout;
    m_lang1 = MakeCtrl<QComboBox>(this, ctl::kInfoLanguage);
    m_lang2 = MakeCtrl<QComboBox>(this, ctl::kInfoLanguage2);
    m_lang2->hide();
    langRow->addWidget(m_lang1);
    langRow->addWidget(m_lang2);
    grid->addLayout(langRow, 3, 1);
    auto* conditionLabel = MakeLabel(this, str::kInfoChannelCondition);
    conditionLabel->hide();
    grid->addWidget(conditionLabel, 4, 0);
    m_channelCondition = MakeCtrl<QComboBox>(this, ctl::kInfoChannelCondition);
    m_channelCondition->hide();
    grid->addWidget(m_channelCondition, 4, 1);

    m_title = AddText(0, 2, str::kInfoSongTitle, ctl::kInfoTitle);
    m_vendor = AddText(1, 2, str::kInfoVendor, ctl::kInfoVendor);
    m_carrier = AddText(2, 2, str::kInfoCarrier, ctl::kInfoCarrier);
    m_category = AddText(3, 2, str::kInfoCategory, ctl::kInfoCategory);
    m_artist = AddText(4, 2, str::kInfoArtist, ctl::kInfoArtist);
    m_lyricist = AddText(5, 2, str::kInfoLyricist, ctl::kInfoLyricist);
    m_composer = AddText(6, 2, str::kInfoComposer, ctl::kInfoComposer);
    m_arranger = AddText(7, 2, str::kInfoArranger, ctl::kInfoArranger);
    m_copyright = AddText(5, 0, str::kInfoCopyright, ctl::kInfoCopyright);
    m_managementGroup = AddText(6, 0, str::kInfoManagementGroup, ctl::kInfoManagementGroup);
    m_managementInfo = AddText(7, 0, str::kInfoManagementInfo, ctl::kInfoManagementInfo);
    m_creationDate = AddText(8, 0, str::kInfoCreationDate, ctl::kInfoCreationDate);
    m_revisionDate = AddText(8, 2, str::kInfoRevisionDate, ctl::kInfoRevisionDate);
    m_tunletInfo = AddText(9, 0, str::kInfoTunletInfo, ctl::kInfoTunletInfo);
    // AddText returns the edit box only, so its label is fetched back from the grid cell. This
    // needs the AddText call for row 9, column 0 to have run already.
    m_tunletLabel = qobject_cast<QLabel*>(grid->itemAtPosition(9, 0)->widget());
    SetCtrlId(m_tunletLabel, ctl::kInfoTunletLabel);
    m_tunletLabel2 = MakeLabel(this, str::kInfoTunletInfo2, ctl::kInfoTunletLabel2);
    grid->addWidget(m_tunletLabel2, 9, 2);

    // Kept by the layout, never shown: start and stop points, edit and copy
    // status.
    for (int id : {ctl::kInfoStartPoint, ctl::kInfoStopPoint}) MakeCtrl<QLineEdit>(this, id)->hide();
    for (int n = 0; n < 6; ++n) {
        auto* box = MakeCtrl<QCheckBox>(this, ctl::kInfoEditStatusFirst + n);
        const int texts[3] = {str::kInfoEdit, str::kInfoSave, str::kInfoCopy};
        box->setText(DlgText(texts[n % 3]));
        box->hide();
        m_status[std::size_t(n)] = box;
    }
    // The six boxes are two groups of edit, save and copy. The first box of the first group
    // enables or disables the whole second group, boxes 3 to 5.
    connect(m_status[0], &QCheckBox::toggled, this, [this](bool on) {
        for (int n = 3; n < 6; ++n) m_status[std::size_t(n)]->setEnabled(on);
    });

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = box->button(QDialogButtonBox::Ok);
    m_ok->setText(DlgText(str::kDlgOk));
    SetCtrlId(m_ok, ctl::kOk);
    box->button(QDialogButtonBox::Cancel)->setText(DlgText(str::kDlgCancel));
    SetCtrlId(box->button(QDialogButtonBox::Cancel), ctl::kCancel);
    grid->addWidget(box, 10, 0, 1, 4);
    connect(box, &QDialogButtonBox::accepted, this, &CInformationDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CInformationDlg::reject);
    // activated reports a choice made by the user, not a setCurrentIndex from code. InitDialog can
    // therefore fill and select freely, but must call ApplyClassRule and UpdateLanguageLists
    // itself.
    connect(m_class, &QComboBox::activated, this, [this] { ApplyClassRule(); UpdateLanguageLists(); });
    connect(m_code, &QComboBox::activated, this, [this] { UpdateLanguageLists(); });
}

QPlainTextEdit* CInformationDlg::AddText(int row, int col, int labelId, int ctrlId)
{
    auto* grid = static_cast<QGridLayout*>(layout());
    grid->addWidget(MakeLabel(this, labelId), row, col);
    auto* edit = MakeCtrl<QPlainTextEdit>(this, ctrlId);
    // Without this the Tab key would type a tab into the text instead of moving on to the next
    // field.
    edit->setTabChangesFocus(true);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    edit->setFixedHeight(40);
    grid->addWidget(edit, row, col + 1);
    return edit;
}

bool CInformationDlg::IsZr35() const { return chip::IsZr35(m_app.GetZRMode()); }

// In these three classes the code list has four entries whose last position differs from the byte
// it stands for, so the index has to go through CodeIndexToByte and CodeByteToIndex. Elsewhere the
// index is used as it is.
bool CInformationDlg::MapsCodeIndex() const
{
    const ContentsClass cc = m_app.GetContentsClass();
    return IsZr35() && (cc == contents::kClass2 || cc == contents::kClass4 || cc == contents::kClass8);
}

// Positions 0 to 2 are their own byte and position 3 is UTF-8. Any other index, including -1 for
// no selection, gives the application's code type, so the result is not a marker for "nothing
// selected".
int CInformationDlg::CodeIndexToByte(int index, int appCodeType)
{
    if (index >= 0 && index <= 2) return index;
    if (index == 3) return CContentsInfo::kTextCodeUtf8;
    return appCodeType;
}

// Inverse of CodeIndexToByte for the bytes the list can show. A byte outside the list falls back
// to the application's code type, and to entry 0 if that is not in the list either: an unlisted
// byte selects entry 1 when the application's type is 1, and entry 0 when it is 7.
int CInformationDlg::CodeByteToIndex(int code, int appCodeType)
{
    if (code == CContentsInfo::kTextCodeUtf8) return 3;
    if (code >= 0 && code < 3) return code;
    if (appCodeType == CContentsInfo::kTextCodeUtf8) return 3;
    return appCodeType >= 0 && appCodeType < 3 ? appCodeType : 0;
}

int CInformationDlg::SelectedCodeByte() const
{
    const int index = m_code->currentIndex();
    return MapsCodeIndex() ? CodeIndexToByte(index, m_app.GetCodeType()) : index;
}

// An index outside the list clears the selection instead of picking a neighbour. The checks for a
// negative index in accept then leave the stored value alone, so a byte the list cannot show is
// not overwritten.
void CInformationDlg::Select(QComboBox* list, int index)
{
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

// Without the skip, an entry's index equals its value, which the class 5 code relies on when it
// stores an index directly. With 0xE0 left out, later entries move down one place: 0xE1 sits at
// index 0xE0.
void CInformationDlg::FillHex(QComboBox* list, bool skipE0)
{
    list->clear();
    for (int v = 0; v <= 0xFF; ++v) {
        if (skipE0 && v == 0xE0) continue;
        list->addItem(QString::asprintf("0x%02X", v), v);
    }
}

// Rebuilds the code list to suit the selected class. Class 3 and class 5 keep the entries
// InitDialog gave them. Refilling drops the former selection, and Qt selects entry 0 when the
// first item goes into an empty list, so InitDialog selects the code again after this call.
void CInformationDlg::ApplyClassRule()
{
    const ContentsClass cc = m_app.GetContentsClass();
    const CContentsInfo& info = m_doc.GetContentsInfo();
    const int selection = m_class->currentIndex();
    auto fill = [this](std::initializer_list<int> ids) {
        m_code->clear();
        for (int id : ids) m_code->addItem(DlgText(id));
    };
    if (!IsZr35()) {
        if (cc == contents::kClass3) return;
        if (cc == contents::kClass5) {
            // The class 5 list holds all values from 0x00 to 0xFF in order, so the code byte
            // serves directly as the index.
            Select(m_code, selection == 1 ? 0x80 : 0x00);
            return;
        }
        if (selection == 1) {
            fill({str::kCodePdc});
            Select(m_code, 0);
        } else {
            fill({str::kCodeShiftJis, str::kCodeLatin1, str::kCodeIso2022Kr, str::kCodeHzGb2312, str::kCodeBig5,
                  str::kCodeKoi8R, str::kCodeTcvn});
            Select(m_code, info.GetCodeType() < m_code->count() ? info.GetCodeType() : 0);
        }
        return;
    }
    switch (cc) {
    case contents::kClass2:
    case contents::kClass4:
    case contents::kClass8: fill({str::kCodeShiftJis, str::kCodeLatin1, str::kCodeEucKr, str::kCodeUtf8}); break;
    case contents::kClass3:
    case contents::kClass5: break;
    default:
        fill({str::kCodeShiftJis, str::kCodeLatin1, str::kCodeIso2022Kr, str::kCodeHzGb2312, str::kCodeBig5,
              str::kCodeKoi8R, str::kCodeTcvn, str::kCodeUtf8});
        if (info.GetCodeType() < m_code->count()) Select(m_code, info.GetCodeType());
        break;
    }
}

// A language byte applies only to UCS texts, so both lists follow the selected code. In class 5,
// index 0x25 enables them and 0x26 disables them.
void CInformationDlg::UpdateLanguageLists()
{
    const bool on = IsUcsTextCode(SelectedCodeByte());
    m_lang1->setEnabled(on);
    m_lang2->setEnabled(on);
}

void CInformationDlg::InitDialog()
{
    const CContentsInfo& info = m_doc.GetContentsInfo();
    const CContentsText& texts = info.GetTexts();
    m_title->setPlainText(AnsiToQt(texts.GetTitle()));
    m_artist->setPlainText(AnsiToQt(texts.GetArtist()));
    m_lyricist->setPlainText(AnsiToQt(texts.GetLyricist()));
    m_composer->setPlainText(AnsiToQt(texts.GetComposer()));
    m_arranger->setPlainText(AnsiToQt(texts.GetArranger()));
    m_vendor->setPlainText(AnsiToQt(info.GetVendorName()));
    m_carrier->setPlainText(AnsiToQt(info.GetCarrierName()));
    m_category->setPlainText(AnsiToQt(info.GetCategoryName()));
    m_copyright->setPlainText(AnsiToQt(info.GetCopyright()));
    m_managementGroup->setPlainText(AnsiToQt(info.GetManagementGroup()));
    m_managementInfo->setPlainText(AnsiToQt(info.GetManagementInfo()));
    m_creationDate->setPlainText(AnsiToQt(info.GetCreationDate()));
    m_revisionDate->setPlainText(AnsiToQt(info.GetRevisionDate()));
    m_tunletInfo->setPlainText(AnsiToQt(info.GetTunletInfo()));

    const ContentsClass cc = m_app.GetContentsClass();
    m_class->clear();
    m_type->clear();
    m_code->clear();
    switch (cc) {
    case contents::kClass3:
        m_class->addItems({QStringLiteral("0"), QStringLiteral("1")});
        m_type->addItem(DlgText(str::kInfoMelody));
        m_code->addItem(QStringLiteral("0x80"));
        break;
    case contents::kClass4:
        m_class->addItem(QStringLiteral("0x00"));
        m_type->addItem(QStringLiteral("0xF0"));
        break;
    case contents::kClass5:
        FillHex(m_class, true);
        FillHex(m_type, false);
        FillHex(m_code, false);
        break;
    case contents::kClass8:
        m_class->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
        m_type->addItem(DlgText(str::kInfoMelody));
        break;
    default:
        m_class->addItems({QStringLiteral("0"), QStringLiteral("1")});
        m_type->addItem(DlgText(str::kInfoMelody));
        break;
    }
    m_channelCondition->clear();
    for (int n = 0; n < 5; ++n) m_channelCondition->addItem(DlgText(str::kInfoChannelType, n));
    Select(m_channelCondition, info.GetChannelCondition());

    const int storedClass = info.GetContentsClass();
    // The class goes in before ApplyClassRule, which reads this selection. Entries above 0xE0 sit
    // one place lower in the class 5 list, so a stored 0xE5 selects index 0xE4.
    Select(m_class, storedClass >= 0xE0 ? storedClass - 1 : storedClass);
    ApplyClassRule();

    // The type list is indexed by the high four bits of the type byte: a group of 0x10 selects
    // entry 1. accept shifts the index back up by four.
    const int group = info.GetContentsTypeGroup() >> 4;
    if (!IsZr35()) {
        if (cc == contents::kClass5) {
            Select(m_type, info.GetContentsType());
            Select(m_code, info.GetCodeType());
        } else {
            Select(m_type, group);
            Select(m_code, cc == contents::kClass3 ? 0 : info.GetCodeType());
        }
    } else {
        const int textCode = info.GetTextCodeType();
        switch (cc) {
        case contents::kClass5:
            Select(m_type, info.GetContentsType());
            Select(m_code, textCode);
            m_app.SetCodeType(textCode);
            break;
        case contents::kClass3:
            Select(m_type, group);
            Select(m_code, 0);
            break;
        case contents::kClass9:
            Select(m_type, group);
            Select(m_code, textCode);
            break;
        default:
            Select(m_type, group);
            // CodeByteToIndex takes the application's code type as its fallback, so the selection
            // has to be made before SetCodeType replaces that type with the song's.
            Select(m_code, MapsCodeIndex() ? CodeByteToIndex(textCode, m_app.GetCodeType()) : textCode);
            m_app.SetCodeType(textCode);
            break;
        }
    }

    // Language lists: chip modes 3 and 5 only.
    m_lang1->clear();
    m_lang2->clear();
    if (IsZr35()) {
        m_langLabel->show();
        m_lang1->show();
        if (contents::IsClass5Or7(cc)) {
            FillHex(m_lang1, false);
            FillHex(m_lang2, false);
            Select(m_lang1, info.GetLcFirst());
            Select(m_lang2, info.GetLcSecond());
            m_lang2->show();
        } else {
            const struct {
                int text, data;
            } kLanguages[] = {{str::kLangJapanese, 0}, {str::kLangLatin1, 1}, {str::kLangKorean, 2},
                              {str::kLangChinese, 3}, {str::kLangAscii, 255}};
            for (const auto& l : kLanguages) m_lang1->addItem(DlgText(l.text), l.data);
            // The entries are found by their data because 255 is at position 4. A byte not among
            // the five gives -1, which shows no selection and lets accept keep the stored byte.
            m_lang1->setCurrentIndex(m_lang1->findData(int(info.GetLcFirst())));
            m_lang2->hide();
        }
        // Runs after the code has been selected, since it reads that selection and no activated
        // signal came from the calls above.
        UpdateLanguageLists();
    } else {
        m_langLabel->hide();
        m_lang1->hide();
        m_lang2->hide();
    }

    // Outside class 4 the tunlet text is only hidden. It was still loaded above, because accept
    // writes the box back in every class and an unfilled one would erase the stored text.
    const bool tunlet = cc == contents::kClass4;
    m_tunletInfo->setVisible(tunlet);
    m_tunletInfo->setEnabled(tunlet);
    m_tunletLabel->setVisible(tunlet);
    m_tunletLabel2->setVisible(tunlet);
    if (cc == contents::kClass3) {
        m_class->setEnabled(false);
        m_type->setEnabled(false);
        m_code->setEnabled(false);
    } else if (cc == contents::kClass5) {
        m_class->setEnabled(true);
        m_type->setEnabled(true);
        m_code->setEnabled(true);
    } else {
        m_class->setEnabled(false);
        m_type->setEnabled(false);
        m_code->setEnabled(true);
    }
    CMainFrame* frame = m_app.GetMainFrame();
    // The song information can be stored only while the frame reports that it is stopped; with no
    // main frame there is nothing to wait for.
    m_ok->setEnabled(!frame || frame->IsStopped());
}

int CInformationDlg::DoModal()
{
    InitDialog();
    return exec();
}

void CInformationDlg::accept()
{
    CContentsInfo& info = m_doc.GetContentsInfo();
    const ContentsClass cc = m_app.GetContentsClass();
    const int classSel = m_class->currentIndex();
    const int typeSel = m_type->currentIndex();
    const int codeSel = m_code->currentIndex();
    // Replaces the group in the high four bits and passes on the song's present target mode and
    // variant. Entry 2 gives group 0x20; no selection counts as entry 0.
    auto compose = [&info, typeSel] {
        info.ComposeContentsType(info.GetTargetZRMode(), std::max(typeSel, 0) << 4, info.GetContentsTypeVariant());
    };
    auto storeIfSelected = [](QComboBox* list, auto set) {
        if (list->currentIndex() >= 0) set(list->currentIndex());
    };

    if (!IsZr35()) {
        if (classSel >= 0) info.SetContentsClass(std::uint8_t(classSel));
        if (cc == contents::kClass3) {
            info.SetCodeType(0x80);
        } else if (cc == contents::kClass5) {
            storeIfSelected(m_code, [&info](int v) { info.SetCodeType(std::uint8_t(v)); });
            storeIfSelected(m_type, [&info](int v) { info.SetContentsType(std::uint8_t(v)); });
        } else {
            storeIfSelected(m_code, [&info](int v) { info.SetCodeType(std::uint8_t(v)); });
        }
        // Class 5 has already stored its full type byte from the list. Composing it again would
        // treat the index as a group: 0xFF shifted by four is 0xFF0, beyond a byte.
        if (cc != contents::kClass5) compose();
    } else {
        if (classSel >= 0) {
            // Undoes the gap at 0xE0 in the class list: index 0xE4 becomes class 0xE5. The device
            // reset is raised only if the class really differs from the stored one.
            const int newClass = classSel >= 0xE0 ? classSel + 1 : classSel;
            if (newClass != info.GetContentsClass()) {
                info.SetContentsClass(std::uint8_t(newClass));
                m_app.ConfirmResetDevice(false, true);
            }
        }
        // Stores the items' data, not their positions, so the fifth language gives 255 and not 4.
        // Outside classes 5 and 7 the second list is empty, its index is -1, and the second byte
        // keeps its value.
        auto languageData = [this, &info] {
            if (m_lang1->currentIndex() >= 0) info.SetLcFirst(std::uint8_t(m_lang1->currentData().toInt()));
            if (m_lang2->currentIndex() >= 0) info.SetLcSecond(std::uint8_t(m_lang2->currentData().toInt()));
        };
        switch (cc) {
        case contents::kClass3:
            info.SetCodeType(0x80);
            compose();
            info.SetTextCodeType(0x80);
            break;
        case contents::kClass4: {
            info.SetCodeType(0);
            info.SetContentsType(0xF0);
            // The mapping gives a byte even without a selection, namely the application's code
            // type, so no check for a negative index is needed here.
            const int code = CodeIndexToByte(codeSel, m_app.GetCodeType());
            info.SetTextCodeType(std::uint8_t(code));
            m_app.SetCodeType(code);
            languageData();
            break;
        }
        case contents::kClass5:
            info.SetCodeType(0);
            if (typeSel >= 0) info.SetContentsType(std::uint8_t(typeSel));
            if (codeSel >= 0) {
                info.SetTextCodeType(std::uint8_t(codeSel));
                m_app.SetCodeType(codeSel);
            }
            if (m_lang1->currentIndex() >= 0) info.SetLcFirst(std::uint8_t(m_lang1->currentIndex()));
            if (m_lang2->currentIndex() >= 0) info.SetLcSecond(std::uint8_t(m_lang2->currentIndex()));
            break;
        case contents::kClass9:
            info.SetCodeType(0);
            compose();
            if (codeSel >= 0) info.SetTextCodeType(std::uint8_t(codeSel));
            info.SetLcFirst(0);
            info.SetLcSecond(0);
            break;
        default: {
            info.SetCodeType(0);
            compose();
            // A negative result means nothing is selected where the index is the byte itself. The
            // check below keeps -1 from being stored as 255.
            const int code = MapsCodeIndex() ? CodeIndexToByte(codeSel, m_app.GetCodeType()) : codeSel;
            if (code >= 0) {
                info.SetTextCodeType(std::uint8_t(code));
                m_app.SetCodeType(code);
            }
            languageData();
            break;
        }
        }
    }
    // The list is hidden but still passes the value through: a stored 0 to 4 comes back unchanged,
    // and a larger one selected nothing and is left alone.
    if (m_channelCondition->currentIndex() >= 0)
        info.SetChannelCondition(std::uint8_t(m_channelCondition->currentIndex()));

    // The texts: each at most 255 bytes of the ANSI code page, never half a
    // character; then cut again by the file's text code.
    auto bytes = [](const QPlainTextEdit* edit) { return CutAnsiBytes(QtToAnsi(edit->toPlainText()), kMaxTextBytes); };
    // This is a copy, so the five texts set on it reach the song only through SetTexts below.
    CContentsText texts = info.GetTexts();
    texts.SetTitle(bytes(m_title));
    texts.SetArtist(bytes(m_artist));
    texts.SetLyricist(bytes(m_lyricist));
    texts.SetComposer(bytes(m_composer));
    texts.SetArranger(bytes(m_arranger));
    info.SetVendorName(bytes(m_vendor));
    info.SetCarrierName(bytes(m_carrier));
    info.SetCategoryName(bytes(m_category));
    info.SetCopyright(bytes(m_copyright));
    info.SetManagementGroup(bytes(m_managementGroup));
    info.SetManagementInfo(bytes(m_managementInfo));
    info.SetCreationDate(bytes(m_creationDate));
    info.SetRevisionDate(bytes(m_revisionDate));
    info.SetTunletInfo(bytes(m_tunletInfo));
    info.SetTexts(texts);
    // Has to follow SetTexts and the setters above, or the new texts would miss the cut. The text
    // code must also be stored by now, since the cut depends on it.
    info.TruncateTexts(0x307FF);

    m_doc.SetModified(0);
    QDialog::accept();
}
