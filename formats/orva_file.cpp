/*
 * Writes and reads the outer chunks of an ORVA file. The contents information is filled first,
 * because its type group decides whether optional data is written at all. Tracks are handed over
 * as raw pointers, kept one per id in each list, and deleted by the file chunk. WriteFile lets the
 * children write themselves behind a blank size, then patches the size and appends the checksum.
 */
#include "formats/orva_file.h"

#include "core/document/contents_info.h"
#include "core/services/errors.h"
#include "core/services/modes.h"
#include "formats/orva_crc.h"

namespace sq {

// ---- CNTI ----

int COrvaContentsInfoChunk::GetTypeGroup() const
{
    // Group 3 is not reached from 0x30 up only: type 0x02 gives 2 + 1 = 3 as well, while 0x21
    // gives 2.
    return m_contentsType < 0x30 ? (m_contentsType & 0x0F) + 1 : 3;
}

void COrvaContentsInfoChunk::SetFromContentsInfo(const CContentsInfo& info)
{
    std::string text;
    auto append = [&text](const char* tag, const std::string& value) {
        // An empty value leaves no tag behind, so the text holds only fields that are set, as in
        // "ST:Song,AN:Singer,".
        if (value.empty()) return;
        text += tag;
        text += ':';
        text += value;
        text += ',';
    };
    const CContentsText& texts = info.GetTexts();
    append("ST", texts.GetTitle());
    append("SW", texts.GetComposer());
    append("WW", texts.GetLyricist());
    append("AW", texts.GetArranger());
    append("AN", texts.GetArtist());
    append("VN", info.GetVendorName());
    append("CN", info.GetCarrierName());
    append("CA", info.GetCategoryName());
    append("CR", info.GetCopyright());
    append("CD", info.GetCreationDate());
    append("UD", info.GetRevisionDate());
    if (info.GetTargetZRMode() == chip::kZr2) {
        text += "M2:";
        text += static_cast<char>(info.GetChannelCondition());
        text += ',';
    }
    // When no field is set, the option text held before stays.
    if (!text.empty()) m_optionText = std::move(text);

    m_contentsClass = info.GetContentsClass();
    m_contentsType = info.GetContentsType();
    m_codeType = info.GetCodeType();
    // Only the low two bits come from the status; the upper six are forced to 1.
    m_copyStatus = static_cast<uint8_t>(info.GetCopyStatus() | 0xFC);
    m_copyCount = info.GetCopyCount();
}

void COrvaContentsInfoChunk::WriteBody(CByteStream& stream)
{
    stream.WriteByte(m_contentsClass);
    stream.WriteByte(m_contentsType);
    stream.WriteByte(m_codeType);
    // Group 3 keeps bit 2 of the status as well: 0x01 is written as 0xF9 there and as 0xFD in the
    // other groups.
    stream.WriteByte(static_cast<uint8_t>(m_copyStatus | (GetTypeGroup() == 3 ? 0xF8 : 0xFC)));
    stream.WriteByte(m_copyCount);
    if (!m_optionText.empty()) stream.Write(m_optionText.data(), m_optionText.size());
}

void COrvaContentsInfoChunk::Read(CByteStream& stream)
{
    COrvaChunk::Read(stream);
    if (m_size < 5) throw kErrReadPastEnd;
    m_contentsClass = m_body[0];
    m_contentsType = m_body[1];
    m_codeType = m_body[2];
    // The type has to be taken before this line, since GetTypeGroup works from m_contentsType.
    m_copyStatus = static_cast<uint8_t>(m_body[3] | (GetTypeGroup() == 3 ? 0xF8 : 0xFC));
    m_copyCount = m_body[4];
    m_optionText.append(reinterpret_cast<const char*>(m_body) + 5, m_size - 5);
}

// ---- OPDA ----

void COrvaOptionalDataChunk::SetDchBlock(int index, std::unique_ptr<COrvaChunk> block)
{
    // With any other index the block is destroyed on return, as the parameter owns it.
    if (index == 0 || index == 1) m_dch[index] = std::move(block);
}

void COrvaOptionalDataChunk::SetProBlock(std::unique_ptr<COrvaChunk> block)
{
    m_pro = std::move(block);
}

void COrvaOptionalDataChunk::WriteBody(CByteStream& stream)
{
    for (auto& block : m_dch)
        if (block) block->Write(stream);
    if (m_pro) m_pro->Write(stream);
}

// ---- Mwa ----

COrvaVoiceWaveChunk::COrvaVoiceWaveChunk(CByteStream& stream) : COrvaChunk(stream)
{
    if (m_size < 3) throw kErrReadPastEnd;
    m_format = m_body[0];
    // High byte first: 0x1F 0x40 gives 8000.
    m_samplingRate = static_cast<uint16_t>((m_body[1] << 8) | m_body[2]);
    if (m_size > 3) m_wave.Write(m_body + 3, m_size - 3);
}

// ---- MMMD ----

COrvaFileChunk::COrvaFileChunk() : COrvaChunk(kChunkMMMD) {}

COrvaFileChunk::~COrvaFileChunk()
{
    m_scoreTracks.DeleteAllItems();
    m_audioTracks.DeleteAllItems();
}

void COrvaFileChunk::SetContentsInfo(const CContentsInfo& info)
{
    m_contentsInfo.SetFromContentsInfo(info);
}

COrvaChunk* COrvaFileChunk::Find(const CTypedLinkList<COrvaChunk>& list, uint32_t id)
{
    CTypedLinkListIter<COrvaChunk> it(list);
    COrvaChunk* track = nullptr;
    while (it.Step(track))
        if (track->GetId() == id) return track;
    return nullptr;
}

void COrvaFileChunk::Replace(CTypedLinkList<COrvaChunk>& list, COrvaChunk* track)
{
    if (!track) return;
    COrvaChunk* old = Find(list, track->GetId());
    // Without this test, adding a held track again would delete it and then put the dead pointer
    // back in the list.
    if (old == track) return;  // already held
    if (old) {
        // Pointers obtained earlier from the find methods for this id are invalid once the old
        // track is deleted.
        list.RemoveItem(old);
        delete old;
    }
    list.AddItem(track);
}

COrvaChunk* COrvaFileChunk::FindScoreTrack(uint32_t id) const
{
    return Find(m_scoreTracks, id);
}

COrvaChunk* COrvaFileChunk::FindAudioTrack(uint32_t id) const
{
    return Find(m_audioTracks, id);
}

void COrvaFileChunk::AddScoreTrack(COrvaChunk* track)
{
    Replace(m_scoreTracks, track);
}

void COrvaFileChunk::AddAudioTrack(COrvaChunk* track)
{
    Replace(m_audioTracks, track);
}

CByteStream& COrvaFileChunk::WriteFile(CByteStream& stream)
{
    // The file may begin anywhere in the stream, so the offsets below count from here.
    const int start = stream.GetPosition();
    stream.WriteDwordBE(m_id);
    stream.WriteDwordBE(0);

    m_contentsInfo.Write(stream);
    m_wroteOptionalData = false;
    // A "Pro" block alone does not bring the optional data into the file; it needs a "Dch" block
    // beside it.
    if (m_contentsInfo.GetTypeGroup() == 3 && m_optionalData.HasDchBlock()) {
        m_optionalData.Write(stream);
        m_wroteOptionalData = true;
    }
    CTypedLinkListIter<COrvaChunk> score(m_scoreTracks);
    COrvaChunk* track = nullptr;
    while (score.Step(track)) track->Write(stream);
    CTypedLinkListIter<COrvaChunk> audio(m_audioTracks);
    while (audio.Step(track)) track->Write(stream);

    const int n = stream.GetPosition() - start - 8;
    stream.Seek(0, start + 4);
    // The size must be in place before the checksum is taken, which covers it. With 100 bytes of
    // children the size is 102, the checksum runs over 108 bytes and is written right behind them.
    stream.WriteDwordBE(static_cast<uint32_t>(n + 2));
    const uint16_t crc = crc16_orva(n + 8, stream.GetData() + start);
    stream.Seek(0, start + 8 + n);
    stream.WriteWordBE(crc);
    return stream;
}

} // namespace sq
