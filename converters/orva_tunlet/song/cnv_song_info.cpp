/*
 * Passes each call of the chunk objects' song-information interface on to one CContentsInfo
 * record. The object keeps a reference to that record and no copy, so a setter or ReadChunks
 * changes the caller's record itself, later getters see the result, and the record must outlive
 * this object. Text encoding and chunk decoding are left to free functions.
 */
#include "converters/orva_tunlet/song/cnv_song_info.h"

#include "converters/orva_tunlet/song/cnv_contents_info.h"
#include "converters/orva_tunlet/song/cnv_info_items.h"
#include "converters/orva_tunlet/song/cnv_text_coder.h"

namespace orva_cnv {

uint8_t CCnvSongInfo::GetContentsClass() const { return m_info.GetContentsClass(); }
uint8_t CCnvSongInfo::GetContentsType() const { return m_info.GetContentsType(); }
uint8_t CCnvSongInfo::GetCopyStatus() const { return m_info.GetCopyStatus(); }
uint8_t CCnvSongInfo::GetCopyCount() const { return m_info.GetCopyCount(); }
uint8_t CCnvSongInfo::GetTextCodeType() const { return m_info.GetTextCodeType(); }
// The only getter that needs m_chip: the same contents type can give a different code in another
// build.
int CCnvSongInfo::GetContentsTypeCode() const { return m_info.GetContentsTypeCode(m_chip); }
uint8_t CCnvSongInfo::GetEditStatus() const { return m_info.GetEditStatus(); }
uint8_t CCnvSongInfo::GetDvValue() const { return m_info.GetDvValue(); }
uint8_t CCnvSongInfo::GetLcFirst() const { return m_info.GetLcFirst(); }
uint8_t CCnvSongInfo::GetLcSecond() const { return m_info.GetLcSecond(); }
uint8_t CCnvSongInfo::GetGvValue() const { return m_info.GetGvValue(); }

// Tags held in the record's text block are read through GetTexts, the others from the record's own
// fields.
std::string CCnvSongInfo::GetItemText(int tag) const
{
    const CContentsText& texts = m_info.GetTexts();
    switch (tag) {
    case kTagST: return texts.GetTitle();
    case kTagSW: return texts.GetComposer();
    case kTagWW: return texts.GetLyricist();
    case kTagAW: return texts.GetArranger();
    case kTagAN: return texts.GetArtist();
    case kTagVN: return m_info.GetVendorName();
    case kTagCN: return m_info.GetCarrierName();
    case kTagCA: return m_info.GetCategoryName();
    case kTagCR: return m_info.GetCopyright();
    case kTagCD: return m_info.GetCreationDate();
    case kTagUD: return m_info.GetRevisionDate();
    case kTagGR: return m_info.GetManagementGroup();
    case kTagMI: return m_info.GetManagementInfo();
    // Tags without a case, such as kTagES (18), end here, so a caller cannot tell an unhandled tag
    // from an empty text.
    default: return std::string();
    }
}

// Works from its arguments alone: the caller chooses codeType, and the record's own text code type
// is not consulted.
bool CCnvSongInfo::EncodeItemText(const std::string& text, uint8_t codeType, std::string& value) const
{
    return EncodeInfoText(text, codeType, value);
}

std::string CCnvSongInfo::GetSignatureText(int n) const { return m_info.GetSignatureText(n); }
void CCnvSongInfo::SetSignatureText(int n, const std::string& text) { m_info.SetSignatureText(n, text); }
std::string CCnvSongInfo::GetTunletInfo() const { return m_info.GetTunletInfo(); }
void CCnvSongInfo::SetTunletInfo(const std::string& text) { m_info.SetTunletInfo(text); }

void CCnvSongInfo::ReadChunks(const COrvaContentsInfoChunk& cnti, const CByteStream& collected, bool unescape)
{
    ToContentsInfo(cnti, collected, unescape, m_info);
}

} // namespace orva_cnv
