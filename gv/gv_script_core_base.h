#pragma once
// What the three GV-Script cores have in common: the script and segment
// state, the item list a segment is parsed into, the commands, the control
// and segment-end events, the fetch loop and the checks of the entry
// points. A core derives from GvScriptCore<Core, Item> and adds what its
// language does differently: how characters, digits and syllables are read,
// how long a syllable is and how its notes are shaped.
//
// A core provides:
//   int ReadDigit();                  a digit of a command, or -1
//   bool TakeSharp();                 takes a sharp sign after a note name
//   void ParseSegment();              reads the next segment into the items
//   void AddExtension(bool tilde);    "-" and "~"
//   int32_t EmitNote(uint8_t*, uint32_t);
//   uint32_t TableLengthMs(const Item& syllable) const;
//   static constexpr kPlainLengthMs   every syllable's length after "L1"
//   static constexpr kLouderShape, kSofterShape   the shapes of "<" and ">"
//   static constexpr kNoteRoomSlack   the fixed bytes a note event's room counts
// and may hide SkipSyllable() for syllables that sing nothing.
//
// The double-byte cores (kana, Hangul) time their notes in ms and share the
// second half of this file; they add IsLeadByte, IsWideSign, Digit,
// CommandChar, ParseSyllableAt, NoteSymbol and LendVowel, and kCommentClose.
#include "gv/gv_delta_time.h"
#include "gv/gv_note_event.h"
#include "gv/gv_script_core_j_tables.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace gvcore {

enum ItemKind : int { kSyllable = 0, kExtension = 1, kRest = 2, kControlU = 3, kControlW = 4, kVoice = 5 };

constexpr uint8_t kNoPitchAccent = 7;
constexpr int kMaxItems = 100;
constexpr int kBudget = 100;
constexpr size_t kMaxRecords = 128;
constexpr size_t kMaxPoints = 128;
constexpr size_t kMaxTildes = 128;
constexpr int32_t kPitchLimit = 69300;
constexpr int32_t kVolumeLimit = 99;
constexpr int kIntonationDefault = 4;
constexpr int kIntonationRandom = 5;
constexpr uint8_t kDefaultVelocity = 89;
constexpr uint8_t kDefaultOctave = 2;

// The fields every core's items have; a core adds its syllable's fields.
template <uint8_t NoVolumeAccent>
struct GvScriptItem {
    static constexpr uint8_t kNoVolumeAccent = NoVolumeAccent;

    int kind = kSyllable;
    uint8_t velocity = 0;
    uint8_t value = 0;      // note number; tilde flag of an extension; control value
    uint32_t duration = 0;  // ms; for a control inside a note its offset from the note's start
    uint8_t pitchShape = kNoPitchAccent;
    uint8_t pitchCount = 0;
    uint8_t volumeShape = kNoVolumeAccent;
    uint8_t volumeCount = 0;
    uint8_t pitchCarry = 1;
    uint8_t volumeCarry = 1;
};

template <class Derived, class Item>
struct GvScriptCore {
    static constexpr uint8_t kNoVolumeAccent = Item::kNoVolumeAccent;

    bool open = false;
    const uint8_t* text = nullptr;
    size_t size = 0;
    size_t pos = 0;

    // Script state, carried from segment to segment.
    uint8_t note = 0;
    uint8_t octave = kDefaultOctave;
    uint8_t velocity = kDefaultVelocity;
    int32_t speed = 0;     // ms added to every syllable, extension and rest
    int lengthMode = 1;    // 1 table lengths, 0 every syllable the plain length
    bool commentClosed = true;
    uint32_t pending = 0;  // ms the next event's delta carries

    // Segment state.
    bool segmentActive = false;
    Item items[kMaxItems];
    int itemCount = 0;
    int syllableCount = 0;
    int lastSyllable = -1;
    int nextItem = 0;
    int budget = 0;
    int intonation = kIntonationDefault;
    uint8_t pendPitchShape = kNoPitchAccent;
    uint8_t pendPitchCount = 0;
    uint8_t pendVolumeShape = kNoVolumeAccent;
    uint8_t pendVolumeCount = 0;
    uint8_t pendPitchCarry = 1;
    uint8_t pendVolumeCarry = 1;
    int current = -1;  // the last syllable or extension made
    int noteCounter = 0;
    int32_t runPitch = 0;
    int32_t runVolume = 0;
    uint32_t lastControlOffset = 0;

