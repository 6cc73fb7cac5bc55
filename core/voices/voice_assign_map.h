#pragma once
#include <cstdint>
#include <memory>

#include "core/voices/fm_voice_bank.h"
#include "core/voices/voice_item.h"
#include "core/voices/zr2_fm_voice.h"

// The table of voices a song uses: each entry binds a bank select (MSB,
// LSB), a program and, for drum voices, a key to a voice of the working chip
// generation (a ZR-1 record, a ZR-2 voice or a ZR-3/ZR-5 voice item).
//
// Entries 0-127 are the melody range, 128-255 the range of the extra drum
// voices (see IsExtraDrumVoice), 256-511 an upper range that the document
// searches only when its upper-range flag is set (256-383 melody, 384-511
// drum). An entry whose program is 255 is free.
//
// Besides the voices the map keeps, per channel and melody entry, the Tunlet
// part (1-4) for which the entry's voice is chosen on that channel (0 none).
//
// Every index is checked: reads outside the table answer as a free entry,
// writes outside it change nothing.
class CVoiceAssignMap {
public:
    static constexpr int kEntries = 512;
    static constexpr int kMelodyCount = 128;
    static constexpr int kRangeEnd = 256;
    static constexpr int kUpperMelodyStart = 256;
    static constexpr int kUpperDrumStart = 384;
    static constexpr int kZr1VoiceSize = CFmVoiceBank::kVoiceSize;
    static constexpr int kPartChannels = 16;
    static constexpr uint8_t kFree = 255;

    CVoiceAssignMap();
    CVoiceAssignMap(const CVoiceAssignMap&) = delete;
    CVoiceAssignMap& operator=(const CVoiceAssignMap&) = delete;

    static bool IsValidIndex(int i) { return i >= 0 && i < kEntries; }
    static int GetMelodyCount() { return kMelodyCount; }
    static int GetRangeEnd() { return kRangeEnd; }

    // Resets every entry (unless keepVoices is set) and clears the part
    // selections.
    void ResetAll(int keepVoices);
    // MSB, LSB and program 255, key 0, the ZR-1 record zeroed, the ZR-2
    // voice cleared, the voice item back to the default voice.
    void ResetEntry(int i);

    uint8_t GetBankMSB(int i) const { return IsValidIndex(i) ? m_bankMsb[i] : kFree; }
    uint8_t GetBankLSB(int i) const { return IsValidIndex(i) ? m_bankLsb[i] : kFree; }
    uint8_t GetProgram(int i) const { return IsValidIndex(i) ? m_program[i] : kFree; }
    uint8_t GetDrumKey(int i) const { return IsValidIndex(i) ? m_drumKey[i] : 0; }
    int SetBankMSB(int i, uint8_t v) { if (IsValidIndex(i)) m_bankMsb[i] = v; return 1; }
    int SetBankLSB(int i, uint8_t v) { if (IsValidIndex(i)) m_bankLsb[i] = v; return 1; }
    int SetProgram(int i, uint8_t v) { if (IsValidIndex(i)) m_program[i] = v; return 1; }
    int SetDrumKey(int i, uint8_t v) { if (IsValidIndex(i)) m_drumKey[i] = v; return 1; }
    bool IsFree(int i) const { return GetProgram(i) == kFree; }

    // ---- ZR-1 records (33 bytes) ----
    // Copies the record into dest; 0 for an index outside the table.
    int GetZr1Voice(uint8_t* dest, int i) const;
    const uint8_t* GetZr1VoicePtr(int i) const;
    int SetZr1Voice(int i, const uint8_t* voice);
    // Takes the two parameter words and the four key-range bytes of a
    // record, then puts the basic key range's fields in step with them: the
    // basic range stays the record's, is enabled in the range mask, and its
    // range byte takes the multipliers the words carry (bits 31-29 of each).
    int SetZr1VoiceParams(int i, const uint8_t* record);

