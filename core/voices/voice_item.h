#pragma once
#include "core/services/modes.h"

#include <cstddef>
#include <cstdint>

// The voice of chip modes ZR-3 and ZR-5: an FM voice, a PCM (sampled) voice,
// either of them with the AL filter block, and drum voices, keyed by bank
// MSB, bank LSB, program and note.
//
// Every parameter lives packed in four contiguous byte blocks that callers
// copy as byte images: header (24 bytes), FM (31), PCM (16) and AL (27);
// multi-byte values are big-endian. Each setter stores its value into its
// bits without a range test, keeps every other bit and returns 1. Only the
// wave record (the samples of a RAM-wave PCM voice) lives outside the object.
//
// The converter libraries compile this class too: it needs nothing of the
// application except IsUserVoice() (voice_item_app.cpp), which asks the chip
// mode and contents class; the libraries use the overload that takes them.
class CVoiceItem {
public:
    static constexpr uint32_t kHeaderSize = 24;
    static constexpr uint32_t kFmSize = 31;
    static constexpr uint32_t kPcmSize = 16;
    static constexpr uint32_t kPcm14Size = 14;
    static constexpr uint32_t kAlSize = 27;
    static constexpr uint32_t kOperatorSize = 7;
    // Byte offsets of the blocks inside the packed image.
    static constexpr uint32_t kFmOffset = kHeaderSize;
    static constexpr uint32_t kPcmOffset = kFmOffset + kFmSize;
    static constexpr uint32_t kAlOffset = kPcmOffset + kPcmSize;
    static constexpr uint32_t kImageSize = kAlOffset + kAlSize;

    // Type codes: bytes of a record after the type byte.
    static constexpr uint8_t kTypeFm = 52;
    static constexpr uint8_t kTypePcm = 37;
    static constexpr uint8_t kTypeAlAddition = 27;

    // Wave record: number, length (17 + sample bytes), format, name, samples.
    static constexpr uint32_t kWaveHeaderSize = 20;
    static constexpr uint32_t kWaveLengthBase = 17;
    static constexpr uint32_t kMaxWaveData = 65518;

    CVoiceItem();
    ~CVoiceItem();
    // Voices are duplicated with Assign, which normalises the copy.
    CVoiceItem(const CVoiceItem&) = delete;
    CVoiceItem& operator=(const CVoiceItem&) = delete;

    // The default voice "ToolDefaultVoice": FM, no wave.
    void Reset();
    // Copies the four blocks through their setters, and the wave record of a
    // PCM source (none for an FM source).
    void Assign(const CVoiceItem& source);

    // ---- Whole blocks ----
    int SetHeader(const uint8_t* bytes);
    uint8_t* GetHeader() { return m_image; }
    const uint8_t* GetHeader() const { return m_image; }
    static uint32_t GetHeaderSize() { return kHeaderSize; }

    // Copies 31 bytes; then BO 1, ERB off on the used operators, and for a
    // two-operator algorithm operators 3 and 4 back to their defaults.
    int SetFmParams(const uint8_t* bytes);
    uint8_t* GetFmParams() { return m_image + kFmOffset; }
    const uint8_t* GetFmParams() const { return m_image + kFmOffset; }
    // Used size: 17 bytes for two operators, 31 for four.
    uint32_t GetFmParamsSize() const;
    static uint32_t GetFmParamsMaxSize() { return kFmSize; }

    int SetPcmParams(const uint8_t* bytes);
    // The old 14-byte block without the start offset, which keeps its value.
    int SetPcmParams14(const uint8_t* bytes);
    uint8_t* GetPcmParams() { return m_image + kPcmOffset; }
    const uint8_t* GetPcmParams() const { return m_image + kPcmOffset; }
    static uint32_t GetPcmParamsSize() { return kPcmSize; }
    static uint32_t GetPcmParamsSize14() { return kPcm14Size; }

    // Copies 27 bytes; with AL on, every cutoff is then clamped to 8..8184.
    int SetAlParams(const uint8_t* bytes);
    uint8_t* GetAlParams() { return m_image + kAlOffset; }
    const uint8_t* GetAlParams() const { return m_image + kAlOffset; }
    static uint32_t GetAlParamsSize() { return kAlSize; }

