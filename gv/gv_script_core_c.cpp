#include "gv/gv_script_core_c.h"

#include "gv/gv_delta_time.h"
#include "gv/gv_note_event.h"
#include "gv/gv_script_core_c_tables.h"
#include "gv/gv_script_core_j_tables.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

enum ItemKind : int { kSyllable = 0, kExtension = 1, kRest = 2, kControlU = 3, kControlW = 4, kVoice = 5 };

constexpr uint8_t kNoPitchAccent = 7;
constexpr uint8_t kNoVolumeAccent = 6;
constexpr uint8_t kSilentGap = 3;
constexpr uint8_t kNoTone = 12;
constexpr int kMaxItems = 100;
constexpr int kBudget = 100;
constexpr int kMaxLetters = 7;
constexpr size_t kMaxRecords = 128;
constexpr size_t kMaxPoints = 128;
constexpr size_t kMaxTildes = 128;
constexpr int32_t kPitchLimit = 69300;
constexpr int32_t kVolumeLimit = 99;
constexpr int kIntonationDefault = 4;
constexpr int kIntonationRandom = 5;
constexpr uint8_t kDefaultVelocity = 89;
constexpr uint8_t kDefaultOctave = 2;
constexpr uint32_t kPlainLengthMs = 200;  // every syllable's length after "L1"
constexpr size_t kNoteRoomSlack = 19;

struct Item {
    int kind = kSyllable;
    uint8_t velocity = 0;
    uint8_t value = 0;      // note number; tilde flag of an extension; control value
    uint32_t duration = 0;  // ms; for a control inside a note its offset from the note's start
    uint16_t syllable = kGvNoPinyin;
    uint8_t contour = 0;
    uint8_t nextTone = kNoTone;  // the tone digit of the segment's next syllable
    uint8_t plain = 1;           // 1 plain, 0 r-coloured
    uint8_t pitchShape = kNoPitchAccent;
    uint8_t pitchCount = 0;
    uint8_t volumeShape = kNoVolumeAccent;
    uint8_t volumeCount = 0;
    uint8_t pitchCarry = 1;
    uint8_t volumeCarry = 1;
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

int32_t Clamp(int64_t v, int32_t limit) { return static_cast<int32_t>(std::clamp<int64_t>(v, -limit, limit)); }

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

struct Core {
    bool open = false;
    const uint8_t* text = nullptr;
    size_t size = 0;
    size_t pos = 0;

    // Script state, carried from segment to segment.
    uint8_t note = 0;
    uint8_t octave = kDefaultOctave;
    uint8_t velocity = kDefaultVelocity;
    int32_t speed = 0;
    int lengthMode = 1;  // 1 table lengths, 0 every syllable 200 ms
    bool commentClosed = true;
    uint32_t pending = 0;

    // Segment state.
    bool segmentActive = false;
    Item items[kMaxItems];
    int itemCount = 0;
    int syllableCount = 0;
    int lastSyllable = -1;
    int previousTone = 0;
    int nextItem = 0;
    int budget = 0;
    int intonation = kIntonationDefault;
    uint8_t pendPitchShape = kNoPitchAccent;
    uint8_t pendPitchCount = 0;
    uint8_t pendVolumeShape = kNoVolumeAccent;
    uint8_t pendVolumeCount = 0;
    uint8_t pendPitchCarry = 1;
    uint8_t pendVolumeCarry = 1;
    int current = -1;
    int noteCounter = 0;
    int32_t runPitch = 0;
    int32_t runVolume = 0;
    uint32_t lastControlOffset = 0;

    void ResetScript()
    {
        pos = 4;
        note = 0;
        octave = kDefaultOctave;
        velocity = kDefaultVelocity;
        speed = 0;
        lengthMode = 1;
        commentClosed = true;
        pending = 0;
        segmentActive = false;
        itemCount = syllableCount = nextItem = budget = noteCounter = 0;
        intonation = kIntonationDefault;
    }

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

    int ReadNumber()
    {
        const int d = ReadDigit();
        if (d < 0) return -1;
        const int e = ReadDigit();
        return e < 0 ? d : d * 10 + e;
    }

