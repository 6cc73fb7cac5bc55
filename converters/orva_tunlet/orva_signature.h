#pragma once
// The creator signature: the OPDA items A0 (over MMMG) and A2 (over CNTI and
// OPDA), each the build's prefix, its version digits and two check digits
// derived from a CRC of the chunks it signs.
#include "converters/orva_tunlet/orva_chip.h"
#include "converters/orva_tunlet/orva_contents_chunks.h"
#include "converters/orva_tunlet/orva_tunlet_chunk.h"

#include <memory>
#include <string>

namespace orva_cnv {

class COrvaFileChunk;
class IOrvaSongInfo;

// The signature view of a file: its MMMD body, CNTI and OPDA as stored, and
// the first MMMG; every other chunk is skipped without a warning.
class COrvaSigFile : public COrvaChunk {
public:
    // Reads from the reader's position ("MMMD"); throws -48, -108, or -1 for
    // an MMMG of the other build.
    COrvaSigFile(CByteStream& reader, const COrvaChipParams& chip = kBuildChip);

    void SetTunlet(std::unique_ptr<COrvaTunletChunk> tunlet) { m_tunlet = std::move(tunlet); }

    // The value of item "A" + n in the first OPDA sub-block ending in 0xFF
    // that has it, up to its first zero byte; empty when there is none.
    std::string GetSigItem(int n) const;
    // Overwrites that item's value from its fifth byte on with the text,
    // inside the view's OPDA bytes; the number of characters written (0 when
    // the item is absent).
    int SetSigItem(int n, const std::string& text);
    // Whether item "A" + n is present at all.
    bool HasSigItem(int n) const;

    // CRC of "MMMG", its size and its body as stored; 0 without a Tunlet.
    uint16_t CalcTunletCrc() const;
    // Blanks A2's check digits, then the CRC of CNTI and (when its body is
    // not empty) OPDA, each as identifier, size and body.
    uint16_t CalcContentsCrc();

private:
    // The offset of item "A" + n's value in the OPDA body and its length.
    bool FindSigItem(int n, std::size_t& offset, std::size_t& length) const;

    COrvaContentsInfoChunk m_cnti;
    COrvaOptionalDataChunk m_opda;
    std::unique_ptr<COrvaTunletChunk> m_tunlet;
};

// Two upper-case hexadecimal digits: (crc >> 8 & 0x0F) XOR 6, (crc & 0x0F) XOR 0xB.
std::string SigCheckDigits(uint16_t crc);

// Writes the signed file: a first image with blank check digits, the digits
// computed over it, the song information's signature texts set, and the final
// image written to `out`. Both CRC tables are built here.
void WriteSignedFile(COrvaFileChunk& file, IOrvaSongInfo& info, CByteStream& out);

struct COrvaSigCheck {
    // 0 sound, or CNV_ATSIG_OTHER_TOOL .. CNV_ATSIG_NOT_FOUND.
    int state = 0;
    // A file of this library's family below version 18: its text items
    // carry backslash escapes.
    bool unescape = false;
};

// Classifies the signature of the file at the reader's position. Throws what
// the view's read throws.
COrvaSigCheck CheckSignature(CByteStream& reader, const COrvaChipParams& chip = kBuildChip);

} // namespace orva_cnv