    // Operators are numbered 1 to 4.
    static uint32_t GetOperatorOffset(int op) { return kOperatorSize * static_cast<uint32_t>(op - 1); }
    int GetOperatorCount() const { return GetAlgorithm() <= 1 ? 2 : 4; }
    uint8_t* GetOperatorParams(int op);
    const uint8_t* GetOperatorParams(int op) const;
    // Pastes 7 bytes into an operator; operators 2 and 4 then get FB 0.
    int SetOperatorParams(int op, const uint8_t* bytes);

    // ---- Wave record ----
    // Copies a record of `size` bytes (null: no wave). The sample count comes
    // from the record's length field, cut to the bytes actually given; a
    // record without samples leaves no wave. The record's format then
    // follows the PCM block's wave format. Throws -108 when out of memory.
    int SetWaveRecord(const uint8_t* record, size_t size);
    // The same from the old layout, which has no format byte (number and
    // length in bytes 0-2, name in 3-18, samples from 19); format 0.
    int SetWaveRecordPacked(const uint8_t* record, size_t size);
    const uint8_t* GetWaveRecord() const { return m_waveRecord; }
    uint32_t GetWaveRecordSize() const { return m_waveRecordSize; }

    // The setters create an empty 20-byte record when there is none.
    int SetWaveNo(unsigned n);
    unsigned GetWaveNo() const;
    int SetWaveRecordLength(unsigned length);
    unsigned GetWaveRecordLength() const;
    // Length minus 17, never more than the samples the record holds; 0 when
    // there is no record or the length is 17 or less.
    uint32_t GetWaveDataSize() const;
    int SetWaveRecordFormat(unsigned format);
    unsigned GetWaveRecordFormat() const;
    // At most 16 bytes of the text; nothing for a null text.
    int SetWaveName(const char* text);
    // Terminated copy of the wave name; null when there is no record.
    const char* GetWaveName() const;
    // At most 65518 samples; the length field becomes length + 17.
    int SetWaveData(const uint8_t* data, uint32_t length);
    const uint8_t* GetWaveData() const { return m_waveRecord ? m_waveRecord + kWaveHeaderSize : nullptr; }

    // ---- Identity ----
    unsigned GetVoiceNo() const;
    int SetVoiceNo(unsigned n);
    unsigned GetVoiceNoHigh() const { return m_image[0]; }
    int SetVoiceNoHigh(unsigned n);
    unsigned GetVoiceNoLow() const { return m_image[1]; }
    int SetVoiceNoLow(unsigned n);
    unsigned GetTypeCode() const { return m_image[2]; }
    int SetTypeCode(unsigned code);
    unsigned GetBankMSB() const { return Bits(3, 0, 7); }
    int SetBankMSB(unsigned v) { return SetBits(3, 0, 7, v); }
    unsigned GetBankLSB() const { return Bits(4, 0, 7); }
    int SetBankLSB(unsigned v) { return SetBits(4, 0, 7, v); }
    unsigned GetProgram() const { return Bits(5, 0, 7); }
    int SetProgram(unsigned v) { return SetBits(5, 0, 7, v); }
    unsigned GetNote() const { return Bits(6, 0, 7); }
    int SetNote(unsigned v) { return SetBits(6, 0, 7, v); }
    // 0 FM, 1 PCM; setting it recomputes the type code.
    unsigned GetKind() const { return Bits(7, 0, 1); }
    int SetKind(unsigned kind);
    bool IsAL() const { return Bits(7, 1, 1) != 0; }
    int SetAL(unsigned on);
    // 52 FM or 37 PCM, plus 27 with AL on.
    void UpdateTypeCode();
    // The stored code against 52 or 37 without the AL addition.
    bool IsTypeCodeValid() const;
    // At most 16 bytes of the text, the rest of the field zero-filled.
    int SetName(const char* text);
    const char* GetName() const;

