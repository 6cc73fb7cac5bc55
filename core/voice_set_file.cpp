/*
 * Reads and writes a voice set, a sequence of chunks with one slot each for voices, waves, basic
 * waveforms and GV voices. Read empties the slots and fills one when its chunk id turns up; the
 * Set calls create a missing chunk. A chunk holds body bytes, which GetRecords parses onto the end
 * of the caller's list and SetRecords rebuilds from a list. Records keep their header as stored,
 * with big-endian words, beside a terminated copy of the name. Thrown ints and bad_alloc carry
 * failures inside, and the calls that catch them return 0, except that the wave records'
 * assignments rethrow.
 */
#include "core/voice_set_file.h"

#include <cstring>
#include <new>
#include <set>
#include <type_traits>

namespace {

// The bytes that follow the count byte, by block type.
uint8_t CountForType(uint8_t type)
{
    // Types 2 and 3 are types 0 and 1 with 27 more: 36 + 27 = 63 and 21 + 27 = 48. SetType stores
    // this number in the header.
    switch (type) {
    case 0: return 36;
    case 1: return 21;
    case 2: return 63;
    case 3: return 48;
    default: return 0;
    }
}

// A zero-padded 16-byte name field and its zero-terminated copy, from text.
void StoreName(uint8_t* field, char* copy, const char* text)
{
    // Both are cleared first so that no tail of a longer old name stays behind. A text of 16 or
    // more characters fills the field with no terminator, which is why the copy has 17 bytes. A
    // null text gives an empty name.
    std::memset(field, 0, 16);
    std::memset(copy, 0, 17);
    if (!text) return;
    for (int i = 0; i < 16 && text[i] != 0; ++i) field[i] = static_cast<uint8_t>(copy[i] = text[i]);
}

// The zero-terminated copy of a stored name field.
void CopyName(char* copy, const uint8_t* field)
{
    std::memset(copy, 0, 17);
    // The copy ends at the first zero, while the header still holds whatever bytes follow it in
    // the field.
    for (int i = 0; i < 16 && field[i] != 0; ++i) copy[i] = static_cast<char>(field[i]);
}

// High byte first: the bytes 0x01, 0x2C give 300.
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

void PutWord(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

// Copies data bytes, turning a failed allocation into the buffer's error.
void CopyBytes(std::vector<uint8_t>& target, const std::vector<uint8_t>& source)
{
    try {
        target = source;
    } catch (const std::bad_alloc&) {
        // Swapping with a fresh vector empties the target and releases its storage, so the callers
        // can pair it with a zeroed header.
        std::vector<uint8_t>().swap(target);
        throw sq::kErrChunkBuffer;
    }
}

// Parses records back to back from a body into the caller's list, checking
// each with `accept`; on a failure this call's records are removed.
template <class Record, class Accept>
int GetRecordList(const CChunkItem& chunk, std::vector<Record>& list, Accept accept)
{
    // The caller's list may hold records already; this mark lets a failure remove only what this
    // call added.
    const size_t before = list.size();
    try {
        const uint8_t* body = chunk.GetBodyData();
        const uint32_t total = chunk.GetBodySize();
        uint32_t offset = 0;
        // The index counts records of this body, not of the list, so a strict number check is not
        // shifted by what the list held before. An empty body adds nothing and succeeds.
        for (size_t index = 0; offset < total; ++index) {
            Record r;
            // The throw jumps to the shared cleanup below, which also serves ints thrown by the
            // accept test or by copying a record into the list.
            if (!r.Parse(body + offset, total - offset) || !accept(r, index)) throw 0;
            list.push_back(r);
            offset += r.GetSize();
        }
        return 1;
    } catch (int) {
    } catch (const std::bad_alloc&) {
    }
    list.resize(before);
    return 0;
}

} // namespace

// ---- CVoiceRecord ----

int CVoiceRecord::Parse(const uint8_t* data, size_t length)
{
    *this = CVoiceRecord();
    // The record was reset above and is filled through a local one, so a refused input leaves it
    // in its default state and never half read. Bytes past the record are allowed, because records
    // lie back to back.
    if (!data || length < kHeaderSize) return 0;
    CVoiceRecord r;
    std::memcpy(r.m_header, data, kHeaderSize);
    CopyName(r.m_name, data + 2);
    const uint8_t* blocks = data + kHeaderSize;
    const size_t left = length - kHeaderSize;
    switch (r.GetBlockType()) {
    case 0:
        if (left < kFmSize) return 0;
        std::memcpy(r.m_fm, blocks, kFmSize);
        break;
    case 1:
        if (left < kPcmSize) return 0;
        std::memcpy(r.m_pcm, blocks, kPcmSize);
        break;
    case 2:
        // The AL block comes before the FM or PCM block. Its size is tested first, because left is
        // unsigned and left - kAlSize would wrap to a huge number on short input.
        if (left < kAlSize || left - kAlSize < kFmSize) return 0;
        std::memcpy(r.m_al, blocks, kAlSize);
        std::memcpy(r.m_fm, blocks + kAlSize, kFmSize);
        break;
    case 3:
        if (left < kAlSize || left - kAlSize < kPcmSize) return 0;
        std::memcpy(r.m_al, blocks, kAlSize);
        std::memcpy(r.m_pcm, blocks + kAlSize, kPcmSize);
        break;
    }
    *this = r;
    return 1;
}

// The stored length follows from the block type alone; GetRecordList steps to the next record by
// it.
uint32_t CVoiceRecord::GetSize() const
{
    switch (GetBlockType()) {
    case 1: return kHeaderSize + kPcmSize;
    case 2: return kHeaderSize + kAlSize + kFmSize;
    case 3: return kHeaderSize + kAlSize + kPcmSize;
    default: return kHeaderSize + kFmSize;
    }
}

// Appends the blocks in the order in which Parse expects them. Bytes appended before a failure are
// not taken back here; SetRecords builds into a local buffer and drops it.
int CVoiceRecord::Write(CChunkBuffer& buffer) const
{
    try {
        buffer.Append(m_header, kHeaderSize);
        const uint8_t type = GetBlockType();
        if (type >= 2) buffer.Append(m_al, kAlSize);
        if (type == 0 || type == 2) buffer.Append(m_fm, kFmSize);
        else buffer.Append(m_pcm, kPcmSize);
    } catch (int) {
        return 0;
    }
    return 1;
}

void CVoiceRecord::SetNumber(uint16_t number)
{
    PutWord(m_header, number);
}

// The name field is header bytes 2 to 17, right behind the two-byte number.
void CVoiceRecord::SetName(const char* text)
{
    StoreName(m_header + 2, m_name, text);
}

// Keeps the count byte in step with the type, for example 63 for type 2. The blocks are not
// touched, so those the new type uses must be set separately.
void CVoiceRecord::SetType(uint8_t type)
{
    m_header[23] = type;
    m_header[18] = CountForType(type);
}

// The block must have kFmSize bytes; null keeps the old one. Setting it does not change the type,
// and Write stores it only for types 0 and 2.
void CVoiceRecord::SetFmBlock(const uint8_t* block)
{
    if (block) std::memcpy(m_fm, block, kFmSize);
}

// Written out for types 1 and 3, where the PCM block takes the place of the FM block.
void CVoiceRecord::SetPcmBlock(const uint8_t* block)
{
    if (block) std::memcpy(m_pcm, block, kPcmSize);
}

// Types 0 and 1 are written without this block, even if it has been set.
void CVoiceRecord::SetAlBlock(const uint8_t* block)
{
    if (block) std::memcpy(m_al, block, kAlSize);
}

// ---- CVoiceWaveRecord ----

CVoiceWaveRecord::CVoiceWaveRecord(const CVoiceWaveRecord& other)
{
    *this = other;
}

CVoiceWaveRecord& CVoiceWaveRecord::operator=(const CVoiceWaveRecord& other)
{
    if (this == &other) return *this;
    try {
        // The data goes first because it is the only step that can fail. On failure the header is
        // zeroed to match the emptied data, so its count does not promise bytes that are gone.
        CopyBytes(m_data, other.m_data);
    } catch (int) {
        std::memset(m_header, 0, sizeof m_header);
        std::memset(m_name, 0, sizeof m_name);
        throw;
    }
    std::memcpy(m_header, other.m_header, sizeof m_header);
    std::memcpy(m_name, other.m_name, sizeof m_name);
    return *this;
}

int CVoiceWaveRecord::Parse(const uint8_t* data, size_t length)
{
    *this = CVoiceWaveRecord();
    if (!data || length < kHeaderSize) return 0;
    const uint16_t count = Word(data + 17);
    if (count == 1) return 0;
    // The stored count is the data length plus one: 101 means 100 bytes. Zero means no data, and 1
    // is refused above, since SetData stores 0 and not 1 for an empty wave.
    const size_t n = count == 0 ? 0 : count - 1u;
    if (n > length - kHeaderSize) return 0;
    try {
        m_data.assign(data + kHeaderSize, data + kHeaderSize + n);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // The header is taken over only after the data has been copied, so a failed allocation leaves
    // the record empty.
    std::memcpy(m_header, data, kHeaderSize);
    CopyName(m_name, data + 1);
    return 1;
}

int CVoiceWaveRecord::Write(CChunkBuffer& buffer) const
{
    try {
        buffer.Append(m_header, kHeaderSize);
        buffer.Append(GetData(), GetDataSize());
    } catch (int) {
        return 0;
    }
    return 1;
}

void CVoiceWaveRecord::SetName(const char* text)
{
    StoreName(m_header + 1, m_name, text);
}

int CVoiceWaveRecord::SetData(const uint8_t* data, uint16_t length)
{
    // Null with length 0 is the one way to clear the data; a pointer with length 0, or null with a
    // length, is refused.
    if (!data && length == 0) {
        std::vector<uint8_t>().swap(m_data);
        PutWord(m_header + 17, 0);
        return 1;
    }
    // 0xFFFF is refused because the count of length + 1 would wrap to 0 in 16 bits, which reads as
    // no data. The longest wave is 65534 bytes.
    if (!data || length == 0 || length == 0xFFFF) return 0;
    try {
        m_data.assign(data, data + length);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    PutWord(m_header + 17, static_cast<uint16_t>(length + 1));
    return 1;
}

// ---- CBasicWaveRecord ----

CBasicWaveRecord::CBasicWaveRecord(const CBasicWaveRecord& other)
{
    *this = other;
}

CBasicWaveRecord& CBasicWaveRecord::operator=(const CBasicWaveRecord& other)
{
    if (this == &other) return *this;
    try {
        CopyBytes(m_data, other.m_data);
    } catch (int) {
        std::memset(m_header, 0, sizeof m_header);
        std::memset(m_name, 0, sizeof m_name);
        throw;
    }
    std::memcpy(m_header, other.m_header, sizeof m_header);
    std::memcpy(m_name, other.m_name, sizeof m_name);
    return *this;
}

int CBasicWaveRecord::Parse(const uint8_t* data, size_t length)
{
    *this = CBasicWaveRecord();
    if (!data || length < kHeaderSize) return 0;
    // Here the word is the plain data length, without the extra one of CVoiceWaveRecord, so 1 is a
    // valid value.
    const uint16_t n = Word(data + 17);
    if (n > length - kHeaderSize) return 0;
    try {
        m_data.assign(data + kHeaderSize, data + kHeaderSize + n);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    std::memcpy(m_header, data, kHeaderSize);
    CopyName(m_name, data + 1);
    return 1;
}

int CBasicWaveRecord::Write(CChunkBuffer& buffer) const
{
    try {
        buffer.Append(m_header, kHeaderSize);
        buffer.Append(GetData(), GetDataSize());
    } catch (int) {
        return 0;
    }
    return 1;
}

void CBasicWaveRecord::SetName(const char* text)
{
    StoreName(m_header + 1, m_name, text);
}

int CBasicWaveRecord::SetData(const uint8_t* data, uint16_t length)
{
    if (!data && length == 0) {
        std::vector<uint8_t>().swap(m_data);
        PutWord(m_header + 17, 0);
        return 1;
    }
    // With the length stored as it is, 0xFFFF fits and needs no refusal.
    if (!data || length == 0) return 0;
    try {
        m_data.assign(data, data + length);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    PutWord(m_header + 17, length);
    return 1;
}

// ---- the elements ----

int CVoiceSetVoiceChunk::GetRecords(CVoiceRecordList& list) const
{
    // In strict mode the records must be numbered 0, 1, 2 and so on in body order; otherwise any
    // number passes.
    return GetRecordList(*this, list, [this](const CVoiceRecord& r, size_t index) {
        return !GetParseMode().IsStrict() || r.GetNumber() == index;
    });
}

int CVoiceSetVoiceChunk::SetRecords(const CVoiceRecordList& list)
{
    try {
        CChunkBuffer bytes;
        for (size_t i = 0; i < list.size(); ++i) {
            // The same rule as in GetRecords, so a body built in strict mode can be read back in
            // it. Returning here leaves the chunk's body alone, since ParseBody has not run yet.
            if (GetParseMode().IsStrict() && list[i].GetNumber() != i) return 0;
            if (!list[i].Write(bytes)) return 0;
        }
        return ParseBody(bytes);
    } catch (int) {
        return 0;
    }
}

int CVoiceSetWaveChunk::GetRecords(CVoiceWaveRecordList& list) const
{
    return GetRecordList(*this, list, [this](const CVoiceWaveRecord&, size_t) {
        (void)GetParseMode().IsStrict(); // every wave passes; refuses an invalid mode
        return true;
    });
}

int CVoiceSetWaveChunk::SetRecords(const CVoiceWaveRecordList& list)
{
    try {
        std::set<uint8_t> written;
        CChunkBuffer bytes;
        for (const CVoiceWaveRecord& r : list) {
            // The first wave of a number that has data wins. A wave with count 0 is skipped
            // without claiming its number: of an empty 3, a filled 3 and another filled 3, the
            // second is written.
            if (written.count(r.GetNumber()) != 0 || r.GetCount() == 0) continue;
            written.insert(r.GetNumber());
            if (!r.Write(bytes)) return 0;
        }
        return ParseBody(bytes);
    } catch (int) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}

int CVoiceSetFmChunk::GetRecords(CBasicWaveRecordList& list) const
{
    return GetRecordList(*this, list, [this](const CBasicWaveRecord&, size_t) {
        (void)GetParseMode().IsStrict(); // every waveform passes; refuses an invalid mode
        return true;
    });
}

int CVoiceSetFmChunk::SetRecords(const CBasicWaveRecordList& list)
{
    try {
        std::set<uint8_t> seen;
        CChunkBuffer bytes;
        for (const CBasicWaveRecord& r : list) {
            // Unlike the waves, an empty waveform claims its number and is written, so a later one
            // with the same number is dropped.
            if (!seen.insert(r.GetNumber()).second) continue;
            if (!r.Write(bytes)) return 0;
        }
        return ParseBody(bytes);
    } catch (int) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}

int CVoiceSetGvChunk::GetRecords(CGvBankVoiceEntryList& list) const
{
    try {
        const uint8_t* body = GetBodyData();
        const uint32_t total = GetBodySize();
        for (uint32_t offset = 0; offset < total; offset += CGvBankVoiceEntry::kSize) {
            CGvVoiceRecord r;
            // An entry is one index byte and then the record. Since offset is below total, the
            // remaining length cannot wrap; a lone last byte leaves 0.
            if (!r.Parse(body + offset + 1, total - offset - 1, 2)) return 0;
            // Read from a file: used, and not yet marked by any window.
            r.SetFlags(CGvVoiceRecord::kFlagUsed, CGvVoiceRecord::kFlagWindow1);
            list.emplace_back(body[offset], r);
        }
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CVoiceSetGvChunk::SetRecords(const CGvBankVoiceEntryList& list)
{
    try {
        CChunkBuffer bytes;
        // Entries go out in list order, and repeated indexes are all kept.
        for (const CGvBankVoiceEntry& e : list) {
            bytes.WriteByte(e.GetIndex());
            if (!e.GetRecord().Write(bytes, 2)) return 0;
        }
        return ParseBody(bytes);
    } catch (int) {
        return 0;
    }
}

// ---- CVoiceSetFile ----

int CVoiceSetFile::SetParseMode(int mode)
{
    // The file's own mode is tested first, so a refused mode reaches no chunk. Slots that are
    // empty now get the mode later, from Ensure.
    if (!m_mode.Set(mode)) return 0;
    CChunkItem* elements[] = {m_voices.get(), m_waves.get(), m_basicWaves.get(), m_gvVoices.get()};
    for (CChunkItem* e : elements)
        if (e && !e->SetParseMode(mode)) return 0;
    return 1;
}

// The parse mode stays, so the next Read works under the same rules.
void CVoiceSetFile::DeleteAll()
{
    m_voices.reset();
    m_waves.reset();
    m_basicWaves.reset();
    m_gvVoices.reset();
}

int CVoiceSetFile::Read(const uint8_t* data, size_t length)
{
    // The old content goes before the new data is looked at, so it does not survive a failed read
    // either.
    DeleteAll();
    return ReadChunkSequence(data, length, m_mode.Get(), [this](uint32_t id, CChunkItem*& element) {
        // Generic because each slot points to a different chunk class; the new element's type is
        // taken from the slot. A second chunk of the same id finds the slot filled and is reported
        // as Held, which keeps the first.
        auto take = [&element](auto& slot) {
            if (slot) return ChunkSlot::Held;
            slot = std::make_unique<typename std::remove_reference_t<decltype(slot)>::element_type>();
            element = slot.get();
            return ChunkSlot::Ready;
        };
        switch (id) {
        case kChunkIdVOZ5: return take(m_voices);
        case kChunkIdWVZ5: return take(m_waves);
        case kChunkIdFWZ5: return take(m_basicWaves);
        case kChunkIdVoiceSetGVZ5: return take(m_gvVoices);
        default: return ChunkSlot::Unknown;
        }
    });
}

int CVoiceSetFile::Write(CChunkBuffer& output)
{
    // The order is fixed, whatever order the chunks were read in, and an empty slot is passed as
    // null.
    return WriteChunkSequence(output, m_mode.Get(), {m_voices.get(), m_waves.get(), m_basicWaves.get(), m_gvVoices.get()});
}

// Returns the slot's chunk, creating it if needed. A new chunk must get the file's mode before its
// records are set, because the strict number check asks the chunk and not the file.
template <class Chunk>
Chunk* CVoiceSetFile::Ensure(std::unique_ptr<Chunk>& element)
{
    if (!element) {
        element = std::make_unique<Chunk>();
        element->SetParseMode(m_mode.Get());
    }
    return element.get();
}

int CVoiceSetFile::GetVoices(CVoiceRecordList& list) const
{
    // A missing chunk counts as having no voices, not as a failure: the list stays as it is and
    // the result is 1.
    return m_voices ? m_voices->GetRecords(list) : 1;
}

int CVoiceSetFile::SetVoices(const CVoiceRecordList& list)
{
    try {
        // An empty list still creates the chunk.
        return Ensure(m_voices)->SetRecords(list);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CVoiceSetFile::GetWaves(CVoiceWaveRecordList& list) const
{
    return m_waves ? m_waves->GetRecords(list) : 1;
}

int CVoiceSetFile::SetWaves(const CVoiceWaveRecordList& list)
{
    try {
        return Ensure(m_waves)->SetRecords(list);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CVoiceSetFile::GetBasicWaves(CBasicWaveRecordList& list) const
{
    // Records are added behind those already in the list, so reading twice into one list doubles
    // them.
    return m_basicWaves ? m_basicWaves->GetRecords(list) : 1;
}

int CVoiceSetFile::SetBasicWaves(const CBasicWaveRecordList& list)
{
    try {
        return Ensure(m_basicWaves)->SetRecords(list);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CVoiceSetFile::GetGvVoices(CGvBankVoiceEntryList& list) const
{
    return m_gvVoices ? m_gvVoices->GetRecords(list) : 1;
}

int CVoiceSetFile::SetGvVoices(const CGvBankVoiceEntryList& list)
{
    try {
        // The handler below covers more than creating the chunk: the GV chunk's SetRecords catches
        // only ints, so a bad_alloc from it ends here too.
        return Ensure(m_gvVoices)->SetRecords(list);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
