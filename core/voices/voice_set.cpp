/*
 * Keeps a list of voices keyed by bank MSB, bank LSB, program and note, along with user basic
 * waveforms and GV voices, and converts it to and from ".vz3" and ".vz5" images. Lookups walk the
 * list and answer the first match. The reads index the keys once and then pass each result to
 * PutVoice, which overwrites the voice found or appends a copy. Waves are matched to voices by
 * Wave ID, so voices must be in the set before the wave records are given out, and loop and end
 * points are adjusted after that. A ".vz3" image is applied chunk by chunk and can leave part of
 * its voices behind, while a ".vz5" image is parsed whole before the first voice is put.
 */
#include "core/voices/voice_set.h"

#include "core/services/app_services.h"
#include "core/chunks/byte_stream.h"
#include "core/chunks/chunk_buffer.h"
#include "core/services/errors.h"
#include "core/services/modes.h"
#include "core/chunks/named_block.h"
#include "core/chunks/orva_chunk.h"
#include "core/voices/pcm_voice_validator.h"
#include "core/voices/voice_library.h"
#include "core/voices/voice_set_file.h"
#include "core/services/wave_services.h"
#include "platform/file_bytes.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Chunk ids of the voices, the wave records and the user basic waveforms, in the order WriteVz3
// writes them. ReadVz3Image stops at a chunk with another id.
constexpr uint32_t kIdFMZ3 = sq::MakeChunkId('F', 'M', 'Z', '3');
constexpr uint32_t kIdWVZ3 = sq::MakeChunkId('W', 'V', 'Z', '3');
constexpr uint32_t kIdFWZ3 = sq::MakeChunkId('F', 'W', 'Z', '3');

// The old layout's wave record: number and length, then the name.
constexpr uint32_t kOldWaveHeaderSize = 19;
// Messages of the voice set reads.
constexpr int kMsgLoopAdjusted = msg::kLoopAdjusted;
constexpr int kMsgL1DrumSkipped = msg::kL1DrumSkipped;
constexpr int kMsgWaveSelectDropped = msg::kWaveSelectDropped;
constexpr int kMsgRateAdjusted = msg::kRateAdjusted;
constexpr int kMsgAlNoiseReplaced = msg::kAlNoiseReplaced;

// Notes 13 to 91, both included, are the keys that can be found in the drum set of MSB 125,
// program 0. A lookup of note 12 or 92 there answers null, so PutVoice appends.
constexpr unsigned kFirstDrumSetNote = 13;
constexpr unsigned kLastDrumSetNote = 91;

// What FindVoiceKey answers, kept for a read that puts hundreds of voices
// into the set: one walk over the set, then a lookup per voice instead of a
// walk per voice. A key maps to its first voice in the set's order, as
// FindVoiceKey finds it; voices the read appends are added as they come.
class CVoiceKeyIndex {
public:
    // `more`: how many voices the read may add.
    CVoiceKeyIndex(const CVoiceSet& set, std::size_t more)
        : m_byProgram(static_cast<std::size_t>(set.GetCount()) + more),
          m_byKey(static_cast<std::size_t>(set.GetCount()) + more)
    {
        CVoiceSetIter it(set);
        for (CVoiceItem* v = nullptr; it.Step(v);) Added(v);
    }
    CVoiceItem* Find(unsigned msb, unsigned lsb, unsigned program, unsigned note) const
    {
        // In bank 124 a program is one voice whatever its note: a voice stored as 124/2/5 with
        // note 60 is also found when note 0 is asked for.
        if (msb == 124) return m_byProgram.Find(Key(msb, lsb, program, 0));
        if (msb == 125 && program == 0 && (note < kFirstDrumSetNote || note > kLastDrumSetNote)) return nullptr;
        return m_byKey.Find(Key(msb, lsb, program, note));
    }
    void Added(CVoiceItem* v)
    {
        // The voice goes into both tables, since Find picks one by the bank asked for. The first
        // table takes note 0 as a placeholder, the same value Find uses for bank 124.
        m_byProgram.AddFirst(Key(v->GetBankMSB(), v->GetBankLSB(), v->GetProgram(), 0), v);
        m_byKey.AddFirst(Key(v->GetBankMSB(), v->GetBankLSB(), v->GetProgram(), v->GetNote()), v);
    }

private:
    // Keys to voices in one array (open addressing, linear probing, at most
    // half full): a read of the default voice set adds some 400 voices, and
    // a map node per key and voice cost more than the rest of the read.
    class CTable {
    public:
        explicit CTable(std::size_t most) { m_slots.resize(Capacity(most)); }
        CVoiceItem* Find(uint64_t key) const
        {
            // The search ends because the table is at most half full, so an empty slot is always
            // reached. The mask wraps the index round and needs a power of two as the size.
            for (std::size_t i = Home(key);; i = (i + 1) & (m_slots.size() - 1)) {
                const Slot& slot = m_slots[i];
                if (!slot.voice) return nullptr;
                if (slot.key == key) return slot.voice;
            }
        }
        // Keeps the voice a key already has.
        void AddFirst(uint64_t key, CVoiceItem* voice)
        {
            // Growing comes before the insertion that would pass half full: with 16 slots and 8
            // used, 2 * 9 is 18, so the ninth voice doubles the table first.
            if (2 * (m_used + 1) > m_slots.size()) Grow();
            for (std::size_t i = Home(key);; i = (i + 1) & (m_slots.size() - 1)) {
                Slot& slot = m_slots[i];
                if (slot.voice && slot.key == key) return;
                if (!slot.voice) {
                    slot = {key, voice};
                    ++m_used;
                    return;
                }
            }
        }

    private:
        struct Slot {
            uint64_t key = 0;
            // Null marks an empty slot. The key cannot do that, because 0 is the valid key of MSB
            // 0, LSB 0, program 0 and note 0.
            CVoiceItem* voice = nullptr;
        };
        static std::size_t Capacity(std::size_t most)
        {
            // The smallest power of two from 16 up that is at least twice `most`: 10 voices get 32
            // slots, 400 get 1024. With a true upper bound the table does not grow during the
            // read.
            std::size_t capacity = 16;
            while (capacity < 2 * most) capacity *= 2;
            return capacity;
        }
        std::size_t Home(uint64_t key) const
        {
            // Takes the product's bits from 32 up, which note, program and LSB all influence; the
            // lower bits do not depend on the LSB, so banks differing there would collide. The
            // mask then fits the value to the table.
            return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (m_slots.size() - 1);
        }
        void Grow()
        {
            // After the swap `m_slots` is the empty table of double size and `old` holds the
            // entries. They must be inserted afresh because a home slot depends on the table's
            // size.
            std::vector<Slot> old(m_slots.size() * 2);
            old.swap(m_slots);
            // AddFirst counts the voices again. The old table was at most half full, so the new
            // one ends at most a quarter full and the insertions cannot call Grow again.
            m_used = 0;
            for (const Slot& slot : old)
                if (slot.voice) AddFirst(slot.key, slot.voice);
        }
        std::vector<Slot> m_slots;
        std::size_t m_used = 0;
    };

    static uint64_t Key(uint64_t msb, uint64_t lsb, uint64_t program, uint64_t note)
    {
        // Four fields of 16 bits, so MSB 124, LSB 2, program 5, note 0 give 0x007C000200050000.
        // The masks keep a wider value from spilling into its neighbour's field.
        return (msb & 0xFFFF) << 48 | (lsb & 0xFFFF) << 32 | (program & 0xFFFF) << 16 | (note & 0xFFFF);
    }
    CTable m_byProgram;
    CTable m_byKey;
};

