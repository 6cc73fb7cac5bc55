#pragma once
#include "core/services/modes.h"

#include <cstdint>
#include <string>
#include <vector>

class CStreamPcmEntry;
class CStreamPcmSlots;
class CWaveItem;
class QString;

// What the Stream PCM Assign Map window computes without a widget: its column
// layout and hit test, the rate limits of new and imported waves, the short
// wave name, and the conversion between the slots' wave items and the
// entries of a ".sz5" file.
namespace aam {

inline constexpr int kColumnCount = 8;
inline constexpr int kLastColumn = 7;
inline constexpr int kHeaderWidth = 55;
inline constexpr int kRowHeight = 20;
inline constexpr int kMinColumnWidth = 32;
inline constexpr int kRowCount = 32; // wave IDs shown
inline constexpr int kLastRow = 32;  // vertical scroll maximum
inline constexpr uint32_t kGrey = 0xC0C0C0;

struct Layout {
    int firstColumn = 2;
    int widths[kColumnCount] = {};
};

// The layout of a chip mode: modes 1 to 3 start at "Fs" and hide the name
// and the stereo mark; mode 5 shows them. Other modes keep the given layout.
void SetColumnLayout(Layout& layout, ChipMode chipMode);

// The column under a client point (-1 on the header band, the row numbers, a
// grid line or outside) and the slot of its row.
int HitTest(const Layout& layout, int x, int y, int clientWidth, int clientHeight, int hScroll, int vScroll,
            int& slot);

// The limit a new sound file must keep: at least 4000 Hz and at most `max`
// (message `messageId` past it); `exact` wants 4000 Hz alone; `none` checks
// nothing.
struct RateRule {
    bool none = false;
    bool exact = false;
    uint32_t max = 0;
    int messageId = 0;
};
RateRule NewWaveRateRule(ChipMode chipMode, ContentsClass contentsClass, int makerId, bool adpcm, bool stereo);
// True when the rate passes the rule; otherwise `messageId` is the message.
bool CheckNewWaveRate(const RateRule& rule, uint32_t rate, int& messageId);

// Whether an imported wave's rate is accepted in the chip mode and contents
// class (formats other than 0, 2 and 3 never are).
bool IsRateSupportedZR3(const CWaveItem& item, ContentsClass contentsClass);
bool IsRateSupportedZR5(const CWaveItem& item, ContentsClass contentsClass, int makerId);
bool IsRateSupported(const CWaveItem& item, ChipMode chipMode, ContentsClass contentsClass, int makerId);

// The wave name of a file name in the ANSI code page: the name itself up to
// 16 bytes, else its first 11 bytes, "~" and its last 4 bytes, neither cut
// splitting a character.
std::string ShortWaveName(const QString& fileName);

// A slot's wave item as a ".sz5" entry; false when the item's format has no
// entry code.
bool WaveItemToEntry(int slot, const CWaveItem& item, CStreamPcmEntry& entry);
// A ".sz5" entry into a slot's wave item (bank bytes 125, 0, 0; the wave ID
// is the entry's ID). False when the entry names no wave the slots keep (the
// 8-bit code whose low nibble is 3).
bool EntryToWaveItem(const CStreamPcmEntry& entry, CWaveItem& item);
// The highest entry ID a map of the window may take: the rows it shows.
inline constexpr int kMaxSz5Id = kRowCount;

// The ".sz5" image of the slots 1..32 that hold a wave; false when an entry
// or the file image could not be built.
bool BuildSz5Image(const CStreamPcmSlots& waves, std::vector<uint8_t>& image);
// The entries of a ".sz5" image; false for an unreadable image or an ID
// outside 1..32.
bool ReadSz5Image(const uint8_t* data, std::size_t size, std::vector<CStreamPcmEntry>& entries);

} // namespace aam
