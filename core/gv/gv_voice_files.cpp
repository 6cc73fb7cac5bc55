/*
 * Converts GV voice records between lists and two stored shapes. In the ".gv5" shape, CGvMapSet
 * holds one GVZ5 chunk whose body is a run of equal-sized records. In the extend voice data,
 * CGvVoiceEntry keeps voice records (form 4) and names (form 5) in two chunks, which are nested in
 * an outer chunk when written. Reading takes the records first and then lays the names over them
 * by program id, so the order matters. The list-building methods check the parse mode per record,
 * and a thrown int becomes a result of 0.
 */
#include "core/gv/gv_voice_files.h"

#include <new>

namespace {

constexpr uint8_t kMaxExtendVoiceId = 15;

void MarkRead(CGvVoiceRecord& r)
{
    r.SetFlags(CGvVoiceRecord::kFlagUsed, CGvVoiceRecord::kFlagWindow1);
}

// Makes the written bytes the chunk's body through its id-checked ParseBody.
int TakeBody(CChunkItem& chunk, const CChunkBuffer& bytes)
{
    return chunk.ParseBody(bytes);
}

} // namespace

// ---- GVZ5 of the ".gv5" file ----

int CGvVoiceMapChunk::GetVoices(CGvVoiceRecordList& list, int form) const
{
    // The list may already hold records. On failure it is cut back to this size: with 5 before and
    // 3 added, it returns to 5.
    const size_t before = list.size();
    try {
        const int size = CGvVoiceRecord::GetFormSize(form);
        // A size of 0 marks a form without a layout; the offset would stand still and the loop
        // would not end.
        if (size == 0) return 0;
        const uint8_t* body = GetBodyData();
        const uint32_t total = GetBodySize();
        uint32_t offset = 0;
        for (size_t index = 0; offset < total; ++index) {
            CGvVoiceRecord r;
            if (!r.Parse(body + offset, total - offset, form)) throw 0;
            // In strict mode a record's number must equal its position, so numbers 0, 1, 3 fail at
            // the third record. Throwing instead of returning leads to the resize below, which
            // takes the added records out again.
            if (GetParseMode().IsStrict() && r.GetNumber() != index) throw 0;
            MarkRead(r);
            list.push_back(r);
            offset += static_cast<uint32_t>(size);
        }
        return 1;
    } catch (int) {
    } catch (const std::bad_alloc&) {
    }
    list.resize(before);
    return 0;
}

int CGvVoiceMapChunk::SetVoices(const CGvVoiceRecordList& list)
{
    try {
        CChunkBuffer bytes;
        for (size_t i = 0; i < list.size(); ++i) {
            if (GetParseMode().IsStrict() && list[i].GetNumber() != i) return 0;
            // Records are written in form 2, whichever form they were read in.
            if (!list[i].Write(bytes, 2)) return 0;
        }
        return TakeBody(*this, bytes);
    } catch (int) {
        return 0;
    }
}

int CGvMapSet::Read(const uint8_t* data, size_t length)
{
    // The old map goes first, so after a failed read the set does not still hold the previous
    // file's voices.
    m_map.reset();
    return ReadChunkSequence(data, length, m_mode.Get(), [this](uint32_t id, CChunkItem*& element) {
        if (id != kChunkIdGVZ5) return ChunkSlot::Unknown;
        // A second GVZ5 element is answered with Held and gets no chunk, so it cannot overwrite
        // the first.
        if (m_map) return ChunkSlot::Held;
        m_map = std::make_unique<CGvVoiceMapChunk>();
        element = m_map.get();
        return ChunkSlot::Ready;
    });
}

int CGvMapSet::Write(CChunkBuffer& output)
{
    return WriteChunkSequence(output, m_mode.Get(), {m_map.get()});
}

int CGvMapSet::GetVoices(CGvVoiceRecordList& list, int form) const
{
    // A set without a map counts as having no voices: the result is 1, nothing is added and the
    // form is not checked.
    if (!m_map) return 1;
    return m_map->GetVoices(list, form);
}

