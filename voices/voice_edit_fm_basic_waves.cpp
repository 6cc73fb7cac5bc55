// The FM page's user basic waveforms: the WS15, WS23 and WS31 rows that load
// and clear a slot, the usage check and the picture of a filled slot.
#include "app/ctrl_id.h"
#include "app/file_command_paths.h"
#include "app/kwt_app.h"
#include "app/message_format.h"
#include "app/ui_services.h"
#include "core/services/app_services.h"
#include "core/services/modes.h"
#include "core/chunks/named_block.h"
#include "core/voices/voice_library.h"
#include "core/voices/voice_set.h"
#include "core/document/zr1_doc.h"
#include "sound/wave_file_reader.h"
#include "strings/string_ids.h"
#include "voices/voice_edit_dlg.h"
#include "voices/voice_edit_fm_page.h"
#include "voices/voice_edit_ids.h"
#include "voices/voice_edit_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using Page = CZRxVoiceEdit_PropertyPageFM;

// The tables below run in parallel with this one: index i stands for the same row in each, so slot
// 23 at index 1 belongs to the controls at index 1. Reorder them together or not at all.
constexpr int kSlots[3] = {15, 23, 31};
constexpr int kLoadIds[3] = {ctl::fm::kWs15Load, ctl::fm::kWs23Load, ctl::fm::kWs31Load};
constexpr int kClearIds[3] = {ctl::fm::kWs15Clear, ctl::fm::kWs23Clear, ctl::fm::kWs31Clear};
constexpr int kLabelIds[3] = {ctl::fm::kWs15Label, ctl::fm::kWs23Label, ctl::fm::kWs31Label};
constexpr int kLabelTexts[3] = {str::kFmWs15, str::kFmWs23, str::kFmWs31};

// Computes a * b / c rounded to the nearest integer, halves away from zero: 5 * 1 / 2 gives 3 and
// -5 * 1 / 2 gives -3. The divisor must be positive; the product is formed in 64 bits.
long long MulDivRound(long long a, long long b, long long c)
{
    const long long p = a * b;
    return p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c);
}

} // namespace

// Shortens to at most 16 bytes, as 11 leading bytes, a tilde and the last 4, which keeps a
// three-letter extension: "LongWaveName01.wav" (18) becomes "LongWaveNam~.wav" (16).
std::string Page::BasicWaveName(const std::string& fileName)
{
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    if (name.size() <= 16) return name;
    return name.substr(0, 11) + "~" + name.substr(name.size() - 4);
}

// Needs the page's QVBoxLayout to be installed already, because the finished row is inserted
// through layout().
void Page::BuildBasicWaveRows()
{
    auto* rows = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(VoiceEditText(kLabelTexts[i]), this);
        SetCtrlId(label, kLabelIds[i]);
        auto* load = new QPushButton(VoiceEditText(str::kFmBasicWaveLoad), this);
        SetCtrlId(load, kLoadIds[i]);
        auto* clear = new QPushButton(VoiceEditText(str::kFmBasicWaveClear), this);
        SetCtrlId(clear, kClearIds[i]);
        // In a dialog a push button is an auto-default button, so Enter could press it; that is
        // turned off here.
        for (QPushButton* b : {load, clear}) b->setAutoDefault(false);
        const int slot = kSlots[i];
        connect(load, &QPushButton::clicked, this, [this, slot] { LoadBasicWave(slot); });
        connect(clear, &QPushButton::clicked, this, [this, slot] {
            // ClearBasicWave does not check for users of the slot itself, so the check has to come
            // first. It also tells the user which voice is in the way.
            if (IsBasicWaveFree(slot)) ClearBasicWave(slot);
        });
        rows->addWidget(label);
        rows->addWidget(load);
        rows->addWidget(clear);
        m_basicWaveLabel[std::size_t(i)] = label;
        m_basicWaveLoad[std::size_t(i)] = load;
        m_basicWaveClear[std::size_t(i)] = clear;
    }
    rows->addStretch(1);
    // Inserts before the last item. BuildControls calls this when the keyboard is last, so the row
    // lands between the editing area and the keyboard.
    if (auto* page = qobject_cast<QVBoxLayout*>(layout())) page->insertLayout(page->count() - 1, rows);
}

namespace {

// Looks in the store the voice came from: 1 is the library, 2 the open song. Null means an empty
// slot, no open song or another source.
const CNamedBlock* SlotOf(CKwtApp& app, int source, int slot)
{
    if (source == 1) return app.GetVoiceLibrary().GetBasicWave(slot);
    if (source == 2 && app.GetDocument()) return app.GetDocument()->GetBasicWave(slot);
    return nullptr;
}

} // namespace

