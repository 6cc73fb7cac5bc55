/*
 * Runs a modal editor for one GV-Script entry, with a player of its own for listening. The caller
 * sets the entry, runs DoModal and reads the entry back once it was accepted. The script exists
 * twice, as bytes in m_text and as characters in the text field; m_textEdited tells whether the
 * field has moved on, and EditBytes picks the right one. UpdateData carries the fields into the
 * members and ShowMembers carries them back. DoModal takes the device from the host's engine while
 * the dialog is open and reconnects it afterwards.
 */
#include "gv/ui/gv_script_edit_dlg.h"

#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/editor_host.h"
#include "app/kwt_app.h"
#include "app/numeric_edits.h"
#include "app/string_table.h"
#include "app/toolbar_icons.h"
#include "core/chunks/chunk_buffer.h"
#include "core/services/gv_services.h"
#include "core/gv/gv_voice_files.h"
#include "core/document/zr1_doc.h"
#include "gv/gv_script_format.h"
#include "gv/ui/gv_script_codec.h"
#include "gv/ui/gv_ui_common.h"
#include "platform/file_bytes.h"
#include "playback/midi_out_ctrl.h"
#include "playback/player_notify.h"
#include "playback/sound_engine_entries.h"
#include "playback/zr_sound_player.h"
#include "strings/string_ids.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr uint32_t kGvsgFormatCode = 0x54000000;
constexpr int kSegmentLimit = 100;
constexpr std::size_t kNameBytes = CGvScriptEntry::kNameSize;

// The length is passed explicitly, so zero bytes inside the buffer are kept; a null buffer gives
// an empty string.
std::string BufferText(const CChunkBuffer& buffer)
{
    const uint8_t* data = buffer.GetData();
    return data ? std::string(reinterpret_cast<const char*>(data), buffer.GetSize()) : std::string();
}

QCheckBox* MakeCheck(QWidget* parent, int ctrlId, int textId)
{
    auto* box = new QCheckBox(DlgText(textId), parent);
    SetCtrlId(box, ctrlId);
    return box;
}

QPushButton* MakeButton(QWidget* parent, int ctrlId, int textId)
{
    auto* button = new QPushButton(DlgText(textId), parent);
    SetCtrlId(button, ctrlId);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one of them.
    button->setAutoDefault(false);
    return button;
}

} // namespace