// What FindVoiceKey answers, for the ".vz3" reads: one walk over the set,
// then a lookup per voice read instead of a walk. The first voice of each
// key, where the key of bank 124 leaves the note out. A voice the read puts
// keeps its key (bank 124's note is not part of it) and a voice it adds
// comes last, so the index stays true through the read.
class CFirstVoiceOfKey {
public:
    // `more`: how many voices the read may add.
    CFirstVoiceOfKey(const CVoiceSet& set, std::size_t more)
    {
        // Reserves for the voices present plus the most the read can add, which avoids rehashing
        // while voices are put.
        m_first.reserve(static_cast<std::size_t>(set.GetCount()) + more);
        CVoiceSetIter it(set);
        for (CVoiceItem* v = nullptr; it.Step(v);) Added(v);
    }
    CVoiceItem* Find(unsigned msb, unsigned lsb, unsigned program, unsigned note) const
    {
        // The same drum set limits as FindVoiceKey. Bank 124 needs no case of its own here, since
        // Key leaves its note out.
        if (msb == 125 && program == 0 && (note < kFirstDrumSetNote || note > kLastDrumSetNote)) return nullptr;
        const auto found = m_first.find(Key(msb, lsb, program, note));
        return found == m_first.end() ? nullptr : found->second;
    }
    // Keeps the voice a key already has.
    void Added(CVoiceItem* v)
    {
        m_first.emplace(Key(v->GetBankMSB(), v->GetBankLSB(), v->GetProgram(), v->GetNote()), v);
    }

private:
    static uint32_t Key(unsigned msb, unsigned lsb, unsigned program, unsigned note)
    {
        // Four fields of 8 bits: MSB 125, LSB 0, program 1, note 36 give 0x7D000124. A value above
        // 255 would run into the next field.
        return (msb << 24) | (lsb << 16) | (program << 8) | (msb == 124 ? 0u : note);
    }
    std::unordered_map<uint32_t, CVoiceItem*> m_first;
};

// The three wave selects that play a user basic waveform. The number is also the slot in
// `m_basicWaves` that holds the waveform, which is how DropMissingBasicWaves uses it.
bool IsUserWaveSelect(unsigned ws) { return ws == 15 || ws == 23 || ws == 31; }

// Kind 1 is PCM and ROM wave 0 means the voice brings its own samples. Such voices are the ones
// whose wave numbers are counted, shared and merged.
bool IsRamPcm(const CVoiceItem& v) { return v.GetKind() == 1 && v.GetRomWave() == 0; }

bool HasRecord(const CVoiceItem& v) { return v.GetWaveRecord() != nullptr; }

// Samples held by `bytes` bytes of wave data in a format.
uint32_t SampleCount(unsigned format, uint32_t bytes) { return format == 0 ? bytes * 2 : bytes; }

// For the read modes that leave the image's basic waveforms unread: a select of 15, 23 or 31 would
// otherwise play whatever the set holds in that slot, or nothing.
void ClearUserWaveSelects(CVoiceItem& v)
{
    // Goes through all four operators whatever the algorithm uses, unlike DropMissingBasicWaves,
    // which stops at the voice's operator count.
    for (int op = 1; op <= 4; ++op)
        if (IsUserWaveSelect(v.GetWaveSelect(op))) v.SetWaveSelect(op, 0);
}

// Voice number, BO, the PCM key scaling and the type code as every written
// voice carries them.
void Normalise(CVoiceItem& v, unsigned index)
{
    // The writers hand in the set's own voice, so writing a file changes the set. The index is the
    // voice's place in the whole set, counting voices the write leaves out, so the numbers can
    // have gaps.
    v.SetVoiceNo(index);
    v.SetBasicOctave(1);
    v.SetPcmKeyScaleRate(0);
    v.SetPcmKeyScaleLevel(0);
    if (!v.IsTypeCodeValid()) v.UpdateTypeCode();
}

// Turns a failed allocation into the error code the rest of the code throws, so callers have one
// kind of memory error to deal with.
CVoiceItem* NewVoice()
{
    try {
        return new CVoiceItem;
    } catch (const std::bad_alloc&) {
        throw sq::kErrNoMemory;
    }
}

// The chunk's body is taken over by the chunk.
void WriteChunk(CByteStream& out, uint32_t id, const CByteStream& body)
{
    // Nothing is written for an empty body, so a set without basic waveforms gives an image
    // without that chunk.
    if (body.GetSize() == 0) return;
    sq::COrvaChunk chunk(id);
    chunk.SetDataCopy(body.GetData(), static_cast<uint32_t>(body.GetSize()));
    chunk.Write(out);
}

// A wave record image with a length field that matches its samples.
void WriteWaveRecord(CByteStream& out, const CVoiceItem& v)
{
    uint8_t header[CVoiceItem::kWaveHeaderSize];
    std::memcpy(header, v.GetWaveRecord(), sizeof header);
    const uint32_t samples = v.GetWaveDataSize();
    // The field counts the samples plus a base of 17: 1000 bytes of samples give 1017, stored high
    // byte first as 03 F9. ReadWaveChunk takes the same base off again. Only the local header is
    // changed, not the voice's record.
    const uint32_t length = samples + CVoiceItem::kWaveLengthBase;
    header[1] = static_cast<uint8_t>(length >> 8);
    header[2] = static_cast<uint8_t>(length);
    out.Write(header, sizeof header);
    if (samples) out.Write(v.GetWaveData(), samples);
}

uint16_t Word16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// One voice of an FM chunk: its header, then the FM block, or the PCM block
// of `pcmSize` bytes when the header says PCM. Answers whether it is PCM.
bool ReadVoiceRecord(CByteStream& in, CVoiceItem& voice, uint8_t (&block)[CVoiceItem::kFmSize], uint32_t pcmSize)
{
    uint8_t header[CVoiceItem::kHeaderSize];
    in.Read(header, sizeof header);
    // The header has to be set before the block is read, because the kind in it decides how many
    // bytes follow. Reading the wrong number would put every later record out of step.
    voice.SetHeader(header);
    if (!voice.IsTypeCodeValid()) voice.UpdateTypeCode();
    const bool pcm = voice.GetKind() == 1;
    // `block` has room for an FM block, so `pcmSize` must not be larger than that.
    in.Read(block, pcm ? pcmSize : CVoiceItem::kFmSize);
    return pcm;
}

} // namespace

// Rounds down to the grid 4125 + 375 * k with k from 0 to 117, which ends at 48000. For example
// 8000 gives k = 10 and 7875, and 44100 gives k = 106 and 43875. Rates up to 4125 pass unchanged.
uint32_t SnapToAllowedRate(uint32_t rate)
{
    if (rate <= 4125) return rate;
    uint32_t k = (rate - 4125) / 375;
    if (k > 117) k = 117;
    return 4125 + 375 * k;
}

// ---- CVoiceWaveAdjust ----

uint32_t CVoiceWaveAdjust::ScalePosition(uint32_t x) const
{
    // A count of 0 means no conversion is recorded, and the division below would fail on it.
    if (m_oldCount == 0 || m_newCount == 0 || x == 0) return 0;
    // Scales a position by the change in sample count: 3000 in a wave that went from 8000 to 7875
    // samples becomes 2953, rounded down. The product is formed in 64 bits so that it cannot
    // overflow.
    return static_cast<uint32_t>(static_cast<uint64_t>(x) * m_newCount / m_oldCount);
}

uint32_t CVoiceWaveAdjust::ScalePosition2(uint32_t x) const
{
    // Does for sampling rates what ScalePosition does for positions. If the wave went from rate
    // 8000 to 7875, a voice playing it at 4000 gets 3937 and so keeps its pitch relation to the
    // first voice.
    if (m_oldRate == 0 || m_newRate == 0 || x == 0) return 0;
    if (x == m_oldRate) return m_newRate;
    return static_cast<uint32_t>(static_cast<uint64_t>(x) * m_newRate / m_oldRate);
}

// ---- CVoiceSet ----

CVoiceSet::CVoiceSet()
{
    Reset(0);
}

CVoiceSet::~CVoiceSet()
{
    // The list holds plain pointers to voices made by NewVoice, so they are deleted here. The
    // basic waveforms go with their unique_ptr slots.
    DeleteVoices(false);
}

