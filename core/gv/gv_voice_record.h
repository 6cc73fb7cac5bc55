#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/gv/gv_voice_param.h"

class CChunkBuffer;

// One GV voice: flags, its number in its list, a 16-byte name, a program
// (7 bits; 127 none; the extend voice id 0..15 in the extend voice forms),
// a pitch in Hz and its 46-byte parameter block.
//
// Byte forms (the form number is an argument of Parse, Write and
// GetFormSize):
//   1, 3  56 bytes: number, name (16), program, older 38-byte block (read only)
//   2     64 bytes: number, name (16), program, 46-byte block
//   4     48 bytes: program, 0, 46-byte block
//   5     17 bytes: program, name (16)
class CGvVoiceRecord {
public:
    static constexpr uint32_t kFlagUsed = 1;
    static constexpr uint32_t kFlagWindow1 = 2; // kept for the GV windows
    static constexpr uint32_t kFlagWindow2 = 4; // kept for the GV windows
    static constexpr int kNameSize = 16;
    static constexpr uint8_t kNoProgram = 127;

    CGvVoiceRecord() { Reset(); }
    CGvVoiceRecord(const CGvVoiceRecord&) = default;
    CGvVoiceRecord& operator=(const CGvVoiceRecord&) = default;
    virtual ~CGvVoiceRecord() = default;

    // Flags, number and name 0, program 127, pitch 220, default block.
    void Reset();

    // Reads one form from the bytes; 0 for an unknown form, too few bytes or
    // a program byte with bit 7 set (the record is then unchanged). After a
    // block was read, the pitch becomes the block's pitch in Hz when that lies
    // in 0..16383, else it stays.
    int Parse(const uint8_t* data, size_t length, int form);
    // Writes form 2, 4 or 5 at the buffer's position; 0 for any other form or
    // when the buffer throws.
    int Write(CChunkBuffer& buffer, int form) const;
    static int GetFormSize(int form);

    void SetNumber(uint8_t number) { m_number = number; }
    uint8_t GetNumber() const { return m_number; }
    // The text up to its zero, at most 16 bytes; the rest zero-filled.
    void SetName(const char* text);
    // The 16 name bytes (zero-padded; no terminator when all 16 are used).
    const uint8_t* GetNameBytes() const { return m_name; }
    // The name as text (up to 16 bytes).
    std::string GetName() const;
    // Refuses values with bit 7 set (0).
    int SetProgram(uint8_t program);
    uint8_t GetProgram() const { return m_program; }
    unsigned GetPitchHz() const { return m_pitch; }
    CGvVoiceParam& GetParamBlock() { return m_param; }
    const CGvVoiceParam& GetParamBlock() const { return m_param; }
    // flags = (flags | set) & ~clear.
    void SetFlags(uint32_t set, uint32_t clear) { m_flags = (m_flags | set) & ~clear; }
    uint32_t GetFlags() const { return m_flags; }
    bool IsUsed() const { return (m_flags & kFlagUsed) != 0; }
    void CopyFrom(const CGvVoiceRecord& other) { *this = other; }

private:
    void SetNameBytes(const uint8_t* bytes);
    int TakeBlock(const uint8_t* data, size_t length);

    uint32_t m_flags = 0;
    uint8_t m_number = 0;
    uint8_t m_name[kNameSize] = {};
    uint8_t m_program = kNoProgram;
    uint16_t m_pitch = 220;
    CGvVoiceParam m_param;
};

using CGvVoiceRecordList = std::vector<CGvVoiceRecord>;

// A bank of GV voice lists (a voice set keeps 10 lists of 128) and the
// template record that fills and resets them. List indexes and record
// positions count from 0; one at or past the end answers 0.
//
// A list whose records are all still the template (numbered by position and
// flagged used) holds no records: it is made from the template when one of
// its records first changes. A voice set makes its 1,280 records at every
// reset, and most runs (a batch conversion of a song without GV) never read
// them.
class CGvVoiceList {
public:
    CGvVoiceList() = default;
    CGvVoiceList(const CGvVoiceList&) = default;
    CGvVoiceList& operator=(const CGvVoiceList&) = default;

    // Every record of the list becomes the template, numbered by position and
    // flagged used.
    virtual int ResetRecords(size_t list);
    // Empties the bank, keeps the template and appends `lists` lists of
    // `records` copies of it, numbered 0, 1, 2 ... and flagged used.
    virtual int Fill(size_t lists, size_t records, const CGvVoiceRecord& templ);
    virtual bool IsEmpty() const { return m_lists.empty(); }
    virtual int GetList(size_t list, CGvVoiceRecordList& out) const;
    // The first record of the list with that number.
    virtual int FindByNumber(size_t list, uint8_t number, CGvVoiceRecord& out) const;
    // Resets the list, then stores each record at the position of its own
    // number; the first number past the list's end ends with 0, and so does
    // an empty record list.
    virtual int SetList(size_t list, const CGvVoiceRecordList& records);
    // Replaces the record at the position by a copy numbered with the position
    // and flagged used.
    virtual int SetRecord(size_t list, size_t position, const CGvVoiceRecord& record);
    virtual ~CGvVoiceList() = default;

    size_t GetListCount() const { return m_lists.size(); }
    const CGvVoiceRecord& GetTemplate() const { return m_template; }

private:
    // The record a list still all template holds at the position.
    CGvVoiceRecord TemplateAt(size_t position) const;
    // The list's own records, made from the template if it had none.
    CGvVoiceRecordList& Records(size_t list);
    // `out` replaced by a list of template records.
    void MakeTemplateList(CGvVoiceRecordList& out) const;

    // Each list is empty (all template) or holds m_records records.
    std::vector<CGvVoiceRecordList> m_lists;
    size_t m_records = 0;
    CGvVoiceRecord m_template;
};
