/*
 * Converts voice records between their byte forms and memory, and keeps banks of such records that
 * are built only when needed. Parsing goes through the record's setters and its parameter block,
 * from which the pitch in Hz is derived. In a bank, an empty inner list stands for a full list of
 * template copies: readers make those copies on the fly, while SetRecord builds the real list
 * first. Fill must come before other list calls, since they refuse indexes until lists exist.
 */
#include "core/gv/gv_voice_record.h"

#include "core/chunks/chunk_buffer.h"

#include <cstring>
#include <new>
#include <string>

void CGvVoiceRecord::Reset()
{
    m_flags = 0;
    m_number = 0;
    std::memset(m_name, 0, sizeof m_name);
    m_program = kNoProgram;
    m_pitch = 220;
    m_param.Reset();
}

void CGvVoiceRecord::SetNameBytes(const uint8_t* bytes)
{
    std::memset(m_name, 0, sizeof m_name);
    // Stops at the first zero, so stray bytes after it in the source are dropped and the rest
    // stays zero. Without a zero, exactly 16 bytes are read.
    for (int i = 0; i < kNameSize && bytes[i] != 0; ++i) m_name[i] = bytes[i];
}

void CGvVoiceRecord::SetName(const char* text)
{
    std::memset(m_name, 0, sizeof m_name);
    if (!text) return;
    for (int i = 0; i < kNameSize && text[i] != 0; ++i) m_name[i] = static_cast<uint8_t>(text[i]);
}

