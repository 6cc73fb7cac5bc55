/*
 * Holds the Stream PCM map's calculations apart from the window: column geometry, sampling-rate
 * limits, shortened names and the ".sz5" conversion. A new wave's rate goes through
 * NewWaveRateRule and then CheckNewWaveRate, while an imported wave goes through IsRateSupported,
 * which works on a finished wave item. Export turns filled slots into entries and then into bytes;
 * import reads bytes into entries, which EntryToWaveItem converts one at a time. The functions
 * keep no state between calls and report failure by their return value.
 */
#include "sound/ui/stream_pcm_map_ops.h"

#include "app/dialog_support.h"
#include "core/chunks/chunk_buffer.h"
#include "core/services/modes.h"
#include "core/voices/stream_pcm_slots.h"
#include "core/chunks/wave_item.h"
#include "formats/stream_pcm_set_file.h"
#include "strings/string_ids.h"

#include <QString>

namespace aam {

// Columns given width 0 are hidden, because HitTest skips them. The unknown-mode return comes
// before the first write, so such a mode leaves both firstColumn and the widths untouched.
void SetColumnLayout(Layout& layout, ChipMode chipMode)
{
    static constexpr int kNarrow[kColumnCount] = {0, 0, 75, 50, 125, 45, 100, 0};
    static constexpr int kWide[kColumnCount] = {0, 180, 75, 50, 125, 45, 100, 45};
    const int* widths = nullptr;
    if (chipMode == chip::kZr1 || chipMode == chip::kZr2 || chipMode == chip::kZr3) {
        widths = kNarrow;
        layout.firstColumn = 2;
    } else if (chipMode == chip::kZr5) {
        widths = kWide;
        layout.firstColumn = 1;
    } else {
        return;
    }
    for (int i = 0; i < kColumnCount; ++i) layout.widths[i] = widths[i];
}

int HitTest(const Layout& layout, int x, int y, int clientWidth, int clientHeight, int hScroll, int vScroll,
            int& slot)
{
    // Written before the bounds test, so the slot is set even when the result is -1. With vScroll
    // 0, y = 45 gives 25 / 20 = 1 and so slot 2. The value is not clamped to kRowCount.
    slot = (y - kRowHeight) / kRowHeight + vScroll + 1;
    if (x < kHeaderWidth || x >= clientWidth || y < kRowHeight || y >= clientHeight || y % kRowHeight == 0)
        return -1;
    int left = kHeaderWidth;
    // Widths add up from the scrolled column, not from column 0. With hScroll 2 in mode 3, column
    // 2 covers x 55 to 129 and column 3 covers 130 to 179, so x = 140 answers 3.
    for (int column = hScroll; column <= kLastColumn; ++column) {
        if (column < 0) continue;
        const int width = layout.widths[column];
        if (width > 0 && x >= left && x < left + width) return column;
        left += width;
    }
    return -1;
}

// Only the upper limit is chosen here; the 4000 Hz floor is applied by CheckNewWaveRate. Modes
// other than 5 share one set of limits, and class 1 ignores the coding.
RateRule NewWaveRateRule(ChipMode chipMode, ContentsClass contentsClass, int makerId, bool adpcm, bool stereo)
{
    RateRule r;
    auto limit = [&r](uint32_t max, int id) { r.max = max; r.messageId = id; };
    const bool zr5 = chipMode == chip::kZr5;
    switch (contentsClass) {
    case contents::kClass1:
        if (zr5 && makerId == 5) stereo ? limit(12000, msg::kAamUnder12k) : limit(24000, msg::kAamUnder24k);
        else limit(16000, msg::kAamUnder16k);
        break;
    case contents::kClass2:
    case contents::kClass3:
    case contents::kClass8:
        if (zr5) {
            if (adpcm) stereo ? limit(12000, msg::kAamUnder12k) : limit(24000, msg::kAamUnder24k);
            else stereo ? limit(6000, msg::kAamUnder6k) : limit(12000, msg::kAamUnder12k);
        } else if (adpcm) {
            stereo ? limit(8000, msg::kAamUnder8k) : limit(16000, msg::kAamUnder16k);
        } else if (stereo) {
            // Leaves max at 0, so a reader of the rule must test `exact` before comparing with
            // max.
            r.exact = true;
            r.messageId = msg::kAamMust4k;
        } else {
            limit(8000, msg::kAamUnder8k);
        }
        break;
    case contents::kClass5:
        adpcm ? limit(24000, msg::kAamUnder24k) : limit(12000, msg::kAamUnder12k);
        break;
    case contents::kClass7:
        limit(48000, msg::kSoundRateTooHigh);
        break;
    default: // class 9, and a class that changed to one the window is not opened in
        r.none = true;
        break;
    }
    return r;
}

// The order of the tests matters: `none` and `exact` rules carry max 0, which would refuse every
// rate if it were compared. `messageId` is written only on refusal; 22050 against a max of 16000
// returns the rule's own message, 3999 returns kAamOver4k.
bool CheckNewWaveRate(const RateRule& rule, uint32_t rate, int& messageId)
{
    if (rule.none) return true;
    if (rule.exact) {
        if (rate == 4000) return true;
        messageId = rule.messageId;
        return false;
    }
    if (rate < 4000) {
        messageId = msg::kAamOver4k;
        return false;
    }
    if (rate > rule.max) {
        messageId = rule.messageId;
        return false;
    }
    return true;
}

namespace {

// Both ends are inclusive. A stereo maximum of 4000 therefore accepts 4000 Hz alone, matching the
// `exact` rule for new waves.
bool Within(const CWaveItem& item, uint32_t monoMax, uint32_t stereoMax)
{
    const uint32_t max = item.IsStereo() ? stereoMax : monoMax;
    const uint32_t rate = item.GetSamplingRate();
    return max != 0 && rate >= 4000 && rate <= max;
}

bool IsAdpcm(const CWaveItem& item) { return item.GetFormat() == 0; }
bool IsPcm8(const CWaveItem& item) { return item.GetFormat() == 2 || item.GetFormat() == 3; }

} // namespace

// Class 1 takes ADPCM only. A class not listed refuses the wave, whereas NewWaveRateRule lets any
// rate through there.
bool IsRateSupportedZR3(const CWaveItem& item, ContentsClass contentsClass)
{
    if (!IsAdpcm(item) && !IsPcm8(item)) return false;
    const bool adpcm = IsAdpcm(item);
    switch (contentsClass) {
    case contents::kClass1: return adpcm && Within(item, 16000, 16000);
    case contents::kClass2: case contents::kClass3: case contents::kClass8: return adpcm ? Within(item, 16000, 8000) : Within(item, 8000, 4000);
    case contents::kClass5: return adpcm ? Within(item, 24000, 24000) : Within(item, 12000, 12000);
    case contents::kClass7: return Within(item, 48000, 48000);
    default: return false;
    }
}

// Differs from mode 3 in class 1, where maker 5 gets its own limits, and in classes 2, 3 and 8,
// where the limits are higher: stereo PCM may reach 6000 instead of 4000.
bool IsRateSupportedZR5(const CWaveItem& item, ContentsClass contentsClass, int makerId)
{
    if (!IsAdpcm(item) && !IsPcm8(item)) return false;
    const bool adpcm = IsAdpcm(item);
    switch (contentsClass) {
    case contents::kClass1:
        if (!adpcm) return false;
        return makerId == 5 ? Within(item, 24000, 12000) : Within(item, 16000, 16000);
    case contents::kClass2: case contents::kClass3: case contents::kClass8: return adpcm ? Within(item, 24000, 12000) : Within(item, 12000, 6000);
    case contents::kClass5: return adpcm ? Within(item, 24000, 24000) : Within(item, 12000, 12000);
    case contents::kClass7: return Within(item, 48000, 48000);
    default: return false;
    }
}

bool IsRateSupported(const CWaveItem& item, ChipMode chipMode, ContentsClass contentsClass, int makerId)
{
    if (chipMode == chip::kZr3) return IsRateSupportedZR3(item, contentsClass);
    if (chipMode == chip::kZr5) return IsRateSupportedZR5(item, contentsClass, makerId);
    return false;
}

std::string ShortWaveName(const QString& fileName)
{
    const std::string bytes = QtToAnsi(fileName);
    if (bytes.size() <= std::size_t(CWaveItem::kMaxName)) return bytes;
    // The tail: whole characters from the end while they fit in four bytes.
    std::string tail;
    // Walks back one character at a time, measuring its ANSI bytes. A character that would pass
    // four bytes ends the loop, so the tail can be shorter than four.
    for (int i = int(fileName.size()); i > 0;) {
        int start = i - 1;
        // Takes both halves of a surrogate pair together, since half a pair cannot be converted by
        // itself.
        if (start > 0 && fileName.at(start).isLowSurrogate()) --start;
        const std::string ch = QtToAnsi(fileName.mid(start, i - start));
        if (tail.size() + ch.size() > 4) break;
        tail = ch + tail;
        i = start;
    }
    return CutAnsiBytes(bytes, 11) + "~" + tail;
}

// Item formats 0, 2 and 3 become coding/low nibble 2/0, 1/1 and 0/1. Another format returns before
// the entry is touched. Keep this table in step with EntryToWaveItem, which reverses it.
bool WaveItemToEntry(int slot, const CWaveItem& item, CStreamPcmEntry& entry)
{
    uint8_t coding = 0;
    uint8_t nibble = 0;
    switch (item.GetFormat()) {
    case 0: coding = 2; nibble = 0; break;
    case 2: coding = 1; nibble = 1; break;
    case 3: coding = 0; nibble = 1; break;
    default: return false;
    }
    entry.SetId(uint8_t(slot));
    entry.SetName(item.GetName());
    entry.SetStereo(item.IsStereo() == 1);
    entry.SetCoding(coding);
    entry.SetSubFormat(nibble);
    entry.SetRate(item.GetSamplingRate());
    if (item.GetDataSize() == 0) return entry.SetData(nullptr, 0) == 1;
    return entry.SetData(item.GetData(), item.GetDataSize()) == 1;
}

bool EntryToWaveItem(const CStreamPcmEntry& entry, CWaveItem& item)
{
    uint8_t format = 0;
    switch (entry.GetCoding()) {
    case 1: format = 2; break;
    case 2: format = 0; break;
    case 0:
        // Returns before the first setter, so a refused entry leaves the item as it was.
        if (entry.GetSubFormat() == 3) return false;
        format = 3;
        break;
    default: format = entry.GetCoding(); break; // refused by the rate check
    }
    item.SetBankMSB(125);
    item.SetBankLSB(0);
    // BuildSz5Image treats a slot whose program is kUnset as empty, so setting the program is what
    // makes an imported wave count on the next export.
    item.SetProgram(0);
    item.SetWaveId(entry.GetId());
    item.SetName(entry.GetName());
    item.SetStereo(entry.IsStereo() ? 1 : 0);
    item.SetFormat(format);
    item.SetSamplingRate(entry.GetRate());
    item.SetData(entry.GetData(), entry.GetDataSize());
    return true;
}

// One slot that cannot be converted abandons the whole export. The image is assigned last, after
// the file has been written to the buffer, so a failed conversion or write leaves the caller's
// vector unchanged.
bool BuildSz5Image(const CStreamPcmSlots& waves, std::vector<uint8_t>& image)
{
    CStreamPcmEntryList entries;
    try {
        for (int slot = 1; slot <= kRowCount; ++slot) {
            const CWaveItem* item = waves.GetSlot(slot);
            if (!item || item->GetProgram() == CWaveItem::kUnset) continue;
            CStreamPcmEntry entry;
            if (!WaveItemToEntry(slot, *item, entry)) return false;
            entries.push_back(entry);
        }
        CStreamPcmFile file;
        if (!file.SetEntries(entries)) return false;
        CChunkBuffer buffer;
        if (!file.Write(buffer, 0)) return false;
        image.assign(buffer.GetData(), buffer.GetData() + buffer.GetSize());
    } catch (...) {
        return false;
    }
    return true;
}

// An exception counts as an unreadable image. Use the entries only when the result is true: they
// are filled before the ID check, so a refused image can leave them non-empty.
bool ReadSz5Image(const uint8_t* data, std::size_t size, std::vector<CStreamPcmEntry>& entries)
{
    entries.clear();
    if (!data || size == 0) return false;
    try {
        CStreamPcmFile file;
        if (!file.Read(data, size, 0)) return false;
        if (!file.GetEntries(entries)) return false;
    } catch (...) {
        return false;
    }
    // The map holds wave IDs 1..32; anything else would fill waves it
    // neither shows nor clears.
    for (const CStreamPcmEntry& e : entries)
        if (e.GetId() < 1 || e.GetId() > kMaxSz5Id) return false;
    return true;
}

} // namespace aam