    // ---- parsing a segment ---------------------------------------------

    Item* AddItem(int kind)
    {
        if (itemCount >= kMaxItems) return nullptr;
        Item& item = items[itemCount++];
        item = Item();
        item.kind = kind;
        item.velocity = velocity;
        return &item;
    }

    void TakePending(Item& item)
    {
        item.pitchShape = pendPitchShape;
        item.pitchCount = pendPitchCount;
        item.volumeShape = pendVolumeShape;
        item.volumeCount = pendVolumeCount;
        item.pitchCarry = pendPitchCarry;
        item.volumeCarry = pendVolumeCarry;
        pendPitchShape = kNoPitchAccent;
        pendPitchCount = 0;
        pendVolumeShape = kNoVolumeAccent;
        pendVolumeCount = 0;
        pendPitchCarry = 1;
        pendVolumeCarry = 1;
    }

    uint32_t WithSpeed(uint32_t base) const
    {
        return static_cast<uint32_t>(std::max<int32_t>(static_cast<int32_t>(base) + speed, 20));
    }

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

        Item* item = AddItem(kSyllable);
        if (!item) return;
        item->value = note;
        item->syllable = index;
        item->plain = coloured ? 0 : 1;
        item->duration = WithSpeed(lengthMode == 1 ? kGvPinyin[index].lengthMs : kPlainLengthMs);
        item->contour = ToneContour(digit, previousTone);
        TakePending(*item);
        if (lastSyllable >= 0) items[lastSyllable].nextTone = static_cast<uint8_t>(digit);
        previousTone = digit;
        current = itemCount - 1;
        lastSyllable = current;
        ++syllableCount;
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

    void AddRest(uint32_t ms)
    {
        if (Item* item = AddItem(kRest)) item->duration = ms;
    }

    uint32_t ShortRest() const { return static_cast<uint32_t>(std::max<int32_t>(200 + speed, 20)); }
    uint32_t LongRest() const { return static_cast<uint32_t>(std::max<int32_t>(2 * (200 + speed), 20)); }

    void AddAccent(uint8_t& shape, uint8_t& count, uint8_t mark)
    {
        if (shape == mark) {
            count = static_cast<uint8_t>(std::min(count + 1, 99));
        } else {
            shape = mark;
            count = 1;
        }
        const int n = ReadNumber();
        if (n >= 2) count = static_cast<uint8_t>(std::min(count + n - 1, 99));
    }

    void EndAccent(uint8_t shape)
    {
        AddRest(LongRest());
        const int n = ReadNumber();
        if (current < 0) return;
        Item& item = items[current];
        int count = 1;
        if (n >= 2) count = std::min(count + n - 1, 255);
        item.pitchShape = shape;
        item.pitchCount = static_cast<uint8_t>(count);
        item.volumeShape = shape;
        item.volumeCount = static_cast<uint8_t>(count);
        item.pitchCarry = pendPitchCarry;
        item.volumeCarry = pendVolumeCarry;
        pendPitchCarry = 1;
        pendVolumeCarry = 1;
    }

    void NoteName(int pitchClass, bool sharpAllowed)
    {
        if (!AtEnd() && Byte() == '#') {
            Take();
            if (sharpAllowed) ++pitchClass;
        }
        const int d = ReadDigit();
        if (d >= 1 && d <= 3) octave = static_cast<uint8_t>(d);
        note = static_cast<uint8_t>(pitchClass + 12 * octave + 36);
    }