    // ---- FM common ----
    unsigned GetDrumKey() const { return Bits(kFmOffset + 0, 0, 7); }
    int SetDrumKey(unsigned v) { return SetBits(kFmOffset + 0, 0, 7, v); }
    unsigned GetPanpot() const { return Bits(kFmOffset + 1, 3, 5); }
    int SetPanpot(unsigned v) { return SetBits(kFmOffset + 1, 3, 5, v); }
    unsigned GetBasicOctave() const { return Bits(kFmOffset + 1, 0, 2); }
    // Always stores 1: these voices have one keyboard range.
    int SetBasicOctave(unsigned v);
    unsigned GetLfo() const { return Bits(kFmOffset + 2, 6, 2); }
    int SetLfo(unsigned v) { return SetBits(kFmOffset + 2, 6, 2, v); }
    unsigned GetPitchEnvelope() const { return Bits(kFmOffset + 2, 5, 1); }
    int SetPitchEnvelope(unsigned v) { return SetBits(kFmOffset + 2, 5, 1, v); }
    unsigned GetAlgorithm() const { return Bits(kFmOffset + 2, 0, 3); }
    int SetAlgorithm(unsigned v) { return SetBits(kFmOffset + 2, 0, 3, v); }

    // ---- FM operators (op 1 to 4) ----
    unsigned GetSustainRate(int op) const { return Bits(Op(op, 0), 4, 4); }
    int SetSustainRate(int op, unsigned v) { return SetBits(Op(op, 0), 4, 4, v); }
    unsigned GetKeyOff(int op) const { return Bits(Op(op, 0), 3, 1); }
    int SetKeyOff(int op, unsigned v) { return SetBits(Op(op, 0), 3, 1, v); }
    unsigned GetEgReset(int op) const { return Bits(Op(op, 0), 2, 1); }
    int SetEgReset(int op, unsigned v) { return SetBits(Op(op, 0), 2, 1, v); }
    // ERB of all four operators.
    int SetEgResetAll(unsigned v);
    unsigned GetSustain(int op) const { return Bits(Op(op, 0), 1, 1); }
    int SetSustain(int op, unsigned v) { return SetBits(Op(op, 0), 1, 1, v); }
    unsigned GetKeyScaleRate(int op) const { return Bits(Op(op, 0), 0, 1); }
    int SetKeyScaleRate(int op, unsigned v) { return SetBits(Op(op, 0), 0, 1, v); }
    unsigned GetReleaseRate(int op) const { return Bits(Op(op, 1), 4, 4); }
    int SetReleaseRate(int op, unsigned v) { return SetBits(Op(op, 1), 4, 4, v); }
    unsigned GetDecayRate(int op) const { return Bits(Op(op, 1), 0, 4); }
    int SetDecayRate(int op, unsigned v) { return SetBits(Op(op, 1), 0, 4, v); }
    unsigned GetAttackRate(int op) const { return Bits(Op(op, 2), 4, 4); }
    int SetAttackRate(int op, unsigned v) { return SetBits(Op(op, 2), 4, 4, v); }
    unsigned GetSustainLevel(int op) const { return Bits(Op(op, 2), 0, 4); }
    int SetSustainLevel(int op, unsigned v) { return SetBits(Op(op, 2), 0, 4, v); }
    unsigned GetTotalLevel(int op) const { return Bits(Op(op, 3), 2, 6); }
    int SetTotalLevel(int op, unsigned v) { return SetBits(Op(op, 3), 2, 6, v); }
    unsigned GetKeyScaleLevel(int op) const { return Bits(Op(op, 3), 0, 2); }
    int SetKeyScaleLevel(int op, unsigned v) { return SetBits(Op(op, 3), 0, 2, v); }
    unsigned GetAmDepth(int op) const { return Bits(Op(op, 4), 5, 2); }
    int SetAmDepth(int op, unsigned v) { return SetBits(Op(op, 4), 5, 2, v); }
    unsigned GetAmEnable(int op) const { return Bits(Op(op, 4), 4, 1); }
    int SetAmEnable(int op, unsigned v) { return SetBits(Op(op, 4), 4, 1, v); }
    unsigned GetVibratoDepth(int op) const { return Bits(Op(op, 4), 1, 2); }
    int SetVibratoDepth(int op, unsigned v) { return SetBits(Op(op, 4), 1, 2, v); }
    unsigned GetVibratoEnable(int op) const { return Bits(Op(op, 4), 0, 1); }
    int SetVibratoEnable(int op, unsigned v) { return SetBits(Op(op, 4), 0, 1, v); }
    unsigned GetMultiple(int op) const { return Bits(Op(op, 5), 4, 4); }
    int SetMultiple(int op, unsigned v) { return SetBits(Op(op, 5), 4, 4, v); }
    unsigned GetDetune(int op) const { return Bits(Op(op, 5), 0, 3); }
    int SetDetune(int op, unsigned v) { return SetBits(Op(op, 5), 0, 3, v); }
    // 15, 23 and 31 are the user basic waveforms.
    unsigned GetWaveSelect(int op) const { return Bits(Op(op, 6), 3, 5); }
    int SetWaveSelect(int op, unsigned v) { return SetBits(Op(op, 6), 3, 5, v); }
    unsigned GetFeedback(int op) const { return Bits(Op(op, 6), 0, 3); }
    int SetFeedback(int op, unsigned v) { return SetBits(Op(op, 6), 0, 3, v); }