    // ---- ZR-2 voices ----
    int GetZr2Voice(CZR2FmVoice& dest, int i) const;
    CZR2FmVoice* GetZr2VoicePtr(int i) { return IsValidIndex(i) ? &Zr2Voices()[i] : nullptr; }
    const CZR2FmVoice* GetZr2VoicePtr(int i) const;
    // A copy of the voice that carries the entry index, bank MSB and program.
    int SetZr2Voice(int i, const CZR2FmVoice& voice);
    // Only the 26 data bytes of the voice.
    int SetZr2VoiceData(int i, const CZR2FmVoice& voice);

    // ---- ZR-3 / ZR-5 voices ----
    CVoiceItem* GetVoiceItem(int i) { return IsValidIndex(i) ? &m_voices[i] : nullptr; }
    const CVoiceItem* GetVoiceItem(int i) const { return IsValidIndex(i) ? &m_voices[i] : nullptr; }
    // A deep copy whose voice number is the entry index and whose MSB, LSB,
    // program and note are the entry's.
    int SetVoiceItem(int i, const CVoiceItem& voice);
    // Only the sound (kind, AL flag, FM, PCM and AL blocks, wave record);
    // the header stays.
    int SetVoiceSound(int i, const CVoiceItem& voice);
    bool IsPcmVoice(int i) const { return IsValidIndex(i) && m_voices[i].GetKind() == 1; }

    // ---- uniqueness ----
    // ZR-1/ZR-2: no other entry of 0-127 has the program with that bank MSB.
    // A program of bank 125 (a drum set) is another voice than the program
    // of bank 0 or 124, and the files of these chip modes start each channel
    // with the voice of its own bank, so the entries of one program in two
    // banks live side by side.
    bool IsUniqueZR12(int except, int bank, int program) const;
    // ZR-1/ZR-2 as IsUniqueZR12; otherwise no other entry of the range (0-127,
    // or 128-255 for an extra drum voice) has the same four bytes.
    bool IsUnique(int except, int msb, int lsb, int program, int key) const;
    // Only in chip modes 3 and 5 with contents class 1 or 7 and maker id 2 or
    // 4 to 8: a key of 24-34 or 82-84 with MSB 125, LSB 0 and program 10, or
    // with MSB 0 and LSB 0.
    static bool IsExtraDrumVoice(int msb, int lsb, int program, int key);

    // ---- ZR-1 / ZR-2 lookup ----
    // The banks the files of chip modes 1 and 2 hold: 0, the user bank 124
    // and the drum bank 125.
    static bool IsHeldBankZR12(int bank) { return bank == 0 || bank == 124 || bank == 125; }
    // The entry of 0-127 that plays a channel of this bank and program in
    // chip modes 1 and 2: the entry of the bank and program. A channel of a
    // bank the files do not hold has no voice of its own there, as it has no
    // bank there: it plays the program of bank 0 when an entry holds it,
    // else the program of another bank (the files name such a channel). -1
    // when none is found.
    int FindZR12(int bank, int program) const;

    // ---- Tunlet part selections (channels 0-15, entries 0-127) ----
    int GetPartSelection(int channel, int entry) const;
    int SetPartSelection(int channel, int entry, int part);
    void ClearPartSelections();

private:
    static bool IsPartCell(int channel, int entry)
    {
        return channel >= 0 && channel < kPartChannels && entry >= 0 && entry < kMelodyCount;
    }

    uint8_t m_bankMsb[kEntries];
    uint8_t m_bankLsb[kEntries];
    uint8_t m_program[kEntries];
    uint8_t m_drumKey[kEntries];
    // The ZR-1 records and the ZR-2 voices, made when first written or
    // handed out for writing (only songs of those chip modes write them);
    // until then every entry reads as reset: a zeroed record, a cleared
    // voice.
    uint8_t* Zr1Record(int i);
    CZR2FmVoice* Zr2Voices();
    std::unique_ptr<uint8_t[]> m_zr1Voices;
    std::unique_ptr<CZR2FmVoice[]> m_zr2Voices;
    CVoiceItem m_voices[kEntries];
    int32_t m_partSelection[kPartChannels][kMelodyCount];
};
