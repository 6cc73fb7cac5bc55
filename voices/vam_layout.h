#pragma once
// The Voice Assign Map's grid without a window: the columns by chip mode and
// contents class, the tab strip, the hit test and the texts a voice shows in
// its cells. The view paints and edits with these; tests call them directly.
#include "core/services/modes.h"

#include <QPoint>
#include <QString>

#include <array>

class CVoiceItem;
class CZR1Doc;

namespace vam {

inline constexpr int kColumnCount = 31;
enum Column {
    kColC = 0,
    kColBankM = 1,
    kColBankL = 2,
    kColPch = 3,
    kColNote = 4,
    kColRegion = 5, // keeps its place, never shown
    kColName = 6,
    kColKind = 7,   // keeps its place, never shown
    kColType = 8,
    kColAl = 9,
    kColCh1 = 10,   // "1" .. "16": the Tunlet part choice per channel
    kColCh16 = 25,
    kColWs15 = 26,
    kColWs23 = 27,
    kColWs31 = 28,
    kColWaveId = 29,
    kColTs = 30,
};

inline constexpr int kRowHeight = 20;
inline constexpr int kRowHeaderWidth = 20;
inline constexpr int kTabStripHeight = 25;
// Tab filter values: -1 ALL, 0..15 a channel, 16..19 Tunlet part 1..4.
inline constexpr int kFilterAll = -1;
inline constexpr int kFilterFirstPart = 16;

using Widths = std::array<int, kColumnCount>;
// Pixels per column; 0 hides a column.
Widths ColumnWidths(ChipMode chipMode, ContentsClass contentsClass, int modeSetting);
// 25 in chip modes 3 and 5, otherwise 0 (no strip).
int TabHeight(ChipMode chipMode);
// The tabs: "ALL", "Ch1".."Ch16", and with contents class 4 "Tunlet1".."Tunlet4".
int TabCount(ChipMode chipMode, ContentsClass contentsClass);
// The column under a client point (tab strip included) or -1; entry gets
// the entry under it when a column is hit (unchecked against the range).
struct Grid {
    Widths widths{};
    int tabHeight = 0;
    int right = 0;  // grid right (exclusive)
    int bottom = 0; // grid bottom (exclusive)
    int firstColumn = 0;
    int firstEntry = 0;
};
int HitTest(const Grid& grid, QPoint point, int* entry = nullptr);
// The horizontal page: the columns from position on that fit into width
// (zero-width columns fit), then those before it that still fit, + 1.
int HorizontalPage(const Widths& widths, int position, int width);

// The short words of the cells, from the string table's list ("%1" takes a
// number): kWordF "F%1", kWordP "P", kWordRom "ROM", kWordNone "----",
// kWordRomWave "RM %1", kWordNoise "Noise", kWordUsed "used".
enum Word { kWordRom, kWordNone, kWordRomWave, kWordNoise, kWordUsed, kWordF, kWordP };
QString Word(int index);

// What the cell texts depend on besides the voice.
struct CellContext {
    ChipMode chipMode = chip::kZr3;
    ContentsClass contentsClass = contents::kClass1;
    int makerId = 1;
    int modeSetting = 0;
};
// The "Type" text of a chip-mode-3/5 entry ("F2", "F4", "P", or a GM text).
QString TypeText(const CVoiceItem& voice, int msb, int program, int drumKey, const CellContext& c);
// The RAM bytes the "TS[B]" column shows.
int RamBytes(const CVoiceItem& voice, CZR1Doc& doc, int msb, int program, int drumKey, const CellContext& c);
// The "WaveID" text.
QString WaveIdText(const CVoiceItem& voice);
// Whether the FM voice uses the document's user basic waveform of a slot.
bool UsesBasicWave(const CVoiceItem& voice, CZR1Doc& doc, int slot);

} // namespace vam
