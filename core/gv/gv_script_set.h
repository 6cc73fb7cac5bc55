#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/chunks/chunk_item.h"

constexpr uint32_t kChunkIdGSZ5 = MakeChunkId('G', 'S', 'Z', '5');

// One GV-Script of a song: id 0..63 (255 unset), a name of at most 16 bytes
// and the script text (opaque bytes, no terminator).
//
// Stored form: id (1), name (16, zero-padded), text length n (4, big-endian),
// text (n).
class CGvScriptEntry {
public:
    static constexpr uint8_t kUnset = 255;
    static constexpr unsigned kIdCount = 64;
    static constexpr uint32_t kNameSize = 16;

    CGvScriptEntry() = default;
    CGvScriptEntry(const CGvScriptEntry& other) = default;
    CGvScriptEntry& operator=(const CGvScriptEntry& other) = default;
    virtual ~CGvScriptEntry() = default;

    bool operator==(const CGvScriptEntry& other) const;
    bool operator!=(const CGvScriptEntry& other) const { return !(*this == other); }
    // Takes id, name and text of the other entry.
    void Assign(const CGvScriptEntry& other) { *this = other; }

    // Refuses 64 and more (0).
    int SetId(unsigned id);
    unsigned GetId() const { return m_id; }
    // A non-zero length takes the first min(length, 16) bytes; length 0 the
    // text up to its zero, at most 16 bytes; a null text empties the name.
    int SetName(const char* text, uint32_t length);
    // A non-zero length takes that many bytes; length 0 the text up to its
    // zero; a null text empties the script.
    int SetScript(const char* data, uint32_t length);
    // 0 while the id is unset; else a copy into the output and 1.
    int GetName(CChunkBuffer& out) const;
    int GetScript(CChunkBuffer& out) const;
    const CChunkBuffer& GetNameBuffer() const { return m_name; }
    const CChunkBuffer& GetScriptBuffer() const { return m_script; }

    // Reads the stored form at the input's position. An id of 64 or more
    // answers 0 with only its byte consumed; a read past the end throws
    // sq::kErrChunkBuffer to the caller. The entry changes only on success.
    int Read(CChunkBuffer& input);
    // Writes the stored form (name cut or zero-padded to 16 bytes); 0 for an
    // unset id or when the output throws.
    int Write(CChunkBuffer& output) const;

private:
    uint8_t m_id = kUnset;
    CChunkBuffer m_name;
    CChunkBuffer m_script;
};

using CGvScriptEntryList = std::vector<CGvScriptEntry>;

// The song's GV-Scripts (at most one per id, in insertion order), the channel
// that sings them, the GV type and the GV extend voice data (one "GVP"
// element, empty when the song has none).
class CGvScriptSet {
public:
    static constexpr uint8_t kNone = 255;

    CGvScriptSet() = default;
    CGvScriptSet(const CGvScriptSet&) = default;
    CGvScriptSet& operator=(const CGvScriptSet&) = default;
    virtual ~CGvScriptSet() = default;

    // Channel and type none, no voice data, no scripts.
    void Reset();

    // 0..15; other values are ignored.
    void SetChannel(unsigned channel);
    unsigned GetChannel() const { return m_channel; }
    // 0 or 1; other values are ignored.
    void SetType(unsigned type);
    unsigned GetType() const { return m_type; }

    int GetVoiceData(CChunkBuffer& out) const;
    // A null pointer with length 0 empties it; a pointer with length 0 or a
    // null pointer with a length fails (0); else a copy.
    int SetVoiceData(const uint8_t* data, uint32_t length);
    const CChunkBuffer& GetVoiceDataBuffer() const { return m_voiceData; }

    // Flag 1: channel or type set; 2: voice data; 4: at least one script.
    bool HasContent(unsigned flags) const;

    int GetScriptById(unsigned id, CChunkBuffer& out) const;
    int GetEntryById(unsigned id, CGvScriptEntry& out) const;
    // Data with a length adds a script under a free id (no name); a null
    // pointer with length 0 removes the script with that id. Anything else,
    // a taken id on adding or a missing one on removing, answers 0.
    int SetScriptById(unsigned id, const char* data, uint32_t length);
    // Appends a copy under a free id; under a taken id the old entry goes and
    // the copy is appended when `replace` is 1, else nothing changes (0).
    int PutEntry(const CGvScriptEntry& entry, int replace);
    void CopyEntriesTo(CGvScriptEntryList& list) const { list = m_entries; }
    void SetEntries(const CGvScriptEntryList& list) { m_entries = list; }
    const CGvScriptEntryList& GetEntries() const { return m_entries; }

private:
    const CGvScriptEntry* Find(unsigned id) const;

    uint8_t m_channel = kNone;
    uint8_t m_type = kNone;
    CChunkBuffer m_voiceData;
    CGvScriptEntryList m_entries;
};

// The "GSZ5" element: the scripts back to back in their stored form. The
// ".gs5" file is this one element.
class CGvScriptMapChunk : public CTypedChunk<kChunkIdGSZ5> {
public:
    // Appends the body's entries. A cut entry or an id of 64 and more ends
    // with 0, keeping what was appended before it.
    int GetEntries(CGvScriptEntryList& list) const;
    // Replaces the body by the entries; an id out of range or seen before
    // ends with 0 and the body stays.
    int SetEntries(const CGvScriptEntryList& list);
};

// The ".gs5" file, read and written strictly: one "GSZ5" element at the start
// of the data (what follows it is not read).
int ReadGvScriptFile(const uint8_t* data, size_t length, CGvScriptEntryList& list);
int WriteGvScriptFile(const CGvScriptEntryList& list, CChunkBuffer& output);
