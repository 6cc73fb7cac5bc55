/*
 * Keeps a song's scripts in memory and moves them to and from the bytes of a ".gs5" file. An entry
 * converts itself to and from its stored form, the chunk joins stored entries into one body, and
 * the set looks entries up by id beside the song's channel, type and voice data. Reading goes from
 * file bytes through the chunk to a list of entries, which the caller then puts into a set;
 * writing goes from such a list back through the chunk. Entry reads let a thrown int pass, and the
 * chunk and file functions turn it into a result of 0.
 */
#include "core/gv/gv_script_set.h"

#include <cstring>
#include <new>

namespace {

// Tests the limit before it reads the byte, so a text that fills all 16 bytes needs no terminator.
uint32_t TextLength(const char* text, uint32_t limit)
{
    uint32_t n = 0;
    while (n < limit && text[n] != 0) ++n;
    return n;
}

} // namespace

// ---- CGvScriptEntry ----

bool CGvScriptEntry::operator==(const CGvScriptEntry& other) const
{
    return m_id == other.m_id && m_name == other.m_name && m_script == other.m_script;
}

int CGvScriptEntry::SetId(unsigned id)
{
    if (id >= kIdCount) return 0;
    m_id = static_cast<uint8_t>(id);
    return 1;
}

int CGvScriptEntry::SetName(const char* text, uint32_t length)
{
    if (!text) {
        m_name.SetData(nullptr, 0);
        return 1;
    }
    // A given length is cut but not searched for a zero: length 20 stores 16 bytes, zeros among
    // them included.
    const uint32_t n = length != 0 ? (length < kNameSize ? length : kNameSize) : TextLength(text, kNameSize);
    m_name.SetData(text, n);
    return 1;
}

int CGvScriptEntry::SetScript(const char* data, uint32_t length)
{
    if (!data) {
        m_script.SetData(nullptr, 0);
        return 1;
    }
    // With length 0 the data must be zero-terminated, as strlen has no limit here.
    const uint32_t n = length != 0 ? length : static_cast<uint32_t>(std::strlen(data));
    m_script.SetData(data, n);
    return 1;
}

int CGvScriptEntry::GetName(CChunkBuffer& out) const
{
    if (m_id == kUnset) return 0;
    out.SetData(m_name.GetData(), m_name.GetSize());
    return 1;
}

int CGvScriptEntry::GetScript(CChunkBuffer& out) const
{
    if (m_id == kUnset) return 0;
    out.SetData(m_script.GetData(), m_script.GetSize());
    return 1;
}

int CGvScriptEntry::Read(CChunkBuffer& input)
{
    const uint8_t id = input.ReadByte();
    if (id >= kIdCount) return 0;
    CChunkBuffer name;
    // Name and text go into local buffers first, so a throw from a cut entry leaves the members as
    // they were.
    input.ReadInto(name, kNameSize);
    const uint32_t length = input.ReadDword();
    CChunkBuffer script;
    input.ReadInto(script, length); // refuses a length beyond what is left
    name.Seek(0, 0);
    script.Seek(0, 0);
    m_id = id;
    m_name = name;
    m_script = script;
    return 1;
}

int CGvScriptEntry::Write(CChunkBuffer& output) const
{
    if (m_id >= kIdCount) return 0;
    try {
        // The zeroed array supplies the padding: a 4-byte name is followed by 12 zeros. With the
        // id and length fields, a 10-byte script takes 1 + 16 + 4 + 10 = 31 bytes.
        uint8_t name[kNameSize] = {};
        const uint32_t n = m_name.GetSize() < kNameSize ? m_name.GetSize() : kNameSize;
        if (n != 0) std::memcpy(name, m_name.GetData(), n);
        output.WriteByte(m_id);
        output.Append(name, kNameSize);
        output.WriteDword(m_script.GetSize());
        output.Append(m_script.GetData(), m_script.GetSize());
    } catch (int) {
        return 0;
    }
    return 1;
}

// ---- CGvScriptSet ----

void CGvScriptSet::Reset()
{
    m_channel = kNone;
    m_type = kNone;
    m_voiceData.SetData(nullptr, 0);
    m_entries.clear();
}

void CGvScriptSet::SetChannel(unsigned channel)
{
    if (channel <= 15) m_channel = static_cast<uint8_t>(channel);
}

void CGvScriptSet::SetType(unsigned type)
{
    if (type <= 1) m_type = static_cast<uint8_t>(type);
}

int CGvScriptSet::GetVoiceData(CChunkBuffer& out) const
{
    if (m_voiceData.GetSize() == 0) return 0;
    out.SetData(m_voiceData.GetData(), m_voiceData.GetSize());
    return 1;
}

int CGvScriptSet::SetVoiceData(const uint8_t* data, uint32_t length)
{
    if ((data != nullptr) != (length != 0)) return 0;
    try {
        m_voiceData.SetData(data, length);
    } catch (int) {
        return 0;
    }
    return 1;
}

