/*
 * Holds a song's descriptive texts and status bytes, parses the texts from a lyric header, and
 * shortens them to fit a file's text code. Texts stay in the ANSI code page throughout; the
 * truncation helpers measure them in the target encoding and convert the shortened form back. The
 * contents type is a packed byte: one method composes it from chip mode, group and variant, and
 * three others read those parts back out. Setting defaults clears the whole record, so a copy
 * takes its source aside first.
 */
#include "core/document/contents_info.h"

#include "core/services/modes.h"
#include "platform/code_page.h"

namespace {

// Texts are zero-terminated in the files and dialogs they come from: keep
// the bytes before the first zero, at most 255.
std::string_view ZeroTerminated(std::string_view text)
{
    const size_t end = text.find('\0');
    return end == std::string_view::npos ? text : text.substr(0, end);
}

bool IsShiftJisLeadByte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xEF);
}

bool IsBlank(unsigned char byte)
{
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

int TruncateShiftJis(std::string& text, size_t max)
{
    // A text of exactly max bytes still has to be walked, because it may end in a lone lead byte.
    // With max 255 and a lead byte at index 254, the walk stops at 254 and that byte is removed.
    if (text.size() < max) return 0;
    // Walk the characters from the start: a trail byte may itself look like a
    // lead byte, so only a walk finds where the last whole character ends.
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t length = IsShiftJisLeadByte(static_cast<unsigned char>(text[pos])) ? 2 : 1;
        if (pos + length > max) break;
        pos += length;
    }
    if (pos >= text.size()) return 0;
    // If the walk ended exactly on max, the cut is already clean and blanks before it are kept.
    // With 300 bytes of double-byte characters and max 255, it ends at 254 instead, and 46 bytes
    // are removed.
    size_t keep = max;
    if (pos < max) {
        // A double-byte character straddles the limit: it goes, and so do
        // the blanks before it.
        keep = pos;
        while (keep > 0 && IsBlank(static_cast<unsigned char>(text[keep - 1]))) --keep;
    }
    const size_t removed = text.size() - keep;
    text.resize(keep);
    return static_cast<int>(removed);
}

int TruncateUtf8(std::string& text, size_t max)
{
    using namespace platform;
    std::u16string wide;
    std::string utf8;
    if (!MultiByteToWide(kCodePageAnsi, text, wide) || !WideToMultiByte(kCodePageUtf8, wide, utf8)) return -1;
    if (utf8.size() <= max) return 0;
    // Steps back from max to the first byte of a sequence. For one ASCII letter and 85 three-byte
    // characters, 256 bytes in all, index 255 is a continuation byte, so the cut moves to 253 and
    // 3 is returned. The count is in UTF-8 bytes, not in bytes of the ANSI text.
    size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut; // never inside a sequence
    std::string back;
    if (!ConvertCodePage(kCodePageUtf8, kCodePageAnsi, std::string_view(utf8).substr(0, cut), back)) return -1;
    text = std::move(back);
    return static_cast<int>(utf8.size() - cut);
}

int TruncateUcs2(std::string& text, size_t max)
{
    using namespace platform;
    std::u16string wide;
    if (!MultiByteToWide(kCodePageAnsi, text, wide)) return -1;
    if (wide.size() * 2 <= max) return 0;
    // An odd max rounds down to whole units: 255 keeps 127 units, so a text of 130 units loses 6
    // bytes.
    size_t keep = max / 2;
    if (keep > 0 && wide[keep - 1] >= 0xD800 && wide[keep - 1] <= 0xDBFF) --keep; // half a surrogate pair
    std::string back;
    if (!WideToMultiByte(kCodePageAnsi, std::u16string_view(wide).substr(0, keep), back)) return -1;
    text = std::move(back);
    return static_cast<int>((wide.size() - keep) * 2);
}

} // namespace

// ---- CContentsText ----

void CContentsText::Reset()
{
    m_language[0] = 'J';
    m_language[1] = 'P';
    for (auto& text : m_texts) text.clear();
}

void CContentsText::SetLanguage(std::string_view code)
{
    m_language[0] = code.size() > 0 ? code[0] : '\0';
    m_language[1] = code.size() > 1 ? code[1] : '\0';
}

void CContentsText::SetText(int index, std::string_view text)
{
    if (index < 0 || index >= kTexts) return;
    m_texts[index] = std::string(ZeroTerminated(text).substr(0, kMaxText));
}

bool IsLyricHeader(std::string_view text)
{
    // A text shorter than four bytes simply compares unequal; substr from 0 does not throw.
    return text.substr(0, 4) == "KFln";
}