std::string CGvVoiceRecord::GetName() const
{
    size_t n = 0;
    while (n < sizeof m_name && m_name[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(m_name), n);
}

int CGvVoiceRecord::SetProgram(uint8_t program)
{
    if (program & 0x80) return 0;
    m_program = program;
    return 1;
}

int CGvVoiceRecord::TakeBlock(const uint8_t* data, size_t length)
{
    if (!m_param.Parse(data, length)) return 0;
    const unsigned hz = m_param.GetPitchHz();
    // The default block pitch of 16383 works out far above 16383 Hz, so such a block leaves
    // m_pitch as it was; 5700 sets it to 440.
    if (hz <= static_cast<unsigned>(GetGvPitchMax())) m_pitch = static_cast<uint16_t>(hz);
    return 1;
}

int CGvVoiceRecord::GetFormSize(int form)
{
    switch (form) {
    case 1:
    case 3: return 56;
    case 2: return 64;
    case 4: return 48;
    case 5: return 17;
    default: return 0;
    }
}

int CGvVoiceRecord::Parse(const uint8_t* data, size_t length, int form)
{
    const int size = GetFormSize(form);
    if (size == 0 || !data || length < static_cast<size_t>(size)) return 0;
    // Work is done on a copy so that a refused program byte or block leaves this record untouched.
    // The copy also supplies what a form lacks, such as the flags or the block's tail bytes in
    // forms 1 and 3.
    CGvVoiceRecord r(*this);
    switch (form) {
    case 1:
    case 2:
    case 3:
        r.m_number = data[0];
        r.SetNameBytes(data + 1);
        if (!r.SetProgram(data[17])) return 0;
        // The block follows 1 number, 16 name and 1 program bytes: 18 + 46 = 64 for form 2, 18 +
        // 38 = 56 for the others.
        if (!r.TakeBlock(data + 18, form == 2 ? GetGvVoiceParamSize() : GetGvVoiceParamOldSize())) return 0;
        break;
    case 4:
        if (!r.SetProgram(data[0])) return 0;
        // Byte 1 is skipped without a check; Write puts 0 there.
        if (!r.TakeBlock(data + 2, GetGvVoiceParamSize())) return 0;
        break;
    case 5:
        if (!r.SetProgram(data[0])) return 0;
        r.SetNameBytes(data + 1);
        break;
    }
    *this = r;
    return 1;
}

int CGvVoiceRecord::Write(CChunkBuffer& buffer, int form) const
{
    try {
        switch (form) {
        case 2:
            buffer.WriteByte(m_number);
            buffer.Append(m_name, sizeof m_name);
            buffer.WriteByte(m_program);
            return m_param.Write(buffer);
        case 4:
            buffer.WriteByte(m_program);
            buffer.WriteByte(0);
            return m_param.Write(buffer);
        case 5:
            buffer.WriteByte(m_program);
            buffer.Append(m_name, sizeof m_name);
            return 1;
        default:
            return 0;
        }
    } catch (int) {
        // Fields already appended before the throw are not taken back here.
        return 0;
    }
}

CGvVoiceRecord CGvVoiceList::TemplateAt(size_t position) const
{
    CGvVoiceRecord record = m_template;
    // The number is the low byte of the position, so numbers are unique only in lists of up to 256
    // records.
    record.SetNumber(static_cast<uint8_t>(position));
    record.SetFlags(CGvVoiceRecord::kFlagUsed, 0);
    return record;
}

void CGvVoiceList::MakeTemplateList(CGvVoiceRecordList& out) const
{
    out.clear();
    out.reserve(m_records);
    for (size_t i = 0; i < m_records; ++i) out.push_back(TemplateAt(i));
}

CGvVoiceRecordList& CGvVoiceList::Records(size_t list)
{
    CGvVoiceRecordList& records = m_lists[list];
    if (records.empty()) {
        try {
            MakeTemplateList(records);
        } catch (...) {
            // A partly filled list would later pass for a complete one, because only emptiness
            // marks a template list.
            records.clear();
            throw;
        }
    }
    return records;
}

int CGvVoiceList::ResetRecords(size_t list)
{
    if (list >= m_lists.size()) return 0;
    // Clearing is the whole reset: an empty list reads as template records again.
    m_lists[list].clear();
    return 1;
}

int CGvVoiceList::Fill(size_t lists, size_t records, const CGvVoiceRecord& templ)
{
    try {
        // Dropping the old lists first keeps them from being read with the new template or record
        // count. If the resize fails, the bank is empty but the new template and count remain.
        m_lists.clear();
        m_template = templ;
        m_records = records;
        m_lists.resize(lists);
    } catch (const std::bad_alloc&) {
        m_lists.clear();
        return 0;
    }
    return 1;
}

int CGvVoiceList::GetList(size_t list, CGvVoiceRecordList& out) const
{
    if (list >= m_lists.size()) return 0;
    try {
        if (!m_lists[list].empty()) {
            out = m_lists[list];
            return 1;
        }
        // Builds the copies in the caller's list only, so reading never makes the bank itself
        // grow.
        MakeTemplateList(out);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int CGvVoiceList::FindByNumber(size_t list, uint8_t number, CGvVoiceRecord& out) const
{
    if (list >= m_lists.size()) return 0;
    if (m_lists[list].empty()) {
        // Record i of a template list is numbered i.
        if (number >= m_records) return 0;
        out = TemplateAt(number);
        return 1;
    }
    for (const CGvVoiceRecord& r : m_lists[list]) {
        if (r.GetNumber() == number) {
            out = r;
            return 1;
        }
    }
    return 0;
}

int CGvVoiceList::SetRecord(size_t list, size_t position, const CGvVoiceRecord& record)
{
    if (list >= m_lists.size() || position >= m_records) return 0;
    try {
        CGvVoiceRecord& target = Records(list)[position];
        target = record;
        // Forcing the number to the position keeps a built list consistent with FindByNumber,
        // whatever number the caller's record carried. Its other flags are kept.
        target.SetNumber(static_cast<uint8_t>(position));
        target.SetFlags(CGvVoiceRecord::kFlagUsed, 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int CGvVoiceList::SetList(size_t list, const CGvVoiceRecordList& records)
{
    if (!ResetRecords(list)) return 0;
    if (records.empty()) return 0;
    for (const CGvVoiceRecord& r : records)
        if (!SetRecord(list, r.GetNumber(), r)) return 0;
    return 1;
}
