#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/gv/gv_voice_record.h"
#include "core/chunks/link_list.h"
#include "core/voices/voice_item.h"

class CByteStream;
class CNamedBlock;

// The largest rate of the form 4125 + 375 k (k = 0..117, so 4125 to 48000)
// that is not above the given one; a rate of 4125 or less stays as it is.
uint32_t SnapToAllowedRate(uint32_t rate);

// What the ZR-3 writer keeps of a wave it brought to an allowed rate, so
// that later voices playing the same wave take the same result. Counts are
// the wave's sample counts; positions scale with them.
class CVoiceWaveAdjust {
public:
    CVoiceWaveAdjust() = default;
    CVoiceWaveAdjust(const CVoiceWaveAdjust&) = delete;
    CVoiceWaveAdjust& operator=(const CVoiceWaveAdjust&) = delete;
    virtual ~CVoiceWaveAdjust() = default;

    // x * new count / old count; 0 when either count or x is 0.
    uint32_t ScalePosition(uint32_t x) const;
    // The new rate for the old rate, else x * new rate / old rate; 0 when
    // either rate or x is 0.
    uint32_t ScalePosition2(uint32_t x) const;

    uint8_t m_waveId = 0;
    uint32_t m_oldCount = 0;
    uint32_t m_newCount = 0;
    uint32_t m_oldRate = 0;
    uint32_t m_newRate = 0;
    CVoiceItem m_voice;  // the resampled voice
};

// The bank of ZR-3 and ZR-5 voices: voices keyed by bank MSB, bank LSB,
// program and note (the set owns them), 32 user basic waveform slots (the FM
// wave select values 15, 23 and 31 use them) and the bank of GV voice lists.
// It reads and writes the ZR-3 voice set file ".vz3" and hands its contents
// to and from the ZR-5 container ".vz5".
//
// ".vz3": a run of chunks (4-character id, 32-bit big-endian size, body):
//   "FMZ3" voice records: 24-byte header, then 31 FM bytes (kind bit 0) or
//          16 PCM bytes (kind bit 1)
//   "WVZ3" wave records: the voice item's wave record image, 20 + n bytes
//   "FWZ3" basic waveforms: slot (1), size (16-bit), data
class CVoiceSet : public CTypedLinkList<CVoiceItem> {
public:
    static constexpr int kBasicWaveSlots = 32;
    static constexpr int kGvLists = 10;
    static constexpr int kGvRecords = 128;

    // Flag bits of the report word of WriteVz3.
    static constexpr uint32_t kReportRateChanged = 1;
    static constexpr uint32_t kReportAlNoiseReplaced = 2;

    CVoiceSet();
    ~CVoiceSet() override;
    CVoiceSet(const CVoiceSet&) = delete;
    CVoiceSet& operator=(const CVoiceSet&) = delete;

    // 0 every voice, the basic waveforms, and a fresh GV voice bank; 2 the
    // user voices only; 3 the basic waveforms only. Returns true.
    bool Reset(int type);

    // ---- Keys ----
    // The first voice with these three values, whatever its note.
    CVoiceItem* FindVoice(unsigned msb, unsigned lsb, unsigned program) const;
    // MSB 124: the note does not count. MSB 125 program 0 (the drum set):
    // notes 13..91 only, all four equal. Otherwise all four equal.
    CVoiceItem* FindVoiceKey(unsigned msb, unsigned lsb, unsigned program, unsigned note) const;
    // Overwrites the voice FindVoice finds, or appends, with a copy of
    // `voice` carrying the given MSB, LSB and program. Returns 1.
    int SetVoice(unsigned msb, unsigned lsb, unsigned program, const CVoiceItem& voice);
    // The same through FindVoiceKey, the copy carrying the note too.
    int SetVoiceKey(unsigned msb, unsigned lsb, unsigned program, unsigned note, const CVoiceItem& voice);
    // What FindVoice finds for each program 0..127 of a bank, and what
    // FindVoiceKey finds for each note of a program (MSB other than 124),
    // in one walk of the set; null where it finds none.
    std::array<CVoiceItem*, 128> FindPrograms(unsigned msb, unsigned lsb) const;
    std::array<CVoiceItem*, 128> FindNotes(unsigned msb, unsigned lsb, unsigned program) const;
    // Overwrites `found` (a voice of this set that the key finds, or null
    // to append a new one) as SetVoice and SetVoiceKey do, with the note
    // when one is given; the voice written.
    CVoiceItem* PutVoice(CVoiceItem* found, const CVoiceItem& voice, unsigned msb, unsigned lsb, unsigned program,
                         const unsigned* note);

    // ---- User basic waveforms ----
    static int GetBasicWaveSlotCount() { return kBasicWaveSlots; }
    // The slot's block or null (also for a slot outside 0..31).
    CNamedBlock* GetBasicWave(int slot) const;
    // Null empties the slot; otherwise it holds a copy. Returns 1 (0 for a
    // slot outside 0..31).
    int SetBasicWave(int slot, const CNamedBlock* block);