    // ---- PCM ----
    unsigned GetSamplingRate() const { return Word16(kPcmOffset + 0); }
    int SetSamplingRate(unsigned v) { return SetWord16(kPcmOffset + 0, v); }
    unsigned GetPcmPanpot() const { return Bits(kPcmOffset + 2, 3, 5); }
    int SetPcmPanpot(unsigned v) { return SetBits(kPcmOffset + 2, 3, 5, v); }
    unsigned GetPcmPitchEnvelope() const { return Bits(kPcmOffset + 2, 0, 1); }
    int SetPcmPitchEnvelope(unsigned v) { return SetBits(kPcmOffset + 2, 0, 1, v); }
    unsigned GetPcmLfo() const { return Bits(kPcmOffset + 3, 6, 2); }
    int SetPcmLfo(unsigned v) { return SetBits(kPcmOffset + 3, 6, 2, v); }
    // 0 4-bit ADPCM, 2 and 3 8-bit PCM.
    unsigned GetWaveFormat() const { return Bits(kPcmOffset + 3, 0, 2); }
    int SetWaveFormat(unsigned v) { return SetBits(kPcmOffset + 3, 0, 2, v); }
    unsigned GetPcmSustainRate() const { return Bits(kPcmOffset + 4, 4, 4); }
    int SetPcmSustainRate(unsigned v) { return SetBits(kPcmOffset + 4, 4, 4, v); }
    unsigned GetPcmKeyOff() const { return Bits(kPcmOffset + 4, 3, 1); }
    int SetPcmKeyOff(unsigned v) { return SetBits(kPcmOffset + 4, 3, 1, v); }
    unsigned GetPcmEgReset() const { return Bits(kPcmOffset + 4, 2, 1); }
    int SetPcmEgReset(unsigned v) { return SetBits(kPcmOffset + 4, 2, 1, v); }
    unsigned GetPcmSustain() const { return Bits(kPcmOffset + 4, 1, 1); }
    int SetPcmSustain(unsigned v) { return SetBits(kPcmOffset + 4, 1, 1, v); }
    unsigned GetPcmKeyScaleRate() const { return Bits(kPcmOffset + 4, 0, 1); }
    // Always stores 0: a PCM voice has no key scaling.
    int SetPcmKeyScaleRate(unsigned v);
    unsigned GetPcmReleaseRate() const { return Bits(kPcmOffset + 5, 4, 4); }
    int SetPcmReleaseRate(unsigned v) { return SetBits(kPcmOffset + 5, 4, 4, v); }
    unsigned GetPcmDecayRate() const { return Bits(kPcmOffset + 5, 0, 4); }
    int SetPcmDecayRate(unsigned v) { return SetBits(kPcmOffset + 5, 0, 4, v); }
    unsigned GetPcmAttackRate() const { return Bits(kPcmOffset + 6, 4, 4); }
    int SetPcmAttackRate(unsigned v) { return SetBits(kPcmOffset + 6, 4, 4, v); }
    unsigned GetPcmSustainLevel() const { return Bits(kPcmOffset + 6, 0, 4); }
    int SetPcmSustainLevel(unsigned v) { return SetBits(kPcmOffset + 6, 0, 4, v); }
    unsigned GetPcmTotalLevel() const { return Bits(kPcmOffset + 7, 2, 6); }
    int SetPcmTotalLevel(unsigned v) { return SetBits(kPcmOffset + 7, 2, 6, v); }
    unsigned GetPcmKeyScaleLevel() const { return Bits(kPcmOffset + 7, 0, 2); }
    // Always stores 0.
    int SetPcmKeyScaleLevel(unsigned v);
    unsigned GetPcmAmDepth() const { return Bits(kPcmOffset + 8, 5, 2); }
    int SetPcmAmDepth(unsigned v) { return SetBits(kPcmOffset + 8, 5, 2, v); }
    unsigned GetPcmAmEnable() const { return Bits(kPcmOffset + 8, 4, 1); }
    int SetPcmAmEnable(unsigned v) { return SetBits(kPcmOffset + 8, 4, 1, v); }
    unsigned GetPcmVibratoDepth() const { return Bits(kPcmOffset + 8, 1, 2); }
    int SetPcmVibratoDepth(unsigned v) { return SetBits(kPcmOffset + 8, 1, 2, v); }
    unsigned GetPcmVibratoEnable() const { return Bits(kPcmOffset + 8, 0, 1); }
    int SetPcmVibratoEnable(unsigned v) { return SetBits(kPcmOffset + 8, 0, 1, v); }
    unsigned GetStartOffset() const { return Word16(kPcmOffset + 9); }
    int SetStartOffset(unsigned v) { return SetWord16(kPcmOffset + 9, v); }
    unsigned GetLoopPoint() const { return Word16(kPcmOffset + 11); }
    int SetLoopPoint(unsigned v) { return SetWord16(kPcmOffset + 11, v); }
    unsigned GetEndPoint() const { return Word16(kPcmOffset + 13); }
    int SetEndPoint(unsigned v) { return SetWord16(kPcmOffset + 13, v); }
    // RM: the voice plays a ROM wave, chosen by the wave id.
    unsigned GetRomWave() const { return Bits(kPcmOffset + 15, 7, 1); }
    int SetRomWave(unsigned v) { return SetBits(kPcmOffset + 15, 7, 1, v); }
    unsigned GetWaveId() const { return Bits(kPcmOffset + 15, 0, 7); }
    int SetWaveId(unsigned v) { return SetBits(kPcmOffset + 15, 0, 7, v); }

