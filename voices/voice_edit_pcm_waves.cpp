// The PCM page's wave list, loop and end points and sampling rate: what
// the page reads and checks of the wave a voice plays.
#include "voices/voice_edit_pcm_page.h"

#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/kwt_app.h"
#include "app/multi_column_combo.h"
#include "app/pcm_fs_table.h"
#include "app/piano_image_ctrl.h"
#include "app/repeat_button.h"
#include "app/ui_services.h"
#include "core/services/app_services.h"
#include "core/services/modes.h"
#include "core/voices/pcm_voice_validator.h"
#include "core/voices/rom_waves.h"
#include "core/voices/voice_library.h"
#include "core/voices/voice_set.h"
#include "core/document/zr1_doc.h"
#include "sound/wave_file_reader.h"
#include "strings/string_ids.h"
#include "voices/voice_edit_dlg.h"
#include "voices/voice_edit_rows.h"
#include "voices/voice_edit_pcm_ids.h"
#include "voices/voice_edit_text.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

using Page = CZRxVoiceEdit_PropertyPagePCM;

// The ROM waves: their names, points and rates.
struct RomWave {
    // A string id rather than text; FillWaveIdCombo turns it into the label when it builds the
    // row.
    int name;
    unsigned loop, end, fs;
};
// The index is both the ROM wave id and the row in the list, so the order must stay. Picking row
// 2, for example, gives the voice loop 2772, end 3525 and rate 15000.
constexpr RomWave kRomWaves[7] = {
    {str::kPcmRomBassDrum, 937, 937, 10000},     {str::kPcmRomSnareDrum, 2971, 2971, 19000},
    {str::kPcmRomTomTom, 2772, 3525, 15000},     {str::kPcmRomHiHatClosed, 1239, 1239, 15000},
    {str::kPcmRomHiHatOpen, 3323, 3323, 15500},  {str::kPcmRomRideCymbal, 1594, 4800, 16000},
    {str::kPcmRomCrashCymbal, 3577, 5595, 13200},
};

} // namespace

// ---------------------------------------------------------------------------
// The wave list

int Page::FillVoiceCombos()
{
    // Runs first because it ends in OnWaveIdSelected, which can change the voice. The key, bank,
    // program and voice data sent below are then read from the settled voice.
    FillWaveIdCombo();
    const CVoiceItem& v = Edit();
    if (v.GetBankMSB() == 125) m_keyboard->SetFixedKey(std::uint8_t(v.GetNote()), true);
    else m_keyboard->SetFixedKey(CPianoImageCtrl::kNoKey, false);
    Sheet().VoiceEditSendBankSelect(0, int(v.GetBankMSB()), int(v.GetBankLSB()));
    Sheet().VoiceEditSendProgramChange(0, int(v.GetProgram()));
    SendVoice(v);
    return 1;
}

// Rebuilds the rows, selects the one that fits the voice, then applies that row as if the user had
// picked it. Filling the list can therefore change and send the edited voice.
int Page::FillWaveIdCombo()
{
    CVoiceItem& v = Edit();
    {
        // Silences the combo while rows go and come. The block ends before OnWaveIdSelected is
        // called once by hand with the final row.
        const QSignalBlocker block(m_waveId);
        m_waveId->ResetContent();
        if (Rm()) {
            for (int i = 0; i < 7; ++i)
                m_waveId->AddRow({VoiceEditText(str::kPcmRomRow).arg(i), VoiceEditText(kRomWaves[i].name)});
            m_waveId->setCurrentIndex(v.GetWaveId() <= 6 ? int(v.GetWaveId()) : -1);
        } else {
            m_waveId->AddRow({QStringLiteral("-"), QString()});
            CKwtApp& app = Sheet().App();
            // -1 means the row is still to be found in the loop below; a voice without wave data
            // takes row 0, the "-" entry.
            int select = v.GetWaveData() ? -1 : 0;
            for (unsigned w = 0; w < 128; ++w) {
                const char* name = nullptr;
                bool used = false;
                if (m_context.source == 1) {
                    const CVoiceSet& set = app.GetVoiceLibrary().GetVoiceSet();
                    used = set.IsWaveNoUsed(w);
                    if (used) name = set.GetWaveNameByNo(w);
                } else if (m_context.source == 2 && app.GetDocument()) {
                    used = app.GetDocument()->IsWaveNoUsed(int(w), -1);
                    if (used) name = app.GetDocument()->FindWaveName(int(w));
                }
                // The voice's own wave may not be marked as used in the store, or there may be no
                // store to ask. It is added here so that it still gets a row.
                if (!used && v.GetWaveRecord() && v.GetWaveNo() == w) {
                    used = true;
                    name = v.GetWaveName();
                }
                if (!used) continue;
                // Unused numbers are skipped, so row and wave number differ: with waves 3 and 10
                // in use, wave 10 sits in row 2. OnWaveIdSelected therefore reads the number back
                // from column 0.
                const int row = m_waveId->AddRow({QString::number(w), QString::fromLocal8Bit(name ? name : "")});
                if (select < 0 && v.GetWaveData() && v.GetWaveId() == w) select = row;
            }
            m_waveId->setCurrentIndex(select);
        }
    }
    OnWaveIdSelected();
    return 1;
}