CGvScriptEditDlg::CGvScriptEditDlg(CKwtApp& app, QWidget* parent, IEditorHost* host)
    : QDialog(parent), m_app(app), m_host(host)
{
    SetCtrlId(this, ctl::kGvEditDlg);
    setWindowTitle(DlgText(str::kGvEditCaption));
    auto* top = new QHBoxLayout;
    m_nameEdit = new QLineEdit(this);
    SetCtrlId(m_nameEdit, ctl::kGvEditName);
    top->addWidget(m_nameEdit, 1);
    m_open = MakeButton(this, ctl::kGvEditOpen, str::kGvEditOpen);
    m_save = MakeButton(this, ctl::kGvEditSave, str::kGvEditSave);
    m_font = MakeButton(this, ctl::kGvEditFont, str::kGvEditFont);
    top->addWidget(m_open);
    top->addWidget(m_save);
    top->addWidget(m_font);
    m_mvLabel = MakeLabel(this, str::kGvEditMv, ctl::kGvEditMvLabel);
    top->addWidget(m_mvLabel);
    m_mv = new CIntValueEdit(app, this);
    SetCtrlId(m_mv, ctl::kGvEditMv);
    m_mv->setMaximumWidth(48);
    FitValueField(m_mv, QStringLiteral("000"));
    top->addWidget(m_mv);
    m_mvSpin = MakeCtrl<CUpDownButtons>(this, ctl::kGvEditMvSpin);
    top->addWidget(m_mvSpin);
    m_play = MakeButton(this, ctl::kGvEditPlay, str::kGvEditPlay);
    top->addWidget(m_play);

    m_textEdit = new QPlainTextEdit(this);
    SetCtrlId(m_textEdit, ctl::kGvEditText);
    // With drops refused here, a file dragged over the text goes on to the dialog, whose dropEvent
    // loads it; the text field could otherwise insert it as text.
    m_textEdit->setAcceptDrops(false);

    auto* group = new QGroupBox(DlgText(str::kGvEditOptimize), this);
    auto* options = new QGridLayout(group);
    m_addHeader = MakeCheck(group, ctl::kGvEditAddHeader, str::kGvEditAddHeader);
    m_addCopyright = MakeCheck(group, ctl::kGvEditAddCopyright, str::kGvEditAddCopyright);
    m_copySave = MakeCheck(group, ctl::kGvEditCopySave, str::kGvEditCopySave);
    m_copyEdit = MakeCheck(group, ctl::kGvEditCopyEdit, str::kGvEditCopyEdit);
    m_copyTrans = MakeCheck(group, ctl::kGvEditCopyTrans, str::kGvEditCopyTrans);
    m_adjust = MakeCheck(group, ctl::kGvEditAdjust, str::kGvEditAdjust);
    m_garbage = MakeCheck(group, ctl::kGvEditGarbage, str::kGvEditGarbage);
    m_optimize = MakeButton(group, ctl::kGvEditOptimize, str::kGvEditOptimize);
    options->addWidget(m_addHeader, 0, 0);
    options->addWidget(m_addCopyright, 1, 0);
    options->addWidget(m_copySave, 1, 1);
    options->addWidget(m_copyEdit, 1, 2);
    options->addWidget(m_copyTrans, 1, 3);
    options->addWidget(m_adjust, 2, 0);
    options->addWidget(m_garbage, 3, 0);
    options->addWidget(m_optimize, 3, 3);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_ok = MakeButton(this, ctl::kOk, str::kGvEditOk);
    m_cancel = MakeButton(this, ctl::kCancel, str::kGvEditCancel);
    bottom->addWidget(m_ok);
    bottom->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_textEdit, 1);
    layout->addWidget(group);
    layout->addLayout(bottom);
    resize(560, 420);

    connect(m_open, &QPushButton::clicked, this, [this] { OnOpen(); });
    connect(m_save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_play, &QPushButton::clicked, this, [this] { OnPlay(); });
    connect(m_optimize, &QPushButton::clicked, this, [this] { OnOptimize(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_addCopyright, &QCheckBox::clicked, this, [this] { ApplyCopyrightRule(); });
    connect(m_addHeader, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    connect(m_textEdit, &QPlainTextEdit::textChanged, this, [this] {
        // Only typing counts as an edit. While ShowMembers fills the field, m_showing keeps the
        // flag down.
        if (!m_showing) m_textEdited = true;
        UpdateEnabling();
    });
    connect(m_nameEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The name holds 16 bytes; a character that would not fit whole goes.
        const std::string bytes = QtToAnsi(text);
        // setText does not emit textEdited, so the correction does not call this handler again.
        if (bytes.size() > kNameBytes) m_nameEdit->setText(AnsiToQt(CutAnsiBytes(bytes, kNameBytes)));
    });
    connect(m_mv, &QLineEdit::textChanged, this, [this] { OnMvChanged(); });
    connect(m_mvSpin, &CUpDownButtons::stepped, this, [this](int direction) {
        // The spin buttons change only the field; the volume itself follows from the field's
        // textChanged in OnMvChanged. A step up from 127 stays at 127.
        m_mv->SetValue(std::clamp(m_mv->GetValue() + direction, 0, 127));
    });
}

CGvScriptEditDlg::~CGvScriptEditDlg()
{
    // DoModal has normally reset the player by now; this covers a dialog destroyed with its player
    // still there.
    if (m_player) m_player->Shutdown(1);
}

CZR1Doc* CGvScriptEditDlg::Doc() const { return m_app.GetDocument(); }

int CGvScriptEditDlg::SetEntry(const CGvScriptEntry& entry)
{
    m_entry = entry;
    return 1;
}

int CGvScriptEditDlg::GetEntry(CGvScriptEntry& entry) const
{
    entry = m_entry;
    return 1;
}

uint32_t CGvScriptEditDlg::LanguageSetting() const
{
    if (m_app.IsGVSGOn()) return 0;
    switch (GetUILanguage()) {
    case kUiKorean: return 1;
    case kUiChinese: return 2;
    default: return 0;
    }
}

// Takes over the device, runs the dialog and hands the device back. Without a host or engine no
// player is made: the text can still be edited, but PlayScript answers 0.
int CGvScriptEditDlg::DoModal()
{
    if (m_entry.GetId() != CGvScriptEntry::kUnset) {
        m_name = BufferText(m_entry.GetNameBuffer());
        // Cuts the name at its first zero byte: a 16-byte field starting "ab" and padded with
        // zeros becomes 2 long. With no zero, find gives npos and the full size stays.
        m_name.resize(std::min(m_name.size(), m_name.find('\0')));
        m_text = BufferText(m_entry.GetScriptBuffer());
    }
    TMidiOutCtrl* engine = m_host ? m_host->HostEngine() : nullptr;
    int connection = 0;
    if (engine) {
        m_gvData.clear();
        if (const CZR1Doc* doc = Doc()) {
            const CChunkBuffer& held = doc->GetGvScriptSet().GetVoiceDataBuffer();
            CGvVoiceEntry voices;
            CChunkBuffer out;
            // The song's voices are parsed and written out anew for the player. If any step fails
            // m_gvData stays empty, and PlayScript then passes a null pointer with size 0.
            if (held.GetSize() && voices.Parse(held.GetData(), held.GetSize()) == 1 && voices.Write(out, 1) == 1 &&
                out.GetSize())
                m_gvData.assign(out.GetData(), out.GetData() + out.GetSize());
        }
        // Connection, firmware state and device kind are read before the engine's player is shut
        // down; the dialog's player is then set up for the same kind of device.
        connection = engine->GetConnectionType();
        CZrSoundPlayer& device = engine->GetSoundPlayer();
        const int firmware = device.GetFirmwareState();
        const int kind = device.GetDeviceKind();
        device.Shutdown(1);

        m_settings = CZrPlaySettings();
        m_settings.SetType(firmware);
        m_settings.SetChip(1);
        m_settings.SetDeviceProfile(1, 0, 0, 1);
        m_settings.SetGeneration(5);
        m_settings.SetModeSetting(2);
        m_settings.SetStreamPcmReserve(0);
        m_settings.SetMasterVolume(100);
        m_settings.SetLanguage(int32_t(LanguageSetting()));
        m_player = std::make_unique<CZrSoundPlayer>();
        m_player->SelectDevice(kind, m_settings);
        m_player->Create(9);
    }

    // Runs after the player exists, so that the volume put into the field can reach it through
    // OnMvChanged.
    InitDialog();
    const int result = exec();

    // The dialog's player has to let go of the device before the engine opens its connection
    // again. A connection type of 0 is not reopened.
    if (m_player) m_player->Shutdown(1);
    m_player.reset();
    if (engine && connection != 0) engine->OpenConnection(connection);
    // The dialog played on the device: the song must be uploaded again.
    if (CZR1Doc* doc = Doc()) doc->SetModified(0);
    if (engine) m_host->DropFileImage();
    return result;
}

void CGvScriptEditDlg::InitDialog()
{
    setAcceptDrops(true);
    if (!m_openIcon.isNull()) m_open->setIcon(m_openIcon);
    if (!m_saveIcon.isNull()) m_save->setIcon(m_saveIcon);
    if (!m_playIcon.isNull()) m_play->setIcon(m_playIcon);
    m_font->hide();
    m_textEdit->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    m_mv->SetRange(0, 127);
    m_mv->SetValue(std::clamp(m_app.GetGvMasterVolume(), 0, 127));
    ShowMembers();
    ApplyCopyrightRule();
    UpdateEnabling();
}

void CGvScriptEditDlg::ShowMembers()
{
    m_showing = true;
    m_nameEdit->setText(AnsiToQt(m_name));
    m_textEdit->setPlainText(gvcodec::Decode(m_text, m_app));
    // Cleared after both fields are filled, so the bytes in m_text count as the current text until
    // the user types.
    m_textEdited = false;
    m_showing = false;
    UpdateEnabling();
}

// Gives the script as bytes without changing the members. A text nobody typed in returns m_text
// itself rather than a round trip through the field, which would turn CR LF line ends into plain
// LF and could fail on bytes that were shown as Latin-1.
bool CGvScriptEditDlg::EditBytes(std::string& bytes)
{
    if (!m_textEdited) {
        bytes = m_text;
        return true;
    }
    if (gvcodec::Encode(m_textEdit->toPlainText(), m_app, bytes)) return true;
    m_app.AppMessageBox(msg::kGvScriptInvalid);
    return false;
}

bool CGvScriptEditDlg::UpdateData()
{
    // Encoding goes into a local string, so a text that cannot be encoded leaves both m_text and
    // m_name as they were.
    std::string bytes;
    if (!EditBytes(bytes)) return false;
    m_text = std::move(bytes);
    m_name = CutAnsiBytes(QtToAnsi(m_nameEdit->text()), kNameBytes);
    return true;
}

void CGvScriptEditDlg::UpdateEnabling()
{
    const bool hasText = !m_textEdit->document()->isEmpty();
    const CZR1Doc* doc = Doc();
    // Playing needs more than a text: the song must have a GV channel set and a script set of type
    // 1.
    const bool gvReady = doc && doc->GetGvScriptSet().GetChannel() != CGvScriptSet::kNone &&
                         doc->GetGvScriptSet().GetType() == 1;
    m_save->setEnabled(hasText);
    m_ok->setEnabled(hasText);
    m_mv->setEnabled(hasText);
    m_mvSpin->setEnabled(hasText);
    m_mvLabel->setEnabled(hasText);
    m_play->setEnabled(hasText && gvReady);
    // An empty text can still be optimized when a header is to be added, which is why the header
    // box also triggers this method.
    m_optimize->setEnabled(hasText || m_addHeader->isChecked());
}

void CGvScriptEditDlg::ApplyCopyrightRule()
{
    const Qt::CheckState state = m_addCopyright->checkState();
    if (state == Qt::PartiallyChecked) return;
    const bool on = state == Qt::Checked;
    for (QCheckBox* box : {m_copySave, m_copyEdit, m_copyTrans}) box->setEnabled(on);
}

void CGvScriptEditDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter belongs to the script edit; elsewhere it closes nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(event);
}

