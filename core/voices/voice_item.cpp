/*
 * Holds one voice as a fixed byte image, with header, FM, PCM and AL blocks, plus an optional wave
 * record on the heap. Field setters change bits of the image in place, and block setters copy
 * bytes and then force certain fields, so a copied voice can differ from its source. The voice
 * owns its wave record: a replacement is built completely before the old one is freed, which
 * allows a source inside the same voice and leaves the old record intact if allocation fails. The
 * comparisons differ in whether they look only at what sounds or at all blocks and the name.
 */
#include "core/voices/voice_item.h"

#include "core/services/errors.h"
#include "core/services/modes.h"

#include <cstdlib>
#include <cstring>

namespace {

// SetAlParams enforces these two bounds; the upper one is also the default of all five cutoffs.
constexpr unsigned kMinCutoff = 8;
constexpr unsigned kMaxCutoff = 8184;
constexpr unsigned kDefaultFnum = 714;
constexpr unsigned kDefaultBlock = 3;
constexpr uint32_t kNameSize = 16;
constexpr uint32_t kNameOffset = 8;
constexpr uint32_t kWaveNameOffset = 4;
// A packed record has no format byte: three leading bytes and the 16-byte name make 19, and the
// samples follow.
constexpr uint32_t kPackedWaveHeaderSize = 19;

// Copies at most 16 bytes of a text into a zero-filled 16-byte field.
void CopyName(uint8_t* field, const char* text)
{
    // A text of 16 or more characters fills the field without a terminator, so the name getters
    // append one in their own buffer. A null text leaves the field blank.
    std::memset(field, 0, kNameSize);
    if (!text) return;
    for (uint32_t i = 0; i < kNameSize && text[i]; ++i) field[i] = static_cast<uint8_t>(text[i]);
}

// Samples a record claims (its length field minus 17), cut to what `size`
// bytes after a header of `headerSize` really hold.
uint32_t ClaimedSamples(const uint8_t* record, size_t size, size_t headerSize)
{
    if (size < 3) return 0;
    const uint32_t length = (static_cast<uint32_t>(record[1]) << 8) | record[2];
    // Both tests also keep the unsigned subtractions below from wrapping.
    if (length <= CVoiceItem::kWaveLengthBase || size <= headerSize) return 0;
    uint32_t samples = length - CVoiceItem::kWaveLengthBase;
    // For example, a packed record of 69 bytes with a length field of 117 claims 100 samples but
    // holds 69 - 19 = 50, so the answer is 50.
    if (samples > size - headerSize) samples = static_cast<uint32_t>(size - headerSize);
    return samples;
}

} // namespace

CVoiceItem::CVoiceItem()
{
    // Reset frees the wave record before anything else, so m_waveRecord must already be null here.
    Reset();
}

CVoiceItem::~CVoiceItem()
{
    FreeWaveRecord();
}

// Every voice resets to the same image, so it is built through the setters
// once and copied: a document resets the 512 voices of its assign map
// whenever it is made or emptied.
void CVoiceItem::Reset()
{
    // The tagged constructor is needed because the plain one calls Reset and would re-enter the
    // initialization of this static.
    static const CVoiceItem defaults{BuildDefault{}};
    FreeWaveRecord();
    std::memcpy(m_image, defaults.m_image, sizeof m_image);
    std::memset(m_nameCopy, 0, sizeof m_nameCopy);
    std::memset(m_waveNameCopy, 0, sizeof m_waveNameCopy);
}