    // One single-byte command; true when it ends the segment. Only upper-case
    // letters are commands: lower-case ones spell syllables.
    bool Command(uint8_t c)
    {
        switch (c) {
        case 'C': NoteName(0, true); break;
        case 'D': NoteName(2, true); break;
        case 'E': NoteName(4, false); break;
        case 'F': NoteName(5, true); break;
        case 'G': NoteName(7, true); break;
        case 'A': NoteName(9, true); break;
        case 'B': NoteName(11, false); break;
        case 'V': {
            const int d = ReadDigit();
            if (d >= 1 && d <= 5) velocity = kGvVelocities[d - 1];
            break;
        }
        case 'S': {
            const int n = ReadNumber();
            if (n >= 0) speed = (50 - n) * 20;
            break;
        }
        case 'L': {
            const int d = ReadDigit();
            if (d == 0) lengthMode = 1;
            else if (d == 1) lengthMode = 0;
            break;
        }
        case 'U': {
            const int d = ReadDigit();
            if (d >= 0)
                if (Item* item = AddItem(kControlU)) item->value = static_cast<uint8_t>(d);
            break;
        }
        case 'W': {
            const int d = ReadDigit();
            if (d >= 1 && d <= 5)
                if (Item* item = AddItem(kControlW)) item->value = kGvWValues[d - 1];
            break;
        }
        case 'K':
        case 'X': {
            const int n = ReadNumber();
            if (n >= 0)
                if (Item* item = AddItem(kVoice)) item->value = static_cast<uint8_t>(c == 'X' ? 0x80 + n : n);
            break;
        }
        case '@': case ';': case '!': case ':': case '+':
            if (syllableCount == 0) intonation = c == '@' ? 0 : c == ';' ? 1 : c == '!' ? 2 : c == ':' ? 3 : 5;
            break;
        case '\'': AddAccent(pendPitchShape, pendPitchCount, 3); break;
        case '^': AddAccent(pendPitchShape, pendPitchCount, 4); break;
        case '_': AddAccent(pendPitchShape, pendPitchCount, 5); break;
        case '$': AddAccent(pendPitchShape, pendPitchCount, 6); break;
        case '<': AddAccent(pendVolumeShape, pendVolumeCount, 4); break;
        case '>': AddAccent(pendVolumeShape, pendVolumeCount, 5); break;
        case '/':
            pendPitchShape = kNoPitchAccent;
            pendPitchCount = 0;
            pendPitchCarry = 0;
            break;
        case '=':
            pendVolumeShape = kNoVolumeAccent;
            pendVolumeCount = 0;
            pendVolumeCarry = 0;
            break;
        case '&':
            Command('/');
            Command('=');
            break;
        case '-': AddExtension(false); break;
        case '~': AddExtension(true); break;
        case ' ': AddRest(ShortRest()); break;
        case ',': AddRest(ShortRest()); return true;
        case '.': AddRest(LongRest()); return true;
        case '?': EndAccent(2); return true;
        case '*': EndAccent(1); return true;
        case '[': commentClosed = false; break;
        case ']': commentClosed = true; break;
        default: break;
        }
        return false;
    }

    void ParseSegment()
    {
        itemCount = syllableCount = nextItem = budget = noteCounter = 0;
        lastSyllable = -1;
        previousTone = 0;
        intonation = kIntonationDefault;
        pendPitchShape = kNoPitchAccent;
        pendPitchCount = 0;
        pendVolumeShape = kNoVolumeAccent;
        pendVolumeCount = 0;
        pendPitchCarry = pendVolumeCarry = 1;
        current = -1;
        runPitch = 0;
        runVolume = 0;
        lastControlOffset = 0;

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
            ended = Command(b);
        }
    }

    // ---- emitting ------------------------------------------------------

    bool ExtensionFollows(int from) const
    {
        for (int j = from + 1; j < itemCount && items[j].kind != kSyllable; ++j) {
            if (items[j].kind == kExtension) return true;
        }
        return false;
    }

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

        GvNoteEvent event;
        event.deltaTicks = GvMsToTicks(pending);
        event.durationTicks = GvMsToTicks(duration);
        event.note = syllable.value;
        event.velocity = syllable.velocity;
        event.symbol = syllable.plain ? kGvPinyin[syllable.syllable].plain : kGvPinyin[syllable.syllable].rForm;

        const int counter = noteCounter + 1;
        const int place = counter == 1 ? 0 : index == lastSyllable ? 2 : 1;
        const int32_t base = kGvIntonation[intonation][place];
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

