#include "gv/gv_script_core_c.h"

#include "gv/gv_script_core_base.h"
#include "gv/gv_script_core_c_tables.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using namespace gvcore;

constexpr uint8_t kSilentGap = 3;
constexpr uint8_t kNoTone = 12;
constexpr int kMaxLetters = 7;

struct Item : GvScriptItem<6> {
    uint16_t syllable = kGvNoPinyin;
    uint8_t contour = 0;
    uint8_t nextTone = kNoTone;  // the tone digit of the segment's next syllable
    uint8_t plain = 1;           // 1 plain, 0 r-coloured
};

// An accent, reset or gap placed in a note by unit: one unit for the
// syllable, one for each extension and gap after it. A run of gaps is one
// record over several units.
struct Record {
    uint8_t shape;
    uint8_t count;
    uint32_t unit;
    uint32_t run;
};

// x / units the way the device's compiler divides: exact for one unit, by a
// 15-bit reciprocal up to 128 units, plainly above.
uint64_t DivideByUnits(uint64_t x, uint32_t units)
{
    if (units <= 1) return x;
    if (units <= 128) return (x * (32768u / units)) >> 15;
    return x / units;
}

uint8_t PlaceInNote(uint64_t x, uint32_t units)
{
    return static_cast<uint8_t>(std::min<uint64_t>(DivideByUnits(x, units), 127));
}

// The contour of a tone after the segment's previous tone.
uint8_t ToneContour(int digit, int previous)
{
    switch (digit) {
    case 0: return previous >= 1 && previous <= 4 ? static_cast<uint8_t>(5 + previous) : 0;
    case 2: return previous == 1 ? 10 : 2;
    case 4: return previous == 3 ? 11 : 4;
    default: return static_cast<uint8_t>(digit);  // 1 and 3
    }
}

// Stores a point: one at the time of the point before it replaces that
// point's value when it lies at time 0 or closes a run of three at one time,
// and is dropped when it repeats it.
void StorePoint(std::vector<GvEnvelopePoint>& points, uint8_t time, int32_t value)
{
    if (!points.empty() && points.back().time == time) {
        if (points.back().value == value) return;
        if (time == 0 || (points.size() >= 2 && points[points.size() - 2].time == time)) {
            points.back().value = value;
            return;
        }
    }
    if (points.size() < kMaxPoints) points.push_back({time, value});
}

struct Core : GvScriptCore<Core, Item> {
    static constexpr uint32_t kPlainLengthMs = 200;  // every syllable's length after "L1"
    static constexpr size_t kNoteRoomSlack = 19;
    static constexpr uint8_t kLouderShape = 4;
    static constexpr uint8_t kSofterShape = 5;

    int previousTone = 0;  // the tone digit of the segment's previous syllable

    // ---- reading -------------------------------------------------------

    bool AtEnd() const { return pos >= size; }
    uint8_t Byte() const { return text[pos]; }
    void Take()
    {
        ++pos;
        ++budget;
    }

    int ReadDigit()
    {
        if (AtEnd() || Byte() < '0' || Byte() > '9') return -1;
        const int d = Byte() - '0';
        Take();
        return d;
    }

    bool TakeSharp()
    {
        if (AtEnd() || Byte() != '#') return false;
        Take();
        return true;
    }

    // ---- parsing a segment ---------------------------------------------

    uint32_t TableLengthMs(const Item& syllable) const { return kGvPinyin[syllable.syllable].lengthMs; }