CVoiceItem::CVoiceItem(BuildDefault)
{
    // The setters below write single fields, so whatever they leave out keeps the zero given here.
    std::memset(m_image, 0, sizeof m_image);
    std::memset(m_nameCopy, 0, sizeof m_nameCopy);
    std::memset(m_waveNameCopy, 0, sizeof m_waveNameCopy);

    // Writes the type code too, which the cleared image does not have yet.
    SetKind(0);
    SetBasicOctave(1);
    SetLfo(1);
    SetPanpot(15);
    SetDrumKey(60);
    for (int op = 1; op <= 4; ++op) {
        SetMultiple(op, 1);
        SetAttackRate(op, 15);
        SetSustainRate(op, 5);
        SetReleaseRate(op, 15);
        SetVibratoEnable(op, 1);
    }

    SetPcmLfo(1);
    SetPcmPanpot(15);
    SetPcmAttackRate(15);
    SetPcmSustainRate(5);
    SetPcmReleaseRate(15);
    SetPcmKeyScaleRate(0);
    SetPcmKeyScaleLevel(0);
    SetPcmVibratoEnable(1);

    FreeWaveRecord();

    for (int i = 0; i < 5; ++i) SetCutoff(i, kMaxCutoff);
    SetAlFilterAttackRate(0);
    SetAlFilterDecayRate(0);
    SetAlFilterSustainRate(0);
    SetAlFilterReleaseRate(0);
    for (int op = 1; op <= 4; ++op) {
        SetSplit(FixedByte(op), 3, kDefaultFnum);
        SetBits(FixedByte(op), 3, 3, kDefaultBlock);
    }
    SetAlLfoReset(1);
    SetAlKeyFollow(1);

    // Exactly 16 characters, so it fills the name field with no terminator.
    SetName("ToolDefaultVoice");
}

// Makes a deep copy, but not always a byte-identical one: the FM and PCM setters force the basic
// octave, the EG reset bits of the operators in use and the PCM key scaling. A wave record is
// copied only from a source of kind 1. It goes last because SetWaveRecord matches its format bits
// to this voice's GetWaveFormat.
void CVoiceItem::Assign(const CVoiceItem& source)
{
    if (&source == this) return;
    SetHeader(source.GetHeader());
    SetFmParams(source.GetFmParams());
    SetPcmParams(source.GetPcmParams());
    SetAlParams(source.GetAlParams());
    if (source.GetKind() == 1)
        SetWaveRecord(source.GetWaveRecord(), source.GetWaveRecordSize());
    else
        SetWaveRecord(nullptr, 0);
}

// ---- Whole blocks ----

int CVoiceItem::SetHeader(const uint8_t* bytes)
{
    // The bytes are taken as they come; the type code is not recomputed from the kind and AL flag.
    std::memmove(m_image, bytes, kHeaderSize);
    return 1;
}

uint32_t CVoiceItem::GetFmParamsSize() const
{
    // A two-operator voice uses the three leading bytes and two operator blocks. SameUsedFm
    // compares only this many bytes, so the unused operators cannot make two voices differ.
    return GetOperatorCount() == 2 ? 3 + 2 * kOperatorSize : kFmSize;
}

void CVoiceItem::ResetOperator(int op)
{
    SetMultiple(op, 1);
    SetAttackRate(op, 15);
    SetSustainRate(op, 5);
    SetReleaseRate(op, 15);
    SetAmDepth(op, 0);
    SetVibratoDepth(op, 0);
    SetVibratoEnable(op, 1);
}

int CVoiceItem::SetFmParams(const uint8_t* bytes)
{
    std::memmove(m_image + kFmOffset, bytes, kFmSize);
    SetBasicOctave(1);
    // The count is read after the copy, so it is that of the new block.
    const int count = GetOperatorCount();
    for (int op = 1; op <= count; ++op) SetEgReset(op, 0);
    // Operators 3 and 4 are unused here, and whatever the source held in the fields ResetOperator
    // covers goes back to defaults; their other fields stay as copied.
    if (count == 2) {
        ResetOperator(3);
        ResetOperator(4);
    }
    return 1;
}

int CVoiceItem::SetPcmParams(const uint8_t* bytes)
{
    std::memmove(m_image + kPcmOffset, bytes, kPcmSize);
    SetPcmKeyScaleRate(0);
    SetPcmKeyScaleLevel(0);
    return 1;
}

int CVoiceItem::SetPcmParams14(const uint8_t* bytes)
{
    // The source may lie in this voice's own PCM block, and the spreading below would overwrite
    // bytes still to be read, so it works from a copy.
    uint8_t old[kPcm14Size];
    std::memcpy(old, bytes, kPcm14Size);
    std::memcpy(m_image + kPcmOffset, old, 9);
    // Bytes 9 to 12 of the short form land at 11 to 14 and byte 13 at 15. Bytes 9 and 10 of the
    // block have no counterpart and keep their earlier values.
    std::memcpy(m_image + kPcmOffset + 11, old + 9, 4);
    m_image[kPcmOffset + 15] = old[13];
    return 1;
}