    Derived& Self() { return static_cast<Derived&>(*this); }
    const Derived& Self() const { return static_cast<const Derived&>(*this); }

    // ---- entry points --------------------------------------------------

    int32_t Open(int32_t msPerTick)
    {
        if (open) return -1;
        if (msPerTick != static_cast<int32_t>(kGvMsPerTick)) return -2;
        Self() = Derived();
        open = true;
        return 0;
    }

    // `magic` is the four bytes a text of this core starts with.
    int32_t SetText(const char* script, uint32_t length, const char* magic,
                    uint32_t maxLength = std::numeric_limits<uint32_t>::max())
    {
        if (!open) return -1;
        if (!script || length == 0 || length > maxLength) return -2;
        if (length < 4 || std::memcmp(script, magic, 4) != 0) return -5;
        text = reinterpret_cast<const uint8_t*>(script);
        size = length;
        ResetScript();
        return 0;
    }

    int32_t Fetch(uint8_t* buffer, uint32_t capacity)
    {
        if (!open) return -1;
        if (!buffer || capacity == 0) return -2;
        if (!text || size == 0) return 0;
        return GetNext(buffer, capacity);
    }

    int32_t Close()
    {
        if (!open) return -1;
        size = 0;
        text = nullptr;
        open = false;
        return 0;
    }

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

    // ---- parsing a segment ---------------------------------------------

    // One or two digits; -1 when none.
    int ReadNumber()
    {
        const int d = Self().ReadDigit();
        if (d < 0) return -1;
        const int e = Self().ReadDigit();
        return e < 0 ? d : d * 10 + e;
    }

    Item* AddItem(int kind)
    {
        if (itemCount >= kMaxItems) return nullptr;
        Item& item = items[itemCount++];
        item = Item();
        item.kind = kind;
        item.velocity = velocity;
        return &item;
    }

    // A syllable or an extension takes the pending accents and carries.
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

    // A syllable's sung length: its table length or the plain one, with the
    // speed.
    uint32_t SyllableMs(const Item& syllable) const
    {
        return WithSpeed(lengthMode == 1 ? Self().TableLengthMs(syllable) : Derived::kPlainLengthMs);
    }

    // A new syllable item on the current note; nullptr when the segment is
    // full. The core fills in its fields and then calls EndSyllable.
    Item* StartSyllable()
    {
        Item* item = AddItem(kSyllable);
        if (item) item->value = note;
        return item;
    }

    void EndSyllable(Item& item)
    {
        TakePending(item);
        current = itemCount - 1;
        lastSyllable = current;
        ++syllableCount;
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

    // "?" and "*": the phrase ends rising or falling.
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
        if (Self().TakeSharp() && sharpAllowed) ++pitchClass;
        const int d = Self().ReadDigit();
        if (d >= 1 && d <= 3) octave = static_cast<uint8_t>(d);
        note = static_cast<uint8_t>(std::min(pitchClass + 12 * octave + 36, 127));
    }