// Type 0 clears voices, basic waveforms and GV voices, type 2 removes the user voices and type 3
// the basic waveforms. Another value does nothing, and the answer is true in every case.
bool CVoiceSet::Reset(int type)
{
    switch (type) {
    case 0: {
        DeleteVoices(false);
        ResetBasicWaves();
        CGvVoiceRecord templ;
        templ.SetName("GV Voice");
        templ.SetFlags(CGvVoiceRecord::kFlagUsed, 0);
        // The GV lists are not emptied: their records are set again from one template, which
        // carries the default name and the used flag.
        m_gvVoices.Fill(kGvLists, kGvRecords, templ);
        break;
    }
    case 2:
        DeleteVoices(true);
        break;
    case 3:
        ResetBasicWaves();
        break;
    default:
        break;
    }
    return true;
}

void CVoiceSet::DeleteVoices(bool userOnly)
{
    if (!userOnly) {
        DeleteAllItems();
        return;
    }
    // The predicate frees the voice and answers true so that its pointer leaves the list as well.
    // The two must stay together: a freed voice that stayed listed would be a dangling pointer.
    RemoveItemsWhere([](CVoiceItem* v) {
        if (!v->IsUserVoice()) return false;
        delete v;
        return true;
    });
}

void CVoiceSet::ResetBasicWaves()
{
    for (auto& slot : m_basicWaves) slot.reset();
}

// ---- Keys ----

CVoiceItem* CVoiceSet::FindVoice(unsigned msb, unsigned lsb, unsigned program) const
{
    // The note plays no part here, so of several voices that differ by note the first in the set's
    // order is the answer.
    CVoiceSetIter it(*this);
    for (CVoiceItem* v = nullptr; it.Step(v);)
        if (v->GetBankMSB() == msb && v->GetBankLSB() == lsb && v->GetProgram() == program) return v;
    return nullptr;
}

CVoiceItem* CVoiceSet::FindVoiceKey(unsigned msb, unsigned lsb, unsigned program, unsigned note) const
{
    // Bank 124 ignores the note, and the drum set of program 0 has no key outside 13 to 91. The
    // two index classes and FindNotes follow these rules for their keys, so a change here has to
    // be made there too.
    if (msb == 124) return FindVoice(msb, lsb, program);
    if (msb == 125 && program == 0 && (note < kFirstDrumSetNote || note > kLastDrumSetNote)) return nullptr;
    CVoiceSetIter it(*this);
    for (CVoiceItem* v = nullptr; it.Step(v);)
        if (v->GetBankMSB() == msb && v->GetBankLSB() == lsb && v->GetProgram() == program && v->GetNote() == note)
            return v;
    return nullptr;
}

std::array<CVoiceItem*, 128> CVoiceSet::FindPrograms(unsigned msb, unsigned lsb) const
{
    // Answers 128 lookups with one walk. The program is tested against 128 before it is used as an
    // index, and a filled entry is left alone so that the first voice wins, as in FindVoice.
    std::array<CVoiceItem*, 128> found{};
    CVoiceSetIter it(*this);
    for (CVoiceItem* v = nullptr; it.Step(v);)
        if (v->GetBankMSB() == msb && v->GetBankLSB() == lsb && v->GetProgram() < 128 && !found[v->GetProgram()])
            found[v->GetProgram()] = v;
    return found;
}

std::array<CVoiceItem*, 128> CVoiceSet::FindNotes(unsigned msb, unsigned lsb, unsigned program) const
{
    std::array<CVoiceItem*, 128> found{};
    const bool drumSet = msb == 125 && program == 0;
    CVoiceSetIter it(*this);
    for (CVoiceItem* v = nullptr; it.Step(v);) {
        const unsigned note = v->GetNote();
        // The order of the tests matters: `note >= 128` must come before `found[note]`, which
        // would otherwise read past the array.
        if (v->GetBankMSB() != msb || v->GetBankLSB() != lsb || v->GetProgram() != program || note >= 128 || found[note])
            continue;
        if (drumSet && (note < kFirstDrumSetNote || note > kLastDrumSetNote)) continue;
        found[note] = v;
    }
    return found;
}

CVoiceItem* CVoiceSet::AddCopy(const CVoiceItem& voice, unsigned msb, unsigned lsb, unsigned program, const unsigned* note)
{
    // The smart pointer owns the copy until AddItem has taken it, so an exception on the way does
    // not leak the voice. Only then is it released to the set.
    std::unique_ptr<CVoiceItem> copy(NewVoice());
    copy->Assign(voice);
    // The key is set after Assign, which brings along the source's own key. With a null `note` the
    // source's note stays.
    copy->SetBankMSB(msb);
    copy->SetBankLSB(lsb);
    copy->SetProgram(program);
    if (note) copy->SetNote(*note);
    AddItem(copy.get());
    return copy.release();
}

CVoiceItem* CVoiceSet::PutVoice(CVoiceItem* found, const CVoiceItem& voice, unsigned msb, unsigned lsb, unsigned program,
                                const unsigned* note)
{
    // `found` must be the answer of a lookup for this same key in this set; null means the key is
    // free. Passing it in lets a caller with an index avoid another walk.
    if (!found) return AddCopy(voice, msb, lsb, program, note);
    // An existing voice is overwritten where it stands. Its address and its place in the order
    // stay the same, so pointers held by an index remain valid.
    found->Assign(voice);
    found->SetBankMSB(msb);
    found->SetBankLSB(lsb);
    found->SetProgram(program);
    if (note) found->SetNote(*note);
    return found;
}

int CVoiceSet::SetVoice(unsigned msb, unsigned lsb, unsigned program, const CVoiceItem& voice)
{
    // The voice is looked up without regard to note, and the null note lets it take the note that
    // `voice` carries.
    PutVoice(FindVoice(msb, lsb, program), voice, msb, lsb, program, nullptr);
    return 1;
}

int CVoiceSet::SetVoiceKey(unsigned msb, unsigned lsb, unsigned program, unsigned note, const CVoiceItem& voice)
{
    // In bank 124 the voice found may have another note than the one asked for; it is replaced and
    // takes the new note.
    PutVoice(FindVoiceKey(msb, lsb, program, note), voice, msb, lsb, program, &note);
    return 1;
}

// ---- User basic waveforms ----

CNamedBlock* CVoiceSet::GetBasicWave(int slot) const
{
    if (slot < 0 || slot >= kBasicWaveSlots) return nullptr;
    return m_basicWaves[slot].get();
}

int CVoiceSet::SetBasicWave(int slot, const CNamedBlock* block)
{
    if (slot < 0 || slot >= kBasicWaveSlots) return 0;
    // A null block clears the slot and counts as success. The answer 0 is kept for a slot outside
    // 0 to 31.
    if (!block) {
        m_basicWaves[slot].reset();
        return 1;
    }
    std::unique_ptr<CNamedBlock> copy;
    try {
        // The copy is complete before the slot gives up its old waveform, so running out of memory
        // leaves the slot as it was, and `block` may even be the slot's own waveform.
        copy = std::make_unique<CNamedBlock>(*block);
    } catch (const std::bad_alloc&) {
        throw sq::kErrNoMemory;
    }
    m_basicWaves[slot] = std::move(copy);
    return 1;
}

// ---- Wave numbers ----

bool CVoiceSet::IsWaveNoUsed(unsigned n) const
{
    CVoiceSetIter it(*this);
    for (CVoiceItem* v = nullptr; it.Step(v);)
        if (IsRamPcm(*v) && HasRecord(*v) && v->GetWaveNo() == n) return true;
    return false;
}

int CVoiceSet::CountWaveSharers(const CVoiceItem& voice) const
{
    if (!HasRecord(voice)) return 0;
    const unsigned n = voice.GetWaveNo();
    int count = 0;
    CVoiceSetIter it(*this);
    for (CVoiceItem* v = nullptr; it.Step(v);) {
        // Leaves out the voice itself by its key rather than its address, so `voice` may also be a
        // copy of one in the set.
        const bool sameKey = v->GetBankMSB() == voice.GetBankMSB() && v->GetBankLSB() == voice.GetBankLSB()
                             && v->GetProgram() == voice.GetProgram() && v->GetNote() == voice.GetNote();
        if (!sameKey && IsRamPcm(*v) && HasRecord(*v) && v->GetWaveNo() == n) ++count;
    }
    return count;
}

