#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/chunks/chunk_item.h"
#include "core/gv/gv_voice_record.h"

constexpr uint32_t kChunkIdGVZ5 = MakeChunkId('G', 'V', 'Z', '5');
constexpr uint32_t kChunkIdGVP = MakeChunkId('G', 'V', 'P', 0);
constexpr uint32_t kChunkIdGVD = MakeChunkId('G', 'V', 'D', 0);
constexpr uint32_t kChunkIdGVN = MakeChunkId('G', 'V', 'N', 0);

// The body of the GV user voice file: records in one form, numbered 0, 1,
// 2 ... in strict mode.
class CGvVoiceMapChunk : public CTypedChunk<kChunkIdGVZ5> {
public:
    // Appends the body's records, flagged used (bit 1 cleared). A failure
    // removes what this call appended and answers 0.
    int GetVoices(CGvVoiceRecordList& list, int form) const;
    // Replaces the body by the records in form 2; on failure the body stays.
    int SetVoices(const CGvVoiceRecordList& list);
};

// The ".gv5" file: one "GVZ5" element, read and written strictly.
class CGvMapSet {
public:
    CGvMapSet() = default;
    CGvMapSet(const CGvMapSet&) = delete;
    CGvMapSet& operator=(const CGvMapSet&) = delete;

    int Read(const uint8_t* data, size_t length);
    // Nothing and 1 when there is no element or its body is empty.
    int Write(CChunkBuffer& output);
    // 1 and nothing added when there is no element.
    int GetVoices(CGvVoiceRecordList& list, int form) const;
    int SetVoices(const CGvVoiceRecordList& list);
    const CGvVoiceMapChunk* GetMapChunk() const { return m_map.get(); }

private:
    CChunkParseMode m_mode;
    std::unique_ptr<CGvVoiceMapChunk> m_map;
};

// The parameter blocks of the extend voices: form-4 records.
class CGvDataChunk : public CTypedChunk<kChunkIdGVD> {
public:
    // Appends the records numbered by their place in the body; ids above 15
    // are skipped. A failed parse removes this call's records and answers 0.
    int GetRecords(CGvVoiceRecordList& list) const;
    // Strict mode refuses ids of 16 and more (body unchanged).
    int SetRecords(const CGvVoiceRecordList& list);
};

// The names of the extend voices: form-5 records.
class CGvNameChunk : public CTypedChunk<kChunkIdGVN> {
public:
    // Gives each name to the first record of the list with its id; names of
    // ids above 15 or absent from the list are dropped.
    int ApplyNames(CGvVoiceRecordList& list) const;
    int SetRecords(const CGvVoiceRecordList& list);
};

// The element around the two parts.
class CGvParamChunk : public CTypedChunk<kChunkIdGVP> {
public:
    // Reads the body as a sequence of "GVD" and "GVN" elements into the two
    // parts; a part met again once it has a body fails the read.
    int ReadParts(CGvDataChunk& data, CGvNameChunk& names) const;
    // The body becomes the elements of the parts given (each written whole,
    // also with an empty body); 0 when none is given.
    int SetParts(const CGvDataChunk* data, const CGvNameChunk* names);
};

// The GV extend voice data (the ".gvp" file and the song's GV voice data):
// one "GVP" element holding a "GVD" element and, when names exist, a "GVN"
// element.
class CGvVoiceEntry {
public:
    CGvVoiceEntry() = default;
    CGvVoiceEntry(const CGvVoiceEntry&) = delete;
    CGvVoiceEntry& operator=(const CGvVoiceEntry&) = delete;

    // Reads the one "GVP" element at the start of the data; keeps each part
    // whose body is not empty.
    int Parse(const uint8_t* data, size_t length);
    // Form 1: the GVD part; form 3: GVD and then GVN. 0 for other forms and
    // when there is no part to write.
    int Write(CChunkBuffer& output, int form) const;
    // 0 without a GVD part; else its records, named from the GVN part.
    int GetVoice(CGvVoiceRecordList& list) const;
    // Both parts from the list.
    int SetVoice(const CGvVoiceRecordList& list);

    const CGvDataChunk* GetDataChunk() const { return m_data.get(); }
    const CGvNameChunk* GetNameChunk() const { return m_names.get(); }

private:
    std::unique_ptr<CGvDataChunk> m_data;
    std::unique_ptr<CGvNameChunk> m_names;
};