void Page::UpdateBasicWaveButtons()
{
    if (!m_basicWaveLoad[0]) return;
    CKwtApp& app = Sheet().App();
    const ContentsClass cls = app.GetContentsClass();
    // Class 6 is missing here on purpose of the test below: its rows stay visible but both buttons
    // are disabled, while the classes tested here hide the rows altogether.
    const bool hidden = cls == contents::kClass4 ||
                        ((cls == contents::kClass1 || cls == contents::kClass7) && app.GetMakerID() == 5);
    const bool none = cls == contents::kClass4 || cls == contents::kClass6;
    for (int i = 0; i < 3; ++i) {
        const bool filled = SlotOf(app, m_context.source, kSlots[i]) != nullptr;
        for (QWidget* w : {m_basicWaveLabel[std::size_t(i)], m_basicWaveLoad[std::size_t(i)],
                           m_basicWaveClear[std::size_t(i)]})
            w->setVisible(!hidden);
        // Load and Clear exclude each other, so a filled slot has to pass the usage check and be
        // cleared before another waveform can be loaded through the buttons.
        m_basicWaveLoad[std::size_t(i)]->setEnabled(!none && !filled);
        m_basicWaveClear[std::size_t(i)]->setEnabled(!none && filled);
    }
}

// Takes the slot from file dialog to store, device and screen. Returns 1 when the waveform was
// stored, and 0 on cancel, on an unreadable or unsuitable file, or when there is nowhere to store
// it.
int Page::LoadBasicWave(int slot)
{
    CKwtApp& app = Sheet().App();
    FileDialogSpec spec;
    spec.defaultExt = app.GetMessageText(str::kExtSound);
    spec.filter = app.GetMessageText(str::kFilterSound);
    spec.initialDir = app.GetDefaultDir(2);
    std::string path;
    if (!app.GetFileName(spec, path)) return 0;

    CWaveFileReader reader;
    std::uint8_t error = 0;
    if (!reader.LoadUnconverted(path, error)) {
        // Stereo gets its own message; for other errors the message is worked out from the path.
        if (error == CWaveFileReader::kErrorStereo) {
            app.AppMessageBox(msg::kSoundStereo);
        } else {
            const FileMessage failure = SoundFileFailureMessage(path);
            app.AppMessageBox(failure.id, failure.args);
        }
        UpdateValueTexts();
        return 0;
    }
    // A block holds at most 65,535 bytes: a longer waveform is refused
    // rather than stored empty.
    CNamedBlock block;
    const std::uint32_t size = reader.GetChannelSize(0);
    if (size == 0 || size > 0xFFFF || !block.SetData(reader.GetChannelData(0), size)) {
        app.AppMessageBox(msg::kSoundConvertFailed);
        UpdateValueTexts();
        return 0;
    }
    block.SetName(BasicWaveName(path).c_str());
    int stored = 0;
    if (m_context.source == 1) {
        app.GetVoiceLibrary().SetBasicWave(slot, block);
        app.GetVoiceLibrary().SetModified(1);
        stored = 1;
    } else if (m_context.source == 2 && app.GetDocument()) {
        app.GetDocument()->SetBasicWave(slot, &block);
        app.GetDocument()->SetModified(0);
        stored = 1;
    }
    // The device receives the same bytes that went into the block, and only after they were
    // stored, so the two agree.
    if (stored) Sheet().VoiceEditSendWaveTableData(slot, reader.GetChannelData(0), int(size));
    // Refreshes the buttons, so Load goes off and Clear comes on for the filled slot.
    // UpdateValueTexts below then redraws the wave picture.
    UpdateControlStates(m_userVoice);
    app.AppLogMessage(msg::kLogFmBasicWaveLoad, path, {slot});
    UpdateValueTexts();
    return stored;
}