const char* CVoiceSet::GetWaveNameByNo(unsigned n) const
{
    CVoiceSetIter it(*this);
    for (CVoiceItem* v = nullptr; it.Step(v);)
        if (IsRamPcm(*v) && HasRecord(*v) && v->GetWaveNo() == n) return v->GetWaveName();
    return nullptr;
}

unsigned CVoiceSet::FindFreeWaveNo() const
{
    bool used[128] = {};
    CVoiceSetIter it(*this);
    // Numbers are folded to 7 bits before they are marked. With 0, 1 and 3 in use the answer is 2;
    // with all 128 in use it is 255, which is no wave number of this range.
    for (CVoiceItem* v = nullptr; it.Step(v);)
        if (IsRamPcm(*v) && HasRecord(*v)) used[v->GetWaveNo() & 0x7F] = true;
    for (unsigned n = 0; n < 128; ++n)
        if (!used[n]) return n;
    return 255;
}

CVoiceItem* CVoiceSet::FindPcmVoiceByWaveNo(unsigned n) const
{
    CVoiceSetIter it(*this);
    // Unlike IsWaveNoUsed, this also accepts a ROM-wave voice as long as it has a record.
    for (CVoiceItem* v = nullptr; it.Step(v);)
        if (v->GetKind() == 1 && HasRecord(*v) && v->GetWaveNo() == n) return v;
    return nullptr;
}

int CVoiceSet::MergeSameWaves(const CVoiceItem* voice)
{
    // Works in two steps: voices with identical samples first get one wave number, then the record
    // of `voice` is copied to the others under its number. The pointers collected here stay valid
    // because no voice is added or removed meanwhile.
    std::vector<CVoiceItem*> ram;
    {
        CVoiceSetIter it(*this);
        for (CVoiceItem* v = nullptr; it.Step(v);)
            if (IsRamPcm(*v) && HasRecord(*v)) ram.push_back(v);
    }
    // Every voice whose wave is the same as others' takes the lowest number
    // among them, as wave number and Wave ID. The voices that had the lowest
    // number already keep their Wave ID, unless a voice of another number
    // comes before the first of them in the set: meeting them, it gave them
    // the number as Wave ID too. (So one pass over the ordered pairs of
    // voices did it; the voices are grouped by their wave here, for a cost
    // of the set's waves rather than of the pairs.)
    struct Same {
        const CVoiceItem* first;  // the group's first voice, whose wave stands for it
        unsigned lowest;
        const CVoiceItem* firstLowest;  // the first voice of that number
    };
    std::vector<Same> groups;
    // SIZE_MAX marks a voice that belongs to no group, which is the case for a record without
    // samples.
    std::vector<std::size_t> groupOf(ram.size(), SIZE_MAX);
    std::unordered_multimap<uint64_t, std::size_t> byWave;
    for (std::size_t i = 0; i < ram.size(); ++i) {
        const CVoiceItem* v = ram[i];
        const uint32_t size = v->GetWaveDataSize();
        if (size == 0) continue;
        const uint8_t* data = v->GetWaveData();
        // The hash is seeded with the size and only narrows the search. Size and memcmp decide
        // whether two waves are the same, so different waves with an equal hash stay in separate
        // groups.
        uint64_t hash = 1469598103934665603ull ^ size;
        for (uint32_t k = 0; k < size; ++k) hash = (hash ^ data[k]) * 1099511628211ull;
        std::size_t g = SIZE_MAX;
        for (auto [at, end] = byWave.equal_range(hash); at != end; ++at) {
            const CVoiceItem* first = groups[at->second].first;
            if (first->GetWaveDataSize() == size && std::memcmp(first->GetWaveData(), data, size) == 0) {
                g = at->second;
                break;
            }
        }
        if (g == SIZE_MAX) {
            g = groups.size();
            groups.push_back({v, v->GetWaveNo(), v});
            byWave.emplace(hash, g);
        } else if (v->GetWaveNo() < groups[g].lowest) {
            groups[g].lowest = v->GetWaveNo();
            groups[g].firstLowest = v;
        }
        groupOf[i] = g;
    }
    // Example: identical waves numbered 5, 3, 7, 3 have lowest number 3. The voices with 5 and 7
    // take number and Wave ID 3, and since 5 came before the first 3, both voices with 3 get Wave
    // ID 3 as well.
    for (std::size_t i = 0; i < ram.size(); ++i) {
        if (groupOf[i] == SIZE_MAX) continue;
        const Same& same = groups[groupOf[i]];
        CVoiceItem* v = ram[i];
        if (v->GetWaveNo() != same.lowest) {
            v->SetWaveNo(same.lowest);
            v->SetWaveId(same.lowest);
        } else if (same.first != same.firstLowest) {
            v->SetWaveId(same.lowest);
        }
    }
    if (voice && IsRamPcm(*voice) && HasRecord(*voice)) {
        // Read after the merge, since `voice` may be in the set and have just been given a new
        // number.
        const unsigned n = voice->GetWaveNo();
        for (CVoiceItem* b : ram) {
            if (b == voice || b->GetWaveNo() != n) continue;
            // The sizes are compared first so that memcmp stays inside both records. The whole
            // record counts, so a difference in its header alone is enough to have it replaced.
            const bool same = b->GetWaveRecordSize() == voice->GetWaveRecordSize()
                              && std::memcmp(b->GetWaveRecord(), voice->GetWaveRecord(), voice->GetWaveRecordSize()) == 0;
            if (same) continue;
            b->SetWaveRecord(voice->GetWaveRecord(), voice->GetWaveRecordSize());
            b->SetWaveId(n);
        }
    }
    return 1;
}

CVoiceItem* CVoiceSet::FindVoiceUsingWaveSelect(unsigned ws, const CVoiceItem* current) const
{
    CVoiceSetIter it(*this);
    for (CVoiceItem* v = nullptr; it.Step(v);) {
        if (v->GetKind() != 0) continue;
        // `current` stands for a changed state of the stored voice with the same header. An
        // operator of that voice counts only when both select `ws`: if the set has 15 on operator
        // 2 and `current` has 0 there, it is passed over.
        const bool isCurrent = current && v->IsSameHeader(*current);
        for (int op = 1; op <= v->GetOperatorCount(); ++op) {
            if (v->GetWaveSelect(op) != ws) continue;
            if (isCurrent && current->GetWaveSelect(op) != ws) continue;
            return v;
        }
    }
    return nullptr;
}

int CVoiceSet::DropMissingBasicWaves()
{
    // Only these three slots can be missed by a voice, so with all of them filled the walk is not
    // needed.
    if (m_basicWaves[15] && m_basicWaves[23] && m_basicWaves[31]) return 1;
    bool changed = false;
    CVoiceSetIter it(*this);
    for (CVoiceItem* v = nullptr; it.Step(v);) {
        if (v->GetKind() != 0 || !v->IsUserVoice()) continue;
        for (int op = 1; op <= v->GetOperatorCount(); ++op) {
            const unsigned ws = v->GetWaveSelect(op);
            if (IsUserWaveSelect(ws) && !m_basicWaves[ws]) {
                v->SetWaveSelect(op, 0);
                changed = true;
            }
        }
    }
    // One message after the walk, however many operators were changed.
    if (changed) AppMessageBox(kMsgWaveSelectDropped);
    return 1;
}

// ---- Rate change ----