void Page::OnWaveIdSelected()
{
    CVoiceItem& v = Edit();
    const int row = m_waveId->currentIndex();
    if (Rm()) {
        // A one-shot flag: this call leaves the voice's own points and rate as they are and skips
        // the exchange, and the next call applies the table again.
        if (m_romSkip) {
            m_romSkip = false;
            return;
        }
        if (row >= 0) v.SetWaveId(unsigned(row));
        if (row >= 0 && row <= 6) {
            v.SetLoopPoint(kRomWaves[row].loop);
            v.SetEndPoint(kRomWaves[row].end);
            v.SetSamplingRate(kRomWaves[row].fs);
            v.SetStartOffset(0);
        } else {
            v.SetSamplingRate(0);
        }
        m_waveName->clear();
    } else if (row <= 0) {
        // DeleteWave has to come first, as it needs the record and its wave number. Without a
        // record there is nothing to delete, and the points and rate stay untouched.
        if (v.GetWaveRecord()) {
            DeleteWave(v);
            Sheet().VoiceEditFreeVoice(v);
            v.SetSamplingRate(0);
            v.SetStartOffset(0);
            v.SetLoopPoint(0);
            v.SetEndPoint(0);
        } else {
            v.SetWaveRecord(nullptr, 0);
            v.SetWaveId(0);
        }
    } else {
        const unsigned w = m_waveId->GetText(row, 0).toUInt();
        CVoiceItem* holder = nullptr;
        CKwtApp& app = Sheet().App();
        if (m_context.source == 1) holder = app.GetVoiceLibrary().GetVoiceSet().FindPcmVoiceByWaveNo(w);
        else if (m_context.source == 2 && app.GetDocument()) holder = app.GetDocument()->FindWaveVoice(int(w));
        // Taking over a wave deletes the present one and sends the new one. The test skips that
        // when the voice itself is the holder or already plays wave w, as happens when a refill
        // reselects the current row.
        if (holder && holder != &v && (!v.GetWaveData() || v.GetWaveId() != w)) {
            // A copy first: dropping our own wave must not touch what we take.
            CVoiceItem source;
            source.Assign(*holder);
            DeleteWave(v);
            Sheet().VoiceEditFreeVoice(v);
            v.SetWaveData(source.GetWaveData(), source.GetWaveDataSize());
            v.SetWaveId(w);
            v.SetWaveNo(w);
            v.SetWaveRecordFormat(source.GetWaveRecordFormat());
            v.SetSamplingRate(source.GetSamplingRate());
            v.SetWaveFormat(source.GetWaveFormat());
            v.SetWaveName(source.GetWaveName());
            Sheet().VoiceEditSendVoiceWave(v);
            SendVoice(v);
        }
    }
    // Load, then store: the controls first take the voice's new values, and the second call reads
    // them back and sends them. In reverse order the old control contents would overwrite the
    // change.
    ExchangeVoice(0);
    ExchangeVoice(1);
}

void Page::DeleteWave(CVoiceItem& voice)
{
    if (!voice.GetWaveRecord()) return;
    // Sources 1 and 2 have a store whose voices may share the wave, so it is deleted there only
    // when no sharer is counted. Any other source deletes it at once.
    const bool other = m_context.source != 1 && m_context.source != 2;
    if (other || CountSharers(voice) == 0) Sheet().VoiceEditDeleteVoiceWave(int(voice.GetWaveNo()));
    voice.SetWaveRecord(nullptr, 0);
    voice.SetWaveId(0);
    voice.SetWaveFormat(0);
}

// ---------------------------------------------------------------------------
// Loop and end points

int Page::AdjustLoopEnd()
{
    // In other modes the points are left alone and the result reads as "nothing changed".
    if (!chip::IsZr35(Sheet().App().GetZRMode())) return 0;
    CPcmVoiceValidator validator;
    return validator.AdjustLoopEndPoints(Edit());
}

int Page::ValidateLoopEnd()
{
    const CVoiceItem& v = Edit();
    if (v.GetKind() != 1 || IsAlNoiseVoice()) return 1;
    CPcmVoiceValidator validator;
    if (validator.Validate(v)) return 1;
    int id = 0;
    switch (validator.GetError()) {
    case CPcmVoiceValidator::kErrLoopPoint: id = msg::kPcmInvalidLoopPoint; break;
    case CPcmVoiceValidator::kErrEndPoint: id = msg::kPcmInvalidEndPoint; break;
    case CPcmVoiceValidator::kErrSustainRate: id = msg::kPcmSustainRateError; break;
    case CPcmVoiceValidator::kErrDecaySustain: id = msg::kPcmDecaySustainError; break;
    case CPcmVoiceValidator::kErrReleaseRate: id = msg::kPcmReleaseRateError; break;
    // An error without a message of its own counts as valid, so OK is not refused without an
    // explanation.
    default: return 1;
    }
    Sheet().App().AppMessageBox(id);
    return 0;
}