void CGvScriptEditDlg::OnMvChanged()
{
    // The field can be empty or half typed while the user edits it; the last good volume then
    // stays in force.
    if (!m_mv->IsValidText(m_mv->text()) || m_mv->text().isEmpty()) return;
    const int volume = m_mv->GetValue();
    m_app.SetGvMasterVolume(volume);
    if (m_player) {
        int32_t v = volume;
        m_player->Control(0, &v, 0);
    }
}

// Answers 0 for an empty text or without a document. strict is 1 only for playing; loading, saving
// and accepting pass 0.
int CGvScriptEditDlg::ValidateText(const std::string& text, int strict)
{
    CZR1Doc* doc = Doc();
    if (!doc || text.empty()) return 0;
    return doc->CheckGVScript(text, 1, strict);
}

// Chooses a device kind from the script's language, or 0 when the text cannot be analysed or has
// another language. Languages 3 and 5 depend on the interface: 14 for Korean, 21 for Chinese,
// otherwise 11. Languages 2 and 4 give 11 whatever the interface.
int CGvScriptEditDlg::GvsgDeviceKind(const std::string& text, int uiLanguage)
{
    std::unique_ptr<IGvScriptText> analyser = Gv().CreateScriptText();
    if (!analyser) return 0;
    if (static_cast<int32_t>(analyser->SetScript(kGvsgFormatCode, text.data(), int(text.size()), kSegmentLimit)) < 0)
        return 0;
    switch (analyser->GetLanguage()) {
    case 3:
    case 5: return uiLanguage == kUiKorean ? 14 : uiLanguage == kUiChinese ? 21 : 11;
    case 2:
    case 4: return 11;
    default: return 0;
    }
}