int CVoiceSet::ResampleVoiceWave(CVoiceItem& voice)
{
    // Answers 1 at once when the rate is already allowed, so a voice without samples fails only if
    // its rate would have to change. Until the new samples are set at the end, a failure leaves
    // the voice as it was.
    const uint32_t r0 = voice.GetSamplingRate();
    const uint32_t r1 = SnapToAllowedRate(r0);
    if (r1 == r0) return 1;
    const uint8_t* data = voice.GetWaveData();
    const uint32_t size = voice.GetWaveDataSize();
    const unsigned format = voice.GetWaveFormat();
    if (!data || size == 0) return 0;
    try {
        // The wave as a 16-bit image at its own rate.
        std::unique_ptr<IWaveFileReader> reader = WaveServices().CreateWaveFileReader();
        if (!reader) return 0;
        reader->SetSourceImage(data, size, static_cast<int>(format));
        if (!reader->ConvertToAiff(r0)) return 0;
        const uint8_t* image = reader->GetChannelData(0);
        const uint32_t imageSize = reader->GetChannelSize(0);
        if (!image || imageSize == 0) return 0;

        // Through the resampler into r1 / r0 of the image's size.
        int64_t capacity = static_cast<int64_t>(r1) * imageSize / r0;
        if (capacity <= 0) capacity = 2 * static_cast<int64_t>(imageSize);
        std::vector<int16_t> samples(static_cast<size_t>(capacity));
        const int64_t got = WaveServices().ResampleAiffImage(image, imageSize, r1, samples.data(), capacity);
        if (got <= 0) return 0;

        // Back into the voice's format at the new rate.
        std::vector<uint8_t> bytes(static_cast<size_t>(got) * 2);
        // The resampler gives native 16-bit values; they are stored high byte first for the reader
        // below, which takes them as format 1.
        for (int64_t i = 0; i < got; ++i) {
            const uint16_t s = static_cast<uint16_t>(samples[static_cast<size_t>(i)]);
            bytes[2 * i] = static_cast<uint8_t>(s >> 8);
            bytes[2 * i + 1] = static_cast<uint8_t>(s);
        }
        std::unique_ptr<IWaveFileReader> imager = WaveServices().CreateWaveFileReader();
        if (!imager) return 0;
        imager->SetSourceImage(bytes.data(), static_cast<uint32_t>(bytes.size()), 1);
        if (!imager->ConvertToAiff(r1)) return 0;
        const std::vector<uint8_t> newImage(imager->GetChannelData(0), imager->GetChannelData(0) + imager->GetChannelSize(0));
        std::unique_ptr<IWaveFileReader> encoder = WaveServices().CreateWaveFileReader();
        if (!encoder || newImage.empty()) return 0;
        encoder->SetSourceImage(newImage.data(), static_cast<uint32_t>(newImage.size()), static_cast<int>(format));
        if (!encoder->ConvertToStoredFormat()) return 0;
        const uint8_t* encoded = encoder->GetChannelData(0);
        uint32_t encodedSize = encoder->GetChannelSize(0);
        if (!encoded || encodedSize == 0) return 0;
        // A wave that grew past the limit is cut, and the new sample count is taken after the cut
        // so that the points below fit what is really kept.
        if (encodedSize > CVoiceItem::kMaxWaveData) encodedSize = CVoiceItem::kMaxWaveData;

        const uint64_t oldCount = SampleCount(format, size);
        const uint64_t newCount = SampleCount(format, encodedSize);
        // Both points move by the ratio of the sample counts: loop point 3000 goes to 2953 when
        // 8000 samples become 7875. `oldCount` is not 0, since an empty wave was turned away
        // above.
        const unsigned lp = static_cast<unsigned>(newCount * voice.GetLoopPoint() / oldCount);
        const unsigned ep = static_cast<unsigned>(newCount * voice.GetEndPoint() / oldCount);
        voice.SetWaveData(encoded, encodedSize);
        voice.SetSamplingRate(r1);
        voice.SetLoopPoint(lp);
        voice.SetEndPoint(ep);
        // Comes last because it checks the points against the new samples, which rounding or a cut
        // may have put out of range.
        CPcmVoiceValidator().AdjustLoopEndPoints(voice);
        return 1;
    } catch (...) {
        return 0;
    }
}

// ---- ".vz3" writing ----

int CVoiceSet::WriteVz3(CByteStream& out, int all, uint32_t* report)
{
    // Voices and waves are gathered in separate streams because they go into separate chunks,
    // although one walk produces both.
    CByteStream voices;
    CByteStream waves;
    // One entry per Wave ID already converted. Later voices with that ID take over its samples and
    // scale their own rate and points to match.
    std::vector<std::unique_ptr<CVoiceWaveAdjust>> adjusts;
    int result = 1;
    unsigned index = 0;

    CVoiceSetIter it(*this);
    for (CVoiceItem* v = nullptr; it.Step(v); ++index) {
        if (!all && !v->IsUserVoice()) continue;

        // An AL noise voice becomes the library's voice of its place.
        CVoiceItem* target = v;
        CVoiceItem replacement;
        // A `report` asks for conversion: AL noise voices are replaced, AL is removed and rates
        // are changed. Without it voices are written as they are and AL voices are left out. Flags
        // are only added to the word, so the caller clears it first.
        if (report && v->IsAL() && v->IsAlNoise()) {
            *report |= kReportAlNoiseReplaced;
            const bool drum = v->IsDrumVoice();
            const unsigned program = drum ? 0 : v->GetProgram();
            const unsigned note = drum ? v->GetNote() : 255;
            CVoiceLibrary* library = App().GetVoiceLibrary();
            if (library) replacement.Assign(*library->GetVoice(v->GetBankMSB(), 0, program, note));
            // The library voice was asked for with LSB 0, and for a drum with program 0, so the
            // place of the original has to be restored or the voice would be written under another
            // key.
            replacement.SetVoiceNo(v->GetVoiceNo());
            replacement.SetBankMSB(v->GetBankMSB());
            replacement.SetBankLSB(v->GetBankLSB());
            replacement.SetProgram(v->GetProgram());
            replacement.SetNote(v->GetNote());
            target = &replacement;
        }
        Normalise(*target, index);

        uint8_t header[CVoiceItem::kHeaderSize];
        std::memcpy(header, target->GetHeader(), sizeof header);
        if (target->IsAL()) {
            if (!report) continue;
            // Written as a copy without AL.
            header[7] &= static_cast<uint8_t>(~2u);
            header[2] = target->GetKind() == 1 ? CVoiceItem::kTypePcm : CVoiceItem::kTypeFm;
        }

        if (target->GetKind() == 0) {
            voices.Write(header, sizeof header);
            voices.Write(target->GetFmParams(), CVoiceItem::kFmSize);
            continue;
        }

        const bool rom = target->GetRomWave() != 0;
        const bool hasSamples = target->GetWaveDataSize() > 0;
        // A RAM voice without samples is left out entirely, header included. WriteVz5 does write
        // such a voice, with a zero PCM block.
        if (!rom && !hasSamples) continue;

        const CVoiceItem* written = target;
        CVoiceItem converted;
        if (report && !rom) {
            // Conversion works on a copy, so the set keeps its own rate and samples.
            converted.Assign(*target);
            const unsigned waveId = converted.GetWaveId();
            CVoiceWaveAdjust* earlier = nullptr;
            for (auto& a : adjusts)
                if (a->m_waveId == waveId) earlier = a.get();
            if (earlier) {
                // The voice may play the shared wave at its own rate, so that rate is scaled by
                // the same factor and then held within 1500 to 48000.
                uint32_t fs = earlier->ScalePosition2(converted.GetSamplingRate());
                fs = std::clamp<uint32_t>(fs, 1500, 48000);
                converted.SetSamplingRate(fs);
                converted.SetLoopPoint(earlier->ScalePosition(converted.GetLoopPoint()));
                converted.SetEndPoint(earlier->ScalePosition(converted.GetEndPoint()));
                converted.SetWaveData(earlier->m_voice.GetWaveData(), earlier->m_voice.GetWaveDataSize());
                CPcmVoiceValidator().AdjustLoopEndPoints(converted);
            } else {
                // Taken now, because ResampleVoiceWave overwrites both values on success.
                const uint32_t oldRate = converted.GetSamplingRate();
                const uint32_t oldCount = SampleCount(converted.GetWaveFormat(), converted.GetWaveDataSize());
                if (!ResampleVoiceWave(converted)) {
                    // The voice is still written with its wave unchanged, but the caller gets 0.
                    // No entry is kept, so the next voice with this Wave ID tries the conversion
                    // again.
                    result = 0;
                } else {
                    if (converted.GetSamplingRate() != oldRate) *report |= kReportRateChanged;
                    auto adjust = std::make_unique<CVoiceWaveAdjust>();
                    adjust->m_waveId = static_cast<uint8_t>(waveId);
                    adjust->m_oldCount = oldCount;
                    adjust->m_newCount = SampleCount(converted.GetWaveFormat(), converted.GetWaveDataSize());
                    adjust->m_oldRate = oldRate;
                    adjust->m_newRate = converted.GetSamplingRate();
                    adjust->m_voice.Assign(converted);
                    adjusts.push_back(std::move(adjust));
                }
            }
            written = &converted;
        }

        voices.Write(header, sizeof header);
        voices.Write(written->GetPcmParams(), CVoiceItem::kPcmSize);
        // Voices that share a wave each write a record of it. The reader keeps the last record of
        // a number, which does no harm when they are the same.
        if (!rom) WriteWaveRecord(waves, *written);
    }

    CByteStream basicWaves;
    for (int slot = 0; slot < kBasicWaveSlots; ++slot) {
        const CNamedBlock* block = m_basicWaves[slot].get();
        if (!block) continue;
        // Each entry is the slot, a 16-bit length and the data, the layout ReadBasicWaveChunk
        // expects. The waveform's name is not part of it; the ".vz5" image does carry it.
        basicWaves.WriteByte(static_cast<uint8_t>(slot));
        basicWaves.WriteWordBE(block->GetDataSize());
        if (block->GetDataSize()) basicWaves.Write(block->GetData(), block->GetDataSize());
    }

    // The voices come before the waves, because the reader hands wave records to voices that are
    // already in the set.
    WriteChunk(out, kIdFMZ3, voices);
    WriteChunk(out, kIdWVZ3, waves);
    WriteChunk(out, kIdFWZ3, basicWaves);
    return result;
}