int CVoiceItem::SetAlParams(const uint8_t* bytes)
{
    std::memmove(m_image + kAlOffset, bytes, kAlSize);
    // A cutoff of 3 becomes 8 and one of 8190 becomes 8184. With the AL flag off the bytes stay as
    // given, so callers set the flag before the block.
    if (IsAL()) {
        for (int i = 0; i < 5; ++i) {
            const unsigned fc = Cutoff(i);
            if (fc < kMinCutoff) SetCutoff(i, kMinCutoff);
            if (fc > kMaxCutoff) SetCutoff(i, kMaxCutoff);
        }
    }
    return 1;
}

uint8_t* CVoiceItem::GetOperatorParams(int op)
{
    // Operators are numbered from 1. The pointer leads into the image itself, so writes through it
    // change the voice without the adjustments of the setters.
    return m_image + Op(op, 0);
}

const uint8_t* CVoiceItem::GetOperatorParams(int op) const
{
    return m_image + Op(op, 0);
}

int CVoiceItem::SetOperatorParams(int op, const uint8_t* bytes)
{
    std::memmove(m_image + Op(op, 0), bytes, kOperatorSize);
    // A block copied from operator 1 into operator 2 loses its feedback here; operators 1 and 3
    // keep theirs.
    if (op == 2 || op == 4) SetFeedback(op, 0);
    return 1;
}

// ---- Wave record ----

void CVoiceItem::FreeWaveRecord()
{
    std::free(m_waveRecord);
    // Null pointer and zero size go together, which makes a second call harmless. The name buffer
    // is emptied too, so a pointer from an earlier GetWaveName reads as an empty text.
    m_waveRecord = nullptr;
    m_waveRecordSize = 0;
    m_waveNameCopy[0] = '\0';
}

uint8_t* CVoiceItem::NewWaveRecord(uint32_t samples)
{
    // Zero-filled, so header bytes a caller does not write read as 0. The block must be released
    // with std::free, as FreeWaveRecord does.
    auto* record = static_cast<uint8_t*>(std::calloc(kWaveHeaderSize + samples, 1));
    if (!record) throw sq::kErrNoMemory;
    return record;
}

uint8_t* CVoiceItem::EnsureWaveRecord()
{
    if (!m_waveRecord) {
        // A record with a header and no samples; its length field is 0, so GetWaveDataSize answers
        // 0.
        m_waveRecord = NewWaveRecord(0);
        m_waveRecordSize = kWaveHeaderSize;
    }
    return m_waveRecord;
}

void CVoiceItem::SyncWaveFormat()
{
    // Only the low two bits of the byte are the format; the other six are preserved.
    if (m_waveRecord && (m_waveRecord[3] & 3) != GetWaveFormat())
        m_waveRecord[3] = static_cast<uint8_t>((m_waveRecord[3] & ~3u) | GetWaveFormat());
}

int CVoiceItem::SetWaveRecord(const uint8_t* record, size_t size)
{
    // The new record is built before the old one is freed: the source may be
    // this voice's own record.
    const uint32_t samples = record ? ClaimedSamples(record, size, kWaveHeaderSize) : 0;
    // A null, too short or sampleless source removes the current record, and this counts as
    // success.
    if (samples == 0) {
        FreeWaveRecord();
        return 1;
    }
    uint8_t* copy = NewWaveRecord(samples);
    // ClaimedSamples has limited the count to what the source holds, so this does not read past
    // its end.
    std::memcpy(copy, record, kWaveHeaderSize + samples);
    // A record that claimed more than it held keeps what it holds.
    const uint32_t length = samples + kWaveLengthBase;
    copy[1] = static_cast<uint8_t>(length >> 8);
    copy[2] = static_cast<uint8_t>(length);
    FreeWaveRecord();
    m_waveRecord = copy;
    m_waveRecordSize = kWaveHeaderSize + samples;
    SyncWaveFormat();
    return 1;
}

