/*
 * Computes the Voice Assign Map's column widths, hit test and cell texts from plain arguments,
 * keeping no state of its own. ColumnWidths fixes which columns exist by giving the others 0, and
 * HitTest and HorizontalPage then walk that array by column index. The cell texts take their
 * wording from Word, which reads the string table. RamBytes relies on TypeText for preset voices
 * in bank 0, so a change to the type rules there also changes the byte count.
 */
#include "voices/vam_layout.h"

#include "core/voices/gm_voice_names.h"
#include "core/services/modes.h"
#include "core/chunks/named_block.h"
#include "core/voices/voice_item.h"
#include "core/document/zr1_doc.h"
#include "app/string_table.h"
#include "strings/string_ids.h"

#include <QStringList>

namespace vam {

// Splits the list anew on each call. The order of the words in the string has to match the enum,
// and an index past the end gives an empty string.
QString Word(int index)
{
    std::string text;
    StringTable().Load(str::kVamCellWords, text);
    return QString::fromStdString(text).split(QLatin1Char('|')).value(index);
}

Widths ColumnWidths(ChipMode chipMode, ContentsClass contentsClass, int modeSetting)
{
    // Starts with all columns at 0, so a column not set below stays hidden.
    Widths w{};
    w[kColC] = 20;
    w[kColBankM] = 45;
    w[kColBankL] = 45;
    w[kColPch] = 40;
    w[kColType] = 40;
    if (!chip::IsZr35(chipMode)) {
        w[kColName] = 120;
        return w;
    }
    w[kColNote] = 40;
    w[kColName] = 205;
    w[kColTs] = 70;
    if (contentsClass == contents::kClass4) {
        for (int c = kColCh1; c <= kColCh16; ++c) w[c] = 20;
        w[kColWaveId] = 50;
        return w;
    }
    w[kColWs15] = w[kColWs23] = w[kColWs31] = 50;
    w[kColWaveId] = 60;
    if (chipMode == chip::kZr5 && contentsClass != contents::kClass6 && (modeSetting == 0 || modeSetting == 1))
        w[kColAl] = 30;
    return w;
}

int TabHeight(ChipMode chipMode) { return chip::IsZr35(chipMode) ? kTabStripHeight : 0; }

int TabCount(ChipMode chipMode, ContentsClass contentsClass)
{
    if (!chip::IsZr35(chipMode)) return 17;
    return contentsClass == contents::kClass4 ? 21 : 17;
}

int HitTest(const Grid& g, QPoint point, int* entry)
{
    const int x = point.x(), y = point.y();
    if (x < kRowHeaderWidth || x >= g.right || y < g.tabHeight + kRowHeight || y >= g.bottom) return -1;
    // The top pixel row of each entry is its grid line and hits nothing: with a strip of 25, y =
    // 65 gives 40 % 20 == 0.
    if ((y - g.tabHeight) % kRowHeight == 0) return -1;
    int left = kRowHeaderWidth;
    for (int c = g.firstColumn; c < kColumnCount; ++c) {
        const int width = g.widths[std::size_t(c)];
        if (width > 0 && left <= x && x < left + width) {
            // With a strip of 25, y = 70 and firstEntry 3, this is (70 - 20 - 25) / 20 + 3 = 4.
            if (entry) *entry = (y - kRowHeight - g.tabHeight) / kRowHeight + g.firstEntry;
            return c;
        }
        left += width;
        if (left >= g.right) break;
    }
    return -1;
}

int HorizontalPage(const Widths& widths, int position, int width)
{
    int space = width - kRowHeaderWidth;
    int count = 0;
    // Example: widths 20, 45, 45, 40, 0, 0, 120 in a width of 200 leave 180 pixels. Six columns
    // fit, the 120 does not fit in the last 30, and the result is 7.
    for (int c = position; c < kColumnCount; ++c) {
        const int w = widths[std::size_t(c)];
        if (w > space) break;
        space -= w;
        ++count;
    }
    for (int c = position - 1; c >= 0; --c) {
        const int w = widths[std::size_t(c)];
        if (w > space) break;
        space -= w;
        ++count;
    }
    return count + 1;
}

QString TypeText(const CVoiceItem& voice, int msb, int program, int drumKey, const CellContext& c)
{
    QString text;
    CGMVoiceNames names;
    if (msb == 0) {
        if (drumKey == 0) {
            text = Word(kWordF).arg(2);
        } else {
            const char* t = names.GetOperatorText(msb, 0, program, drumKey);
            text = t ? QString::fromLatin1(t) : QString();
        }
    } else if (msb == 125 && program == 10) {
        text = voice.GetKind() == 0 ? Word(kWordF).arg(2) : Word(kWordP);
    } else {
        text = voice.GetKind() == 0 ? Word(kWordF).arg(voice.GetOperatorCount()) : Word(kWordP);
    }
    const bool melodyClass = c.contentsClass == contents::kClass1 || c.contentsClass == contents::kClass7;
    // Runs last and compares the finished text, so a GM text that reads like F2 or F4 is remapped
    // too.
    if (melodyClass && voice.IsPresetVoice()) {
        const bool fm = text == Word(kWordF).arg(2) || text == Word(kWordF).arg(4);
        if ((c.makerId == 2 || c.makerId == 5) && fm)
            text = c.modeSetting != 0 ? Word(kWordF).arg(2) : Word(kWordF).arg(4);
        else if ((c.makerId == 4 || c.makerId == 6 || c.makerId == 7 || c.makerId == 8) && text == Word(kWordF).arg(4))
            text = Word(kWordF).arg(2);
    }
    return text;
}

bool UsesBasicWave(const CVoiceItem& voice, CZR1Doc& doc, int slot)
{
    if (voice.GetKind() != 0) return false;
    bool selected = false;
    for (int op = 1; op <= voice.GetOperatorCount(); ++op)
        if (int(voice.GetWaveSelect(op)) == slot) selected = true;
    // Selecting the slot is not enough: the document must also hold data for it.
    if (!selected) return false;
    const CNamedBlock* wave = doc.GetBasicWave(slot);
    return wave && wave->GetDataSize() > 0;
}

int RamBytes(const CVoiceItem& voice, CZR1Doc& doc, int msb, int program, int drumKey, const CellContext& c)
{
    const bool melodyClass = c.contentsClass == contents::kClass1 || c.contentsClass == contents::kClass7;
    const bool gm1 = c.modeSetting == 1 || c.modeSetting == 2;
    if (voice.IsPresetVoice()) {
        if (!melodyClass || (c.makerId != 2 && c.makerId != 5)) return 0;
        if (msb == 0) return TypeText(voice, msb, program, drumKey, c) == Word(kWordF).arg(2) && !gm1 ? 30 : 0;
        return voice.GetKind() == 0 && !gm1 ? 30 : 0;
    }
    if (voice.GetKind() == 0) {
        // Each slot counts once however many operators select it: four operators using slots 15
        // and 31 give 30 + 2 * 2048 = 4126.
        int bytes = voice.GetOperatorCount() == 4 ? 30 : 16;
        for (int slot : {15, 23, 31})
            if (UsesBasicWave(voice, doc, slot)) bytes += 2048;
        return bytes;
    }
    if (voice.GetRomWave()) return 14;
    const int n = int(voice.GetWaveDataSize());
    // Adds at least one byte after the data and ends even: n = 5 gives 20, n = 6 gives 22. The
    // general rule below gives 20 for both.
    if (melodyClass && c.makerId == 2) return n % 2 ? n + 15 : n + 16;
    return 14 + (n + 1) / 2 * 2;
}

QString WaveIdText(const CVoiceItem& voice)
{
    if (voice.IsPresetVoice()) return Word(kWordRom);
    if (voice.GetKind() == 0) return Word(kWordNone);
    if (voice.GetRomWave()) {
        if (voice.IsAL() && voice.IsAlNoise()) return Word(kWordNoise);
        return Word(kWordRomWave).arg(voice.GetWaveId());
    }
    if (voice.GetWaveDataSize() == 0) return Word(kWordNone);
    return QString::number(voice.GetWaveId());
}

} // namespace vam