// ---- ".vz3" reading ----

int CVoiceSet::ReadVz3(const std::string& path, int mode)
{
    std::vector<uint8_t> bytes;
    if (!platform::ReadFileBytes(path, bytes)) return 0;
    return ReadVz3Image(bytes.data(), bytes.size(), mode);
}

// Mode 0 reads everything and mode 1 the old layouts. Modes 2 to 4 clear user wave selects and
// skip basic waveforms; of these, mode 2 drops PCM voices and waves, mode 3 drops PCM voices whose
// wave format is not 0, and mode 4 takes both formats.
int CVoiceSet::ReadVz3Image(const uint8_t* data, size_t size, int mode)
{
    // Counts chunks, records and, for each walk over the set, its voices, as a measure of how much
    // work the read took.
    m_readWork = 0;
    if (mode < 0 || mode > 4) {
        DropMissingBasicWaves();
        return 0;
    }
    if (size > static_cast<size_t>(INT_MAX)) return 0;
    // Holds the result of the last chunk that finished. An exception does not change it, so a
    // failure inside the first chunk gives 0.
    int result = 0;
    try {
        CByteStream in(data, static_cast<int>(size));
        // The program writes each kind of chunk once. A file that repeats
        // one is none of its voice sets, and reading every copy would cost a
        // walk over the set per chunk: a file of empty chunks kept start-up
        // busy for minutes. Such a file fails as the ".vz5" reader fails it.
        bool seenVoices = false, seenWaves = false, seenBasicWaves = false;
        while (!in.IsAtEnd()) {
            sq::COrvaChunk chunk(in);
            ++m_readWork;
            const uint8_t* body = chunk.GetData();
            const uint32_t bodySize = chunk.GetSize();
            bool* seen = nullptr;
            switch (chunk.GetId()) {
            case kIdFMZ3: seen = &seenVoices; break;
            case kIdWVZ3: seen = &seenWaves; break;
            case kIdFWZ3: seen = &seenBasicWaves; break;
            // Leaves through the handler below, so the voices already read and the result before
            // this chunk stand.
            default: throw -1;
            }
            // As at an error, the voices read so far stay and the basic
            // waveform check is left out.
            if (std::exchange(*seen, true)) return 0;
            switch (chunk.GetId()) {
            case kIdFMZ3:
                result = mode == 1 ? ReadFmChunkOld(body, bodySize)
                                   : ReadFmChunk(body, bodySize, mode, mode != 2, mode == 0);
                break;
            case kIdWVZ3:
                if (mode == 2) break;
                result = mode == 1 ? ReadWaveChunkOld(body, bodySize) : ReadWaveChunk(body, bodySize);
                break;
            case kIdFWZ3:
                if (mode <= 1) result = ReadBasicWaveChunk(body, bodySize);
                break;
            }
            // A skipped chunk keeps the result before it: one at the start
            // ends the walk.
            if (result == 0) break;
        }
        m_readWork += static_cast<std::size_t>(GetCount());
        DropMissingBasicWaves();
    } catch (int) {
        // The voices read so far stay; the basic waveform check is left out.
    } catch (const std::bad_alloc&) {
    }
    return result;
}

int CVoiceSet::ReadFmChunk(const uint8_t* body, uint32_t size, int mode, bool acceptPcm, bool keepWaveSelects)
{
    CByteStream in(body, static_cast<int>(size));
    bool skippedL1Voice = false;
    int result = 1;
    // Stands for the walk that building the index costs; after it, each record is one lookup.
    m_readWork += static_cast<std::size_t>(GetCount());
    // A record holds a header and at least a PCM block.
    CFirstVoiceOfKey index(*this, size / (CVoiceItem::kHeaderSize + CVoiceItem::kPcmSize));
    while (!in.IsAtEnd()) {
        ++m_readWork;
        CVoiceItem voice;
        uint8_t block[CVoiceItem::kFmSize];
        const bool pcm = ReadVoiceRecord(in, voice, block, CVoiceItem::kPcmSize);

        const unsigned msb = voice.GetBankMSB(), lsb = voice.GetBankLSB();
        const unsigned program = voice.GetProgram(), note = voice.GetNote();
        CVoiceItem* existing = index.Find(msb, lsb, program, note);
        if (!existing || existing->IsUserVoice()) {
            if (!pcm) {
                voice.SetFmParams(block);
                if (!keepWaveSelects) ClearUserWaveSelects(voice);
            } else {
                voice.SetPcmParams(block);
                // The block has to be set first, as the wave format is read from it. The record is
                // already consumed from the stream, so skipping it leaves the next one in place.
                if (!acceptPcm || ((mode == 2 || mode == 3) && voice.GetWaveFormat() != 0)) continue;
            }
            // The set is as the lookup above left it: no second walk.
            index.Added(PutVoice(existing, voice, msb, lsb, program, &note));
        } else if (App().GetZRMode() == chip::kZr5 && App().GetContentsClass() == contents::kClass4 && existing->GetBankMSB() == 125
                   && existing->GetProgram() == 1) {
            // With these modes a clash with a voice that is not a user voice in bank 125, program
            // 1 costs just this record. The read goes on and one message follows at the end.
            skippedL1Voice = true;
        } else {
            // Another clash with a voice that is not a user voice ends the chunk. Voices put
            // before it stay, and the 0 stops the walk over the chunks.
            result = 0;
            break;
        }
    }
    if (skippedL1Voice) AppMessageBox(kMsgL1DrumSkipped, {static_cast<unsigned>(App().GetOriginPch()) + 1});
    return result;
}

int CVoiceSet::ReadFmChunkOld(const uint8_t* body, uint32_t size)
{
    CByteStream in(body, static_cast<int>(size));
    m_readWork += static_cast<std::size_t>(GetCount());
    CFirstVoiceOfKey index(*this, size / (CVoiceItem::kHeaderSize + CVoiceItem::kPcm14Size));
    while (!in.IsAtEnd()) {
        ++m_readWork;
        CVoiceItem voice;
        uint8_t block[CVoiceItem::kFmSize];
        const bool pcm = ReadVoiceRecord(in, voice, block, CVoiceItem::kPcm14Size);
        const unsigned msb = voice.GetBankMSB(), lsb = voice.GetBankLSB();
        const unsigned program = voice.GetProgram(), note = voice.GetNote();
        // Stricter than ReadFmChunk: a key already taken fails the read even if a user voice holds
        // it, including one from earlier in this chunk. That is why PutVoice below can be told
        // that nothing was found.
        if (index.Find(msb, lsb, program, note)) return 0;
        if (pcm)
            voice.SetPcmParams14(block);
        else
            voice.SetFmParams(block);
        index.Added(PutVoice(nullptr, voice, msb, lsb, program, &note));
    }
    return 1;
}