int CVoiceItem::SetWaveRecordPacked(const uint8_t* record, size_t size)
{
    const uint32_t samples = record ? ClaimedSamples(record, size, kPackedWaveHeaderSize) : 0;
    if (samples == 0) {
        FreeWaveRecord();
        return 1;
    }
    uint8_t* copy = NewWaveRecord(samples);
    std::memcpy(copy, record, 3);
    const uint32_t length = samples + kWaveLengthBase;
    copy[1] = static_cast<uint8_t>(length >> 8);
    copy[2] = static_cast<uint8_t>(length);
    copy[3] = 0;
    // The name moves from offset 3 to offset 4 to make room for the format byte, set to 0 above.
    std::memcpy(copy + kWaveNameOffset, record + 3, kNameSize);
    std::memcpy(copy + kWaveHeaderSize, record + kPackedWaveHeaderSize, samples);
    FreeWaveRecord();
    m_waveRecord = copy;
    m_waveRecordSize = kWaveHeaderSize + samples;
    return 1;
}

int CVoiceItem::SetWaveNo(unsigned n)
{
    uint8_t* r = EnsureWaveRecord();
    // Only seven bits are stored and the top bit of the byte is kept: 200 is stored as 72.
    r[0] = static_cast<uint8_t>((r[0] & 0x80) | (n & 0x7F));
    return 1;
}

unsigned CVoiceItem::GetWaveNo() const
{
    return m_waveRecord ? m_waveRecord[0] & 0x7Fu : 0;
}

// Changes the length field alone, without resizing the block; GetWaveDataSize therefore trusts the
// field only up to the bytes held.
int CVoiceItem::SetWaveRecordLength(unsigned length)
{
    uint8_t* r = EnsureWaveRecord();
    r[1] = static_cast<uint8_t>(length >> 8);
    r[2] = static_cast<uint8_t>(length);
    return 1;
}

unsigned CVoiceItem::GetWaveRecordLength() const
{
    return m_waveRecord ? (static_cast<unsigned>(m_waveRecord[1]) << 8) | m_waveRecord[2] : 0;
}

uint32_t CVoiceItem::GetWaveDataSize() const
{
    const unsigned length = GetWaveRecordLength();
    if (length <= kWaveLengthBase) return 0;
    // Without a record the length is 0 and the method has already returned, so the size here
    // includes at least a header and the subtraction cannot wrap.
    const uint32_t held = m_waveRecordSize - kWaveHeaderSize;
    const uint32_t claimed = length - kWaveLengthBase;
    return claimed < held ? claimed : held;
}

int CVoiceItem::SetWaveRecordFormat(unsigned format)
{
    uint8_t* r = EnsureWaveRecord();
    r[3] = static_cast<uint8_t>((r[3] & ~3u) | (format & 3));
    return 1;
}

unsigned CVoiceItem::GetWaveRecordFormat() const
{
    return m_waveRecord ? m_waveRecord[3] & 3u : 0;
}

int CVoiceItem::SetWaveName(const char* text)
{
    // A null text leaves the record alone and creates none, unlike an empty text, which blanks the
    // name.
    if (!text) return 1;
    CopyName(EnsureWaveRecord() + kWaveNameOffset, text);
    return 1;
}

const char* CVoiceItem::GetWaveName() const
{
    if (!m_waveRecord) return nullptr;
    // The text lives in a buffer of this voice: the next call overwrites it, and freeing the
    // record empties it. Callers that keep the name must copy it.
    std::memcpy(m_waveNameCopy, m_waveRecord + kWaveNameOffset, kNameSize);
    m_waveNameCopy[kNameSize] = '\0';
    return m_waveNameCopy;
}

int CVoiceItem::SetWaveData(const uint8_t* data, uint32_t length)
{
    // Longer data is cut without an error.
    if (length > kMaxWaveData) length = kMaxWaveData;
    // A fresh block each time, filled before the old one goes: the samples
    // may come from this voice's own record.
    uint8_t* record = NewWaveRecord(length);
    // The number, format bits and name carry over from the old record; without one they stay zero.
    // The length is rewritten below, 100 samples giving 100 + 17 = 117.
    if (m_waveRecord) std::memcpy(record, m_waveRecord, kWaveHeaderSize);
    if (length) std::memcpy(record + kWaveHeaderSize, data, length);
    const uint32_t field = length + kWaveLengthBase;
    record[1] = static_cast<uint8_t>(field >> 8);
    record[2] = static_cast<uint8_t>(field);
    FreeWaveRecord();
    m_waveRecord = record;
    m_waveRecordSize = kWaveHeaderSize + length;
    return 1;
}

