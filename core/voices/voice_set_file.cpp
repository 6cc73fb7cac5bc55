/*
 * Converts a voice set between its stored bytes and lists of voice, wave, FM waveform and GV voice
 * records. Reading sorts the bytes into up to four elements, and a getter parses an element's body
 * into records only when asked. A setter goes the other way: it writes the whole list into a
 * buffer and hands that to ParseBody as the new body. Records keep their header as raw bytes, with
 * a terminated name copy and the data blocks beside it. The file's list getters and setters answer
 * 0 when the buffer throws an int or an allocation fails.
 */
#include "core/voices/voice_set_file.h"

#include <cstring>
#include <new>
#include <set>
#include <type_traits>

namespace {

// The bytes that follow the count byte, by block type.
uint8_t CountForType(uint8_t type)
{
    // Each count is the five header bytes 19 to 23 plus the blocks of the type: 5 + 31 = 36, 5 +
    // 16 = 21, 5 + 27 + 31 = 63 and 5 + 27 + 16 = 48.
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
    // Both targets are cleared before the text is read, so the text must lie outside them. A name
    // of 16 characters fills the field without a zero; the 17th byte of the copy still ends it. A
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
    // Bytes after the first zero are left out of the copy only; the header keeps them, so they are
    // written back unchanged.
    for (int i = 0; i < 16 && field[i] != 0; ++i) copy[i] = static_cast<char>(field[i]);
}

// Words are stored high byte first: the bytes 0x01 0x2C give 300.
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
        // Swapping with an empty vector also releases the old storage, which clear() would not
        // have to do.
        std::vector<uint8_t>().swap(target);
        throw sq::kErrChunkBuffer;
    }
}

// The copy of a wave record's header, name and data. The data goes first,
// so that a failed copy leaves the target empty and throws the buffer's
// error.
void CopyWaveRecord(uint8_t* header, char* name, std::vector<uint8_t>& data, const uint8_t* fromHeader,
                    const char* fromName, const std::vector<uint8_t>& fromData, size_t headerSize)
{
    try {
        CopyBytes(data, fromData);
    } catch (int) {
        // Header and name are cleared with the data, so that the count word never promises bytes
        // the record does not hold.
        std::memset(header, 0, headerSize);
        std::memset(name, 0, 17);
        throw;
    }
    std::memcpy(header, fromHeader, headerSize);
    std::memcpy(name, fromName, 17);
}

