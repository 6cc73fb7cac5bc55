#pragma once
// The ORVA/Tunlet file: "MMMD" with the CNTI chunk, the OPDA chunk, the
// Tunlet (MMMG) and the trailing CRC-16 of everything before it.
#include "converters/orva_tunlet/orva_chip.h"
#include "converters/orva_tunlet/orva_contents_chunks.h"
#include "converters/orva_tunlet/orva_tunlet_chunk.h"
#include "core/chunks/midi_item.h"

#include <memory>

namespace orva_cnv {

class IOrvaSongInfo;
class IOrvaSetupVoices;

class COrvaFileChunk : public COrvaChunk {
public:
    explicit COrvaFileChunk(const COrvaChipParams& chip = kBuildChip) : COrvaChunk(kIdFile), m_chip(chip) {}

    // Reads the file at the reader's position: MMMD and its body (the body
    // ends with the two CRC bytes), the first chunk as CNTI whatever its
    // identifier, OPDA when it follows, then until two body bytes remain the
    // first MMMG as the Tunlet, a later MMMG skipped, and any other chunk
    // skipped with CNV_WARN_ILLEGAL_CHUNK set in *flags. For contents types
    // 0x30 and above the low nibble sets the mode byte and the mode bits of
    // *flags. flags may be null. Throws -48, -108, or -1 for an MMMG of the
    // other build.
    void Parse(CByteStream& reader, uint32_t* flags);

    // Appends the whole file: MMMD, its size (body + 2), CNTI, OPDA when the
    // contents type is 0x30 or above and OPDA has a "Dch" block, MMMG, and the
    // CRC-16 of every byte from "MMMD" on, big-endian.
    void Write(CByteStream& out) const override;

    uint32_t GetContentsInfoId() const { return m_cnti.GetId(); }
    uint8_t GetContentsType() const { return m_cnti.m_contentsType; }
    bool HasOpda() const { return m_hasOpda; }
    bool HasTunlet() const { return m_tunlet != nullptr; }
    uint32_t GetTunletId() const { return m_tunlet ? m_tunlet->GetId() : 0; }
    int GetMode() const { return m_mode; }
    const COrvaChipParams& GetChip() const { return m_chip; }
    void SetTunlet(std::unique_ptr<COrvaTunletChunk> tunlet) { m_tunlet = std::move(tunlet); }
    const COrvaTunletChunk* GetTunlet() const { return m_tunlet.get(); }

    COrvaContentsInfoChunk& GetContentsInfoChunk() { return m_cnti; }
    const COrvaContentsInfoChunk& GetContentsInfoChunk() const { return m_cnti; }
    COrvaOptionalDataChunk& GetOptionalDataChunk() { return m_opda; }
    const COrvaOptionalDataChunk& GetOptionalDataChunk() const { return m_opda; }

    // Reading: the CNTI chunk and the collected OPDA items into the song
    // information; a GV value read goes back into the OPDA object.
    void ReadContentsInfo(IOrvaSongInfo& info, bool unescape);
    // Reading: the INFO text, when there is one, becomes the Tunlet information.
    void ReadInfoText(IOrvaSongInfo& info) const;
    // Reading: the SEQU events, when there are any, appended to the list. The
    // ZR-3 build decodes them only when VOIC is there too, and hands it over.
    void DecodeSequence(CMidiItemList& items, uint32_t* flags) const;
    // Reading: the VOIC voices, when there are any, into the setup data.
    void ToSetupVoices(IOrvaSetupVoices& setup) const;
    // Writing: OPDA's "Dch" blocks and the CNTI bytes from the song information.
    void WriteContentsInfo(const IOrvaSongInfo& info);

private:
    COrvaChipParams m_chip;
    COrvaContentsInfoChunk m_cnti;
    COrvaOptionalDataChunk m_opda;
    std::unique_ptr<COrvaTunletChunk> m_tunlet;
    mutable bool m_hasOpda = false;
    int m_mode = 0;
};

} // namespace orva_cnv