// This only warns: the rate is not changed and the caller gets no result. It applies to RAM waves
// in bank MSB 124, LSB 1 to 9, in one chip mode and four contents classes.
void Page::CheckRecommendedFs()
{
    CKwtApp& app = Sheet().App();
    const ContentsClass contentsClass = app.GetContentsClass();
    if (app.GetZRMode() != chip::kZr3) return;
    if (contentsClass != contents::kClass2 && contentsClass != contents::kClass3 && contentsClass != contents::kClass5 && contentsClass != contents::kClass8) return;
    const CVoiceItem& v = Edit();
    if (Rm() || v.GetBankMSB() != 124 || v.GetBankLSB() < 1 || v.GetBankLSB() > 9) return;
    if (!CPcmFsTable().IsSupported(v.GetSamplingRate())) app.AppMessageBox(msg::kPcmFsNotRecommended);
}

// Turns the wave's size into the highest point allowed. Format 0 holds two samples per byte, so
// 1000 bytes allow 2000; formats 2 and 3 hold one. Other formats get the 16-bit maximum whatever
// the size.
unsigned Page::PointLimit() const
{
    const CVoiceItem& v = Edit();
    const unsigned b = Rm() ? GetRomWaveSize(v.GetWaveId()) : v.GetWaveDataSize();
    const unsigned f = v.GetWaveFormat();
    if (f == 0) return 2 * b;
    if (f == 2 || f == 3) return b;
    return 0xFFFF;
}

void Page::OnPointEdited(bool end)
{
    QLineEdit* edit = end ? m_ep : m_lp;
    unsigned value = edit->text().isEmpty() ? 0 : edit->text().toUInt();
    const CVoiceItem& v = Edit();
    const unsigned b = Rm() ? GetRomWaveSize(v.GetWaveId()) : v.GetWaveDataSize();
    // An empty wave needs its own case, because PointLimit can return 0xFFFF even when the size is
    // 0.
    if (b == 0) value = 0;
    else value = std::min(value, PointLimit());
    // The limit can exceed 16 bits: 40000 bytes in format 0 allow 80000, which is cut to 65535
    // here.
    value = std::min(value, 0xFFFFu);
    if (end) Edit().SetEndPoint(value);
    else Edit().SetLoopPoint(value);
    // Rewrites the field only when it differs, since setText moves the cursor to the end. "0012"
    // becomes "12" and an empty field becomes "0".
    if (edit->text() != QString::number(value)) edit->setText(QString::number(value));
    // Marks the field being typed in while the two exchanges run; it must be cleared again
    // afterwards.
    m_typing = edit;
    ExchangeVoice(0);
    ExchangeVoice(1);
    m_typing = nullptr;
}

void Page::OnPointStep(bool end, int direction)
{
    CVoiceItem& v = Edit();
    unsigned value = end ? v.GetEndPoint() : v.GetLoopPoint();
    const unsigned f = v.GetWaveFormat();
    if (direction > 0) {
        // Stepping up needs a format with a known limit; in other formats the point can only be
        // stepped down, as far as 0.
        if ((f == 0 || f == 2 || f == 3) && value < PointLimit()) ++value;
    } else if (value > 0) {
        --value;
    }
    if (end) v.SetEndPoint(value);
    else v.SetLoopPoint(value);
    ExchangeVoice(0);
    ExchangeVoice(1);
}

// ---------------------------------------------------------------------------
// Fs

void Page::OnFsEdited()
{
    unsigned value = m_fs->text().isEmpty() ? 0 : m_fs->text().toUInt();
    // Only the upper limit is applied while typing, because "4" on the way to "44100" must be
    // allowed. OnFsLeft applies the lower one.
    value = std::min(value, kMaxFs);
    Edit().SetSamplingRate(value);
    if (m_fs->text() != QString::number(value)) m_fs->setText(QString::number(value));
    m_typing = m_fs;
    ExchangeVoice(0);
    ExchangeVoice(1);
    m_typing = nullptr;
}

void Page::OnFsLeft()
{
    if (!m_fs->isEnabled()) return;
    unsigned value = m_fs->text().isEmpty() ? 0 : m_fs->text().toUInt();
    // An entry of 800 becomes 1500. Voice and field both hold the corrected rate before the
    // message appears.
    if (value < kMinFs || value > kMaxFs) {
        value = std::clamp(value, kMinFs, kMaxFs);
        Edit().SetSamplingRate(value);
        m_fs->setText(QString::number(value));
        Sheet().App().AppMessageBox(msg::kWarnPcmRateAdjusted);
    }
    Edit().SetSamplingRate(value);
    ExchangeVoice(0);
    ExchangeVoice(1);
}

void Page::OnFsStep(int direction)
{
    unsigned fs = Edit().GetSamplingRate();
    // A rate outside 1500 to 48000 does not move, so 0 stays 0, and at either limit the step
    // outwards does nothing.
    if (direction > 0 && fs >= kMinFs && fs < kMaxFs) ++fs;
    else if (direction < 0 && fs > kMinFs && fs <= kMaxFs) --fs;
    Edit().SetSamplingRate(fs);
    m_fs->setText(QString::number(fs));
    ExchangeVoice(0);
    ExchangeVoice(1);
}