CContentsText::CContentsText(std::string_view lyricHeader)
{
    if (!IsLyricHeader(lyricHeader)) throw 999;
    Reset();
    const std::string_view text = ZeroTerminated(lyricHeader);
    // Reads past the end give a zero byte, so a header cut off after "KFln" can be tested at fixed
    // positions.
    auto at = [&text](size_t i) { return i < text.size() ? text[i] : '\0'; };

    size_t pos;
    // Position 5 is tested first, since in "KFln::A:B" position 7 is also a colon but belongs to
    // the fields. "KFln:JP:Title" has its colon at 7 only, so JP is the language and the fields
    // start at 8.
    if (at(5) == ':' || at(7) != ':') {
        SetLanguage("");
        pos = 6;
    } else {
        SetLanguage(text.substr(5, 2));
        pos = 8;
    }
    // Fields that the header lacks stay empty from Reset, two adjacent colons give an empty text,
    // and anything after the sixth field is ignored.
    for (int i = 0; i < kTexts && pos < text.size(); ++i) {
        size_t end = pos;
        while (end < text.size() && text[end] != ':') {
            // A double-byte character's trail byte is never a separator; a
            // lead byte at the very end stands alone.
            const bool pair = platform::IsDbcsLeadByte(platform::kCodePageAnsi, static_cast<unsigned char>(text[end])) &&
                              end + 1 < text.size();
            end += pair ? 2 : 1;
        }
        SetText(i, text.substr(pos, end - pos));
        pos = end + 1;
    }
}

int TruncateByCodeType(int code, std::string& text, int max)
{
    // A negative max would become a huge size_t, so it counts as 0.
    const size_t limit = max < 0 ? 0 : static_cast<size_t>(max);
    try {
        switch (code) {
        case CContentsInfo::kTextCodeShiftJis: return TruncateShiftJis(text, limit);
        case CContentsInfo::kTextCodeUtf8: return TruncateUtf8(text, limit);
        case CContentsInfo::kTextCodeUcs2: return TruncateUcs2(text, limit);
        default: return -1;
        }
    } catch (...) {
        return -1; // the text is only replaced after a conversion succeeded
    }
}

// ---- CContentsInfo ----

CContentsInfo::CContentsInfo()
{
    // The edit status has its 0 from the member initializer, because SetDefaults does not set it
    // for every class.
    SetDefaults(ContentsClass());
}

std::string CContentsInfo::Cut(std::string_view text)
{
    return std::string(ZeroTerminated(text).substr(0, CContentsText::kMaxText));
}

void CContentsInfo::SetDefaults(ContentsClass contentsClass)
{
    // The class passed in only selects the defaults below; it is not stored here.
    m_contentsClass = 0;
    m_contentsType = 0;
    m_codeType = 0;
    m_textCodeType = kTextCodeNone;
    m_copyStatus = 0;
    m_copyCount = 0;
    switch (contentsClass) {
    case contents::kClass3:
        m_contentsType = 0x32; m_codeType = 1; m_copyStatus = 0xFD; m_editStatus = 0xF8;
        break;
    case contents::kClass4:
    case contents::kClass6:
        m_contentsType = 1; m_codeType = 0; m_copyStatus = 4; m_editStatus = 0;
        break;
    case contents::kClass5:
        m_contentsType = 0x34; m_codeType = 1; m_copyStatus = 0xFD; m_editStatus = 0xF8;
        break;
    default:
        break; // the edit status stays as it is
    }
    m_texts.Reset();
    for (std::string* text : {&m_vendorName, &m_carrierName, &m_categoryName, &m_copyright, &m_creationDate,
                              &m_revisionDate, &m_managementGroup, &m_managementInfo})
        text->clear();
    for (auto& text : m_strings) text.clear();
    m_dvValue = 0xFF;
    m_furtherStatus = 0xFF;
    m_lc[0] = 0xFF;
    m_lc[1] = 0;
    m_status[0] = 1;
    m_status[1] = 1;
    m_status[2] = 1; // copyright flag off
    m_status[3] = 0;
    m_version = {'0', '1', '0', '0'};
    m_date = {};
    m_channelCondition = 0;
}

void CContentsInfo::CopyFrom(const CContentsInfo& other, ContentsClass contentsClass)
{
    const CContentsInfo src = other; // other may be this record
    SetDefaults(contentsClass);
    m_texts = src.m_texts;
    m_contentsClass = src.m_contentsClass;
    m_contentsType = src.m_contentsType;
    m_codeType = src.m_codeType;
    m_textCodeType = src.m_textCodeType;
    m_copyStatus = src.m_copyStatus;
    m_copyCount = src.m_copyCount;
    m_editStatus = src.m_editStatus;
    m_dvValue = src.m_dvValue;
    m_furtherStatus = src.m_furtherStatus;
    m_lc[0] = src.m_lc[0];
    m_lc[1] = src.m_lc[1];
    m_status[0] = src.m_status[0];
    m_status[1] = src.m_status[1];
    m_status[3] = src.m_status[3];
    // Going through the flag normalizes the stored byte to 0 or 1: a source byte of 5 reads as
    // flag 0 and is stored as 1.
    SetCopyrightFlag(src.GetCopyrightFlag());
    m_version = src.m_version;
    m_date = src.m_date;
    m_channelCondition = src.m_channelCondition;
    SetVendorName(src.m_vendorName);
    SetCarrierName(src.m_carrierName);
    SetCategoryName(src.m_categoryName);
    SetCopyright(src.m_copyright);
    SetCreationDate(src.m_creationDate);
    SetRevisionDate(src.m_revisionDate);
    SetManagementGroup(src.m_managementGroup);
    SetManagementInfo(src.m_managementInfo);
    // The first three strings are copied whole, zero bytes included; the fourth goes through its
    // setter and is cut.
    for (int i = 0; i < 3; ++i) m_strings[i] = src.m_strings[i];
    SetTunletInfo(src.GetTunletInfo());
}

