#pragma once
// What the chunk family needs of the song information of a conversion. The
// library's contents-information record implements it, together with the
// text codec of the song-information items and the reader that turns the
// CNTI chunk and the collected OPDA items back into the record.
#include <cstdint>
#include <string>

class CByteStream;

namespace orva_cnv {

class COrvaContentsInfoChunk;

// Indexes into the song-information tag table
// "STSWWWAWANVNCNCACRCDUDM2M3A0A1A2GRMIESDVASRFGVLC".
enum OrvaInfoTag : int {
    kTagST, kTagSW, kTagWW, kTagAW, kTagAN, kTagVN, kTagCN, kTagCA, kTagCR, kTagCD, kTagUD,
    kTagM2, kTagM3, kTagA0, kTagA1, kTagA2, kTagGR, kTagMI, kTagES, kTagDV, kTagAS, kTagRF,
    kTagGV, kTagLC, kTagCount
};

// The two characters of a tag index.
const char* InfoTagText(int tag);
// The index of a two-letter tag, or -1.
int FindInfoTag(const char* tag);

class IOrvaSongInfo {
public:
    virtual ~IOrvaSongInfo() = default;

    // The CNTI bytes.
    virtual uint8_t GetContentsClass() const = 0;
    virtual uint8_t GetContentsType() const = 0;
    virtual uint8_t GetCopyStatus() const = 0;
    virtual uint8_t GetCopyCount() const = 0;

    // The OPDA items.
    // The code byte after "Dch": 0x20 UTF-16, 0x23 UTF-8, 0xFF no code block.
    virtual uint8_t GetTextCodeType() const = 0;
    // 5 for the Tunlet type 0xF0; the ES item is written for 3 and 5.
    virtual int GetContentsTypeCode() const = 0;
    virtual uint8_t GetEditStatus() const = 0;
    virtual uint8_t GetDvValue() const = 0;
    virtual uint8_t GetLcFirst() const = 0;
    virtual uint8_t GetLcSecond() const = 0;
    // The text of a text item (ST .. UD, GR, MI) in the system code page.
    virtual std::string GetItemText(int tag) const = 0;
    // The item value of a text under a code type: UTF-8 for 0x23, UTF-16
    // little-endian for 0x20, the bytes as they stand otherwise. False when
    // the conversion gives nothing.
    virtual bool EncodeItemText(const std::string& text, uint8_t codeType, std::string& value) const = 0;

    // The creator-signature texts A0 (n = 0) and A2 (n = 2).
    virtual std::string GetSignatureText(int n) const = 0;
    virtual void SetSignatureText(int n, const std::string& text) = 0;

    // The Tunlet information text (the INFO chunk).
    virtual std::string GetTunletInfo() const = 0;
    virtual void SetTunletInfo(const std::string& text) = 0;

    // Reading a file: takes the CNTI chunk and the collected OPDA bytes (the
    // code byte, then the items of both "Dch" blocks); `unescape` asks to undo
    // "\\" and "\," in the text items.
    virtual void ReadChunks(const COrvaContentsInfoChunk& cnti, const CByteStream& collected, bool unescape) = 0;
    // The GV value read, 255 when none.
    virtual uint8_t GetGvValue() const = 0;
};

} // namespace orva_cnv