        if (capacity < GvNoteEventRoom(event, kNoteRoomSlack)) return -3;
        const std::vector<uint8_t> bytes = EncodeGvNoteEvent(event);
        if (bytes.size() > capacity) return -3;
        std::memcpy(buffer, bytes.data(), bytes.size());

        runPitch = newRunPitch;
        runVolume = newRunVolume;
        noteCounter = counter;
        for (int j : gaps) items[j].duration = 0;
        for (const auto& [j, at] : controlTimes) items[j].duration = at;
        lastControlOffset = 0;
        pending = duration;
        ++nextItem;
        return static_cast<int32_t>(bytes.size());
    }

    int32_t EmitControl(uint8_t* buffer, uint32_t capacity)
    {
        const Item& item = items[nextItem];
        if (capacity < (item.kind == kVoice ? 5u : 6u)) return -3;
        uint32_t deltaMs;
        if (item.duration != 0) {
            deltaMs = item.duration > lastControlOffset ? item.duration - lastControlOffset : 0;
            pending = pending > deltaMs ? pending - deltaMs : 0;
            lastControlOffset = item.duration;
        } else {
            deltaMs = pending;
            pending = 0;
        }
        int n = WriteGvDeltaTime(GvMsToTicks(deltaMs), buffer);
        switch (item.kind) {
        case kControlU:
            buffer[n++] = 0xB0;
            buffer[n++] = 0x16;
            buffer[n++] = std::min<uint8_t>(item.value, 9);
            break;
        case kControlW:
            buffer[n++] = 0xB0;
            buffer[n++] = 0x14;
            buffer[n++] = item.value;
            break;
        default:
            buffer[n++] = 0xC0;
            buffer[n++] = item.value < 0x80 ? std::min<uint8_t>(item.value, 99) : std::min<uint8_t>(item.value, 0xE3);
            break;
        }
        ++nextItem;
        return n;
    }

    int32_t GetNext(uint8_t* buffer, uint32_t capacity)
    {
        if (!segmentActive) {
            if (pos >= size) return 0;
            ParseSegment();
            segmentActive = true;
        }
        while (nextItem < itemCount) {
            const Item& item = items[nextItem];
            switch (item.kind) {
            case kRest:
                pending += item.duration;
                ++nextItem;
                break;
            case kExtension:
                ++nextItem;
                break;
            case kSyllable:
                return EmitNote(buffer, capacity);
            default:
                return EmitControl(buffer, capacity);
            }
        }
        if (capacity < 5) return -3;
        int n = WriteGvDeltaTime(GvMsToTicks(std::max<uint32_t>(pending, 1)), buffer);
        buffer[n++] = 0xFF;
        buffer[n++] = 0x00;
        pending = 0;
        segmentActive = false;
        return n;
    }
};

Core g_core;

} // namespace

int32_t GVScriptCoreC_Initialize(int32_t msPerTick)
{
    if (g_core.open) return -1;
    if (msPerTick != static_cast<int32_t>(kGvMsPerTick)) return -2;
    g_core = Core();
    g_core.open = true;
    return 0;
}

int32_t GVScriptCoreC_SetScript(const char* text, uint32_t size, int32_t)
{
    if (!g_core.open) return -1;
    if (!text || size == 0 || size > 0x7FFFFFFF) return -2;
    if (size < 4 || std::memcmp(text, "GV#C", 4) != 0) return -5;
    g_core.text = reinterpret_cast<const uint8_t*>(text);
    g_core.size = size;
    g_core.ResetScript();
    return 0;
}

int32_t GVScriptCoreC_GetNext(uint8_t* buffer, uint32_t capacity, int32_t)
{
    if (!g_core.open) return -1;
    if (!buffer || capacity == 0) return -2;
    if (!g_core.text || g_core.size == 0) return 0;
    return g_core.GetNext(buffer, capacity);
}

int32_t GVScriptCoreC_Terminate()
{
    if (!g_core.open) return -1;
    g_core.size = 0;
    g_core.text = nullptr;
    g_core.open = false;
    return 0;
}