// ---- Identity ----

unsigned CVoiceItem::GetVoiceNo() const
{
    return (static_cast<unsigned>(m_image[0]) << 8) | m_image[1];
}

int CVoiceItem::SetVoiceNo(unsigned n)
{
    return SetWord16(0, n);
}

int CVoiceItem::SetVoiceNoHigh(unsigned n)
{
    m_image[0] = static_cast<uint8_t>(n);
    return 1;
}

int CVoiceItem::SetVoiceNoLow(unsigned n)
{
    m_image[1] = static_cast<uint8_t>(n);
    return 1;
}

int CVoiceItem::SetTypeCode(unsigned code)
{
    // A direct write that lasts until the next SetKind or SetAL, as both derive the code anew.
    m_image[2] = static_cast<uint8_t>(code);
    return 1;
}

int CVoiceItem::SetKind(unsigned kind)
{
    // The bit has to be written first, because UpdateTypeCode reads the kind back from the image.
    SetBits(7, 0, 1, kind);
    UpdateTypeCode();
    return 1;
}

int CVoiceItem::SetAL(unsigned on)
{
    SetBits(7, 1, 1, on);
    UpdateTypeCode();
    return 1;
}

void CVoiceItem::UpdateTypeCode()
{
    unsigned code = GetKind() == 1 ? kTypePcm : kTypeFm;
    if (IsAL()) code += kTypeAlAddition;
    m_image[2] = static_cast<uint8_t>(code);
}

bool CVoiceItem::IsTypeCodeValid() const
{
    return GetTypeCode() == (GetKind() == 1 ? kTypePcm : kTypeFm);
}

int CVoiceItem::SetName(const char* text)
{
    CopyName(m_image + kNameOffset, text);
    return 1;
}

const char* CVoiceItem::GetName() const
{
    std::memcpy(m_nameCopy, m_image + kNameOffset, kNameSize);
    m_nameCopy[kNameSize] = '\0';
    return m_nameCopy;
}

// ---- Fixed parameters ----

int CVoiceItem::SetBasicOctave(unsigned)
{
    // The argument is ignored: this field is fixed at 1, as the two PCM key scale fields below are
    // fixed at 0.
    return SetBits(kFmOffset + 1, 0, 2, 1);
}

int CVoiceItem::SetPcmKeyScaleRate(unsigned)
{
    return SetBits(kPcmOffset + 4, 0, 1, 0);
}

int CVoiceItem::SetPcmKeyScaleLevel(unsigned)
{
    return SetBits(kPcmOffset + 7, 0, 2, 0);
}

int CVoiceItem::SetEgResetAll(unsigned v)
{
    // Covers all four operators even in a two-operator voice, whereas SetFmParams clears the bit
    // only for those in use.
    for (int op = 1; op <= 4; ++op) SetEgReset(op, v);
    return 1;
}

// ---- Classes by bank ----

bool CVoiceItem::IsPresetVoice() const
{
    const unsigned msb = GetBankMSB(), lsb = GetBankLSB();
    if (msb == 0) return true;
    if (msb == 124 && lsb == 10) return true;
    if (msb == 125 && lsb == 0 && GetProgram() == 10) return true;
    return false;
}

bool CVoiceItem::IsUserVoice(ChipMode zrMode, ContentsClass contentsClass) const
{
    // Presets are ruled out first, so the tests below no longer see bank 0, 124/10 or program 10
    // of 125/0. Some voices are neither: 124/0 is not a preset and is not a user voice.
    if (IsPresetVoice()) return false;
    const unsigned msb = GetBankMSB(), lsb = GetBankLSB();
    if (msb == 124) return lsb != 0;
    if (msb == 125) {
        if (lsb != 0) return true;
        const unsigned program = GetProgram();
        if (program == 0) return false;
        // In bank 125/0, program 0 is refused, program 1 depends on chip mode and contents class,
        // and the remaining programs count as user voices.
        if (program == 1) return zrMode != chip::kZr5 && (contentsClass == contents::kClass4 || contentsClass == contents::kClass6);
        return true;
    }
    return true;
}

