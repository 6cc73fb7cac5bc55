/*
 * Reads and writes elements framed as an id, a size and a body. ReadChunkSequence peeks at each
 * id, asks the caller's slot function for the element, and lets its ReadElement consume the bytes
 * and pass the body to the virtual ParseBody, which may refuse it. Writing goes from
 * WriteChunkSequence through WriteElement to WriteBody. Reads report failure as 0, whether a check
 * found it or an int was thrown.
 */
#include "core/chunks/chunk_item.h"

#include <limits>
#include <new>

int CChunkItem::WriteBody(CChunkBuffer& output) const
{
    try {
        output.Append(m_body.GetData(), m_body.GetSize());
    } catch (int) {
        return 0;
    }
    return 1;
}

int CChunkItem::ParseBody(const CChunkBuffer& input)
{
    try {
        m_body.SetData(input.GetData(), input.GetSize());
        m_body.Seek(2, 0);
    } catch (int) {
        return 0;
    }
    return 1;
}

int CChunkItem::ReadElement(CChunkBuffer& input)
{
    try {
        Clear();
        // The id must be stored before ParseBody runs, because CTypedChunk compares it with its
        // own there; Clear has just set it to 0, even in a typed element.
        SetId(input.ReadDword());
        const uint32_t size = input.ReadDword();
        if (size > input.GetRemaining()) return 0;
        CChunkBuffer body;
        input.ReadInto(body, size);
        body.Seek(0, 0);
        return ParseBody(body);
    } catch (int) {
        return 0;
    }
}

int CChunkItem::WriteElement(CChunkBuffer& output) const
{
    try {
        output.WriteDword(GetId());
        // This size must equal the bytes WriteBody appends, since a reader finds the next element
        // by it; an override of either method must keep them in step.
        output.WriteDword(GetBodySize());
        return WriteBody(output);
    } catch (int) {
        return 0;
    }
}

int CChunkItem::SetBody(const void* data, uint32_t size)
{
    try {
        m_body.SetData(data, size);
    } catch (int) {
        return 0;
    }
    return 1;
}

void CChunkItem::Clear()
{
    m_id = 0;
    m_body.SetData(nullptr, 0);
}

int ReadChunkSequence(const uint8_t* data, size_t length, int mode,
                      const std::function<ChunkSlot(uint32_t id, CChunkItem*& element)>& slot)
{
    try {
        if (!data || length == 0 || length > std::numeric_limits<uint32_t>::max()) return 0;
        CChunkReadBuffer input;
        input.SetData(data, static_cast<uint32_t>(length));
        CChunkParseMode parseMode;
        if (!parseMode.Set(mode)) return 0;

        int result = 0;
        do {
            if (input.IsAtEnd()) break;
            // A tail of 1 to 3 bytes cannot hold an id and fails the whole read.
            if (input.GetRemaining() < 4) return 0;
            const uint32_t id = input.PeekId();
            CChunkItem* element = nullptr;
            switch (slot(id, element)) {
            case ChunkSlot::Held:
                return 0;
            case ChunkSlot::Ready:
                if (!element || !element->SetParseMode(mode)) return 0;
                result = element->ReadElement(input);
                break;
            case ChunkSlot::Unknown:
                if (parseMode.IsStrict()) return 0;
                {
                    // The base class takes any id, so reading into this temporary moves the input
                    // on to the next element.
                    CChunkItem skipped;
                    result = skipped.ReadElement(input);
                }
                break;
            }
        } while (result != 0);
        return result;
    } catch (int) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int WriteChunkSequence(CChunkBuffer& output, int mode, std::initializer_list<CChunkItem*> elements)
{
    for (CChunkItem* element : elements) {
        if (!element || element->GetBodySize() == 0) continue;
        element->SetParseMode(mode);
        const int result = element->WriteElement(output);
        if (result != 1) return result;
    }
    return 1;
}