// Loads a script into the dialog's player and leaves it on standby, or starts it when play is set.
// In GVSG mode the device may be switched first, which takes a full shutdown, select and create.
int CGvScriptEditDlg::PlayScript(const std::string& text, bool play)
{
    if (!m_player) return 0;
    if (m_app.IsGVSGOn()) {
        const int kind = GvsgDeviceKind(text, GetUILanguage());
        // A text that cannot be read keeps the device that works.
        if (kind != 0 && kind != m_player->GetDeviceKind()) {
            m_settings.SetLanguage(GvsgLanguage(kind));
            m_player->Shutdown(1);
            m_player->SelectDevice(kind, m_settings);
            m_player->Create(9);
        }
    }
    // Whatever was loaded before is stopped, closed and unloaded, the reverse of the load, open
    // and start below, before slot 0 is filled again.
    m_player->Stop(0);
    m_player->CloseData(0);
    m_player->Unload(0);
    // The player answers a data handle (0 is one) or a negative failure.
    if (m_player->Load(text.data(), int(text.size()), 1, nullptr, nullptr) < 0) {
        m_lastText.clear();
        return 0;
    }
    m_lastText = text;
    // The record holds a bare pointer into m_gvData, so that vector must not be changed while the
    // player may still read it. DoModal fills it once, before the player is created.
    ZrDataSlotRecord record{255, int32_t(m_gvData.size()), m_gvData.empty() ? nullptr : m_gvData.data()};
    m_player->Control(22, &record, 0);
    m_player->Open(0, 0);
    m_player->Standby(0);
    if (play) {
        int32_t volume = m_app.GetGvMasterVolume();
        // The volume is sent again before each start, since a change made in the field reached
        // only the player and device of that moment.
        m_player->Control(0, &volume, 0);
        m_player->Seek(0, 0, 0);
        m_player->Start(0);
    }
    return 1;
}

