#pragma once
// A song-information record for the chunk tests and the fuzz harness. Texts
// are held in Latin-1, which converts to UTF-8 and UTF-16 without a table.
#include "converters/orva_tunlet/orva_contents_chunks.h"
#include "converters/orva_tunlet/orva_setup_voices.h"
#include "converters/orva_tunlet/orva_song_info.h"

#include <map>
#include <string>

namespace orva_test {

class CFakeSongInfo : public orva_cnv::IOrvaSongInfo {
public:
    uint8_t contentsClass = 0;
    uint8_t contentsType = 0xF0;
    uint8_t copyStatus = 0;
    uint8_t copyCount = 0;
    uint8_t textCode = 0xFF;
    uint8_t editStatus = 0;
    uint8_t dv = 0xFF;
    uint8_t lc[2] = {'J', 'P'};
    uint8_t gv = 0xFF;
    std::map<int, std::string> texts;
    std::string signature[3];
    std::string tunletInfo;
    // Filled by ReadChunks.
    uint8_t readCode = 0;
    bool readUnescape = false;
    std::map<int, std::string> readValues;

    uint8_t GetContentsClass() const override { return contentsClass; }
    uint8_t GetContentsType() const override { return contentsType; }
    uint8_t GetCopyStatus() const override { return copyStatus; }
    uint8_t GetCopyCount() const override { return copyCount; }
    uint8_t GetTextCodeType() const override { return textCode; }
    int GetContentsTypeCode() const override;
    uint8_t GetEditStatus() const override { return editStatus; }
    uint8_t GetDvValue() const override { return dv; }
    uint8_t GetLcFirst() const override { return lc[0]; }
    uint8_t GetLcSecond() const override { return lc[1]; }
    std::string GetItemText(int tag) const override;
    bool EncodeItemText(const std::string& text, uint8_t codeType, std::string& value) const override;
    std::string GetSignatureText(int n) const override { return signature[n]; }
    void SetSignatureText(int n, const std::string& text) override { signature[n] = text; }
    std::string GetTunletInfo() const override { return tunletInfo; }
    void SetTunletInfo(const std::string& text) override { tunletInfo = text; }
    // Walks the collected items and keeps each value by tag, text items
    // decoded back to Latin-1; the GV value from its item.
    void ReadChunks(const orva_cnv::COrvaContentsInfoChunk& cnti, const CByteStream& collected,
                    bool unescape) override;
    uint8_t GetGvValue() const override { return gv; }

    static std::string DecodeText(const std::string& value, uint8_t codeType);
};

// Setup voices recorded by slot.
class CFakeSetupVoices : public orva_cnv::IOrvaSetupVoices {
public:
    std::map<int, orva_cnv::COrvaSetupVoice> voices;
    void SetVoice(int slot, const orva_cnv::COrvaSetupVoice& voice) override { voices[slot] = voice; }
};

} // namespace orva_test