    // Up to seven lower-case letters and a tone digit. A syllable that fails
    // keeps its letters consumed; an eighth letter starts the next attempt.
    void ParseSyllable()
    {
        const size_t start = pos;
        size_t letters = 0;
        while (!AtEnd() && Byte() >= 'a' && Byte() <= 'z') {
            if (letters == kMaxLetters) return;
            Take();
            ++letters;
        }
        if (AtEnd() || Byte() < '0' || Byte() > '4') return;
        const int digit = Byte() - '0';
        Take();

        const char* spelling = reinterpret_cast<const char*>(text + start);
        size_t n = letters;
        bool coloured = false;
        if (spelling[n - 1] == 'r' && n > 2) {
            --n;
            coloured = true;
        } else if (n == 2 && spelling[1] == 'r' && spelling[0] != 'e') {
            n = 1;
            coloured = true;
        }
        const uint16_t index = FindGvPinyin(spelling, n);
        if (index == kGvNoPinyin || (coloured && kGvPinyin[index].rForm[0] == '\0')) return;

        Item* item = StartSyllable();
        if (!item) return;
        item->syllable = index;
        item->plain = coloured ? 0 : 1;
        item->duration = SyllableMs(*item);
        item->contour = ToneContour(digit, previousTone);
        if (lastSyllable >= 0) items[lastSyllable].nextTone = static_cast<uint8_t>(digit);
        previousTone = digit;
        EndSyllable(*item);
    }

    // An extension has no length of its own: it adds a unit to its note.
    void AddExtension(bool tilde)
    {
        if (current < 0) return;
        Item* item = AddItem(kExtension);
        if (!item) return;
        item->value = tilde ? 1 : 0;
        TakePending(*item);
        current = itemCount - 1;
    }

    // Only upper-case letters are commands: lower-case ones spell syllables.
    void ParseSegment()
    {
        BeginSegment();
        previousTone = 0;
        bool ended = false;
        while (!ended && itemCount < kMaxItems && budget < kBudget && !AtEnd()) {
            const uint8_t b = Byte();
            if (!commentClosed) {
                // In a comment a byte from 0xA1 up opens a double byte.
                if (b >= 0xA1 && pos + 1 < size) {
                    pos += 2;
                    budget += 2;
                } else {
                    Take();
                    if (b == ']') commentClosed = true;
                }
                continue;
            }
            if (b >= 'a' && b <= 'z') {
                ParseSyllable();
                continue;
            }
            Take();
            ended = Command(static_cast<char>(b));
        }
    }

    // ---- emitting ------------------------------------------------------

    // The points of an envelope built from its records, as in the other
    // cores but placed by unit. `running` is the running offset.
    static void BuildEnvelope(std::vector<GvEnvelopePoint>& points, const std::vector<Record>& records,
                              const GvShape* shapes, int32_t base, int32_t& running, int32_t limit,
                              int32_t bias, int32_t low, int32_t high, uint32_t units)
    {
        auto store = [&](int32_t value) {
            return static_cast<int32_t>(std::clamp<int64_t>(int64_t(bias) + value + running, low, high));
        };
        StorePoint(points, 0, store(base));
        for (const Record& r : records) {
            const GvShape& shape = shapes[r.shape];
            for (uint8_t k = 0; k < shape.count; ++k) {
                const GvShapePoint& p = shape.points[k];
                const uint64_t x = uint64_t(r.unit) * 127 + uint64_t(p.time) * r.run;
                const int32_t value = Clamp(int64_t(base) + int64_t(r.count) * p.value, limit);
                StorePoint(points, PlaceInNote(x, units), store(value));
                if (r.shape == 0) running = 0;
            }
            running = Clamp(int64_t(running) + int64_t(r.count) * shape.Last(), limit);
        }
        if (points.back().time != 127) StorePoint(points, 127, store(base));
    }

