#pragma once
// The song information of a conversion as the chunk family sees it: the
// library's contents-information record behind the chunk objects' seam.
#include "converters/orva_tunlet/orva_chip.h"
#include "converters/orva_tunlet/orva_song_info.h"

namespace orva_cnv {

class CContentsInfo;

class CCnvSongInfo final : public IOrvaSongInfo {
public:
    explicit CCnvSongInfo(CContentsInfo& info, const COrvaChipParams& chip = kBuildChip) : m_info(info), m_chip(chip) {}

    uint8_t GetContentsClass() const override;
    uint8_t GetContentsType() const override;
    uint8_t GetCopyStatus() const override;
    uint8_t GetCopyCount() const override;
    uint8_t GetTextCodeType() const override;
    // The chip generation of the contents type by the build's rule (5 for
    // the Tunlet type in the ZR-5 build, 3 in the ZR-3 build).
    int GetContentsTypeCode() const override;
    uint8_t GetEditStatus() const override;
    uint8_t GetDvValue() const override;
    uint8_t GetLcFirst() const override;
    uint8_t GetLcSecond() const override;
    std::string GetItemText(int tag) const override;
    bool EncodeItemText(const std::string& text, uint8_t codeType, std::string& value) const override;
    std::string GetSignatureText(int n) const override;
    void SetSignatureText(int n, const std::string& text) override;
    std::string GetTunletInfo() const override;
    // Cut to 255 bytes.
    void SetTunletInfo(const std::string& text) override;
    void ReadChunks(const COrvaContentsInfoChunk& cnti, const CByteStream& collected, bool unescape) override;
    uint8_t GetGvValue() const override;

private:
    CContentsInfo& m_info;
    COrvaChipParams m_chip;
};

} // namespace orva_cnv