    // Carries out one command; true when it ends the segment.
    bool Command(char c)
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
            const int d = Self().ReadDigit();
            if (d >= 1 && d <= 5) velocity = kGvVelocities[d - 1];
            break;
        }
        case 'S': {
            const int n = ReadNumber();
            if (n >= 0) speed = (50 - n) * 20;
            break;
        }
        case 'L': {
            // The digit names the length rule: 0 table lengths, 1 plain.
            const int d = Self().ReadDigit();
            if (d == 0) lengthMode = 1;
            else if (d == 1) lengthMode = 0;
            break;
        }
        case 'U': {
            const int d = Self().ReadDigit();
            if (d >= 0)
                if (Item* item = AddItem(kControlU)) item->value = static_cast<uint8_t>(d);
            break;
        }
        case 'W': {
            const int d = Self().ReadDigit();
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
        case '<': AddAccent(pendVolumeShape, pendVolumeCount, Derived::kLouderShape); break;
        case '>': AddAccent(pendVolumeShape, pendVolumeCount, Derived::kSofterShape); break;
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
        case '-': Self().AddExtension(false); break;
        case '~': Self().AddExtension(true); break;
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

    // Clears the segment state before a segment is read.
    void BeginSegment()
    {
        itemCount = syllableCount = nextItem = budget = noteCounter = 0;
        lastSyllable = -1;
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
    }

    // ---- emitting ------------------------------------------------------

    bool ExtensionFollows(int from) const
    {
        for (int j = from + 1; j < itemCount && items[j].kind != kSyllable; ++j) {
            if (items[j].kind == kExtension) return true;
        }
        return false;
    }

    static int32_t Clamp(int64_t v, int32_t limit)
    {
        return static_cast<int32_t>(std::clamp<int64_t>(v, -limit, limit));
    }

    int32_t EmitControl(uint8_t* buffer, uint32_t capacity)
    {
        const Item& item = items[nextItem];
        if (capacity < (item.kind == kVoice ? 5u : 6u)) return -3;
        uint32_t deltaMs;
        if (item.duration != 0) {
            // Inside a note: the time since the note's previous control.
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

    // A note event's timing, note and velocity.
    GvNoteEvent StartNoteEvent(const Item& syllable, uint32_t duration) const
    {
        GvNoteEvent event;
        event.deltaTicks = GvMsToTicks(pending);
        event.durationTicks = GvMsToTicks(duration);
        event.note = syllable.value;
        event.velocity = syllable.velocity;
        return event;
    }

    // The intonation's base pitch for the syllable at `index`: the first
    // note of the segment, a middle one or its last syllable.
    int32_t BasePitch(int index) const
    {
        const int place = noteCounter == 0 ? 0 : index == lastSyllable ? 2 : 1;
        return kGvIntonation[intonation][place];
    }

    // The event's bytes into the buffer; -3 when the buffer has too little
    // room, the note then staying next.
    static int32_t PutNoteEvent(const GvNoteEvent& event, uint8_t* buffer, uint32_t capacity)
    {
        if (capacity < GvNoteEventRoom(event, Derived::kNoteRoomSlack)) return -3;
        const std::vector<uint8_t> bytes = EncodeGvNoteEvent(event);
        if (bytes.size() > capacity) return -3;
        std::memcpy(buffer, bytes.data(), bytes.size());
        return static_cast<int32_t>(bytes.size());
    }

    // The note's event is out: commits what building it decided. The gaps
    // inside the note take no more time; the controls inside it keep their
    // offsets from its start.
    void CommitNote(int32_t newRunPitch, int32_t newRunVolume, const std::vector<int>& gaps,
                    const std::vector<std::pair<int, uint32_t>>& controlTimes, uint32_t duration)
    {
        runPitch = newRunPitch;
        runVolume = newRunVolume;
        ++noteCounter;
        for (int j : gaps) items[j].duration = 0;
        for (const auto& [j, at] : controlTimes) items[j].duration = at;
        lastControlOffset = 0;
        pending = duration;
        ++nextItem;
    }

    // True when the syllable at `index` sings nothing and was taken care of
    // without an event.
    bool SkipSyllable(int) { return false; }

    int32_t GetNext(uint8_t* buffer, uint32_t capacity)
    {
        if (!segmentActive) {
            if (pos >= size) return 0;
            Self().ParseSegment();
            segmentActive = true;
        }
        while (nextItem < itemCount) {
            const Item& item = items[nextItem];
            switch (item.kind) {
            case kRest:
                pending += item.duration;
                ++nextItem;
                break;
            case kExtension:  // folded into its note
                ++nextItem;
                break;
            case kSyllable:
                if (!Self().SkipSyllable(nextItem)) return Self().EmitNote(buffer, capacity);
                ++nextItem;
                break;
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

    // ==== the double-byte cores ==========================================
    // Their text is read a character at a time. Their items carry
    // `extLength`, and their notes are timed in ms.

    // The character at `at`: its size and code (two bytes as first << 8 |
    // second). A lead byte takes the next byte with it; a lead byte that
    // ends the text stands alone.
    bool Peek(size_t at, size_t* n, unsigned* code) const
    {
        if (at >= size) return false;
        const uint8_t b = text[at];
        if (Derived::IsLeadByte(b) && at + 1 < size) {
            *n = 2;
            *code = static_cast<unsigned>(b) << 8 | text[at + 1];
        } else {
            *n = 1;
            *code = b;
        }
        return true;
    }

    // Takes the character. Budget: a double byte 2, a single byte 1, but the
    // half-width signs that stand for full-width ones 2.
    void Consume(size_t n, unsigned code)
    {
        pos += n;
        if (n == 2 || Derived::IsWideSign(code)) budget += 2;
        else budget += 1;
    }

    int ReadCodedDigit()
    {
        size_t n;
        unsigned code;
        if (!Peek(pos, &n, &code)) return -1;
        const int d = Derived::Digit(code);
        if (d >= 0) Consume(n, code);
        return d;
    }

    bool NextCodeIs(unsigned a, unsigned b)
    {
        size_t n;
        unsigned code;
        if (!Peek(pos, &n, &code) || (code != a && code != b)) return false;
        Consume(n, code);
        return true;
    }

    void ParseCodedSegment()
    {
        BeginSegment();
        bool ended = false;
        size_t n;
        unsigned code;
        while (!ended && itemCount < kMaxItems && budget < kBudget && Peek(pos, &n, &code)) {
            if (!commentClosed) {
                Consume(n, code);
                if (code == ']' || code == Derived::kCommentClose) commentClosed = true;
                continue;
            }
            if (Self().ParseSyllableAt(n, code)) continue;
            const char c = Derived::CommandChar(code);
            Consume(n, code);
            if (c) ended = Command(c);
        }
    }

    // An extension lengthens the last syllable or extension by its length.
    void AddTimedExtension(bool tilde)
    {
        if (current < 0) return;  // before the segment's first syllable: no note to lengthen
        const Item& from = items[current];
        uint32_t length = Derived::kPlainLengthMs;
        if (lengthMode == 1) length = from.kind == kSyllable ? Self().TableLengthMs(from) : from.extLength;
        Item* item = AddItem(kExtension);
        if (!item) return;
        item->value = tilde ? 1 : 0;
        item->extLength = length;
        item->duration = WithSpeed(length);
        TakePending(*item);
        current = itemCount - 1;
    }

    struct TimedRecord {
        uint8_t shape;
        uint8_t count;
        uint32_t start;   // ms into the note
        uint32_t length;  // ms
    };

    // Builds the points of one envelope from its records. `running` is the
    // running offset, carried from note to note within the segment.
    static void BuildTimedEnvelope(std::vector<GvEnvelopePoint>& points, const std::vector<TimedRecord>& records,
                                   const GvShape* shapes, int32_t base, int32_t& running, int32_t limit,
                                   int32_t bias, int32_t low, int32_t high, uint32_t duration)
    {
        auto store = [&](int32_t value) { return std::clamp<int64_t>(int64_t(bias) + value + running, low, high); };
        auto push = [&](int64_t time, int64_t value) {
            const auto t = static_cast<uint8_t>(std::min<int64_t>(time, 127));
            const auto v = static_cast<int32_t>(value);
            if (!points.empty() && points.back().time == t && points.back().value == v) return;
            if (points.size() < kMaxPoints) points.push_back({t, v});
        };
        push(0, store(base));
        for (const TimedRecord& r : records) {
            const GvShape& shape = shapes[r.shape];
            for (uint8_t k = 0; k < shape.count; ++k) {
                const GvShapePoint& p = shape.points[k];
                const int64_t time = duration ? (int64_t(r.start) * 127 + int64_t(r.length) * p.time) / duration : 0;
                const int32_t value = Clamp(int64_t(base) + int64_t(r.count) * p.value, limit);
                push(time, store(value));
                if (r.shape == 0) running = 0;
            }
            running = Clamp(int64_t(running) + int64_t(r.count) * shape.Last(), limit);
        }
        if (points.back().time != 127) push(127, store(base));
    }

    int32_t EmitTimedNote(uint8_t* buffer, uint32_t capacity)
    {
        const int index = nextItem;
        const Item& syllable = items[index];
        const uint32_t syllableMs = syllable.duration;

        std::vector<TimedRecord> pitch, volume;
        auto addPitch = [&](TimedRecord r) { if (pitch.size() < kMaxRecords) pitch.push_back(r); };
        auto addVolume = [&](TimedRecord r) { if (volume.size() < kMaxRecords) volume.push_back(r); };
        auto mode5 = [&](int at) { return kGvMode5Accents[(itemCount + at + 1) % 32]; };

        if (!syllable.pitchCarry && intonation != kIntonationRandom) addPitch({0, 0, 0, syllableMs});
        if (intonation == kIntonationRandom) {
            const GvAccent a = mode5(index);
            addPitch({a.shape, a.count, 0, syllableMs});
        } else if (syllable.pitchShape < kNoPitchAccent) {
            addPitch({syllable.pitchShape, syllable.pitchCount, 0, syllableMs});
        }
        if (!syllable.volumeCarry) addVolume({0, 0, 0, syllableMs});
        if (syllable.volumeShape < kNoVolumeAccent) addVolume({syllable.volumeShape, syllable.volumeCount, 0, syllableMs});

        // The extensions, and the rests and controls among them, up to the
        // next syllable belong to this note.
        std::vector<int> gaps;
        std::vector<std::pair<int, uint32_t>> controlTimes;
        std::vector<uint32_t> tildeMs;
        bool inTildeRun = false;
        uint32_t offset = syllableMs;
        for (int j = index + 1; j < itemCount && items[j].kind != kSyllable; ++j) {
            const Item& x = items[j];
            if (x.kind == kExtension) {
                if (!x.pitchCarry) addPitch({0, 0, offset, x.duration});
                if (!x.volumeCarry) addVolume({0, 0, offset, x.duration});
                if (intonation == kIntonationRandom) {
                    const GvAccent a = mode5(j);
                    addPitch({a.shape, a.count, offset, x.duration});
                } else if (x.pitchShape < kNoPitchAccent) {
                    addPitch({x.pitchShape, x.pitchCount, offset, x.duration});
                }
                if (x.volumeShape < kNoVolumeAccent) addVolume({x.volumeShape, x.volumeCount, offset, x.duration});
                const bool tilde = x.value != 0;
                if (tilde != inTildeRun && tildeMs.size() < kMaxTildes) tildeMs.push_back(offset);
                inTildeRun = tilde;
                offset += x.duration;
            } else if (x.kind == kRest) {
                if (ExtensionFollows(j)) {
                    // A rest between extensions is a silent gap inside the note.
                    addVolume({4, 1, offset, x.duration});
                    gaps.push_back(j);
                    offset += x.duration;
                }
            } else if (ExtensionFollows(j)) {
                controlTimes.emplace_back(j, offset);
            }
        }
        const uint32_t duration = offset;

        GvNoteEvent event = StartNoteEvent(syllable, duration);
        event.symbol = Self().NoteSymbol(syllable);
        // The next syllable of the segment, when only extensions and
        // controls lie before it, may lend this note its vowel.
        for (int j = index + 1; j < itemCount; ++j) {
            const int kind = items[j].kind;
            if (kind == kExtension || kind == kControlU || kind == kControlW) continue;
            if (kind == kSyllable) Self().LendVowel(event.symbol, items[j]);
            break;
        }

        const int32_t base = BasePitch(index);
        int32_t newRunPitch = runPitch;
        int32_t newRunVolume = runVolume;
        BuildTimedEnvelope(event.pitch, pitch, kGvPitchShapes, base, newRunPitch, kPitchLimit, 0, -8192, 8191,
                           duration);
        BuildTimedEnvelope(event.volume, volume, kGvVolumeShapes, 0, newRunVolume, kVolumeLimit, 96, 0, 127,
                           duration);
        if (duration) {
            for (uint32_t ms : tildeMs)
                event.tildes.push_back(static_cast<uint8_t>(std::min<uint64_t>(uint64_t(ms) * 127 / duration, 127)));
        }

        const int32_t written = PutNoteEvent(event, buffer, capacity);
        if (written > 0) CommitNote(newRunPitch, newRunVolume, gaps, controlTimes, duration);
        return written;
    }
};

} // namespace gvcore
