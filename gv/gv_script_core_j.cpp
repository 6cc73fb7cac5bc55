/*
 * Compiles hiragana text in Shift-JIS into note events, one per fetch. Core supplies the Japanese
 * half of the shared GvScriptCore template: how bytes form characters, which spelling makes a
 * syllable, what time a silent syllable leaves behind and which symbol a note carries. The
 * template calls back into these methods while it parses a segment and emits its notes. The four
 * functions at the end all work on the single g_core, so only one script can be in progress, and
 * it is opened, given a text, fetched from and closed in that order.
 */
#include "gv/gv_script_core_j.h"

#include "gv/gv_script_core_base.h"
#include "gv/gv_script_core_j_tables.h"

#include <cstring>
#include <string>

namespace {

using namespace gvcore;

struct Item : GvScriptItem<7> {
    // Index into kGvPhonemes, set by ParseSyllableAt. It must hold a real row before TableLengthMs
    // or NoteSymbol reads it.
    uint8_t phoneme = kGvNoPhoneme;
    uint32_t extLength = 0;
};

struct Core : GvScriptCore<Core, Item> {
    static constexpr uint32_t kPlainLengthMs = 160;  // every syllable's length after "L1"
    static constexpr size_t kNoteRoomSlack = 20;
    static constexpr uint8_t kLouderShape = 5;
    static constexpr uint8_t kSofterShape = 6;
    static constexpr unsigned kCommentClose = 0x816E;  // full-width "]"

    // ---- reading characters --------------------------------------------

    // Shift-JIS lead bytes: high nibble 8, 9, E or F.
    static bool IsLeadByte(uint8_t b)
    {
        const unsigned hi = b >> 4;
        // Nibbles 0xA to 0xD stay out because 0xA1 to 0xDF are one-byte half-width characters,
        // among them the 0xB0 that IsWideSign accepts.
        return hi == 0x8 || hi == 0x9 || hi == 0xE || hi == 0xF;
    }

    static bool IsWideSign(unsigned code) { return code == ' ' || code == '-' || code == '~' || code == 0xB0; }
    static int Digit(unsigned code) { return GvJapaneseDigit(code); }
    static char CommandChar(unsigned code) { return GvJapaneseCommandChar(code); }
    int ReadDigit() { return ReadCodedDigit(); }
    bool TakeSharp() { return NextCodeIs('#', 0x8194); }

    // ---- parsing a segment ---------------------------------------------

    uint32_t TableLengthMs(const Item& syllable) const { return kGvPhonemes[syllable.phoneme].lengthMs; }

    // A hiragana starts a syllable: the longest spelling of a phoneme.
    bool ParseSyllableAt(size_t n, unsigned code)
    {
        // Each hiragana from 0x829F to 0x82F1 has a row of its own in the table, so past this test
        // FindGvPhoneme matches at least two bytes and pos is sure to advance.
        if (n != 2 || (code >> 8) != 0x82 || (code & 0xFF) < 0x9F || (code & 0xFF) > 0xF1) return false;
        size_t bytes = 0;
        const uint8_t phoneme = FindGvPhoneme(text + pos, size - pos, &bytes);
        // The spelling is consumed before StartSyllable can fail, so a refused syllable is passed
        // over and not read again.
        pos += bytes;
        budget += static_cast<int>(bytes);
        Item* item = StartSyllable();
        if (!item) return true;
        item->phoneme = phoneme;
        item->duration = SyllableMs(*item);
        EndSyllable(*item);
        return true;
    }

    void AddExtension(bool tilde) { AddTimedExtension(tilde); }
    void ParseSegment() { ParseCodedSegment(); }

    // ---- emitting ------------------------------------------------------

    bool IsSoku(const Item& item) const { return std::strcmp(kGvPhonemes[item.phoneme].symbol, "SOKU") == 0; }

    // A sokuon sings nothing: its time and that of its extensions wait for
    // the next event, and its accents still move the running offsets.
    bool SkipSyllable(int index)
    {
        if (!IsSoku(items[index])) return false;
        auto apply = [this](const Item& item) {
            pending += item.duration;
            // The reset comes before the accent: without a carry the offset restarts at 0 and the
            // accent then counts from there.
            if (!item.pitchCarry) runPitch = 0;
            if (item.pitchShape < kNoPitchAccent)
                runPitch = Clamp(int64_t(runPitch) + item.pitchCount * kGvPitchShapes[item.pitchShape].Last(), kPitchLimit);
            if (!item.volumeCarry) runVolume = 0;
            if (item.volumeShape < kNoVolumeAccent)
                runVolume = Clamp(int64_t(runVolume) + item.volumeCount * kGvVolumeShapes[item.volumeShape].Last(), kVolumeLimit);
        };
        apply(items[index]);
        for (int j = index + 1; j < itemCount && items[j].kind != kSyllable; ++j) {
            // Only extensions count here; rests and control items in between add neither time nor
            // offset.
            if (items[j].kind == kExtension) apply(items[j]);
        }
        return true;
    }

    std::string NoteSymbol(const Item& syllable) const { return kGvPhonemes[syllable.phoneme].symbol; }

    // A bare vowel next in the segment is sung as this note's second
    // phoneme.
    void LendVowel(std::string& symbol, const Item& next) const
    {
        const char* s = kGvPhonemes[next.phoneme].symbol;
        // The symbol is compared, not the kana, so small vowels and を match too, and so does ん.
        // With か before あ, "ka" becomes "kaa".
        for (const char* vowel : {"a", "i", "M", "e", "o", "N\\"}) {
            if (std::strcmp(s, vowel) == 0) {
                symbol += s;
                break;
            }
        }
    }

    int32_t EmitNote(uint8_t* buffer, uint32_t capacity) { return EmitTimedNote(buffer, capacity); }
};

Core g_core;

} // namespace

int32_t GVScriptCoreJ_Initialize(int32_t msPerTick) { return g_core.Open(msPerTick); }

int32_t GVScriptCoreJ_SetScript(const char* text, uint32_t size, int32_t) { return g_core.SetText(text, size, "GV#J"); }

int32_t GVScriptCoreJ_GetNext(uint8_t* buffer, uint32_t capacity, int32_t) { return g_core.Fetch(buffer, capacity); }

int32_t GVScriptCoreJ_Terminate() { return g_core.Close(); }
