#pragma once
// The CNTI (contents information) and OPDA (optional data) chunks with the
// OPDA sub-blocks "Dch" + code byte and "Pro" + 0x05.
#include "converters/orva_tunlet/orva_chip.h"
#include "converters/orva_tunlet/orva_chunk.h"

#include <memory>

namespace orva_cnv {

class IOrvaSongInfo;

class COrvaContentsInfoChunk : public COrvaChunk {
public:
    COrvaContentsInfoChunk() : COrvaChunk(kIdContentsInfo) {}

    // The five bytes (copy status ORed with 0xF8 for types 0x30 and above,
    // 0xFC below), the rest as option bytes; -48 for a body below 5 bytes.
    void ParseBody(CByteStream& body) override;
    void WriteBody(CByteStream& out) const override;

    // Class and type from the song information, code type 1, its copy
    // status OR 0xF8, its copy count; the option bytes stay.
    void SetFromContentsInfo(const IOrvaSongInfo& info);

    // 3 for types 0x30 and above, else low nibble + 1.
    int GetTypeGroup() const;
    int GetTypeVariant() const;

    uint8_t m_contentsClass = 0;
    uint8_t m_contentsType = 0;
    uint8_t m_codeType = 0;
    uint8_t m_copyStatus = 0xFF;
    uint8_t m_copyCount = 0;
    Bytes m_options;

private:
    uint8_t StoredCopyStatus() const;
};

// "Dch" followed by a code byte: song-information items.
class COrvaDchBlock : public COrvaChunk {
public:
    explicit COrvaDchBlock(uint8_t code = 0xFF) : COrvaChunk(ChunkId3("Dch", code)), m_code(code) {}
    void ParseBody(CByteStream& body) override;
    void WriteBody(CByteStream& out) const override;

    uint8_t m_code;
    Bytes m_items;
};

// "Pro" followed by 0x05: three 32-bit values and further bytes, kept as read.
class COrvaProBlock : public COrvaChunk {
public:
    COrvaProBlock() : COrvaChunk(ChunkId3("Pro", 0x05)) {}
    void ParseBody(CByteStream& body) override;
    void WriteBody(CByteStream& out) const override;

    uint32_t m_values[3] = {0, 0, 0};
    Bytes m_data;
};

class COrvaOptionalDataChunk : public COrvaChunk {
public:
    COrvaOptionalDataChunk() : COrvaChunk(kIdOptionalData) {}

    // Sub-blocks until the body ends: a "Dch" block replaces the one of its
    // kind (code 0xFF or any other code), "Pro"+0x05 replaces the "Pro"
    // block, anything else is skipped.
    void ParseBody(CByteStream& body) override;
    // The blocks present: code block, 0xFF block, "Pro" block.
    void WriteBody(CByteStream& out) const override;

    // The code byte of the code block (0xFF without one), its items, then the
    // items of the 0xFF block.
    void Collect(CByteStream& out) const;

    // Rebuilds the "Dch" blocks from the song information: the text items
    // ST SW WW AW AN VN CN CA CR GR MI CD UD (each only when not empty) coded
    // by the text code type, then ES, DV, LC under their conditions and the
    // signature items A0 and A2. With code type 0xFF everything goes into the
    // 0xFF block; otherwise the texts form the code block (left out when
    // there are none) and the rest the 0xFF block. A text whose coding fails
    // or whose value does not fit the 16-bit length throws -1.
    void FromContentsInfo(const IOrvaSongInfo& info, const COrvaChipParams& chip);

    // No blocks, no body, RF and GV unset.
    void Clear();

    bool HasDchBlock() const { return m_codeBlock || m_ffBlock; }
    void SetGvValue(uint8_t value) { m_gv = value & 3; }

    std::unique_ptr<COrvaDchBlock> m_codeBlock;
    std::unique_ptr<COrvaDchBlock> m_ffBlock;
    std::unique_ptr<COrvaProBlock> m_proBlock;
    uint32_t m_rf = 0xFFFFFF;
    uint8_t m_gv = 0xFF;
};

// The 6-byte value of a signature item: the text cut or padded with spaces
// to six bytes, or the build's prefix, version digits and two spaces when
// the text is empty.
std::string SignatureItemValue(const std::string& text, const COrvaChipParams& chip);

} // namespace orva_cnv