int CVoiceSet::AdjustAllLoopEndPoints()
{
    // To be called after the waves are given out, as the points are checked against the samples.
    // Answers how many voices the validator changed.
    m_readWork += static_cast<std::size_t>(GetCount());
    CPcmVoiceValidator validator;
    int changed = 0;
    CVoiceSetIter it(*this);
    for (CVoiceItem* v = nullptr; it.Step(v);)
        if (v->GetKind() == 1 && validator.AdjustLoopEndPoints(*v) != 0) ++changed;
    return changed;
}

void CVoiceSet::ShowLoopAdjusted() const
{
    App().MessageBoxId(0, kMsgLoopAdjusted, kMbIconExclamation, 0);
}

int CVoiceSet::ReadWaveChunk(const uint8_t* body, uint32_t size)
{
    // The entries point into `body` and copy nothing, so they must be given out before the chunk
    // goes away.
    CLastWaveRecords last;
    int result = 1;
    uint32_t offset = 0;
    while (offset < size) {
        ++m_readWork;
        const uint32_t left = size - offset;
        if (left < CVoiceItem::kWaveHeaderSize) {
            // The records before the break are still handed to their voices, as the exception
            // would otherwise lose them. The loop and end points are not adjusted in that case.
            GiveWaveRecords(last, false);
            throw sq::kErrReadPastEnd;
        }
        const uint8_t* record = body + offset;
        const unsigned length = Word16(record + 1);
        // The length counts 17 bytes besides the samples: less is no record.
        if (length < CVoiceItem::kWaveLengthBase) {
            result = 0;
            break;
        }
        const uint32_t samples = length - CVoiceItem::kWaveLengthBase;
        // `left` is at least the header size here, so the subtraction cannot wrap below 0.
        if (samples > left - CVoiceItem::kWaveHeaderSize) {
            GiveWaveRecords(last, false);
            throw sq::kErrReadPastEnd;
        }
        // Wave numbers are folded to 7 bits, so 0x85 lands in entry 5. A later record of the same
        // number replaces the earlier one.
        last[record[0] & 0x7F] = {record, CVoiceItem::kWaveHeaderSize + samples};
        offset += CVoiceItem::kWaveHeaderSize + samples;
    }
    GiveWaveRecords(last, false);
    if (AdjustAllLoopEndPoints() > 0) ShowLoopAdjusted();
    return result;
}

int CVoiceSet::ReadWaveChunkOld(const uint8_t* body, uint32_t size)
{
    CLastWaveRecords last;
    int result = 1;
    uint32_t offset = 0;
    while (offset < size) {
        ++m_readWork;
        const uint32_t left = size - offset;
        if (left < kOldWaveHeaderSize) {
            GiveWaveRecords(last, true);
            throw sq::kErrReadPastEnd;
        }
        const uint8_t* record = body + offset;
        // An old record takes as many bytes as its length field says; one
        // that cannot hold its own header would never move the walk on.
        const uint32_t length = Word16(record + 1);
        if (length < kOldWaveHeaderSize) {
            result = 0;
            break;
        }
        if (length > left) {
            GiveWaveRecords(last, true);
            throw sq::kErrReadPastEnd;
        }
        // Here the length covers the 19-byte header too: a length of 1019 is 1000 bytes of
        // samples. In the newer layout the field counts the samples plus 17.
        last[record[0] & 0x7F] = {record, length};
        offset += length;
    }
    GiveWaveRecords(last, true);
    if (AdjustAllLoopEndPoints() > 0) ShowLoopAdjusted();
    return result;
}

// Each voice of a wave number takes every record of that number in turn,
// and a record replaces the whole wave: the last one of each number is all
// a voice keeps. Those are given out in one walk over the set, instead of a
// walk per record (records times voices).
template <class Last, class Give>
void CVoiceSet::GiveLastWaves(const Last& last, bool romWavesToo, Give give)
{
    m_readWork += static_cast<std::size_t>(GetCount());
    CVoiceSetIter it(*this);
    for (CVoiceItem* v = nullptr; it.Step(v);) {
        if (v->GetKind() != 1 || (!romWavesToo && v->GetRomWave() != 0)) continue;
        // Voices are matched by Wave ID, not by the wave number in their record. A voice whose ID
        // has no record keeps the wave it had.
        const auto& record = last[v->GetWaveId()];
        if (record) give(*v, record);
    }
}

void CVoiceSet::GiveWaveRecords(const CLastWaveRecords& last, bool oldLayout)
{
    // The old layout's records go to ROM-wave voices too.
    GiveLastWaves(last, oldLayout, [oldLayout](CVoiceItem& v, const CWaveRecordRef& record) {
        if (oldLayout)
            v.SetWaveRecordPacked(record.bytes, record.size);
        else
            v.SetWaveRecord(record.bytes, record.size);
    });
}

int CVoiceSet::ReadBasicWaveChunk(const uint8_t* body, uint32_t size)
{
    uint32_t offset = 0;
    while (offset < size) {
        const uint32_t left = size - offset;
        if (left < 3) throw sq::kErrReadPastEnd;
        const unsigned slot = body[offset];
        const uint32_t length = Word16(body + offset + 1);
        // `left` was checked to be at least 3, so `left - 3` does not wrap. Slots filled by
        // earlier entries stay when this throws.
        if (length > left - 3) throw sq::kErrReadPastEnd;
        // Slots 32 and above do not exist: such an entry is passed over.
        if (slot < static_cast<unsigned>(kBasicWaveSlots)) {
            std::unique_ptr<CNamedBlock> block;
            try {
                block = std::make_unique<CNamedBlock>();
            } catch (const std::bad_alloc&) {
                throw sq::kErrNoMemory;
            }
            // The block is filled before it goes into the slot, so a failure keeps the slot's old
            // waveform.
            if (!block->SetData(body + offset + 3, length)) throw sq::kErrNoMemory;
            m_basicWaves[slot] = std::move(block);
        }
        // Moves on by at least 3 bytes even for an empty or passed-over entry, so the loop comes
        // to an end.
        offset += 3 + length;
    }
    return 1;
}

// ---- ".vz5" ----