    int32_t EmitNote(uint8_t* buffer, uint32_t capacity)
    {
        const int index = nextItem;
        const Item& syllable = items[index];
        const uint32_t unitMs = syllable.duration;

        std::vector<Record> pitch, volume;
        auto addPitch = [&](Record r) { if (pitch.size() < kMaxRecords) pitch.push_back(r); };
        auto addVolume = [&](Record r) {
            // Consecutive gaps are drawn once, stretched over their units.
            if (r.shape == kSilentGap && !volume.empty() && volume.back().shape == kSilentGap &&
                volume.back().unit + volume.back().run == r.unit) {
                ++volume.back().run;
                return;
            }
            if (volume.size() < kMaxRecords) volume.push_back(r);
        };
        auto mode5 = [&](int at) { return kGvMode5Accents[(itemCount + at + 1) % 32]; };
        auto accents = [&](const Item& x, uint32_t unit) {
            if (!x.pitchCarry && intonation != kIntonationRandom) addPitch({0, 0, unit, 1});
            if (intonation == kIntonationRandom) {
                const GvAccent a = mode5(static_cast<int>(&x - items));
                addPitch({a.shape, a.count, unit, 1});
            } else if (x.pitchShape < kNoPitchAccent) {
                addPitch({x.pitchShape, x.pitchCount, unit, 1});
            }
            if (!x.volumeCarry) addVolume({0, 0, unit, 1});
            if (x.volumeShape < kNoVolumeAccent) addVolume({x.volumeShape, x.volumeCount, unit, 1});
        };
        accents(syllable, 0);

        std::vector<int> gaps;
        std::vector<std::pair<int, uint32_t>> controlTimes;
        std::vector<uint32_t> tildeUnits;
        bool inTildeRun = false;
        uint32_t units = 1;
        for (int j = index + 1; j < itemCount && items[j].kind != kSyllable; ++j) {
            const Item& x = items[j];
            if (x.kind == kExtension) {
                accents(x, units);
                const bool tilde = x.value != 0;
                if (tilde != inTildeRun && tildeUnits.size() < kMaxTildes) tildeUnits.push_back(units);
                inTildeRun = tilde;
                ++units;
            } else if (x.kind == kRest) {
                if (ExtensionFollows(j)) {
                    addVolume({kSilentGap, 1, units, 1});
                    gaps.push_back(j);
                    ++units;
                }
            } else if (ExtensionFollows(j)) {
                controlTimes.emplace_back(j, units * unitMs);
            }
        }
        const uint32_t duration = unitMs * units;

        GvNoteEvent event = StartNoteEvent(syllable, duration);
        event.symbol = syllable.plain ? kGvPinyin[syllable.syllable].plain : kGvPinyin[syllable.syllable].rForm;

        const int32_t base = BasePitch(index);
        int32_t newRunPitch = runPitch;
        int32_t newRunVolume = runVolume;
        if (pitch.empty() || (pitch.size() == 1 && pitch[0].shape == 0)) {
            // No accent: the tone sings its contour. A third tone before
            // another third tone or at the end of its phrase rises again.
            newRunPitch = 0;
            uint8_t contour = syllable.contour;
            if (contour == 3 && (syllable.nextTone == 3 || syllable.nextTone == kNoTone)) contour = 5;
            const GvContour& c = kGvContours[contour];
            for (uint8_t k = 0; k < c.count; ++k)
                StorePoint(event.pitch, c.points[k].time, std::clamp<int32_t>(base + c.points[k].value, -8192, 8191));
        } else {
            BuildEnvelope(event.pitch, pitch, kGvPitchShapes, base, newRunPitch, kPitchLimit, 0, -8192, 8191, units);
        }
        BuildEnvelope(event.volume, volume, kGvChineseVolumeShapes, 0, newRunVolume, kVolumeLimit, 96, 0, 127, units);
        for (uint32_t unit : tildeUnits) event.tildes.push_back(PlaceInNote(uint64_t(unit) * 127, units));

        const int32_t written = PutNoteEvent(event, buffer, capacity);
        if (written > 0) CommitNote(newRunPitch, newRunVolume, gaps, controlTimes, duration);
        return written;
    }
};

Core g_core;

} // namespace

int32_t GVScriptCoreC_Initialize(int32_t msPerTick) { return g_core.Open(msPerTick); }

int32_t GVScriptCoreC_SetScript(const char* text, uint32_t size, int32_t)
{
    return g_core.SetText(text, size, "GV#C", 0x7FFFFFFF);
}

int32_t GVScriptCoreC_GetNext(uint8_t* buffer, uint32_t capacity, int32_t) { return g_core.Fetch(buffer, capacity); }

int32_t GVScriptCoreC_Terminate() { return g_core.Close(); }
