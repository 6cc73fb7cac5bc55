/*
 * Reads and writes a whole file through its chunk objects. Parse fills the CNTI, OPDA and Tunlet
 * members from a copy of the body; ReadContentsInfo, ReadInfoText, DecodeSequence and
 * ToSetupVoices then hand their contents on. For writing, WriteContentsInfo and SetTunlet load the
 * same members, and Write serialises them, patches the size and appends the CRC.
 */
#include "converters/orva_tunlet/orva_file_chunk.h"

#include "converters/cnv_interface.h"
#include "converters/orva_tunlet/orva_crc.h"
#include "converters/orva_tunlet/orva_setup_voices.h"
#include "converters/orva_tunlet/orva_song_info.h"

namespace orva_cnv {

void COrvaFileChunk::Parse(CByteStream& reader, uint32_t* flags)
{
    const uint32_t id = reader.ReadDwordBE();
    const uint32_t size = reader.ReadDwordBE();
    m_body = ReadBytes(reader, size);
    m_id = id;

    CByteStream body(m_body.data(), static_cast<int>(m_body.size()));
    m_opda.Clear();
    m_tunlet.reset();
    m_hasOpda = false;
    m_mode = 0;

    m_cnti.Read(body);
    uint32_t next = 0;
    // OPDA is accepted only directly behind CNTI; a later one falls to the loop below, which skips
    // it and sets the warning.
    if (PeekId(body, next) && next == kIdOptionalData) {
        m_opda.Read(body);
        m_hasOpda = true;
    }
    // The count must come down to exactly 2. A chunk that reaches into the CRC bytes leaves 1 or
    // 0, and PeekId then fails and ends the loop with a throw.
    while (body.GetRemaining() != 2) {
        if (!PeekId(body, next)) {
            body.Seek(2, 0);
            throw kErrReadPastEnd;
        }
        if (next == kIdTunlet && !m_tunlet) {
            auto tunlet = std::make_unique<COrvaTunletChunk>(m_chip);
            tunlet->Read(body);
            m_tunlet = std::move(tunlet);
        } else {
            if (next != kIdTunlet && flags) *flags |= CNV_WARN_ILLEGAL_CHUNK;
            SkipChunk(body);
        }
    }

    // Type 0x02 also passes this test, but its variant 0 ends in the default case. With null flags
    // the mode stays 0 as well.
    if (flags && m_cnti.GetTypeGroup() == 3) {
        switch (m_cnti.GetTypeVariant()) {
        case 2:
            m_mode = 2;
            *flags &= ~0x08u;
            break;
        case 3:
            m_mode = 3;
            *flags = (*flags & ~0x08u) | 0x02u;
            break;
        case 4:
            m_mode = 4;
            *flags |= 0x08u;
            break;
        default:
            break;
        }
    }
}

void COrvaFileChunk::Write(CByteStream& out) const
{
    const int start = out.GetPosition();
    out.WriteDwordBE(m_id);
    out.WriteDwordBE(0);
    m_cnti.Write(out);
    if (m_cnti.m_contentsType >= 0x30 && m_opda.HasDchBlock()) {
        m_opda.Write(out);
        m_hasOpda = true;
    }
    if (m_tunlet) m_tunlet->Write(out);
    const int end = out.GetPosition();
    out.Seek(0, start + 4);
    // The 8 header bytes are taken off and the 2 CRC bytes added: 108 bytes so far give a size of
    // 102. This must precede the CRC, which covers the size field.
    out.WriteDwordBE(static_cast<uint32_t>(end - start - 6));
    out.Seek(0, end);
    out.WriteWordBE(CalcCrc16(static_cast<std::size_t>(end - start), out.GetData() + start));
}

void COrvaFileChunk::ReadContentsInfo(IOrvaSongInfo& info, bool unescape)
{
    CByteStream collected;
    m_opda.Collect(collected);
    // Collect leaves the position behind the last byte it wrote, and the items are to be read from
    // the start.
    collected.Rewind();
    info.ReadChunks(m_cnti, collected, unescape);
    // SetGvValue keeps only two bits, so without this test the unset mark 0xFF would be stored as
    // 3.
    if (info.GetGvValue() != 0xFF) m_opda.SetGvValue(info.GetGvValue());
}

void COrvaFileChunk::ReadInfoText(IOrvaSongInfo& info) const
{
    if (m_tunlet && m_tunlet->GetInfo()) info.SetTunletInfo(m_tunlet->GetInfo()->GetText());
}

void COrvaFileChunk::DecodeSequence(CMidiItemList& items, uint32_t* flags) const
{
    if (!m_tunlet || !m_tunlet->GetSequence()) return;
    if (m_chip.generation == 3) {
        // Programs address VOIC sub-chunks: without VOIC nothing is decoded.
        if (m_tunlet->GetVoice()) m_tunlet->GetSequence()->Decode(items, flags, m_tunlet->GetVoice());
        return;
    }
    m_tunlet->GetSequence()->Decode(items, flags);
}

void COrvaFileChunk::ToSetupVoices(IOrvaSetupVoices& setup) const
{
    if (m_tunlet && m_tunlet->GetVoice()) ConvertVoicesToSetup(*m_tunlet->GetVoice(), setup);
}

void COrvaFileChunk::WriteContentsInfo(const IOrvaSongInfo& info)
{
    // This call can throw for a text that cannot be coded; as it runs first, CNTI then keeps its
    // old bytes.
    m_opda.FromContentsInfo(info, m_chip);
    m_cnti.SetFromContentsInfo(info);
}

} // namespace orva_cnv