int CVoiceSet::WriteVz5(CByteStream& out, int all, int gv)
{
    try {
        // The records are collected first and turned into a file image at the end. Nothing reaches
        // `out` before that image is complete, so a failure on the way leaves it as it was.
        CVoiceRecordList voices;
        CVoiceWaveRecordList waves;
        CBasicWaveRecordList basicWaves;
        CGvBankVoiceEntryList gvVoices;

        unsigned index = 0;
        CVoiceSetIter it(*this);
        for (CVoiceItem* v = nullptr; it.Step(v); ++index) {
            if (!all && !v->IsUserVoice()) continue;
            Normalise(*v, index);
            const unsigned kind = v->GetKind();
            const bool al = v->IsAL();
            CVoiceRecord record;
            // Numbers the voices as they are written, without gaps, unlike the index Normalise
            // stores in the voice.
            record.SetNumber(static_cast<uint16_t>(voices.size()));
            record.SetName(v->GetName());
            record.SetBankMsb(static_cast<uint8_t>(v->GetBankMSB()));
            record.SetBankLsb(static_cast<uint8_t>(v->GetBankLSB()));
            record.SetProgram(static_cast<uint8_t>(v->GetProgram()));
            record.SetNote(static_cast<uint8_t>(v->GetNote()));
            // Bit 0 is the kind and bit 1 is AL, so an AL voice of kind PCM has type 3.
            // ReadVz5Image takes the value apart the same way.
            record.SetType(static_cast<uint8_t>(2 * (al ? 1 : 0) + kind));
            bool playsWave = false;
            if (kind == 0) {
                record.SetFmBlock(v->GetFmParams());
            } else {
                playsWave = v->GetRomWave() != 0 || v->GetWaveDataSize() > 0;
                // A RAM-wave voice without samples keeps a zero PCM block.
                if (playsWave) record.SetPcmBlock(v->GetPcmParams());
            }
            if (al) record.SetAlBlock(v->GetAlParams());
            voices.push_back(record);

            if (playsWave) {
                CVoiceWaveRecord wave;
                if (!v->GetRomWave()) {
                    wave.SetNumber(static_cast<uint8_t>(v->GetWaveNo()));
                    wave.SetName(v->GetWaveName());
                    wave.SetData(v->GetWaveData(), static_cast<uint16_t>(v->GetWaveDataSize()));
                    wave.SetFormat(static_cast<uint8_t>(v->GetWaveRecordFormat()));
                }
                waves.push_back(wave);
            }
        }

        for (int slot = 0; slot < kBasicWaveSlots; ++slot) {
            const CNamedBlock* block = m_basicWaves[slot].get();
            if (!block) continue;
            CBasicWaveRecord record;
            record.SetNumber(static_cast<uint8_t>(slot));
            record.SetName(block->GetName());
            if (block->GetDataSize()) record.SetData(block->GetData(), block->GetDataSize());
            basicWaves.push_back(record);
        }

        if (gv) {
            for (size_t list = 0; list < static_cast<size_t>(kGvLists); ++list) {
                CGvVoiceRecordList records;
                if (!m_gvVoices.GetList(list, records)) return 0;
                for (const CGvVoiceRecord& r : records) gvVoices.emplace_back(static_cast<uint8_t>(list), r);
            }
        }

        CVoiceSetFile file;
        // Empty lists are not handed over. The first list that is refused ends the write with 0.
        int handed = 1;
        if (!voices.empty() && (handed = file.SetVoices(voices)) == 0) return handed;
        if (!waves.empty() && (handed = file.SetWaves(waves)) == 0) return handed;
        if (!basicWaves.empty() && (handed = file.SetBasicWaves(basicWaves)) == 0) return handed;
        if (!gvVoices.empty() && (handed = file.SetGvVoices(gvVoices)) == 0) return handed;

        CChunkBuffer image;
        if (!file.Write(image)) return 0;
        if (image.GetSize()) out.Write(image.GetData(), image.GetSize());
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    } catch (int) {
        return 0;
    }
}

int CVoiceSet::ReadVz5(const std::string& path, int mode)
{
    std::vector<uint8_t> bytes;
    if (!platform::ReadFileBytes(path, bytes)) return 0;
    return ReadVz5Image(bytes.data(), bytes.size(), mode);
}

int CVoiceSet::ReadVz5Image(const uint8_t* data, size_t size, int mode)
{
    m_readWork = 0;
    // Mode 0 reads everything. Modes 2 and 4 leave basic waveforms and GV voices alone and clear
    // user wave selects; mode 2 also skips AL voices and PCM voices whose wave format is not 0.
    if (mode != 0 && mode != 2 && mode != 4) return 0;
    if (!data || size == 0) return 0;
    try {
        CVoiceSetFile file;
        file.SetParseMode(1);
        if (!file.Read(data, size)) return 0;

        int result = 1;
        CVoiceRecordList voices;
        CVoiceWaveRecordList waves;
        CBasicWaveRecordList basicWaves;
        CGvBankVoiceEntryList gvVoices;
        // The lists are fetched before the first voice is put, so an image that fails here adds
        // nothing to the set.
        if (!file.GetVoices(voices) || !file.GetWaves(waves)) result = 0;
        if (result && mode == 0 && (!file.GetBasicWaves(basicWaves) || !file.GetGvVoices(gvVoices))) result = 0;
        if (!result) {
            DropMissingBasicWaves();
            return 0;
        }

        m_readWork += static_cast<std::size_t>(GetCount());
        CVoiceKeyIndex index(*this, voices.size());
        for (const CVoiceRecord& record : voices) {
            ++m_readWork;
            CVoiceItem voice;
            voice.SetVoiceNo(record.GetNumber());
            voice.SetBankMSB(record.GetBankMsb());
            voice.SetBankLSB(record.GetBankLsb());
            voice.SetProgram(record.GetProgram());
            voice.SetNote(record.GetNote());
            voice.SetName(record.GetName());
            const unsigned type = record.GetBlockType();
            const unsigned kind = type & 1;
            const bool al = (type & 2) != 0;
            voice.SetKind(kind);
            voice.SetAL(al ? 1 : 0);
            if (kind == 0)
                voice.SetFmParams(record.GetFmBlock());
            else
                voice.SetPcmParams(record.GetPcmBlock());
            if (al) voice.SetAlParams(record.GetAlBlock());
            // Decided here but acted on after the lookup: a voice this mode would skip still fails
            // the read when its key belongs to a voice that is not a user voice.
            const bool skip = mode == 2 && (al || (kind == 1 && voice.GetWaveFormat() != 0));
            voice.UpdateTypeCode();

            const unsigned msb = voice.GetBankMSB(), lsb = voice.GetBankLSB();
            const unsigned program = voice.GetProgram(), note = voice.GetNote();
            CVoiceItem* existing = index.Find(msb, lsb, program, note);
            // Voices put before this one stay in the set, but no waves are given out to them.
            if (existing && !existing->IsUserVoice()) {
                DropMissingBasicWaves();
                return 0;
            }
            if (skip) continue;
            if ((mode == 2 || mode == 4) && kind == 0) ClearUserWaveSelects(voice);
            CVoiceItem* put = PutVoice(existing, voice, msb, lsb, program, &note);
            // A replaced voice keeps its address and key, so the index needs only the new ones.
            if (!existing) index.Added(put);
        }

        // Points into `waves`, which is not changed afterwards. The last record of a number wins,
        // as in the ".vz3" read.
        std::array<const CVoiceWaveRecord*, 128> lastWaves{};
        for (const CVoiceWaveRecord& wave : waves) {
            ++m_readWork;
            lastWaves[wave.GetNumber()] = &wave;
        }
        if (!waves.empty())
            GiveLastWaves(lastWaves, false, [](CVoiceItem& v, const CVoiceWaveRecord* wave) {
                // The old record is dropped first and the new one put together field by field, as
                // these waves come as separate values and not as a ready record image.
                v.SetWaveRecord(nullptr, 0);
                v.SetWaveData(wave->GetData(), wave->GetDataSize());
                v.SetWaveNo(wave->GetNumber());
                v.SetWaveName(wave->GetName());
                v.SetWaveRecordFormat(wave->GetFormat());
            });
        if (!waves.empty() && AdjustAllLoopEndPoints() > 0) ShowLoopAdjusted();

        // Empty except in mode 0, and so is `gvVoices`, because the other modes did not fetch
        // them.
        for (const CBasicWaveRecord& record : basicWaves) {
            const unsigned slot = record.GetNumber();
            // Slots 32 and above do not exist: such a record is passed over.
            if (slot >= static_cast<unsigned>(kBasicWaveSlots)) continue;
            auto block = std::make_unique<CNamedBlock>();
            if (!block->SetData(record.GetData(), record.GetDataSize())) throw sq::kErrNoMemory;
            block->SetName(record.GetName());
            m_basicWaves[slot] = std::move(block);
        }

        for (const CGvBankVoiceEntry& entry : gvVoices)
            m_gvVoices.SetRecord(entry.GetIndex(), entry.GetRecord().GetNumber(), entry.GetRecord());

        // Has to follow the basic waveforms above; done earlier, it would clear wave selects whose
        // waveform this very image supplies.
        DropMissingBasicWaves();
        return 1;
    } catch (const std::bad_alloc&) {
        // There is no rollback: voices and waveforms stored before the failure stay in the set.
        return 0;
    } catch (int) {
        return 0;
    }
}

// Shows the outcome of WriteVz3 from its report word, one message for each flag set. With both
// set, the rate message comes first.
void ReportVoiceImportAdjustments(uint32_t flags)
{
    if (flags & CVoiceSet::kReportRateChanged) AppMessageBox(kMsgRateAdjusted);
    if (flags & CVoiceSet::kReportAlNoiseReplaced) AppMessageBox(kMsgAlNoiseReplaced);
}