    // ---- AL ----
    // 2 FM source, 3 wave source.
    unsigned GetAlSourceType() const { return Bits(kAlOffset + 0, 3, 2); }
    int SetAlSourceType(unsigned v) { return SetBits(kAlOffset + 0, 3, 2, v); }
    bool IsAlNoise() const { return Bits(kAlOffset + 0, 1, 1) != 0; }
    int SetAlNoise(unsigned v) { return SetBits(kAlOffset + 0, 1, 1, v); }
    unsigned GetAlResonance() const { return Bits(kAlOffset + 1, 0, 5); }
    int SetAlResonance(unsigned v) { return SetBits(kAlOffset + 1, 0, 5, v); }
    // Cutoffs: 13 bits, six high bits in the first byte, seven low in the second.
    unsigned GetAlCutoff0() const { return Cutoff(0); }
    int SetAlCutoff0(unsigned v) { return SetCutoff(0, v); }
    unsigned GetAlCutoff1() const { return Cutoff(1); }
    int SetAlCutoff1(unsigned v) { return SetCutoff(1, v); }
    unsigned GetAlCutoff2() const { return Cutoff(2); }
    int SetAlCutoff2(unsigned v) { return SetCutoff(2, v); }
    unsigned GetAlCutoff3() const { return Cutoff(3); }
    int SetAlCutoff3(unsigned v) { return SetCutoff(3, v); }
    unsigned GetAlCutoff4() const { return Cutoff(4); }
    int SetAlCutoff4(unsigned v) { return SetCutoff(4, v); }
    unsigned GetAlFilterAttackRate() const { return Bits(kAlOffset + 12, 0, 5); }
    int SetAlFilterAttackRate(unsigned v) { return SetBits(kAlOffset + 12, 0, 5, v); }
    unsigned GetAlFilterDecayRate() const { return Bits(kAlOffset + 13, 0, 5); }
    int SetAlFilterDecayRate(unsigned v) { return SetBits(kAlOffset + 13, 0, 5, v); }
    unsigned GetAlFilterSustainRate() const { return Bits(kAlOffset + 14, 0, 5); }
    int SetAlFilterSustainRate(unsigned v) { return SetBits(kAlOffset + 14, 0, 5, v); }
    unsigned GetAlFilterReleaseRate() const { return Bits(kAlOffset + 15, 0, 5); }
    int SetAlFilterReleaseRate(unsigned v) { return SetBits(kAlOffset + 15, 0, 5, v); }
    // 0 = LFO off.
    unsigned GetAlLfoDepth() const { return Bits(kAlOffset + 16, 4, 3); }
    int SetAlLfoDepth(unsigned v) { return SetBits(kAlOffset + 16, 4, 3, v); }
    // 0 triangle, 1 sample and hold.
    unsigned GetAlLfoMode() const { return Bits(kAlOffset + 16, 3, 1); }
    int SetAlLfoMode(unsigned v) { return SetBits(kAlOffset + 16, 3, 1, v); }
    unsigned GetAlLfoFreq() const { return Bits(kAlOffset + 16, 0, 3); }
    int SetAlLfoFreq(unsigned v) { return SetBits(kAlOffset + 16, 0, 3, v); }
    // Fixed frequency of operators 1 to 4: on flag, block, and a 10-bit
    // number (three high bits in the first byte, seven low in the second).
    unsigned GetAlFixedFreqOn1() const { return Bits(FixedByte(1), 6, 1); }
    int SetAlFixedFreqOn1(unsigned v) { return SetBits(FixedByte(1), 6, 1, v); }
    unsigned GetAlFixedFreqOn2() const { return Bits(FixedByte(2), 6, 1); }
    int SetAlFixedFreqOn2(unsigned v) { return SetBits(FixedByte(2), 6, 1, v); }
    unsigned GetAlFixedFreqOn3() const { return Bits(FixedByte(3), 6, 1); }
    int SetAlFixedFreqOn3(unsigned v) { return SetBits(FixedByte(3), 6, 1, v); }
    unsigned GetAlFixedFreqOn4() const { return Bits(FixedByte(4), 6, 1); }
    int SetAlFixedFreqOn4(unsigned v) { return SetBits(FixedByte(4), 6, 1, v); }
    unsigned GetAlFixedBlock1() const { return Bits(FixedByte(1), 3, 3); }
    int SetAlFixedBlock1(unsigned v) { return SetBits(FixedByte(1), 3, 3, v); }
    unsigned GetAlFixedBlock2() const { return Bits(FixedByte(2), 3, 3); }
    int SetAlFixedBlock2(unsigned v) { return SetBits(FixedByte(2), 3, 3, v); }
    unsigned GetAlFixedBlock3() const { return Bits(FixedByte(3), 3, 3); }
    int SetAlFixedBlock3(unsigned v) { return SetBits(FixedByte(3), 3, 3, v); }
    unsigned GetAlFixedBlock4() const { return Bits(FixedByte(4), 3, 3); }
    int SetAlFixedBlock4(unsigned v) { return SetBits(FixedByte(4), 3, 3, v); }
    unsigned GetAlFixedFnum1() const { return Split(FixedByte(1), 3); }
    int SetAlFixedFnum1(unsigned v) { return SetSplit(FixedByte(1), 3, v); }
    unsigned GetAlFixedFnum2() const { return Split(FixedByte(2), 3); }
    int SetAlFixedFnum2(unsigned v) { return SetSplit(FixedByte(2), 3, v); }
    unsigned GetAlFixedFnum3() const { return Split(FixedByte(3), 3); }
    int SetAlFixedFnum3(unsigned v) { return SetSplit(FixedByte(3), 3, v); }
    unsigned GetAlFixedFnum4() const { return Split(FixedByte(4), 3); }
    int SetAlFixedFnum4(unsigned v) { return SetSplit(FixedByte(4), 3, v); }
    unsigned GetAlLfoReset() const { return Bits(kAlOffset + 25, 6, 1); }
    int SetAlLfoReset(unsigned v) { return SetBits(kAlOffset + 25, 6, 1, v); }
    unsigned GetAlKeyFollow() const { return Bits(kAlOffset + 26, 0, 1); }
    int SetAlKeyFollow(unsigned v) { return SetBits(kAlOffset + 26, 0, 1, v); }

