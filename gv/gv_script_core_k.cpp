#include "gv/gv_script_core_k.h"

#include "gv/gv_delta_time.h"
#include "gv/gv_note_event.h"
#include "gv/gv_script_core_j_tables.h"
#include "gv/gv_script_core_k_tables.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

enum ItemKind : int { kSyllable = 0, kExtension = 1, kRest = 2, kControlU = 3, kControlW = 4, kVoice = 5 };

constexpr uint8_t kNoPitchAccent = 7;
constexpr uint8_t kNoVolumeAccent = 7;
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
constexpr uint32_t kShortMs = 260;  // a syllable without initial or final; every one after "L1"
constexpr uint32_t kLongMs = 400;   // a syllable with an initial and a final
constexpr uint32_t kPairChangeMs = 140;
constexpr size_t kNoteRoomSlack = 20;

struct Item {
    int kind = kSyllable;
    uint8_t velocity = 0;
    uint8_t value = 0;      // note number; tilde flag of an extension; control value
    uint32_t duration = 0;  // ms; for a control inside a note its offset from the note's start
    uint16_t syllable = kGvNoHangul;
    uint32_t extLength = 0;
    uint8_t pitchShape = kNoPitchAccent;
    uint8_t pitchCount = 0;
    uint8_t volumeShape = kNoVolumeAccent;
    uint8_t volumeCount = 0;
    uint8_t pitchCarry = 1;
    uint8_t volumeCarry = 1;
};

struct Record {
    uint8_t shape;
    uint8_t count;
    uint32_t start;   // ms into the note
    uint32_t length;  // ms
};

struct Core {
    bool open = false;
    const uint8_t* text = nullptr;
    size_t size = 0;
    size_t pos = 0;

    // Script state, carried from segment to segment.
    uint8_t note = 0;
    uint8_t octave = kDefaultOctave;
    uint8_t velocity = kDefaultVelocity;
    int32_t speed = 0;     // ms added to every syllable, extension and rest
    int lengthMode = 1;    // 1 table lengths, 0 every syllable 160 ms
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

    // ---- reading characters --------------------------------------------

    // The character at `at`: its size and code (two bytes as first << 8 |
    // second). A byte from 0x80 up takes the next byte with it; one that
    // ends the text stands alone.
    bool Peek(size_t at, size_t* n, unsigned* code) const
    {
        if (at >= size) return false;
        const uint8_t b = text[at];
        if (b >= 0x80 && at + 1 < size) {
            *n = 2;
            *code = static_cast<unsigned>(b) << 8 | text[at + 1];
        } else {
            *n = 1;
            *code = b;
        }
        return true;
    }

    // Budget: a double byte 2, a single byte 1, but the half-width signs
    // that stand for full-width ones 2.
    void Consume(size_t n, unsigned code)
    {
        pos += n;
        if (n == 2 || code == ' ' || code == '-' || code == '~') budget += 2;
        else budget += 1;
    }

    int ReadDigit()
    {
        size_t n;
        unsigned code;
        if (!Peek(pos, &n, &code)) return -1;
        const int d = Digit(code);
        if (d >= 0) Consume(n, code);
        return d;
    }

    // One or two digits; -1 when none.
    int ReadNumber()
    {
        const int d = ReadDigit();
        if (d < 0) return -1;
        const int e = ReadDigit();
        return e < 0 ? d : d * 10 + e;
    }

    static int Digit(unsigned code)
    {
        if (code >= '0' && code <= '9') return static_cast<int>(code - '0');
        if (code >= 0xA3B0 && code <= 0xA3B9) return static_cast<int>(code - 0xA3B0);
        return -1;
    }

    // The command a character stands for: the ASCII characters and their
    // full-width forms (lower-case letters as upper case), the ideographic
    // space, and the dash and tilde forms; 0 for none.
    static char CommandChar(unsigned code)
    {
        if (code >= 0xA3A1 && code <= 0xA3FE) code = code - 0xA3A1 + 0x21;
        if (code >= 0x20 && code <= 0x7E)
            return code >= 'a' && code <= 'z' ? static_cast<char>(code - 'a' + 'A') : static_cast<char>(code);
        switch (code) {
        case 0xA1A1: return ' ';
        case 0xA1AA: return '-';
        case 0xA1AD:
        case 0xA2A6: return '~';
        default: return 0;
        }
    }

