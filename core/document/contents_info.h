#pragma once
#include "core/services/modes.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Song title, composer, lyricist, arranger, artist and a sixth text, with the
// two-letter language code they are written in. Texts are bytes of the
// system ANSI code page, at most 255 bytes each.
class CContentsText {
public:
    static constexpr int kTexts = 6;
    static constexpr size_t kMaxText = 255;

    CContentsText() { Reset(); }
    CContentsText(const CContentsText&) = default;
    CContentsText& operator=(const CContentsText&) = default;
    // Parses a lyric header text ("KFln:" then a language code and ':' or a
    // second ':', then up to six fields separated by ':'). A text that is not
    // a lyric header throws the integer 999.
    explicit CContentsText(std::string_view lyricHeader);
    virtual ~CContentsText() = default;

    // Language "JP", six empty texts.
    void Reset();

    // The two language bytes ("JP"; two zero bytes when a lyric header names
    // none).
    std::string GetLanguage() const { return std::string(m_language, 2); }
    // Takes the first two bytes of the code; missing bytes become 0.
    void SetLanguage(std::string_view code);

    const std::string& GetTitle() const { return m_texts[0]; }
    const std::string& GetComposer() const { return m_texts[1]; }
    const std::string& GetLyricist() const { return m_texts[2]; }
    const std::string& GetArranger() const { return m_texts[3]; }
    const std::string& GetArtist() const { return m_texts[4]; }
    const std::string& GetSixthText() const { return m_texts[5]; }
    // Each keeps the text up to its first zero byte, at most 255 bytes.
    void SetTitle(std::string_view text) { SetText(0, text); }
    void SetComposer(std::string_view text) { SetText(1, text); }
    void SetLyricist(std::string_view text) { SetText(2, text); }
    void SetArranger(std::string_view text) { SetText(3, text); }
    void SetArtist(std::string_view text) { SetText(4, text); }

private:
    friend class CContentsInfo;
    void SetText(int index, std::string_view text);

    char m_language[2];
    std::string m_texts[kTexts];
};

// True when the text begins with "KFln", the maker's lyric header.
bool IsLyricHeader(std::string_view text);

// Limits the encoded size of a text of the ANSI code page to max bytes in the
// file's text code: 0x00 Shift-JIS, 0x23 UTF-8, 0x20 UCS-2. The text is cut at
// a character boundary and stays in the ANSI code page. Returns the bytes
// removed from the encoded form (0 when it fits), or -1 with the text
// unchanged for any other code or when a conversion fails.
int TruncateByCodeType(int code, std::string& text, int max);

// The song's contents information: the status bytes of the file's contents
// information, the descriptive texts of the song-information tags and the
// text block.
class CContentsInfo {
public:
    // Text code types of the texts in a file.
    static constexpr uint8_t kTextCodeShiftJis = 0x00;
    static constexpr uint8_t kTextCodeUcs2 = 0x20;
    static constexpr uint8_t kTextCodeUtf8 = 0x23;
    static constexpr uint8_t kTextCodeNone = 0xFF;

    // Field selection of TruncateTexts.
    enum TextField : uint32_t {
        kTitle = 0x1, kComposer = 0x2, kLyricist = 0x4, kArranger = 0x8, kArtist = 0x10,
        kVendorName = 0x20, kCarrierName = 0x40, kCategoryName = 0x80, kCopyright = 0x100,
        kCreationDate = 0x200, kRevisionDate = 0x400,
        kManagementGroup = 0x10000, kManagementInfo = 0x20000,
    };

    CContentsInfo();
    CContentsInfo(const CContentsInfo&) = default; // every member as it is
    CContentsInfo& operator=(const CContentsInfo&) = default;
    virtual ~CContentsInfo() = default;

    // The defaults of a contents class; every text emptied.
    void SetDefaults(ContentsClass contentsClass);
    // SetDefaults(contentsClass), then every member of other; the nine texts
    // go through their setters and so are cut to 255 bytes.
    void CopyFrom(const CContentsInfo& other, ContentsClass contentsClass);

    const CContentsText& GetTexts() const { return m_texts; }
    void SetTexts(const CContentsText& texts) { m_texts = texts; }

    uint8_t GetContentsClass() const { return m_contentsClass; }
    void SetContentsClass(uint8_t value) { m_contentsClass = value; }
    uint8_t GetContentsType() const { return m_contentsType; }
    void SetContentsType(uint8_t value) { m_contentsType = value; }
    uint8_t GetCodeType() const { return m_codeType; }
    void SetCodeType(uint8_t value) { m_codeType = value; }
    uint8_t GetTextCodeType() const { return m_textCodeType; }
    void SetTextCodeType(uint8_t value) { m_textCodeType = value; }
    uint8_t GetCopyStatus() const { return m_copyStatus; }
    void SetCopyStatus(uint8_t value) { m_copyStatus = value; }
    uint8_t GetCopyCount() const { return m_copyCount; }
    void SetCopyCount(uint8_t value) { m_copyCount = value; }
    uint8_t GetEditStatus() const { return m_editStatus; }
    void SetEditStatus(uint8_t value) { m_editStatus = value; }
    uint8_t GetDvValue() const { return m_dvValue; }
    void SetDvValue(uint8_t value) { m_dvValue = value; }
    uint8_t GetFurtherStatus() const { return m_furtherStatus; }
    void SetFurtherStatus(uint8_t value) { m_furtherStatus = value; }
    uint8_t GetLcFirst() const { return m_lc[0]; }
    void SetLcFirst(uint8_t value) { m_lc[0] = value; }
    uint8_t GetLcSecond() const { return m_lc[1]; }
    void SetLcSecond(uint8_t value) { m_lc[1] = value; }
    uint8_t GetChannelCondition() const { return m_channelCondition; }
    void SetChannelCondition(uint8_t value) { m_channelCondition = value; }