// Normalizes a local copy for the player; m_text and the text on screen keep the user's form.
int CGvScriptEditDlg::PrepareScript(bool play)
{
    std::string text;
    if (!EditBytes(text) || text.empty()) return 0;
    CZR1Doc* doc = Doc();
    if (!doc || !doc->NormalizeGVScript(text)) return 0;
    return PlayScript(text, play);
}

void CGvScriptEditDlg::OnPlay()
{
    std::string text;
    // The strict check runs on the text as typed, before PrepareScript fetches it again and
    // normalizes it.
    if (!EditBytes(text) || !ValidateText(text, 1)) return;
    PrepareScript(true);
}

void CGvScriptEditDlg::OnOptimize()
{
    // Brings m_text up to date first, because the conversion and the comparison below both start
    // from it.
    if (!UpdateData()) return;
    int options = 0;
    int copyright = 0;
    if (m_addHeader->isChecked()) options |= 1;
    if (m_addCopyright->isChecked()) {
        options |= 2;
        if (m_copySave->isChecked()) copyright += kGvOptionSave;
        if (m_copyEdit->isChecked()) copyright += kGvOptionEdit;
        if (m_copyTrans->isChecked()) copyright += kGvOptionTrans;
    }
    if (m_adjust->isChecked()) options |= 4;
    if (m_garbage->isChecked()) options |= 8;
    CZR1Doc* doc = Doc();
    if (!options || !doc) return;
    std::string text = m_text;
    // A conversion that changes nothing ends here, so the field, its undo history and its modified
    // mark stay untouched.
    if (!doc->ConvertGVScript(text, options, copyright) || text == m_text) return;
    m_text = text;
    // Has to come before PrepareScript, which reads through EditBytes: with m_textEdited still
    // set, it would encode the old characters in the field instead of the new m_text.
    ShowMembers();
    PrepareScript(false);
    // Filling the field with setPlainText resets the modified mark. Without setting it again,
    // SaveBeforeLoading would let the optimized text be replaced without asking.
    m_textEdit->document()->setModified(true);
}

// True means the current text may be replaced: it is unmodified, empty, saved just now, or given
// up with No. A failed check, a cancelled file dialog or a failed save all answer false and keep
// the text.
bool CGvScriptEditDlg::SaveBeforeLoading()
{
    if (!m_textEdit->document()->isModified() || m_textEdit->document()->isEmpty()) return true;
    switch (m_app.AppMessageBox(msg::kGvScriptUnderEdit)) {
    case kIdYes: {
        // Loading over a text that was not saved would lose it.
        std::string text;
        if (!EditBytes(text) || !ValidateText(text, 0)) return false;
        return OnSave();
    }
    case kIdNo: return true;
    default: return false;
    }
}

void CGvScriptEditDlg::OnOpen()
{
    if (!SaveBeforeLoading()) return;
    const std::string path = gvui::AskFile(m_app, false, str::kGvsExt, str::kGvsFilter);
    if (path.empty()) return;
    if (LoadFile(path)) m_app.AppLogMessage(msg::kLogGvsOpen, path);
}