bool CVoiceItem::IsDrumVoice() const
{
    const unsigned msb = GetBankMSB();
    if (msb == 125) return true;
    if (msb == 0) {
        const unsigned note = GetNote();
        // Bank 0 holds melody and drum voices alike, so the note decides: 0 means no drum, 60
        // means drum.
        return note >= 24 && note <= 84;
    }
    return false;
}

// ---- Comparisons ----

bool CVoiceItem::IsSameHeader(const CVoiceItem& other) const
{
    return std::memcmp(m_image, other.m_image, kHeaderSize) == 0;
}

bool CVoiceItem::SameUsedFm(const CVoiceItem& other) const
{
    const uint32_t size = GetFmParamsSize();
    return size == other.GetFmParamsSize()
        && std::memcmp(GetFmParams(), other.GetFmParams(), size) == 0;
}

// The RM flags, then 16 PCM bytes when either plays a ROM wave, else the
// first 15 (the wave number byte is left out).
bool CVoiceItem::SamePcmBlock(const CVoiceItem& other) const
{
    if (GetRomWave() != other.GetRomWave()) return false;
    const uint32_t n = (GetRomWave() || other.GetRomWave()) ? kPcmSize : kPcmSize - 1;
    return std::memcmp(GetPcmParams(), other.GetPcmParams(), n) == 0;
}

// Compares only what is heard: the AL block counts when the flag is on, and a voice of kind 0 is
// settled by its FM block alone. Name, bank and program play no part.
bool CVoiceItem::IsSameSound(const CVoiceItem& other) const
{
    if (IsAL() != other.IsAL()) return false;
    if (IsAL() && std::memcmp(GetAlParams(), other.GetAlParams(), kAlSize) != 0) return false;
    if (GetKind() != other.GetKind()) return false;
    if (GetKind() == 0) return SameUsedFm(other);

    if (!SamePcmBlock(other)) return false;
    // A ROM wave is identified within the PCM block, so any wave record the voices carry is
    // irrelevant.
    if (GetRomWave()) return true;
    if (m_waveRecordSize != other.m_waveRecordSize) return false;
    // Equal sizes of 0 mean neither voice has a record, and the pointers below would be null.
    if (m_waveRecordSize == 0) return true;
    // Compares bytes 1 to 3, length and format, and then the samples; the wave number at 0 and the
    // name from 4 on may differ.
    return std::memcmp(m_waveRecord + 1, other.m_waveRecord + 1, 3) == 0
        && std::memcmp(m_waveRecord + kWaveHeaderSize, other.m_waveRecord + kWaveHeaderSize,
                       m_waveRecordSize - kWaveHeaderSize) == 0;
}

bool CVoiceItem::IsSameContents(const CVoiceItem& other) const
{
    // Unlike IsSameSound, this compares the AL, FM and PCM blocks whatever the kind and AL flag
    // say.
    if (std::memcmp(GetAlParams(), other.GetAlParams(), kAlSize) != 0) return false;
    if (!SameUsedFm(other)) return false;
    if (!SamePcmBlock(other)) return false;
    if (!GetRomWave()) {
        if (m_waveRecordSize != other.m_waveRecordSize) return false;
        // Starts at byte 1, so the wave name counts here and only the byte with the wave number is
        // left out.
        if (m_waveRecordSize != 0
            && std::memcmp(m_waveRecord + 1, other.m_waveRecord + 1, m_waveRecordSize - 1) != 0)
            return false;
    }
    return std::memcmp(m_image + kNameOffset, other.m_image + kNameOffset, kNameSize) == 0;
}

bool CVoiceItem::IsDefault() const
{
    // A fresh voice has no wave record and carries the default name, so renaming a default voice
    // is enough to make this false.
    const CVoiceItem fresh;
    return IsSameContents(fresh);
}
