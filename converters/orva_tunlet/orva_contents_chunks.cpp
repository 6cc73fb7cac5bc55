/*
 * Translates between song information and the CNTI and OPDA chunks of a file. On reading, the
 * ParseBody methods split the bodies into fields and blocks, and Collect joins the OPDA items
 * behind one code byte. On writing, SetFromContentsInfo and FromContentsInfo fill the same
 * members, and the WriteBody methods serialise them. What is written comes from these members, not
 * from the m_body that Read keeps, so changing m_body alone does not alter the output.
 */
#include "converters/orva_tunlet/orva_contents_chunks.h"

#include "converters/orva_tunlet/orva_song_info.h"

namespace orva_cnv {

// ---- CNTI --------------------------------------------------------------------

uint8_t COrvaContentsInfoChunk::StoredCopyStatus() const
{
    // Forces the high bits to 1 and keeps the low three bits for types from 0x30, the low two
    // below that. A status of 0x02 becomes 0xFA for type 0x30 and 0xFE for type 0x00.
    return static_cast<uint8_t>(m_copyStatus | (m_contentsType >= 0x30 ? 0xF8 : 0xFC));
}

void COrvaContentsInfoChunk::ParseBody(CByteStream& body)
{
    uint8_t head[5];
    body.Read(head, sizeof head);
    m_contentsClass = head[0];
    m_contentsType = head[1];
    m_codeType = head[2];
    m_copyStatus = head[3];
    // Needs m_contentsType, which is why the type is stored before this step.
    m_copyStatus = StoredCopyStatus();
    m_copyCount = head[4];
    m_options = ReadBytes(body, static_cast<uint32_t>(body.GetRemaining()));
}

void COrvaContentsInfoChunk::WriteBody(CByteStream& out) const
{
    const uint8_t head[5] = {m_contentsClass, m_contentsType, m_codeType, StoredCopyStatus(), m_copyCount};
    out.Write(head, sizeof head);
    if (!m_options.empty()) out.Write(m_options.data(), m_options.size());
}

void COrvaContentsInfoChunk::SetFromContentsInfo(const IOrvaSongInfo& info)
{
    m_contentsClass = info.GetContentsClass();
    m_contentsType = info.GetContentsType();
    m_codeType = 1;
    // WriteBody masks the status again by type, so for a type below 0x30 bit 2 is also set in the
    // output.
    m_copyStatus = static_cast<uint8_t>(info.GetCopyStatus() | 0xF8);
    m_copyCount = info.GetCopyCount();
}

int COrvaContentsInfoChunk::GetTypeGroup() const
{
    // Type 0x02 gives 3 as well, just like 0x32; only the variant, 0 against 2, tells them apart.
    return m_contentsType >= 0x30 ? 3 : (m_contentsType & 0x0F) + 1;
}

int COrvaContentsInfoChunk::GetTypeVariant() const
{
    return m_contentsType >= 0x30 ? (m_contentsType & 0x0F) : 0;
}

// ---- OPDA sub-blocks ---------------------------------------------------------

void COrvaDchBlock::ParseBody(CByteStream& body)
{
    // Read has already set m_id, so the code follows the block that was read, not the
    // constructor's argument.
    m_code = static_cast<uint8_t>(m_id & 0xFF);
    m_items = ReadBytes(body, static_cast<uint32_t>(body.GetRemaining()));
}

void COrvaDchBlock::WriteBody(CByteStream& out) const
{
    if (!m_items.empty()) out.Write(m_items.data(), m_items.size());
}

void COrvaProBlock::ParseBody(CByteStream& body)
{
    for (uint32_t& value : m_values) value = body.ReadDwordBE();
    m_data = ReadBytes(body, static_cast<uint32_t>(body.GetRemaining()));
}

void COrvaProBlock::WriteBody(CByteStream& out) const
{
    for (uint32_t value : m_values) out.WriteDwordBE(value);
    if (!m_data.empty()) out.Write(m_data.data(), m_data.size());
}

// ---- OPDA --------------------------------------------------------------------

void COrvaOptionalDataChunk::ParseBody(CByteStream& body)
{
    // Dropping the old blocks first keeps a second parse from mixing in those of an earlier body.
    m_codeBlock.reset();
    m_ffBlock.reset();
    m_proBlock.reset();
    uint32_t id = 0;
    while (body.GetRemaining() > 0) {
        // One to three stray bytes at the end cannot form an identifier and count as a truncated
        // body.
        if (!PeekId(body, id)) {
            body.Seek(2, 0);
            throw kErrReadPastEnd;
        }
        // Shifting out the low byte compares only the three letters, so a block with any code byte
        // matches.
        if ((id >> 8) == (ChunkId3("Dch", 0) >> 8)) {
            auto block = std::make_unique<COrvaDchBlock>();
            block->Read(body);
            (block->m_code == 0xFF ? m_ffBlock : m_codeBlock) = std::move(block);
        } else if (id == ChunkId3("Pro", 0x05)) {
            auto block = std::make_unique<COrvaProBlock>();
            block->Read(body);
            m_proBlock = std::move(block);
        } else {
            SkipChunk(body);
        }
    }
}

void COrvaOptionalDataChunk::Clear()
{
    m_body.clear();
    m_codeBlock.reset();
    m_ffBlock.reset();
    m_proBlock.reset();
    m_rf = 0xFFFFFF;
    m_gv = 0xFF;
}

void COrvaOptionalDataChunk::WriteBody(CByteStream& out) const
{
    if (m_codeBlock) m_codeBlock->Write(out);
    if (m_ffBlock) m_ffBlock->Write(out);
    if (m_proBlock) m_proBlock->Write(out);
}

void COrvaOptionalDataChunk::Collect(CByteStream& out) const
{
    // The code byte comes first even without a code block, so the items start at offset 1 in
    // either case.
    out.WriteByte(m_codeBlock ? m_codeBlock->m_code : 0xFF);
    if (m_codeBlock && !m_codeBlock->m_items.empty())
        out.Write(m_codeBlock->m_items.data(), m_codeBlock->m_items.size());
    if (m_ffBlock && !m_ffBlock->m_items.empty())
        out.Write(m_ffBlock->m_items.data(), m_ffBlock->m_items.size());
}

namespace {

void AppendItem(Bytes& items, int tag, const std::string& value)
{
    // An item is two tag characters, a 16-bit big-endian length and the value; 300 bytes are
    // stored with the length 0x01 0x2C. Checking before the first push_back leaves the list whole
    // on a throw.
    if (value.size() > 0xFFFF) throw kErrRejected;
    const char* text = InfoTagText(tag);
    items.push_back(static_cast<uint8_t>(text[0]));
    items.push_back(static_cast<uint8_t>(text[1]));
    items.push_back(static_cast<uint8_t>(value.size() >> 8));
    items.push_back(static_cast<uint8_t>(value.size()));
    items.insert(items.end(), value.begin(), value.end());
}

} // namespace

std::string SignatureItemValue(const std::string& text, const COrvaChipParams& chip)
{
    // With the ZR-3 parameters an empty text gives "Q932" and two spaces, the same six bytes in
    // length as any other value.
    if (text.empty()) return GetSigPrefix(chip) + "  ";
    std::string value = text.substr(0, 6);
    value.resize(6, ' ');
    return value;
}

void COrvaOptionalDataChunk::FromContentsInfo(const IOrvaSongInfo& info, const COrvaChipParams& chip)
{
    const uint8_t code = info.GetTextCodeType();

    // The texts, in the writer's order: GR and MI stand before CD and UD.
    static constexpr int kTextOrder[] = {kTagST, kTagSW, kTagWW, kTagAW, kTagAN, kTagVN, kTagCN,
                                         kTagCA, kTagCR, kTagGR, kTagMI, kTagCD, kTagUD};
    // Texts and other items are gathered in local buffers, so a text that is rejected leaves the
    // blocks held so far unchanged.
    Bytes texts;
    for (int tag : kTextOrder) {
        const std::string text = info.GetItemText(tag);
        if (text.empty()) continue;
        std::string value;
        // A text that is present but codes to nothing is an error, while an empty text was simply
        // passed over above.
        if (!info.EncodeItemText(text, code, value) || value.empty()) throw kErrRejected;
        AppendItem(texts, tag, value);
    }

    Bytes rest;
    const int typeCode = info.GetContentsTypeCode();
    if (typeCode == 3 || typeCode == 5)
        AppendItem(rest, kTagES, std::string(1, static_cast<char>(info.GetEditStatus() | 0xF8)));
    const uint8_t dv = info.GetDvValue();
    // Any other value means the item is left out; it is not clamped.
    if (dv == 0 || dv == 1) AppendItem(rest, kTagDV, std::string(1, static_cast<char>(dv)));
    if (code >= 0x20 && code <= 0x25) {
        const char lc[2] = {static_cast<char>(info.GetLcFirst()), static_cast<char>(info.GetLcSecond())};
        AppendItem(rest, kTagLC, std::string(lc, 2));
    }
    // Both signature items are added without a condition, so the 0xFF block is never empty after
    // this call and HasDchBlock returns true.
    AppendItem(rest, kTagA0, SignatureItemValue(info.GetSignatureText(0), chip));
    AppendItem(rest, kTagA2, SignatureItemValue(info.GetSignatureText(2), chip));

    auto ff = std::make_unique<COrvaDchBlock>(0xFF);
    // A code block with code 0xFF would have the same identifier as the 0xFF block, and ParseBody
    // would keep only the later one. The texts therefore go into the single block, ahead of the
    // other items.
    if (code == 0xFF) {
        m_codeBlock.reset();
        ff->m_items = std::move(texts);
        ff->m_items.insert(ff->m_items.end(), rest.begin(), rest.end());
    } else {
        if (texts.empty()) {
            // Removes a code block left from an earlier parse or call, which would otherwise still
            // be written.
            m_codeBlock.reset();
        } else {
            m_codeBlock = std::make_unique<COrvaDchBlock>(code);
            m_codeBlock->m_items = std::move(texts);
        }
        ff->m_items = std::move(rest);
    }
    // The "Pro" block is not touched, so one that was read before is written again.
    m_ffBlock = std::move(ff);
}

} // namespace orva_cnv