// Checks run from cheap to costly, and m_text is replaced only after the last one, so a refused
// file leaves the script on screen as it was.
int CGvScriptEditDlg::LoadFile(const std::string& path)
{
    if (!gvui::HasExtension(path, ".gvs")) {
        m_app.AppMessageBox(msg::kOpenFileIllegalFormatNamed, {path});
        return 0;
    }
    const bool drops = acceptDrops();
    // Message boxes below run their own event loop, in which another file could be dropped and
    // start a second load. Restore puts the earlier setting back on every way out.
    setAcceptDrops(false);
    struct Restore {
        QWidget* w;
        bool on;
        ~Restore() { w->setAcceptDrops(on); }
    } restore{this, drops};
    if (!UpdateData()) return 0;
    std::vector<uint8_t> bytes;
    if (!platform::ReadFileBytes(path, bytes)) {
        gvui::ShowOpenFailure(m_app, path);
        return 0;
    }
    if (bytes.empty()) {
        m_app.AppMessageBox(msg::kGvScriptFileEmpty);
        return 0;
    }
    const std::string text(bytes.begin(), bytes.end());
    if (!m_app.IsContentsClass5Or7()) {
        // In GVSG mode only language number 4 is accepted; otherwise the number must suit the
        // default lyric code. Contents of class 5 or 7 skip this check.
        const int language = GetGvLanguageNumber(GetGvLanguageCode(text));
        const bool suits = m_app.IsGVSGOn() ? language == 4 : m_app.IsDefaultLyricCodeType(language);
        if (!suits) {
            m_app.AppMessageBox(msg::kGvScriptInvalid);
            return 0;
        }
    }
    if (!ValidateText(text, 0)) return 0;
    m_text = text;
    const QFileInfo info(QString::fromStdString(path));
    // The entry is named after the file: "intro.v2.gvs" gives "intro.v2", cut to the name's byte
    // limit. If the path lacks a directory, base name or suffix, the current name stays.
    if (!info.path().isEmpty() && !info.completeBaseName().isEmpty() && !info.suffix().isEmpty())
        m_name = CutAnsiBytes(QtToAnsi(info.completeBaseName()), kNameBytes);
    // Shown first for the same reason as in OnOptimize: PrepareScript must find the new text, not
    // the field's previous one.
    ShowMembers();
    PrepareScript(false);
    return 1;
}

// Writes the bytes of m_text after the non-strict check. The result matters to SaveBeforeLoading,
// which lets a load go on only when the file was really written.
bool CGvScriptEditDlg::OnSave()
{
    if (!UpdateData() || !ValidateText(m_text, 0)) return false;
    const std::string path = gvui::AskFile(m_app, true, str::kGvsExt, str::kGvsFilter);
    if (path.empty() || !gvui::SaveFile(m_app, path, m_text.data(), m_text.size())) return false;
    m_app.AppLogMessage(msg::kLogGvsExport, path);
    m_textEdit->document()->setModified(false);
    return true;
}

void CGvScriptEditDlg::OnDropFile(const std::string& path)
{
    // Tested before the question about unsaved text, so a file of the wrong kind does not make the
    // user save for nothing.
    if (!gvui::HasExtension(path, ".gvs")) {
        m_app.AppMessageBox(msg::kOpenFileIllegalFormatNamed, {path});
        return;
    }
    if (!SaveBeforeLoading()) return;
    if (LoadFile(path)) m_app.AppLogMessage(msg::kLogGvsOpen, path);
}

void CGvScriptEditDlg::dragEnterEvent(QDragEnterEvent* event)
{
    // Takes any drag that carries URLs; dropEvent decides later, using just the first one and only
    // if it is a local file.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CGvScriptEditDlg::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.front().isLocalFile()) return;
    event->acceptProposedAction();
    OnDropFile(urls.front().toLocalFile().toStdString());
}

void CGvScriptEditDlg::accept()
{
    // Returning without calling the base class keeps the dialog open, so the user can correct a
    // text that failed. m_entry changes only past this point.
    if (!UpdateData() || !ValidateText(m_text, 0)) return;
    m_entry.SetName(m_name.empty() ? nullptr : m_name.data(), uint32_t(m_name.size()));
    m_entry.SetScript(m_text.data(), uint32_t(m_text.size()));
    PrepareScript(false);
    QDialog::accept();
}

int RunGvScriptEditDialog(CKwtApp& app, QWidget* parent, CGvScriptEntry& entry, IEditorHost* host)
{
    CGvScriptEditDlg dlg(app, parent, host);
    dlg.SetOpenIcon(ResourceIcon(kIconOpenFile));
    dlg.SetSaveIcon(ResourceIcon(kIconSaveFile));
    dlg.SetPlayIcon(ResourceIcon(kIconPlay));
    dlg.SetEntry(entry);
    // Any other way of closing leaves the caller's entry untouched, because the dialog worked on
    // its own copy.
    if (dlg.DoModal() != QDialog::Accepted) return 0;
    dlg.GetEntry(entry);
    return 1;
}
