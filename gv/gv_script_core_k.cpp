#include "gv/gv_script_core_k.h"

#include "gv/gv_script_core_base.h"
#include "gv/gv_script_core_k_tables.h"

#include <string>

namespace {

using namespace gvcore;

constexpr uint32_t kShortMs = 260;  // a syllable without initial or final; every one after "L1"
constexpr uint32_t kLongMs = 400;   // a syllable with an initial and a final
constexpr uint32_t kPairChangeMs = 140;

struct Item : GvScriptItem<7> {
    uint16_t syllable = kGvNoHangul;
    uint32_t extLength = 0;
};

struct Core : GvScriptCore<Core, Item> {
    static constexpr uint32_t kPlainLengthMs = kShortMs;
    static constexpr size_t kNoteRoomSlack = 20;
    static constexpr uint8_t kLouderShape = 5;
    static constexpr uint8_t kSofterShape = 6;
    static constexpr unsigned kCommentClose = 0xA3DD;  // full-width "]"

    // ---- reading characters --------------------------------------------

    // A byte from 0x80 up takes the next byte with it.
    static bool IsLeadByte(uint8_t b) { return b >= 0x80; }

    static bool IsWideSign(unsigned code) { return code == ' ' || code == '-' || code == '~'; }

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

    int ReadDigit() { return ReadCodedDigit(); }
    bool TakeSharp() { return NextCodeIs('#', 0xA3A3); }

    // ---- parsing a segment ---------------------------------------------

    uint32_t TableLengthMs(const Item& syllable) const { return IsGvHangulLong(syllable.syllable) ? kLongMs : kShortMs; }

    bool ParseSyllableAt(size_t n, unsigned code)
    {
        const uint16_t syllable = n == 2 ? GvHangulIndex(static_cast<uint8_t>(code >> 8), code & 0xFF) : kGvNoHangul;
        if (syllable == kGvNoHangul) return false;
        pos += 2;
        budget += 2;
        Item* item = StartSyllable();
        if (!item) return true;
        item->syllable = syllable;
        item->duration = SyllableMs(*item);
        EndSyllable(*item);
        return true;
    }

    void AddExtension(bool tilde) { AddTimedExtension(tilde); }

    void ParseSegment()
    {
        ParseCodedSegment();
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

    std::string NoteSymbol(const Item& syllable) const { return GvHangulSymbol(syllable.syllable); }

    // A next syllable of the segment without initial lends its vowel: the
    // first byte of the bare vowel's symbol.
    void LendVowel(std::string& symbol, const Item& next) const
    {
        const GvHangulSyllable& hangul = kGvHangul[next.syllable];
        const uint16_t vowel =
            hangul.initial == kGvInitialIeung ? GvHangulNextVowel(GvHangulVowelSymbol(hangul.vowel)[0]) : kGvNoHangul;
        if (vowel != kGvNoHangul) symbol += GvHangulSymbol(vowel).front();
    }

    int32_t EmitNote(uint8_t* buffer, uint32_t capacity) { return EmitTimedNote(buffer, capacity); }
};

Core g_core;

} // namespace

int32_t GVScriptCoreK_Initialize(int32_t msPerTick) { return g_core.Open(msPerTick); }

int32_t GVScriptCoreK_SetScript(const char* text, uint32_t size, int32_t) { return g_core.SetText(text, size, "GV#K"); }

int32_t GVScriptCoreK_GetNext(uint8_t* buffer, uint32_t capacity, int32_t) { return g_core.Fetch(buffer, capacity); }

int32_t GVScriptCoreK_Terminate() { return g_core.Close(); }