int CGvMapSet::SetVoices(const CGvVoiceRecordList& list)
{
    try {
        if (!m_map) m_map = std::make_unique<CGvVoiceMapChunk>();
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // The chunk checks its own mode, so the set's mode must be handed over before SetVoices runs.
    m_map->SetParseMode(m_mode.Get());
    return m_map->SetVoices(list);
}

// ---- the GV extend voice data ----

int CGvDataChunk::GetRecords(CGvVoiceRecordList& list) const
{
    const size_t before = list.size();
    try {
        const int size = CGvVoiceRecord::GetFormSize(4);
        const uint8_t* body = GetBodyData();
        const uint32_t total = GetBodySize();
        uint32_t offset = 0;
        // The offset advances in the loop header so that the continue for a skipped id still moves
        // on. Skipped records keep their place in the count: ids 2, 40, 5 give two records
        // numbered 0 and 2.
        for (size_t index = 0; offset < total; ++index, offset += static_cast<uint32_t>(size)) {
            CGvVoiceRecord r;
            if (!r.Parse(body + offset, total - offset, 4)) throw 0;
            r.SetNumber(static_cast<uint8_t>(index));
            // Ids above 15 are skipped in either mode, so the strict check
            // can only refuse an invalid mode here.
            if (r.GetProgram() > kMaxExtendVoiceId) continue;
            (void)GetParseMode().IsStrict();
            MarkRead(r);
            list.push_back(r);
        }
        return 1;
    } catch (int) {
    } catch (const std::bad_alloc&) {
    }
    list.resize(before);
    return 0;
}

int CGvDataChunk::SetRecords(const CGvVoiceRecordList& list)
{
    try {
        CChunkBuffer bytes;
        for (const CGvVoiceRecord& r : list) {
            // A lenient write lets ids above 15 through, although GetRecords skips them when the
            // body is read back.
            if (GetParseMode().IsStrict() && r.GetProgram() > kMaxExtendVoiceId) return 0;
            if (!r.Write(bytes, 4)) return 0;
        }
        return TakeBody(*this, bytes);
    } catch (int) {
        return 0;
    }
}

int CGvNameChunk::ApplyNames(CGvVoiceRecordList& list) const
{
    try {
        const int size = CGvVoiceRecord::GetFormSize(5);
        const uint8_t* body = GetBodyData();
        const uint32_t total = GetBodySize();
        // The first record of each id, found in one walk of the list: a name
        // never changes an id.
        CGvVoiceRecord* first[kMaxExtendVoiceId + 1] = {};
        for (CGvVoiceRecord& r : list)
            if (r.GetProgram() <= kMaxExtendVoiceId && !first[r.GetProgram()]) first[r.GetProgram()] = &r;
        for (uint32_t offset = 0; offset < total; offset += static_cast<uint32_t>(size)) {
            CGvVoiceRecord named;
            if (!named.Parse(body + offset, total - offset, 5)) return 0;
            // Besides skipping the name, this keeps the index into first within 0..15.
            if (named.GetProgram() > kMaxExtendVoiceId) continue;
            (void)GetParseMode().IsStrict(); // an invalid mode fails here
            // A name without a record of its id is dropped. When two names share an id, both go to
            // the first record and the later one stays.
            if (CGvVoiceRecord* r = first[named.GetProgram()]) r->SetName(named.GetName().c_str());
        }
        return 1;
    } catch (int) {
        return 0;
    }
}

int CGvNameChunk::SetRecords(const CGvVoiceRecordList& list)
{
    try {
        CChunkBuffer bytes;
        for (const CGvVoiceRecord& r : list) {
            if (GetParseMode().IsStrict() && r.GetProgram() > kMaxExtendVoiceId) return 0;
            if (!r.Write(bytes, 5)) return 0;
        }
        return TakeBody(*this, bytes);
    } catch (int) {
        return 0;
    }
}

int CGvParamChunk::ReadParts(CGvDataChunk& data, CGvNameChunk& names) const
{
    return ReadChunkSequence(GetBodyData(), GetBodySize(), GetParseMode().Get(),
                             [&](uint32_t id, CChunkItem*& element) {
                                 CChunkItem* part = nullptr;
                                 if (id == kChunkIdGVD) part = &data;
                                 else if (id == kChunkIdGVN) part = &names;
                                 else return ChunkSlot::Unknown;
                                 // A part counts as held once its body has bytes, so the caller
                                 // must pass in empty chunks; Parse makes two new ones for this.
                                 if (part->GetBodySize() != 0) return ChunkSlot::Held;
                                 element = part;
                                 return ChunkSlot::Ready;
                             });
}

int CGvParamChunk::SetParts(const CGvDataChunk* data, const CGvNameChunk* names)
{
    try {
        CChunkBuffer bytes;
        if (data && !data->WriteElement(bytes)) return 0;
        if (names && !names->WriteElement(bytes)) return 0;
        // With neither part there is nothing to wrap, so an entry without chunks cannot be
        // written.
        if (bytes.GetSize() == 0) return 0;
        return TakeBody(*this, bytes);
    } catch (int) {
        return 0;
    }
}

int CGvVoiceEntry::Parse(const uint8_t* data, size_t length)
{
    m_data.reset();
    m_names.reset();
    try {
        if (!data || length == 0 || length > UINT32_MAX) return 0;
        CChunkReadBuffer input;
        input.SetData(data, static_cast<uint32_t>(length));
        CGvParamChunk param;
        if (!param.ReadElement(input)) return 0;
        auto gvd = std::make_unique<CGvDataChunk>();
        auto gvn = std::make_unique<CGvNameChunk>();
        if (!param.ReadParts(*gvd, *gvn)) return 0;
        // The members are set after both parts were read, so a failed parse leaves the entry
        // empty. A part with an empty body is not kept; a null m_data thus means no voice data,
        // and GetVoice answers 0.
        if (gvd->GetBodySize() != 0) m_data = std::move(gvd);
        if (gvn->GetBodySize() != 0) m_names = std::move(gvn);
        return 1;
    } catch (int) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}

int CGvVoiceEntry::Write(CChunkBuffer& output, int form) const
{
    // Form 1 writes the voice data alone, form 3 adds the names when there are some.
    if (form != 1 && form != 3) return 0;
    try {
        CGvParamChunk param;
        if (!param.SetParts(m_data.get(), form == 3 ? m_names.get() : nullptr)) return 0;
        return param.WriteElement(output);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CGvVoiceEntry::GetVoice(CGvVoiceRecordList& list) const
{
    if (!m_data) return 0;
    if (!m_data->GetRecords(list)) return 0;
    // ApplyNames looks through the whole list, so a record that was in it before the call can take
    // a name meant for a new one with the same id. Pass an empty list.
    if (m_names) return m_names->ApplyNames(list);
    return 1;
}

int CGvVoiceEntry::SetVoice(const CGvVoiceRecordList& list)
{
    try {
        // Both chunks are made before either is filled, so running out of memory here changes no
        // stored records.
        if (!m_data) m_data = std::make_unique<CGvDataChunk>();
        if (!m_names) m_names = std::make_unique<CGvNameChunk>();
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!m_data->SetRecords(list)) return 0;
    return m_names->SetRecords(list);
}