// Takes a wave record's header, name (at byte 1) and `n` data bytes after
// the header; 0 when the data is longer than the bytes left or cannot be
// held.
int ParseWaveRecord(uint8_t* header, char* name, std::vector<uint8_t>& data, const uint8_t* from, size_t length,
                    size_t headerSize, size_t n)
{
    // Callers have checked that length is at least headerSize; otherwise this unsigned subtraction
    // would wrap and let any n through.
    if (n > length - headerSize) return 0;
    try {
        data.assign(from + headerSize, from + headerSize + n);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // The header is taken only once the data is held, so a failure leaves the record as the caller
    // emptied it.
    std::memcpy(header, from, headerSize);
    CopyName(name, from + 1);
    return 1;
}

// A record's header and data, one after the other; 0 when the buffer throws.
int WriteWaveRecord(CChunkBuffer& buffer, const uint8_t* header, uint32_t headerSize, const uint8_t* data,
                    uint32_t dataSize)
{
    try {
        buffer.Append(header, headerSize);
        buffer.Append(data, dataSize);
    } catch (int) {
        return 0;
    }
    return 1;
}

// Sets a wave record's data and its count word: a null pointer with length
// 0 removes the data (count 0); other data of a non-zero length is copied
// and `count` stored; anything else, or data that cannot be held, fails (0).
int SetWaveData(std::vector<uint8_t>& target, uint8_t* countField, const uint8_t* data, uint16_t length,
                uint16_t count)
{
    if (!data && length == 0) {
        std::vector<uint8_t>().swap(target);
        PutWord(countField, 0);
        return 1;
    }
    if (!data || length == 0) return 0;
    try {
        target.assign(data, data + length);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // The count word changes only after the copy has succeeded, which keeps it in step with the
    // data.
    PutWord(countField, count);
    return 1;
}

// Parses records back to back from a body into the caller's list, checking
// each with `accept`; on a failure this call's records are removed.
template <class Record, class Accept>
int GetRecordList(const CChunkItem& chunk, std::vector<Record>& list, Accept accept)
{
    // The list may already hold records of the caller; this size marks where the removal after a
    // failure has to stop.
    const size_t before = list.size();
    try {
        const uint8_t* body = chunk.GetBodyData();
        const uint32_t total = chunk.GetBodySize();
        uint32_t offset = 0;
        // The index counts this body's records from 0, whatever the list held before. An empty
        // body adds nothing and answers 1.
        for (size_t index = 0; offset < total; ++index) {
            Record r;
            if (!r.Parse(body + offset, total - offset) || !accept(r, index)) throw 0;
            list.push_back(r);
            // A parsed record's size is at least its header and at most the bytes left, so the
            // offset always advances and never passes the total.
            offset += r.GetSize();
        }
        return 1;
    } catch (int) {
    } catch (const std::bad_alloc&) {
    }
    list.resize(before);
    return 0;
}

// The same where every record passes; asking the mode refuses an invalid
// one.
template <class Record>
int GetEveryRecord(const CChunkItem& chunk, std::vector<Record>& list)
{
    return GetRecordList(chunk, list, [&chunk](const Record&, size_t) {
        (void)chunk.GetParseMode().IsStrict();
        return true;
    });
}

// An element's records, or 1 when the file has no such element.
template <class Chunk, class List>
int GetElementRecords(const std::unique_ptr<Chunk>& element, List& list)
{
    // An absent element leaves the list untouched.
    return element ? element->GetRecords(list) : 1;
}

// Runs a setter of the file; a failed allocation answers 0.
template <class Set>
int SetGuarded(Set set)
{
    try {
        return set();
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

} // namespace

// ---- CVoiceRecord ----

int CVoiceRecord::Parse(const uint8_t* data, size_t length)
{
    *this = CVoiceRecord();
    if (!data || length < kHeaderSize) return 0;
    // Parsing goes into a local record, so a block that is cut short leaves this one empty, not
    // half filled. Bytes beyond the record are allowed, since the next record may follow.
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
        // The AL size is tested first because the subtraction would wrap if fewer bytes were left.
        // Type 2 needs 27 + 31 = 58 bytes after the header.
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

uint32_t CVoiceRecord::GetSize() const
{
    // Must agree with the blocks that Parse takes and Write appends, as the list parser steps by
    // this size. Type 2 gives 24 + 27 + 31 = 82.
    switch (GetBlockType()) {
    case 1: return kHeaderSize + kPcmSize;
    case 2: return kHeaderSize + kAlSize + kFmSize;
    case 3: return kHeaderSize + kAlSize + kPcmSize;
    default: return kHeaderSize + kFmSize;
    }
}

int CVoiceRecord::Write(CChunkBuffer& buffer) const
{
    try {
        buffer.Append(m_header, kHeaderSize);
        const uint8_t type = GetBlockType();
        // AL goes before FM or PCM, the order Parse expects. The block type is 0 to 3 here, so the
        // else below serves types 1 and 3.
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

void CVoiceRecord::SetName(const char* text)
{
    StoreName(m_header + 2, m_name, text);
}

void CVoiceRecord::SetType(uint8_t type)
{
    // The blocks stay as they are: those the new type does not use remain in memory but are not
    // written.
    m_header[23] = type;
    m_header[18] = CountForType(type);
}

void CVoiceRecord::SetFmBlock(const uint8_t* block)
{
    // A null pointer keeps the present block; any other must give at least kFmSize bytes.
    if (block) std::memcpy(m_fm, block, kFmSize);
}

void CVoiceRecord::SetPcmBlock(const uint8_t* block)
{
    if (block) std::memcpy(m_pcm, block, kPcmSize);
}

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
    // The test for self-assignment keeps memcpy from being given overlapping ranges.
    if (this != &other) CopyWaveRecord(m_header, m_name, m_data, other.m_header, other.m_name, other.m_data, kHeaderSize);
    return *this;
}

int CVoiceWaveRecord::Parse(const uint8_t* data, size_t length)
{
    *this = CVoiceWaveRecord();
    if (!data || length < kHeaderSize) return 0;
    const uint16_t count = Word(data + 17);
    // A count is the data length plus one, with 0 for no data, so 1 would mean data of length zero
    // and is refused. A count of 101 stands for 100 bytes and a record of 120.
    if (count == 1) return 0;
    const size_t n = count == 0 ? 0 : count - 1u;
    return ParseWaveRecord(m_header, m_name, m_data, data, length, kHeaderSize, n);
}

int CVoiceWaveRecord::Write(CChunkBuffer& buffer) const
{
    return WriteWaveRecord(buffer, m_header, kHeaderSize, GetData(), GetDataSize());
}

void CVoiceWaveRecord::SetName(const char* text)
{
    StoreName(m_header + 1, m_name, text);
}

int CVoiceWaveRecord::SetData(const uint8_t* data, uint16_t length)
{
    if (length == 0xFFFF) return 0;  // its count would not fit the word
    // For a null pointer with length 0 the count of 1 passed here is not used; SetWaveData stores
    // 0.
    return SetWaveData(m_data, m_header + 17, data, length, static_cast<uint16_t>(length + 1));
}

// ---- CBasicWaveRecord ----

CBasicWaveRecord::CBasicWaveRecord(const CBasicWaveRecord& other)
{
    *this = other;
}

CBasicWaveRecord& CBasicWaveRecord::operator=(const CBasicWaveRecord& other)
{
    if (this != &other) CopyWaveRecord(m_header, m_name, m_data, other.m_header, other.m_name, other.m_data, kHeaderSize);
    return *this;
}

int CBasicWaveRecord::Parse(const uint8_t* data, size_t length)
{
    *this = CBasicWaveRecord();
    if (!data || length < kHeaderSize) return 0;
    // Here the word is the data length itself, without the added one of the wave record, so 0 is a
    // valid record with no data.
    return ParseWaveRecord(m_header, m_name, m_data, data, length, kHeaderSize, Word(data + 17));
}

int CBasicWaveRecord::Write(CChunkBuffer& buffer) const
{
    return WriteWaveRecord(buffer, m_header, kHeaderSize, GetData(), GetDataSize());
}

void CBasicWaveRecord::SetName(const char* text)
{
    StoreName(m_header + 1, m_name, text);
}

int CBasicWaveRecord::SetData(const uint8_t* data, uint16_t length)
{
    return SetWaveData(m_data, m_header + 17, data, length, length);
}

// ---- the elements ----

int CVoiceSetVoiceChunk::GetRecords(CVoiceRecordList& list) const
{
    return GetRecordList(*this, list, [this](const CVoiceRecord& r, size_t index) {
        // Strict mode compares with the position in the body, so a gap, a repeat or a changed
        // order fails the whole call.
        return !GetParseMode().IsStrict() || r.GetNumber() == index;
    });
}

int CVoiceSetVoiceChunk::SetRecords(const CVoiceRecordList& list)
{
    try {
        CChunkBuffer bytes;
        for (size_t i = 0; i < list.size(); ++i) {
            // The same numbering rule as in GetRecords, so a strict element refuses a list it
            // could not read back. Returning before ParseBody leaves the present body alone.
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
    return GetEveryRecord(*this, list);
}

int CVoiceSetWaveChunk::SetRecords(const CVoiceWaveRecordList& list)
{
    try {
        std::set<uint8_t> written;
        CChunkBuffer bytes;
        for (const CVoiceWaveRecord& r : list) {
            // Records without data are skipped before their number is noted, so they do not block
            // a later one. With number 5 given as empty, then 100 bytes, then 10 bytes, only the
            // 100 bytes are written.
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
    return GetEveryRecord(*this, list);
}

int CVoiceSetFmChunk::SetRecords(const CBasicWaveRecordList& list)
{
    try {
        std::set<uint8_t> seen;
        CChunkBuffer bytes;
        for (const CBasicWaveRecord& r : list) {
            // Unlike the waves, an empty record counts too: it takes its slot, and later records
            // of that number are dropped.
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
            // Entries are 65 bytes apart, the index byte first, so a body of 130 holds them at 0
            // and 65. The offset is below the total, so the length passed cannot wrap.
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
        for (const CGvBankVoiceEntry& e : list) {
            // The index byte has to come before the record, where GetRecords looks for it.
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
    if (!m_mode.Set(mode)) return 0;
    // The container's own mode is already changed when the elements are asked, and an element's
    // refusal does not restore it.
    CChunkItem* elements[] = {m_voices.get(), m_waves.get(), m_basicWaves.get(), m_gvVoices.get()};
    for (CChunkItem* e : elements)
        if (e && !e->SetParseMode(mode)) return 0;
    return 1;
}

void CVoiceSetFile::DeleteAll()
{
    m_voices.reset();
    m_waves.reset();
    m_basicWaves.reset();
    m_gvVoices.reset();
}

int CVoiceSetFile::Read(const uint8_t* data, size_t length)
{
    // Old elements go first; otherwise their slots would count as held and the new ones could not
    // be taken.
    DeleteAll();
    return ReadChunkSequence(data, length, m_mode.Get(), [this](uint32_t id, CChunkItem*& element) {
        auto take = [&element](auto& slot) {
            if (slot) return ChunkSlot::Held;
            // The slot's reference has to be stripped to reach the chunk type. The slot owns the
            // new chunk, and `element` only points to it.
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
    // Absent elements are passed as null pointers.
    return WriteChunkSequence(output, m_mode.Get(), {m_voices.get(), m_waves.get(), m_basicWaves.get(), m_gvVoices.get()});
}

template <class Chunk>
Chunk* CVoiceSetFile::Ensure(std::unique_ptr<Chunk>& element)
{
    if (!element) {
        element = std::make_unique<Chunk>();
        // A new element takes the file's mode before it gets records, because the voice element's
        // SetRecords checks numbering by it.
        element->SetParseMode(m_mode.Get());
    }
    return element.get();
}

int CVoiceSetFile::GetVoices(CVoiceRecordList& list) const
{
    return GetElementRecords(m_voices, list);
}

int CVoiceSetFile::SetVoices(const CVoiceRecordList& list)
{
    // Ensure runs inside the guard, so a failed allocation of the element also answers 0. An
    // element created here stays even when SetRecords refuses the list.
    return SetGuarded([&] { return Ensure(m_voices)->SetRecords(list); });
}

int CVoiceSetFile::GetWaves(CVoiceWaveRecordList& list) const
{
    return GetElementRecords(m_waves, list);
}

int CVoiceSetFile::SetWaves(const CVoiceWaveRecordList& list)
{
    return SetGuarded([&] { return Ensure(m_waves)->SetRecords(list); });
}

int CVoiceSetFile::GetBasicWaves(CBasicWaveRecordList& list) const
{
    return GetElementRecords(m_basicWaves, list);
}

int CVoiceSetFile::SetBasicWaves(const CBasicWaveRecordList& list)
{
    return SetGuarded([&] { return Ensure(m_basicWaves)->SetRecords(list); });
}

int CVoiceSetFile::GetGvVoices(CGvBankVoiceEntryList& list) const
{
    return GetElementRecords(m_gvVoices, list);
}

int CVoiceSetFile::SetGvVoices(const CGvBankVoiceEntryList& list)
{
    return SetGuarded([&] { return Ensure(m_gvVoices)->SetRecords(list); });
}