    // ---- Wave numbers of RAM-wave PCM voices ----
    bool IsWaveNoUsed(unsigned n) const;
    // The other voices (another key) playing a RAM wave of the same number.
    int CountWaveSharers(const CVoiceItem& voice) const;
    // The name of the first such wave of that number; null when none.
    const char* GetWaveNameByNo(unsigned n) const;
    // The lowest unused number 0..127; 255 when all are used.
    unsigned FindFreeWaveNo() const;
    CVoiceItem* FindPcmVoiceByWaveNo(unsigned n) const;
    // Identical waves take the lowest of their numbers; then an edited wave
    // (the given voice's) reaches every voice sharing its number. Returns 1.
    int MergeSameWaves(const CVoiceItem* voice);

    // The first FM voice with an operator on `ws`; an operator of a voice
    // with `current`'s header counts only while `current`'s own operator
    // still uses `ws`. Null when none.
    CVoiceItem* FindVoiceUsingWaveSelect(unsigned ws, const CVoiceItem* current) const;
    // Wave selects 15, 23 and 31 of user FM voices whose slot is empty fall
    // back to 0 (message 7185 once). Returns 1.
    int DropMissingBasicWaves();

    // Brings a PCM voice's wave to an allowed rate (ZR-3 export): 1 when the
    // rate was allowed or the wave was converted, 0 when the conversion
    // failed (the voice is then unchanged).
    int ResampleVoiceWave(CVoiceItem& voice);

    // ---- ".vz3" ----
    // Appends a ".vz3" image to `out`: every voice when `all`, else the user
    // voices. With a report word, AL voices are written without AL (an AL
    // noise voice replaced by the library's voice) and waves are brought to
    // allowed rates; without one AL voices are left out. 0 when a rate change
    // failed (the voice is still written).
    int WriteVz3(CByteStream& out, int all, uint32_t* report);
    // Read modes: 0 full; 1 old layout; 2 FM voices only; 3 ADPCM PCM voices
    // and waves, wave selects cleared, no basic waveforms; 4 voices and waves,
    // wave selects cleared, no basic waveforms. The result of the last chunk
    // read (1 success); the voices already added stay on failure.
    // A file that repeats a kind of chunk gives 0 at the repeat.
    int ReadVz3(const std::string& path, int mode);
    int ReadVz3Image(const uint8_t* data, size_t size, int mode);
    // The work of the last ".vz3" or ".vz5" read: chunks and records read
    // and voices visited. A read costs in proportion to its file and the set.
    std::size_t GetLastReadWork() const { return m_readWork; }

    // ---- ".vz5" ----
    // Appends a ".vz5" image to `out`; with `gv` the GV voices go along.
    int WriteVz5(CByteStream& out, int all, int gv);
    // Modes: 0 everything; 2 voices and waves, AL and 8-bit PCM voices
    // skipped, wave selects cleared; 4 voices and waves, wave selects
    // cleared. Any other mode reads nothing (0).
    int ReadVz5(const std::string& path, int mode);
    int ReadVz5Image(const uint8_t* data, size_t size, int mode);

    CGvVoiceList& GetGvVoices() { return m_gvVoices; }
    const CGvVoiceList& GetGvVoices() const { return m_gvVoices; }

private:
    void DeleteVoices(bool userOnly);
    void ResetBasicWaves();
    CVoiceItem* AddCopy(const CVoiceItem& voice, unsigned msb, unsigned lsb, unsigned program, const unsigned* note);
    int AdjustAllLoopEndPoints();
    void ShowLoopAdjusted() const;

    int ReadFmChunk(const uint8_t* body, uint32_t size, int mode, bool acceptPcm, bool keepWaveSelects);
    int ReadFmChunkOld(const uint8_t* body, uint32_t size);
    int ReadWaveChunk(const uint8_t* body, uint32_t size);
    int ReadWaveChunkOld(const uint8_t* body, uint32_t size);
    // A wave record of a chunk body, by wave number (none: null).
    struct CWaveRecordRef {
        const uint8_t* bytes = nullptr;
        uint32_t size = 0;
        explicit operator bool() const { return bytes != nullptr; }
    };
    using CLastWaveRecords = std::array<CWaveRecordRef, 128>;
    void GiveWaveRecords(const CLastWaveRecords& last, bool oldLayout);
    // Hands each PCM voice (RAM-wave voices only unless `romWavesToo`) the
    // entry of `last` for its Wave ID, when there is one, in one walk.
    template <class Last, class Give>
    void GiveLastWaves(const Last& last, bool romWavesToo, Give give);
    int ReadBasicWaveChunk(const uint8_t* body, uint32_t size);

    std::unique_ptr<CNamedBlock> m_basicWaves[kBasicWaveSlots];
    CGvVoiceList m_gvVoices;
    std::size_t m_readWork = 0;
};
using CVoiceSetIter = CTypedLinkListIter<CVoiceItem>;

// Bit 0: message 7196 (rates and loop points adjusted); bit 1: message 7197
// (AL noise voices replaced by preset voices).
void ReportVoiceImportAdjustments(uint32_t flags);