    // The four status bytes as stored, index 0..3 (others: 0, ignored). The
    // third is the copyright flag, stored inverted.
    uint8_t GetStatusByte(int index) const;
    void SetStatusByte(int index, uint8_t value);
    // 1 when the song is marked copyrighted.
    int GetCopyrightFlag() const { return m_status[2] == 0 ? 1 : 0; }
    void SetCopyrightFlag(int on) { m_status[2] = on ? 0 : 1; }

    // Four ASCII digits, "0100" by default.
    const std::array<char, 4>& GetVersionText() const { return m_version; }
    void SetVersionText(const std::array<char, 4>& text) { m_version = text; }
    const std::array<uint8_t, 8>& GetDateBytes() const { return m_date; }
    void SetDateBytes(const std::array<uint8_t, 8>& bytes) { m_date = bytes; }
    // The string array, index 0..3, uncut; the fourth is the Tunlet
    // information.
    const std::string& GetString(int index) const;
    void SetString(int index, std::string_view text);

    const std::string& GetVendorName() const { return m_vendorName; }
    const std::string& GetCarrierName() const { return m_carrierName; }
    const std::string& GetCategoryName() const { return m_categoryName; }
    const std::string& GetCopyright() const { return m_copyright; }
    const std::string& GetCreationDate() const { return m_creationDate; }
    const std::string& GetRevisionDate() const { return m_revisionDate; }
    const std::string& GetManagementGroup() const { return m_managementGroup; }
    const std::string& GetManagementInfo() const { return m_managementInfo; }
    const std::string& GetTunletInfo() const { return m_strings[3]; }
    // Each stores the text up to its first zero byte, cut to 255 bytes.
    void SetVendorName(std::string_view text) { m_vendorName = Cut(text); }
    void SetCarrierName(std::string_view text) { m_carrierName = Cut(text); }
    void SetCategoryName(std::string_view text) { m_categoryName = Cut(text); }
    void SetCopyright(std::string_view text) { m_copyright = Cut(text); }
    void SetCreationDate(std::string_view text) { m_creationDate = Cut(text); }
    void SetRevisionDate(std::string_view text) { m_revisionDate = Cut(text); }
    void SetManagementGroup(std::string_view text) { m_managementGroup = Cut(text); }
    void SetManagementInfo(std::string_view text) { m_managementInfo = Cut(text); }
    void SetTunletInfo(std::string_view text) { m_strings[3] = Cut(text); }

    // Sets the contents type from a chip mode, a type group and a variant.
    void ComposeContentsType(ChipMode zrMode, int group, int variant);
    // Chip generation of the contents type (ZR-1, ZR-2, ZR-3, ZR-5), none
    // for none; a type below 0x30 gives the mode of its low nibble plus
    // one, named or not.
    ChipMode GetTargetZRMode() const;
    // High nibble of the contents type (0x00..0xF0), less 0x30 from 0x30 on.
    int GetContentsTypeGroup() const;
    // 2, 3 or 4 for the ZR-3 and ZR-5 types that carry a variant, else 0.
    int GetContentsTypeVariant() const;

    // Cuts the selected texts (TextField bits) to 255 bytes in the text code
    // type; the sixth text and the Tunlet information are never cut. 1.
    int TruncateTexts(uint32_t fields);

private:
    static std::string Cut(std::string_view text);

    CContentsText m_texts;
    uint8_t m_contentsClass = 0;
    uint8_t m_contentsType = 0;
    uint8_t m_codeType = 0;
    uint8_t m_textCodeType = kTextCodeNone;
    std::string m_vendorName;
    std::string m_carrierName;
    std::string m_categoryName;
    std::string m_copyright;
    uint8_t m_copyStatus = 0;
    uint8_t m_copyCount = 0;
    std::string m_creationDate;
    std::string m_revisionDate;
    std::string m_managementGroup;
    std::string m_managementInfo;
    uint8_t m_editStatus = 0;
    uint8_t m_dvValue = 0xFF;
    uint8_t m_furtherStatus = 0xFF;
    uint8_t m_lc[2] = {0xFF, 0};
    uint8_t m_status[4] = {1, 1, 1, 0};
    std::array<char, 4> m_version = {'0', '1', '0', '0'};
    std::array<uint8_t, 8> m_date = {};
    uint8_t m_channelCondition = 0;
    std::string m_strings[4];
};