uint8_t CContentsInfo::GetStatusByte(int index) const
{
    return index >= 0 && index < 4 ? m_status[index] : 0;
}

void CContentsInfo::SetStatusByte(int index, uint8_t value)
{
    if (index >= 0 && index < 4) m_status[index] = value;
}

const std::string& CContentsInfo::GetString(int index) const
{
    // The result is a reference, so an index out of range needs an object that outlives the call.
    static const std::string kEmpty;
    return index >= 0 && index < 4 ? m_strings[index] : kEmpty;
}

void CContentsInfo::SetString(int index, std::string_view text)
{
    if (index >= 0 && index < 4) m_strings[index] = std::string(text);
}

void CContentsInfo::ComposeContentsType(ChipMode zrMode, int group, int variant)
{
    switch (zrMode) {
    case chip::kZr1:
    case chip::kZr2:
        m_contentsType = static_cast<uint8_t>(group | (zrMode == chip::kZr2 ? 1 : 0));
        break;
    case chip::kZr3:
        // Group 0x10 with variant 2 gives 0x42, which GetTargetZRMode reads as ZR-3 and
        // GetContentsTypeGroup as 0x10.
        m_contentsType = static_cast<uint8_t>((group + 0x30) | variant);
        break;
    case chip::kZr5:
        // The group plays no part here, and a variant other than 2, 3 or 4 leaves the type as it
        // was.
        switch (variant) {
        case 2: m_contentsType = 0x34; break;
        case 3: m_contentsType = 0x36; break;
        case 4: m_contentsType = 0x38; break;
        default: break;
        }
        break;
    default:
        break;
    }
}

ChipMode CContentsInfo::GetTargetZRMode() const
{
    const int type = m_contentsType;
    // The low nibble of the first types is the mode's number less one.
    if (type < 0x30) return chip::FromNumber((type & 0x0F) + 1);
    if (type >= 0xF0) return chip::kZr5;
    const int high = type >> 4;
    // From 0x30 to 0x5F the low nibble alone decides the mode: 0x34 and 0x54 are both ZR-5, while
    // 0x39 has none. Types 0x60 to 0xEF have none either.
    if (high < 3 || high > 5) return {};
    const int low = type & 0x0F;
    if (low == 0) return chip::kZr1;
    if (low == 1) return chip::kZr2;
    if (low <= 3) return chip::kZr3;
    if (low <= 8) return chip::kZr5;
    return {};
}

int CContentsInfo::GetContentsTypeGroup() const
{
    const int group = m_contentsType & 0xF0;
    // Both ranges share the same group values: 0x10 and 0x42 each give 0x10.
    return m_contentsType >= 0x30 ? group - 0x30 : group;
}

int CContentsInfo::GetContentsTypeVariant() const
{
    // 0x32 and 0x34 both give 2, so a caller needs GetTargetZRMode as well to tell the types
    // apart.
    switch (m_contentsType) {
    case 0x32: return 2;
    case 0x33: return 3;
    case 0x34: return 2;
    case 0x36: return 3;
    case 0x38: return 4;
    default: return 0;
    }
}

int CContentsInfo::TruncateTexts(uint32_t fields)
{
    struct Field { uint32_t bit; std::string* text; };
    const Field table[] = {
        {kTitle, &m_texts.m_texts[0]}, {kComposer, &m_texts.m_texts[1]}, {kLyricist, &m_texts.m_texts[2]},
        {kArranger, &m_texts.m_texts[3]}, {kArtist, &m_texts.m_texts[4]},
        {kVendorName, &m_vendorName}, {kCarrierName, &m_carrierName}, {kCategoryName, &m_categoryName},
        {kCopyright, &m_copyright}, {kCreationDate, &m_creationDate}, {kRevisionDate, &m_revisionDate},
        {kManagementGroup, &m_managementGroup}, {kManagementInfo, &m_managementInfo},
    };
    // The result of each cut is dropped. While the text code type is kTextCodeNone, each call
    // returns -1 and the texts keep their length, yet the method still returns 1.
    for (const Field& field : table)
        if (fields & field.bit) TruncateByCodeType(m_textCodeType, *field.text, static_cast<int>(CContentsText::kMaxText));
    return 1;
}