    // ---- Classes by bank ----
    // Preset (GM) voices are neither edited nor sent to the device.
    bool IsPresetVoice() const;
    // User voices are the ones saved by default and sent by the editors. One
    // case depends on the chip mode and contents class: this form asks the
    // application, the other takes them.
    bool IsUserVoice() const;
    bool IsUserVoice(ChipMode zrMode, ContentsClass contentsClass) const;
    bool IsDrumVoice() const;

    // ---- Comparisons ----
    bool IsSameHeader(const CVoiceItem& other) const;
    // The same sound whatever the identity, name and wave name.
    bool IsSameSound(const CVoiceItem& other) const;
    // Every parameter, wave and the name, but not the kind or the AL flag.
    bool IsSameContents(const CVoiceItem& other) const;
    // IsSameContents against a freshly reset voice.
    bool IsDefault() const;

    // 7-bit halves of the split fields.
    static unsigned Low7Bits(unsigned v) { return v & 0x7F; }
    static unsigned High7Bits(unsigned v) { return (v >> 7) & 0x7F; }

private:
    unsigned Bits(uint32_t offset, int shift, int width) const
    {
        return (m_image[offset] >> shift) & ((1u << width) - 1);
    }
    int SetBits(uint32_t offset, int shift, int width, unsigned v)
    {
        const unsigned mask = ((1u << width) - 1) << shift;
        m_image[offset] = static_cast<uint8_t>((m_image[offset] & ~mask) | ((v << shift) & mask));
        return 1;
    }
    unsigned Word16(uint32_t offset) const { return (m_image[offset] << 8) | m_image[offset + 1]; }
    int SetWord16(uint32_t offset, unsigned v)
    {
        m_image[offset] = static_cast<uint8_t>(v >> 8);
        m_image[offset + 1] = static_cast<uint8_t>(v);
        return 1;
    }
    // A split field: `highBits` bits in the first byte, seven in the second.
    unsigned Split(uint32_t offset, int highBits) const
    {
        return (Bits(offset, 0, highBits) << 7) | Bits(offset + 1, 0, 7);
    }
    int SetSplit(uint32_t offset, int highBits, unsigned v)
    {
        SetBits(offset, 0, highBits, High7Bits(v));
        return SetBits(offset + 1, 0, 7, Low7Bits(v));
    }
    unsigned Cutoff(int i) const { return Split(kAlOffset + 2 + 2 * i, 6); }
    int SetCutoff(int i, unsigned v) { return SetSplit(kAlOffset + 2 + 2 * i, 6, v); }
    static uint32_t FixedByte(int op) { return kAlOffset + 17 + 2 * static_cast<uint32_t>(op - 1); }
    static uint32_t Op(int op, int byte) { return kFmOffset + 3 + GetOperatorOffset(op) + byte; }

    // The default voice built through the setters, which Reset copies.
    struct BuildDefault {};
    explicit CVoiceItem(BuildDefault);

    void ResetOperator(int op);
    bool SameUsedFm(const CVoiceItem& other) const;
    bool SamePcmBlock(const CVoiceItem& other) const;
    // Replaces the wave record by a new zeroed one of 20 + samples bytes.
    uint8_t* NewWaveRecord(uint32_t samples);
    void FreeWaveRecord();
    uint8_t* EnsureWaveRecord();
    void SyncWaveFormat();

    uint8_t m_image[kImageSize];
    uint8_t* m_waveRecord = nullptr;
    uint32_t m_waveRecordSize = 0;
    mutable char m_nameCopy[17];
    mutable char m_waveNameCopy[17];
};