bool CGvScriptSet::HasContent(unsigned flags) const
{
    // The flags combine as alternatives: 6 asks for voice data or a script, and 0 gives false.
    if ((flags & 1) && (m_channel != kNone || m_type != kNone)) return true;
    if ((flags & 2) && m_voiceData.GetSize() != 0) return true;
    if ((flags & 4) && !m_entries.empty()) return true;
    return false;
}

// Gives the first match. The pointer leads into the vector, so it must not be kept across a change
// to m_entries.
const CGvScriptEntry* CGvScriptSet::Find(unsigned id) const
{
    for (const CGvScriptEntry& e : m_entries)
        if (e.GetId() == id) return &e;
    return nullptr;
}

int CGvScriptSet::GetScriptById(unsigned id, CChunkBuffer& out) const
{
    const CGvScriptEntry* e = Find(id);
    // PutEntry also accepts an entry with an unset id, so Find(255) can succeed; GetScript then
    // still answers 0.
    return e ? e->GetScript(out) : 0;
}

int CGvScriptSet::GetEntryById(unsigned id, CGvScriptEntry& out) const
{
    const CGvScriptEntry* e = Find(id);
    if (!e) return 0;
    out = *e;
    return 1;
}

int CGvScriptSet::SetScriptById(unsigned id, const char* data, uint32_t length)
{
    try {
        if (data && length != 0) {
            if (id >= CGvScriptEntry::kIdCount || Find(id)) return 0;
            CGvScriptEntry e;
            e.SetId(id);
            e.SetScript(data, length);
            m_entries.push_back(e);
            return 1;
        }
        if (!data && length == 0) {
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
                if (it->GetId() == id) {
                    m_entries.erase(it);
                    return 1;
                }
            }
        }
    } catch (int) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}

int CGvScriptSet::PutEntry(const CGvScriptEntry& entry, int replace)
{
    try {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->GetId() != entry.GetId()) continue;
            if (replace != 1) return 0;
            const CGvScriptEntry copy(entry); // the entry may be this very element
            // Erasing invalidates the iterator, so the branch must return without going on with
            // the loop. The replaced entry moves to the end: with ids 3, 5, 7, replacing 5 leaves
            // the order 3, 7, 5.
            m_entries.erase(it);
            m_entries.push_back(copy);
            return 1;
        }
        m_entries.push_back(entry);
        return 1;
    } catch (int) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}

// ---- CGvScriptMapChunk and the ".gs5" file ----

int CGvScriptMapChunk::GetEntries(CGvScriptEntryList& list) const
{
    try {
        CChunkBuffer input(GetBody());
        int result = 1;
        // A body of 31 + 21 bytes gives two entries. One byte more starts a third, whose name read
        // throws, and the result is 0 with the first two left in the list.
        while (!input.IsAtEnd() && result == 1) {
            CGvScriptEntry e;
            // An id of 64 or more is a malformed entry: reading on from the
            // next byte would take name and text bytes for entries.
            if (!e.Read(input)) return 0;
            // Read has already refused ids of 64 and more, so the comparison holds here; asking
            // for the mode still matters because an invalid one is refused.
            result = GetParseMode().IsStrict() ? (e.GetId() < CGvScriptEntry::kIdCount ? 1 : 0) : 1;
            if (result == 1) list.push_back(e);
        }
        return result;
    } catch (int) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}

int CGvScriptMapChunk::SetEntries(const CGvScriptEntryList& list)
{
    try {
        bool seen[CGvScriptEntry::kIdCount] = {};
        CChunkBuffer bytes;
        for (const CGvScriptEntry& e : list) {
            const unsigned id = e.GetId();
            if (id >= CGvScriptEntry::kIdCount || seen[id]) return 0;
            seen[id] = true;
            (void)GetParseMode().IsStrict(); // every id here is in range; refuses an invalid mode
            if (!e.Write(bytes)) return 0;
        }
        // The body is replaced after the whole list has passed, which is why an early return
        // leaves the old one in place.
        return ParseBody(bytes);
    } catch (int) {
        return 0;
    }
}

int ReadGvScriptFile(const uint8_t* data, size_t length, CGvScriptEntryList& list)
{
    try {
        // Lengths are 32-bit from here on; without the check, the cast would turn 0x100000005 into
        // 5.
        if (!data || length == 0 || length > UINT32_MAX) return 0;
        CChunkReadBuffer input;
        input.SetData(data, static_cast<uint32_t>(length));
        CGvScriptMapChunk chunk;
        if (!chunk.ReadElement(input)) return 0;
        return chunk.GetEntries(list);
    } catch (int) {
        return 0;
    }
}

int WriteGvScriptFile(const CGvScriptEntryList& list, CChunkBuffer& output)
{
    CGvScriptMapChunk chunk;
    // The list is checked in full before anything reaches the output, so a refused list adds no
    // bytes to it.
    if (!chunk.SetEntries(list)) return 0;
    return chunk.WriteElement(output);
}