// Returns 1 when no voice found by the search needs the slot. Otherwise it shows a message naming
// the first user found and returns 0. Without an edited voice it returns 1 at once.
int Page::IsBasicWaveFree(int slot)
{
    CKwtApp& app = Sheet().App();
    if (!m_context.editVoice) return 1;
    CVoiceItem edited;
    edited.Assign(*m_context.editVoice);
    const CVoiceItem* user = nullptr;
    if (m_context.source == 1) {
        user = app.GetVoiceLibrary().GetVoiceSet().FindVoiceUsingWaveSelect(unsigned(slot), &edited);
    } else if (m_context.source == 2 && app.GetDocument()) {
        CZR1Doc& doc = *app.GetDocument();
        // Stops at the first user found. Only user voices of kind 0 in the song's map are
        // examined, operator by operator.
        for (int i = 0; i < doc.GetVamMelodyCount() && !user; ++i) {
            if (doc.GetVamProgram(i) == 255) continue;
            const CVoiceItem* v = doc.GetVamVoiceItem(i);
            if (!v || v->GetKind() != 0 || !v->IsUserVoice()) continue;
            for (int op = 1; op <= v->GetOperatorCount(); ++op) {
                if (int(v->GetWaveSelect(op)) != slot) continue;
                // An entry with the edited voice's header is the stored state of the voice on this
                // sheet, so the edited values decide. If operator 2 was stored with 23 and now has
                // 5, that operator no longer holds slot 23.
                if (!v->IsSameHeader(edited) || int(edited.GetWaveSelect(op)) == slot) {
                    user = v;
                    break;
                }
            }
        }
    }
    if (!user) return 1;
    std::string text = app.GetMessageText(msg::kBasicWaveInUse) + "\n";
    // The texts come from the string tables: the formatter reads their
    // placeholders against the arguments given, never past them.
    const unsigned origin = app.GetOriginPch();
    if (user->IsDrumVoice())
        text += FormatMessageText(app.GetMessageText(msg::kVoiceBankProgramNote),
                                  {user->GetBankMSB(), user->GetBankLSB(), user->GetProgram() + origin, user->GetNote()});
    else
        text += FormatMessageText(app.GetMessageText(msg::kVoiceBankProgram),
                                  {user->GetBankMSB(), user->GetBankLSB(), user->GetProgram() + origin});
    app.MessageBoxText(kIdOk, text, kMbOk | kMbIconStop, 0);
    return 0;
}

// Empties the slot in the store and on the device without asking who uses it, so call
// IsBasicWaveFree first.
int Page::ClearBasicWave(int slot)
{
    CKwtApp& app = Sheet().App();
    if (m_context.source == 1) {
        app.GetVoiceLibrary().DeleteBasicWave(slot);
        app.GetVoiceLibrary().SetModified(1);
    } else if (m_context.source == 2 && app.GetDocument()) {
        app.GetDocument()->SetBasicWave(slot, nullptr);
        app.GetDocument()->SetModified(0);
    }
    Sheet().VoiceEditDeleteWaveTableData(slot);
    UpdateControlStates(m_userVoice);
    UpdateValueTexts();
    return 1;
}

// Returns false when ws is not a user slot or the slot is empty, and UpdatePictures then shows the
// stock picture instead.
bool Page::DrawBasicWave(int ws)
{
    if (ws != 15 && ws != 23 && ws != 31) return false;
    const CNamedBlock* block = SlotOf(Sheet().App(), m_context.source, ws);
    if (!block) return false;
    // A label without a usable size would give an empty image, so 64 by 32 is used instead.
    const QSize size = m_wsPicture->size().isValid() && !m_wsPicture->size().isEmpty() ? m_wsPicture->size()
                                                                                        : QSize(64, 32);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    const int w = image.width();
    const int h = image.height();
    QPainter painter(&image);
    painter.setPen(QColor(0, 255, 255));
    painter.drawLine(0, h / 2, w - 1, h / 2);
    CWaveFileReader reader;
    reader.SetSourceImage(block->GetData(), block->GetDataSize(), 100);
    // If the conversion fails, the picture keeps just its centre line and still counts as drawn.
    if (reader.ConvertSourceImage() && reader.GetChannelData(0)) {
        const std::uint8_t* s = reader.GetChannelData(0);
        // Two bytes make one sample, so the byte size is halved.
        const long long n = reader.GetChannelSize(0) / 2;
        for (int x = 0; x < w; ++x) {
            int p = 0, q = 0;
            // Column x covers the samples from x * n / w up to, but not including, (x + 1) * n /
            // w. With 1024 samples on 64 columns, column 1 covers 16 to 31. With fewer samples
            // than columns some ranges are empty and draw at the centre.
            for (long long i = x * n / w; i < (x + 1) * n / w; ++i) {
                // The high byte comes first: 0xFF, 0xFE forms 0xFFFE, which is -2 as a signed
                // sample.
                const int v = std::int16_t(std::uint16_t(s[2 * i] << 8 | s[2 * i + 1]));
                if (v >= 0) p = std::max(p, v);
                else q = std::min(q, v);
            }
            // Maps the column's peaks to rows, full positive scale at the top. At height 32 a peak
            // of 16384 gives row 8 and a lowest value of 0 gives 16, plus 1. The extra row keeps
            // silent columns visible, and the clamp below holds full negative scale inside the
            // image.
            const int y0 = int(MulDivRound(32768 - p, h / 2, 32768));
            const int y1 = int(MulDivRound(32768 - q, h / 2, 32768)) + 1;
            painter.drawLine(x, y0, x, std::min(y1, h - 1));
        }
    }
    // The painter has to finish with the image before the pixmap is made from it.
    painter.end();
    m_wsPicture->setPixmap(QPixmap::fromImage(image));
    return true;
}
