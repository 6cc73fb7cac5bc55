/*
 * Parses, writes and copies the voice sub-chunks of VOIC. The EXVO and EXWV parsers work on the
 * stored body and signal a refused body by leaving their data empty, which VOIC tests before it
 * keeps the chunk. The writers build the same byte forms again, deriving the length fields from
 * the data. A VOIC is filled either by parsing or from the used-voice list; in the second case it
 * holds prebuilt copies instead of the parsed types.
 */
#include "converters/orva_tunlet/orva_voice_chunks.h"

#include <algorithm>

namespace orva_cnv {

namespace {

// Voice bytes an FM voice needs: its block without the drum-key byte, 16
// bytes for the two-operator algorithms 0 and 1, 30 for the others. The
// algorithm sits in the second voice byte.
uint32_t FmVoiceBytesNeeded(const uint8_t* voice, uint32_t count)
{
    // Too short to hold the algorithm byte: the answer exceeds the count, so the caller refuses
    // the voice and voice[1] is not read.
    if (count < 2) return 2;
    return (voice[1] & 0x07) <= 1 ? 16 : 30;
}

} // namespace

void COrvaDeviceVoiceChunk::ParseBody(CByteStream& body)
{
    m_value = body.ReadByte();
}

// ---- EXVO --------------------------------------------------------------------

void COrvaExVoiceChunk::ParseBody(CByteStream&)
{
    // Cleared before any check, so each early return leaves HasData false.
    m_data.clear();
    const Bytes& b = m_body;
    const uint32_t size = static_cast<uint32_t>(b.size());
    if (m_kind == kKindExVoiceZR3) {
        // FF F0 L 43 04 01, the voice bytes, F7 at offset L + 2.
        if (size < 6 || b[0] != 0xFF || b[1] != 0xF0 || b[3] != 0x43 || b[4] != 0x04 || b[5] != 0x01) return;
        const uint32_t length = b[2];
        // L = 5 is the smallest form: the data runs from offset 6 up to 7, one voice byte.
        if (length < 5 || length + 2 > size) return;
        m_pcm = 0;
        m_data.assign(b.begin() + 6, b.begin() + (length + 2));
        return;
    }
    if (size < 6 || b[0] != 0xFF || b[1] != 0xF0 || b[3] != 0x43 || b[4] != 0x05) return;
    const uint32_t length = b[2];
    const uint8_t type = b[5];
    // The voice bytes end where the final F7 stands: at offset L + 2.
    if (length + 2 > size) return;
    uint32_t first;
    if (type == 1) {
        // Below 7 the fixed fields would not fit and the unsigned count further down would wrap.
        if (length < 7) return;
        m_pcm = 0;
        m_p1 = b[6];
        m_p2 = b[7];
        m_p3 = b[8];
        first = 9;
    } else if (type == 2) {
        if (length < 6) return;
        m_pcm = 1;
        m_p1 = b[6];
        m_p2 = b[7];
        first = 8;
    } else {
        return;
    }
    // Comes to L - 7 for FM and L - 6 for PCM: an FM body with L = 23 or a PCM body with L = 22
    // has 16 voice bytes.
    const uint32_t count = length + 2 - first;
    const uint8_t* voice = b.data() + first;
    const uint32_t needed = m_pcm ? 16 : FmVoiceBytesNeeded(voice, count);
    // The flag and the P values are already set when a short voice is refused, so only HasData
    // tells whether the chunk is usable.
    if (count < needed) return;
    m_data.assign(voice, voice + count);
}

void COrvaExVoiceChunk::WriteBody(CByteStream& out) const
{
    const uint32_t count = static_cast<uint32_t>(m_data.size());
    if (m_kind == kKindExVoiceZR3) {
        // The length counts 43 04 01, the voice bytes and F7, hence the 4 on top.
        const uint8_t head[6] = {0xFF, 0xF0, static_cast<uint8_t>(count + 4), 0x43, 0x04, 0x01};
        out.Write(head, sizeof head);
        if (count) out.Write(m_data.data(), count);
        out.WriteByte(0xF7);
        return;
    }
    out.WriteByte(0xFF);
    out.WriteByte(0xF0);
    // FM has one fixed byte more than PCM, its P3. The length is a single byte: 248 FM bytes give
    // 255, the highest value it can hold.
    out.WriteByte(static_cast<uint8_t>(count + (m_pcm ? 6 : 7)));
    out.WriteByte(0x43);
    out.WriteByte(0x05);
    out.WriteByte(m_pcm ? 0x02 : 0x01);
    out.WriteByte(m_p1);
    out.WriteByte(m_p2);
    if (!m_pcm) out.WriteByte(m_p3);
    if (count) out.Write(m_data.data(), count);
    out.WriteByte(0xF7);
}

uint32_t COrvaExVoiceChunk::SetData(const uint8_t* bytes, uint32_t count)
{
    // A null source counts as zero bytes, so the call empties the chunk. The returned count lets
    // the caller notice a cut.
    count = bytes ? std::min(count, kMaxExVoiceBytes) : 0;
    m_data.assign(bytes, bytes + count);
    return count;
}

// ---- EXWV --------------------------------------------------------------------

void COrvaExWaveChunk::ParseBody(CByteStream&)
{
    m_data.clear();
    const Bytes& b = m_body;
    const uint32_t size = static_cast<uint32_t>(b.size());
    if (size < 8 || b[0] != 0xFF || b[1] != 0xF1 || b[4] != 0x43 || b[5] != 0x05 || b[6] != 0x00) return;
    // The low byte comes first: 0A 01 is 266, which means 261 wave bytes from offset 8 up to 269.
    const uint32_t length = b[2] | (uint32_t(b[3]) << 8);
    // N counts 43 05 00, the id, the wave bytes and F7: the wave bytes are
    // N - 5 from offset 8, so they end at offset N + 3.
    if (length < 6 || length + 3 > size) return;
    m_waveId = b[7];
    m_data.assign(b.begin() + 8, b.begin() + 8 + (length - 5));
}

void COrvaExWaveChunk::WriteBody(CByteStream& out) const
{
    const uint32_t count = static_cast<uint32_t>(m_data.size());
    // The reverse of the parser's sum: 261 wave bytes give 266, stored as 0A 01. More than 65530
    // bytes would not fit the 16-bit field.
    const uint8_t head[8] = {0xFF, 0xF1, static_cast<uint8_t>((count + 5) & 0xFF),
                             static_cast<uint8_t>((count + 5) >> 8), 0x43, 0x05, 0x00, m_waveId};
    out.Write(head, sizeof head);
    if (count) out.Write(m_data.data(), count);
    out.WriteByte(0xF7);
}

uint32_t COrvaExWaveChunk::SetData(const uint8_t* bytes, uint32_t count)
{
    count = bytes ? std::min(count, kMaxExWaveBytes) : 0;
    m_data.assign(bytes, bytes + count);
    return count;
}

// ---- Prebuilt copies ---------------------------------------------------------

COrvaVoiceDataChunk::COrvaVoiceDataChunk(const COrvaVoiceSubChunk& source)
    : COrvaVoiceSubChunk(source.GetId(), source.m_kind)
{
    // The kind and the PCM flag are carried over because the copy no longer has the source's type;
    // VOIC still filters by kind when it writes.
    m_pcm = source.m_pcm;
    if (m_kind == kKindDeviceVoice || m_kind == kKindExVoiceZR3 || m_kind == kKindExVoiceZR5 || m_kind == kKindExWave) {
        // The body is rendered now, so later changes to the source do not reach the copy.
        CByteStream body;
        source.WriteBody(body);
        m_body = StreamBytes(body);
    }
}

// ---- VOIC --------------------------------------------------------------------

COrvaVoiceChunk::COrvaVoiceChunk(const COrvaVoiceSubChunkList& used, const COrvaChipParams& chip)
    : COrvaChunk(kIdVoice), m_chip(chip)
{
    // ZR-5: up to 16 voices, the waves between them free; ZR-3: up to four
    // sub-chunks, whatever their kind.
    const bool zr3 = m_chip.generation == 3;
    const int capacity = zr3 ? 4 : 16;
    int counted = 0;
    COrvaVoiceSubChunk* source = nullptr;
    for (CTypedLinkListIter<COrvaVoiceSubChunk> it(used); it.Step(source);) {
        auto copy = std::make_unique<COrvaVoiceDataChunk>(*source);
        // In the ZR-5 build a wave does not use up a place, but one standing after the 16th voice
        // is dropped like any other source. The loop still runs to the end of the list.
        if (counted < capacity) m_subChunks.push_back(std::move(copy));
        if (zr3 || source->m_kind != kKindExWave) ++counted;
    }
}

// Counts n down over everything but waves: in voice, wave, voice, n = 1 gives the third entry. A
// negative n or one past the last voice gives null.
const COrvaVoiceSubChunk* COrvaVoiceChunk::GetVoiceAt(int n) const
{
    if (n < 0) return nullptr;
    for (const auto& chunk : m_subChunks) {
        if (chunk->m_kind == kKindExWave) continue;
        if (n-- == 0) return chunk.get();
    }
    return nullptr;
}

void COrvaVoiceChunk::ParseBody(CByteStream& body)
{
    m_subChunks.clear();
    m_numbered = 0;
    uint32_t id = 0;
    while (body.GetRemaining() > 0) {
        if (!PeekId(body, id)) {
            body.Seek(2, 0);
            throw kErrReadPastEnd;
        }
        if (id == kIdDeviceVoice) {
            auto chunk = std::make_unique<COrvaDeviceVoiceChunk>();
            chunk->Read(body);
            m_subChunks.push_back(std::move(chunk));
            ++m_numbered;
        } else if (id == kIdExVoice) {
            auto chunk = std::make_unique<COrvaExVoiceChunk>(m_chip);
            // The number is set before reading but used up only if the chunk is kept: after a DEVO
            // (0) and a refused EXVO, the next good EXVO is 1.
            chunk->m_number = m_numbered;
            chunk->Read(body);
            if (chunk->HasData()) {
                m_subChunks.push_back(std::move(chunk));
                ++m_numbered;
            }
        } else if (id == kIdExWave && m_chip.generation != 3) {
            // Waves stay in the same list as the voices, so their place before an EXVO is
            // preserved, but they take no number.
            auto chunk = std::make_unique<COrvaExWaveChunk>();
            chunk->Read(body);
            if (chunk->HasData()) m_subChunks.push_back(std::move(chunk));
        } else {
            SkipChunk(body);
        }
    }
}

void COrvaVoiceChunk::WriteBody(CByteStream& out) const
{
    // Outside generation 3 a DEVO keeps its place and number in memory but is not written, so
    // numbers can shift when the output is read again: DEVO 0 and EXVO 1 come back as EXVO 0.
    for (const auto& chunk : m_subChunks)
        if (m_chip.generation == 3 || chunk->m_kind == m_chip.exVoiceKind || chunk->m_kind == kKindExWave)
            chunk->Write(out);
}

} // namespace orva_cnv
