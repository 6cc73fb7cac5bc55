#pragma once
// The outer layer of the ORVA files that the program writes itself for chip
// modes ZR-1 and ZR-2: the "MMMD" file chunk with its contents-information
// child "CNTI", the optional-data child "OPDA", the score and audio tracks,
// and the trailing checksum. Byte layout: docs/formats/orva-zr1-zr2.md.
#include <cstdint>
#include <memory>
#include <string>

#include "core/chunks/byte_stream.h"
#include "core/chunks/link_list.h"
#include "core/chunks/orva_chunk.h"

class CContentsInfo;

namespace sq {

constexpr uint32_t kChunkMMMD = MakeChunkId('M', 'M', 'M', 'D');
constexpr uint32_t kChunkCNTI = MakeChunkId('C', 'N', 'T', 'I');
constexpr uint32_t kChunkOPDA = MakeChunkId('O', 'P', 'D', 'A');

// "CNTI": five bytes of contents class, type, code type, copy status and
// copy count, then the tagged option text ("ST:title," ...).
class COrvaContentsInfoChunk : public COrvaChunk {
public:
    COrvaContentsInfoChunk() : COrvaChunk(kChunkCNTI) {}

    void SetFromContentsInfo(const CContentsInfo& info);
    // Contents type below 0x30: (type AND 0x0F) + 1; from 0x30 up: 3.
    int GetTypeGroup() const;

    void WriteBody(CByteStream& stream) override;
    // Reads the chunk and takes its five bytes and option text; a body of
    // fewer than five bytes throws -48.
    void Read(CByteStream& stream) override;

    uint8_t GetContentsClass() const { return m_contentsClass; }
    void SetContentsClass(uint8_t v) { m_contentsClass = v; }
    uint8_t GetContentsType() const { return m_contentsType; }
    void SetContentsType(uint8_t v) { m_contentsType = v; }
    uint8_t GetCodeType() const { return m_codeType; }
    void SetCodeType(uint8_t v) { m_codeType = v; }
    uint8_t GetCopyStatus() const { return m_copyStatus; }
    void SetCopyStatus(uint8_t v) { m_copyStatus = v; }
    uint8_t GetCopyCount() const { return m_copyCount; }
    void SetCopyCount(uint8_t v) { m_copyCount = v; }
    const std::string& GetOptionText() const { return m_optionText; }

private:
    uint8_t m_contentsClass = 0;
    uint8_t m_contentsType = 0;
    uint8_t m_codeType = 0;
    uint8_t m_copyStatus = 0xFF;
    uint8_t m_copyCount = 0;
    std::string m_optionText;  // bytes
};

// "OPDA": up to two "Dch" blocks and one "Pro" block, written in that order.
class COrvaOptionalDataChunk : public COrvaChunk {
public:
    COrvaOptionalDataChunk() : COrvaChunk(kChunkOPDA) {}

    // index 0 or 1; the chunk owns the block.
    void SetDchBlock(int index, std::unique_ptr<COrvaChunk> block);
    void SetProBlock(std::unique_ptr<COrvaChunk> block);
    bool HasDchBlock() const { return m_dch[0] || m_dch[1]; }

    void WriteBody(CByteStream& stream) override;

private:
    std::unique_ptr<COrvaChunk> m_dch[2];
    std::unique_ptr<COrvaChunk> m_pro;
};

// "Mwa" + wave number: wave format byte, 16-bit sampling rate, wave bytes.
class COrvaVoiceWaveChunk : public COrvaChunk {
public:
    // Reads the chunk at the stream's position; a body of fewer than three
    // bytes throws -48.
    explicit COrvaVoiceWaveChunk(CByteStream& stream);

    uint8_t GetWaveFormat() const { return m_format; }
    uint16_t GetSamplingRate() const { return m_samplingRate; }
    CByteStream& GetWave() { return m_wave; }

private:
    uint8_t m_format = 0;
    uint16_t m_samplingRate = 0;
    CByteStream m_wave;
};

// "MMMD": the root of one file. It owns its children and every track handed
// to it. Tracks are chunks with ids "MTR" + n (score) and "ATR" + n (audio).
class COrvaFileChunk : public COrvaChunk {
public:
    COrvaFileChunk();
    ~COrvaFileChunk() override;

    void SetContentsInfo(const CContentsInfo& info);
    COrvaContentsInfoChunk& GetContentsInfoChunk() { return m_contentsInfo; }
    COrvaOptionalDataChunk& GetOptionalDataChunk() { return m_optionalData; }

    // Takes the track over; a track of the same id already there is removed
    // and deleted first.
    void AddScoreTrack(COrvaChunk* track);
    void AddAudioTrack(COrvaChunk* track);
    COrvaChunk* FindScoreTrack(uint32_t id) const;
    COrvaChunk* FindAudioTrack(uint32_t id) const;
    int GetScoreTrackCount() const { return m_scoreTracks.GetCount(); }
    int GetAudioTrackCount() const { return m_audioTracks.GetCount(); }

    // Writes the whole file at the stream's position: the chunk with its
    // size patched to count the checksum, then the checksum of every byte
    // from "MMMD" on. Returns the stream.
    CByteStream& WriteFile(CByteStream& stream);
    // Whether the last WriteFile wrote the optional-data child.
    bool WroteOptionalData() const { return m_wroteOptionalData; }

private:
    static COrvaChunk* Find(const CTypedLinkList<COrvaChunk>& list, uint32_t id);
    static void Replace(CTypedLinkList<COrvaChunk>& list, COrvaChunk* track);

    COrvaContentsInfoChunk m_contentsInfo;
    COrvaOptionalDataChunk m_optionalData;
    CTypedLinkList<COrvaChunk> m_scoreTracks;
    CTypedLinkList<COrvaChunk> m_audioTracks;
    bool m_wroteOptionalData = false;
};

} // namespace sq