    bool NextIs(unsigned a, unsigned b)
    {
        size_t n;
        unsigned code;
        if (!Peek(pos, &n, &code) || (code != a && code != b)) return false;
        Consume(n, code);
        return true;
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

    uint32_t TableLength(uint16_t syllable) const
    {
        return lengthMode == 1 && IsGvHangulLong(syllable) ? kLongMs : kShortMs;
    }

    void ParseSyllable(uint16_t syllable)
    {
        pos += 2;
        budget += 2;
        Item* item = AddItem(kSyllable);
        if (!item) return;
        item->value = note;
        item->syllable = syllable;
        item->duration = WithSpeed(TableLength(syllable));
        TakePending(*item);
        current = itemCount - 1;
        lastSyllable = current;
        ++syllableCount;
    }

    void AddExtension(bool tilde)
    {
        if (current < 0) return;  // before the segment's first syllable: no note to lengthen
        const Item& from = items[current];
        uint32_t length = kShortMs;
        if (lengthMode == 1) length = from.kind == kSyllable ? TableLength(from.syllable) : from.extLength;
        Item* item = AddItem(kExtension);
        if (!item) return;
        item->value = tilde ? 1 : 0;
        item->extLength = length;
        item->duration = WithSpeed(length);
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
        if (NextIs('#', 0xA3A3) && sharpAllowed) ++pitchClass;
        const int d = ReadDigit();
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
            // The digit names the length rule: 0 table lengths, 1 all short.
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
        case '<': AddAccent(pendVolumeShape, pendVolumeCount, 5); break;
        case '>': AddAccent(pendVolumeShape, pendVolumeCount, 6); break;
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
        size_t n;
        unsigned code;
        while (!ended && itemCount < kMaxItems && budget < kBudget && Peek(pos, &n, &code)) {
            if (!commentClosed) {
                Consume(n, code);
                if (code == ']' || code == 0xA3DD) commentClosed = true;
                continue;
            }
            const uint16_t syllable = n == 2 ? GvHangulIndex(static_cast<uint8_t>(code >> 8), code & 0xFF) : kGvNoHangul;
            if (syllable != kGvNoHangul) {
                ParseSyllable(syllable);
                continue;
            }
            const char c = CommandChar(code);
            Consume(n, code);
            if (c) ended = Command(c);
        }
        Pronounce();
    }

    // A syllable's form changed by its neighbour: its length follows when
    // it turns long or short.
    void Replace(Item& item, uint16_t syllable)
    {
        const bool wasLong = IsGvHangulLong(item.syllable);
        const bool isLong = IsGvHangulLong(syllable);
        item.syllable = syllable;
        if (!wasLong && isLong) item.duration += kPairChangeMs;
        else if (wasLong && !isLong) item.duration = item.duration <= kPairChangeMs ? 20 : item.duration - kPairChangeMs;
    }

    // The pronunciation pass: each syllable with the next one of the
    // segment, when only extensions and controls lie between them, from the
    // first pair to the last (a pair sees the changes of the one before).
    void Pronounce()
    {
        for (int i = 0; i < itemCount; ++i) {
            if (items[i].kind != kSyllable) continue;
            int j = i + 1;
            while (j < itemCount && (items[j].kind == kExtension || items[j].kind == kControlU ||
                                     items[j].kind == kControlW))
                ++j;
            if (j >= itemCount || items[j].kind != kSyllable) continue;
            const GvHangulPairChange* change = FindGvHangulPairChange(items[i].syllable, items[j].syllable);
            if (!change) continue;
            if (change->replacement != kGvNoHangul) Replace(items[j], change->replacement);
            if (change->newFinal != kGvKeepFinal) {
                const GvHangulSyllable& first = kGvHangul[items[i].syllable];
                const uint16_t changed = FindGvHangul(first.initial, first.vowel, change->newFinal);
                if (changed != kGvNoHangul) Replace(items[i], changed);
            }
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

    static int32_t Clamp(int64_t v, int32_t limit)
    {
        return static_cast<int32_t>(std::clamp<int64_t>(v, -limit, limit));
    }

    // Builds the points of one envelope from its records. `running` is the
    // running offset, carried from note to note within the segment.
    static void BuildEnvelope(std::vector<GvEnvelopePoint>& points, const std::vector<Record>& records,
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
        for (const Record& r : records) {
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

    int32_t EmitNote(uint8_t* buffer, uint32_t capacity)
    {
        const int index = nextItem;
        const Item& syllable = items[index];
        const uint32_t syllableMs = syllable.duration;

        std::vector<Record> pitch, volume;
        auto addPitch = [&](Record r) { if (pitch.size() < kMaxRecords) pitch.push_back(r); };
        auto addVolume = [&](Record r) { if (volume.size() < kMaxRecords) volume.push_back(r); };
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

        GvNoteEvent event;
        event.deltaTicks = GvMsToTicks(pending);
        event.durationTicks = GvMsToTicks(duration);
        event.note = syllable.value;
        event.velocity = syllable.velocity;
        event.symbol = GvHangulSymbol(syllable.syllable);
        // A next syllable of the segment without initial lends its vowel:
        // the first byte of the bare vowel's symbol.
        for (int j = index + 1; j < itemCount; ++j) {
            const int kind = items[j].kind;
            if (kind == kExtension || kind == kControlU || kind == kControlW) continue;
            if (kind == kSyllable) {
                const GvHangulSyllable& next = kGvHangul[items[j].syllable];
                const uint16_t vowel =
                    next.initial == kGvInitialIeung ? GvHangulNextVowel(GvHangulVowelSymbol(next.vowel)[0]) : kGvNoHangul;
                if (vowel != kGvNoHangul) event.symbol += GvHangulSymbol(vowel).front();
            }
            break;
        }

        const int counter = noteCounter + 1;
        const int place = counter == 1 ? 0 : index == lastSyllable ? 2 : 1;
        const int32_t base = kGvIntonation[intonation][place];
        int32_t newRunPitch = runPitch;
        int32_t newRunVolume = runVolume;
        BuildEnvelope(event.pitch, pitch, kGvPitchShapes, base, newRunPitch, kPitchLimit, 0, -8192, 8191, duration);
        BuildEnvelope(event.volume, volume, kGvVolumeShapes, 0, newRunVolume, kVolumeLimit, 96, 0, 127, duration);
        if (duration) {
            for (uint32_t ms : tildeMs)
                event.tildes.push_back(static_cast<uint8_t>(std::min<uint64_t>(uint64_t(ms) * 127 / duration, 127)));
        }

        if (capacity < GvNoteEventRoom(event, kNoteRoomSlack)) return -3;
        const std::vector<uint8_t> bytes = EncodeGvNoteEvent(event);
        if (bytes.size() > capacity) return -3;
        std::memcpy(buffer, bytes.data(), bytes.size());

        // The event is out: commit what building it decided.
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
            case kExtension:  // folded into its note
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

int32_t GVScriptCoreK_Initialize(int32_t msPerTick)
{
    if (g_core.open) return -1;
    if (msPerTick != static_cast<int32_t>(kGvMsPerTick)) return -2;
    g_core = Core();
    g_core.open = true;
    return 0;
}

int32_t GVScriptCoreK_SetScript(const char* text, uint32_t size, int32_t)
{
    if (!g_core.open) return -1;
    if (!text || size == 0) return -2;
    if (size < 4 || std::memcmp(text, "GV#K", 4) != 0) return -5;
    g_core.text = reinterpret_cast<const uint8_t*>(text);
    g_core.size = size;
    g_core.ResetScript();
    return 0;
}

int32_t GVScriptCoreK_GetNext(uint8_t* buffer, uint32_t capacity, int32_t)
{
    if (!g_core.open) return -1;
    if (!buffer || capacity == 0) return -2;
    if (!g_core.text || g_core.size == 0) return 0;
    return g_core.GetNext(buffer, capacity);
}

int32_t GVScriptCoreK_Terminate()
{
    if (!g_core.open) return -1;
    g_core.size = 0;
    g_core.text = nullptr;
    g_core.open = false;
    return 0;
}
