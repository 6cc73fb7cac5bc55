#pragma once
// The VOIC chunk and its voice sub-chunks: DEVO (a voice built into the
// device), EXVO (an extended voice in system-exclusive form), EXWV (an
// extended wave) and the prebuilt copies that VOIC keeps when it is built
// from the used-voice list.
#include "converters/orva_tunlet/orva_chip.h"
#include "converters/orva_tunlet/orva_chunk.h"
#include "core/chunks/link_list.h"

#include <memory>
#include <new>
#include <vector>

namespace orva_cnv {

// Sub-chunk kinds. DEVO and both EXVO forms are numbered in reading order.
constexpr int kKindDeviceVoice = 1;
constexpr int kKindExVoiceZR3 = 2;
constexpr int kKindExVoiceZR5 = 3;
constexpr int kKindExWave = 4;

// The most voice bytes an EXVO carries: its length byte counts them plus 7.
constexpr uint32_t kMaxExVoiceBytes = 248;
// The most wave bytes an EXWV carries: its 16-bit length counts them plus 5.
constexpr uint32_t kMaxExWaveBytes = 65530;

class COrvaVoiceSubChunk : public COrvaChunk {
public:
    COrvaVoiceSubChunk(uint32_t id, int kind) : COrvaChunk(id), m_kind(kind) {}
    virtual int GetVoiceNumber() const = 0;

    int m_kind;
    uint8_t m_pcm = 0; // 0 FM, 1 PCM
};

class COrvaDeviceVoiceChunk : public COrvaVoiceSubChunk {
public:
    COrvaDeviceVoiceChunk() : COrvaVoiceSubChunk(kIdDeviceVoice, kKindDeviceVoice) {}
    // The value is the first body byte; an empty body throws -48.
    void ParseBody(CByteStream& body) override;
    void WriteBody(CByteStream& out) const override { out.WriteByte(m_value); }
    int GetVoiceNumber() const override { return m_value; }

    uint8_t m_value = 255;
};

// EXVO of the ZR-5 build: FF F0 L 43 05 T, then P1 P2 P3 and L - 7 voice
// bytes for T = 1 (FM), P1 P2 and L - 6 voice bytes for T = 2 (PCM), then F7.
// EXVO of the ZR-3 build (kind kKindExVoiceZR3): FF F0 L 43 04 01, then
// L - 4 voice bytes (an FM block without its first byte) and F7; it has no
// P1, P2, P3 and no PCM flag.
class COrvaExVoiceChunk : public COrvaVoiceSubChunk {
public:
    explicit COrvaExVoiceChunk(const COrvaChipParams& chip = kBuildChip)
        : COrvaVoiceSubChunk(kIdExVoice, chip.exVoiceKind) {}

    // Keeps no voice bytes when the body is not of its build's form: another
    // start, a length too small for its fixed fields or running past the
    // body; in the ZR-5 form also a PCM voice below its 16-byte block or an
    // FM voice shorter than its algorithm's block (16 bytes for two
    // operators, 30 for four). A ZR-3 body needs one voice byte at least.
    void ParseBody(CByteStream& body) override;
    void WriteBody(CByteStream& out) const override;
    int GetVoiceNumber() const override { return m_number; }

    // Copies the voice bytes, at most kMaxExVoiceBytes; the count kept.
    uint32_t SetData(const uint8_t* bytes, uint32_t count);
    const Bytes& GetData() const { return m_data; }
    bool HasData() const { return !m_data.empty(); }

    int m_number = 0;
    uint8_t m_p1 = 255;
    uint8_t m_p2 = 255;
    uint8_t m_p3 = 255;

private:
    Bytes m_data;
};

// EXWV: FF F1, N low byte first, 43 05 00, wave id, N - 5 wave bytes, F7.
class COrvaExWaveChunk : public COrvaVoiceSubChunk {
public:
    COrvaExWaveChunk() : COrvaVoiceSubChunk(kIdExWave, kKindExWave) {}

    // Keeps no wave bytes for another start, an N below 6 or wave bytes
    // running past the body.
    void ParseBody(CByteStream& body) override;
    void WriteBody(CByteStream& out) const override;
    int GetVoiceNumber() const override { return 0; }

    // Copies the wave bytes, at most kMaxExWaveBytes; the count kept.
    uint32_t SetData(const uint8_t* bytes, uint32_t count);
    const Bytes& GetData() const { return m_data; }
    bool HasData() const { return !m_data.empty(); }

    uint8_t m_waveId = 255;

private:
    Bytes m_data;
};

// A copy of a sub-chunk with its body prebuilt by the source's body writer
// (DEVO: its value byte; EXVO of either build and EXWV: their bodies).
class COrvaVoiceDataChunk : public COrvaVoiceSubChunk {
public:
    explicit COrvaVoiceDataChunk(const COrvaVoiceSubChunk& source);
    int GetVoiceNumber() const override { return 0; }
};

using COrvaVoiceSubChunkList = CTypedLinkList<COrvaVoiceSubChunk>;

// Hands the chunk to the list, which owns it from then on; a failed append
// frees the chunk and throws kErrNoMemory.
inline void AppendSubChunk(COrvaVoiceSubChunkList& list, std::unique_ptr<COrvaVoiceSubChunk> chunk)
{
    try {
        list.AddItem(chunk.get());
    } catch (const std::bad_alloc&) {
        throw sq::kErrNoMemory;
    }
    chunk.release();
}

class COrvaVoiceChunk : public COrvaChunk {
public:
    explicit COrvaVoiceChunk(const COrvaChipParams& chip = kBuildChip) : COrvaChunk(kIdVoice), m_chip(chip) {}
    // From the used-voice list: copies in list order. The ZR-5 build takes a
    // source only while fewer than 16 sources other than waves came before
    // it; the ZR-3 build only while fewer than 4 sources of any kind did.
    // The list's items stay with the caller.
    COrvaVoiceChunk(const COrvaVoiceSubChunkList& used, const COrvaChipParams& chip = kBuildChip);

    // The sub-chunks in order: DEVO (numbered), EXVO (numbered, kept only
    // with voice bytes), EXWV (kept only with wave bytes; the ZR-3 build
    // skips it as unknown); others skipped.
    void ParseBody(CByteStream& body) override;
    // The sub-chunks of the build's kinds (ZR-5: EXVO and EXWV; ZR-3: all).
    void WriteBody(CByteStream& out) const override;

    const std::vector<std::unique_ptr<COrvaVoiceSubChunk>>& GetSubChunks() const { return m_subChunks; }
    int GetNumberedCount() const { return m_numbered; }
    // The n-th DEVO or EXVO in file order, or null.
    const COrvaVoiceSubChunk* GetVoiceAt(int n) const;
    const COrvaChipParams& GetChip() const { return m_chip; }

private:
    COrvaChipParams m_chip;
    std::vector<std::unique_ptr<COrvaVoiceSubChunk>> m_subChunks;
    int m_numbered = 0;
};

} // namespace orva_cnv
