/*
 * Moves song information between its stored form and the contents-information record. Items carry
 * a two-byte length and go through TakeItemValue, which moves the cursor past the whole value
 * before a reader cuts, decodes or unescapes it; option-text entries are split at commas instead.
 * ToContentsInfo reads the option text first and the collected items second, so later single
 * fields overwrite earlier ones, while the block texts of the two sources are gathered apart and
 * one set is chosen at the end.
 */
#include "converters/orva_tunlet/song/cnv_info_items.h"

#include "converters/orva_tunlet/orva_contents_chunks.h"
#include "converters/orva_tunlet/orva_song_info.h"
#include "converters/orva_tunlet/song/cnv_contents_info.h"
#include "converters/orva_tunlet/song/cnv_text_coder.h"
#include "formats/tool_smf_read_rules.h"
#include "platform/code_page.h"

#include <algorithm>

namespace orva_cnv {

namespace {

// Where a text goes by its tag: the song model numbers the tags as the shared
// rules do.
using sq::toolsmf::IsTextBlockTag;
using sq::toolsmf::SetBlockText;
using sq::toolsmf::SetRecordText;
// Tag numbers found here are handed unchanged to the shared rules, so the build stops if one of
// these numbers shifts.
static_assert(kTagST == 0 && kTagAN == 4 && kTagVN == 5 && kTagUD == 10 && kTagGR == 16 && kTagMI == 17);

// Gives 0 for a cursor at or past the end, which keeps the unsigned result from wrapping round;
// two null pointers also give 0.
std::size_t Left(const uint8_t* cursor, const uint8_t* end)
{
    return cursor < end ? static_cast<std::size_t>(end - cursor) : 0;
}

// The value of an item at the cursor: its length, then its bytes, all within
// the end; the cursor moves past the whole item.
std::string_view TakeItemValue(const uint8_t*& cursor, const uint8_t* end)
{
    if (Left(cursor, end) < 2) throw kErrReadPastEnd;
    const std::size_t length = (static_cast<std::size_t>(cursor[0]) << 8) | cursor[1];
    cursor += 2;
    // Checked before the view is formed. Length bytes 01 02 mean 258, so 258 bytes must still be
    // left.
    if (length > Left(cursor, end)) throw kErrReadPastEnd;
    const std::string_view value(reinterpret_cast<const char*>(cursor), length);
    cursor += length;
    return value;
}

// The search goes on behind each match in the source, so inserted text is not matched again: three
// backslashes become two when pairs are halved. The pattern must not be empty, or pos would stop
// advancing.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    std::string result;
    result.reserve(text.size());
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::string::npos) break;
        result.append(text, pos, hit - pos);
        result.append(to);
        pos = hit + from.size();
    }
    result.append(text, pos, std::string::npos);
    text = std::move(result);
}

// The caller must have checked that two bytes are left; the copy adds the terminator that the
// stored tag lacks.
int LookUpTag(const uint8_t* p)
{
    const char tag[3] = {static_cast<char>(p[0]), static_cast<char>(p[1]), 0};
    return FindInfoTag(tag);
}

} // namespace

std::string UnescapeItemText(std::string_view text)
{
    std::string result(text);
    ReplaceAll(result, "\\\\", "\\");
    ReplaceAll(result, "\\,", ",");
    return result;
}

bool WriteInfoItem(CByteStream& out, std::string_view text, uint8_t codeType, bool convert)
{
    std::string value;
    if (convert && (codeType == kTextCodeUtf8 || codeType == kTextCodeUtf16)) {
        if (!EncodeInfoText(text, codeType, value)) return false;
    } else {
        value.assign(text);
    }
    // The value is complete before the first write, so both failure returns leave out untouched.
    // An empty value is still an item and is written as the length 0 alone.
    if (value.size() > 0xFFFF) return false;
    out.WriteWordBE(static_cast<uint16_t>(value.size()));
    if (!value.empty()) out.Write(value.data(), value.size());
    return true;
}

void ReadInfoItem(const uint8_t*& cursor, const uint8_t* end, std::string& out, bool unescape)
{
    const std::string_view value = TakeItemValue(cursor, end);
    // Only the kept copy is cut. The cursor already stands on the next item, so a value of 600
    // bytes keeps 511 and the reading stays in step.
    out.assign(value.substr(0, kMaxItemValueBytes));
    if (unescape) out = UnescapeItemText(out);
}

bool ReadCodedInfoItem(const uint8_t*& cursor, const uint8_t* end, std::string& out, uint8_t codeType,
                       bool unescape)
{
    // The cut comes before decoding, so the limit counts coded bytes, not resulting characters.
    // The cursor has moved on even when false is returned, and the caller can continue with the
    // next tag.
    const std::string_view value = TakeItemValue(cursor, end).substr(0, kMaxItemValueBytes);
    out.clear();
    if (value.empty()) return false;
    std::string text;
    if (!DecodeInfoText(value, codeType, text)) return false;
    out = unescape ? UnescapeItemText(text) : std::move(text);
    return !out.empty();
}

void ReadEscapedListEntry(const uint8_t*& cursor, const uint8_t* end, std::string& out)
{
    std::string entry;
    // Drops bytes beyond the limit while the loop keeps consuming, so an overlong entry still ends
    // at its own comma.
    auto keep = [&entry](uint8_t byte) {
        if (entry.size() < kMaxItemValueBytes) entry.push_back(static_cast<char>(byte));
    };
    while (cursor < end) {
        const uint8_t byte = *cursor++;
        if (byte == ',') break;
        if (byte == '\\') {
            if (cursor == end) break;
            const uint8_t next = *cursor++;
            // The pair stays together for UnescapeItemText below. From a\,b,c the entry collects
            // a\,b, the result is a,b and the cursor rests on c.
            if (next == ',' || next == '\\') keep(byte);
            keep(next);
        } else if (platform::IsDbcsLeadByte(platform::kCodePageAnsi, byte)) {
            // The second byte of a double-byte character can have the value of a backslash, as in
            // Shift-JIS; taking both at once keeps it from being read as an escape here.
            keep(byte);
            if (cursor < end) keep(*cursor++);
        } else {
            keep(byte);
        }
    }
    out = UnescapeItemText(entry);
}

void ToContentsInfo(const COrvaContentsInfoChunk& cnti, const CByteStream& collected, bool unescape,
                    CContentsInfo& info)
{
    // Starts from the record's present texts, so a tag that no item supplies keeps its text;
    // textsB begins apart from the record.
    CContentsText textsA = info.GetTexts();
    CContentsText textsB;
    bool optionTexts = false;

    // The CNTI option text: "TG:value," entries.
    const uint8_t* p = cnti.m_options.data();
    const uint8_t* end = p + cnti.m_options.size();
    std::string value;
    while (Left(p, end) >= 2) {
        const int tag = LookUpTag(p);
        p += 2;
        if (p == end) break;
        ++p; // the separator
        if (tag == kTagES) {
            if (p == end) break;
            // Keeps the low three bits and sets the upper five: '1' is 0x31 and becomes 0xF9. The
            // step of two then covers this byte and the comma, or just what is left.
            info.SetEditStatus(static_cast<uint8_t>(*p | 0xF8));
            p += std::min<std::size_t>(2, Left(p, end));
            continue;
        }
        ReadEscapedListEntry(p, end, value);
        if (IsTextBlockTag(tag)) {
            SetBlockText(textsB, tag, value);
            optionTexts = true;
        } else if (tag == kTagA0 || tag == kTagA2) {
            info.SetSignatureText(tag == kTagA0 ? 0 : 2, value);
        } else {
            SetRecordText(info, tag, value);
        }
    }

    // The OPDA items: the text code byte, then tag, length and value.
    const uint8_t* data = collected.GetData();
    const std::size_t size = data ? static_cast<std::size_t>(collected.GetSize()) : 0;
    // The first collected byte gives the code for every coded item; with nothing collected the
    // chunk's code type stands in and the item loop does not run.
    const uint8_t code = size ? data[0] : cnti.m_codeType;
    bool opdaTexts = false;
    p = size ? data + 1 : nullptr;
    end = size ? data + size : nullptr;
    while (Left(p, end) > 0) {
        if (Left(p, end) < 2) throw kErrReadPastEnd;
        const int tag = LookUpTag(p);
        p += 2;
        if (IsTextBlockTag(tag)) {
            // An empty or undecodable text does not count as an OPDA text, so it cannot push out
            // the option texts.
            if (ReadCodedInfoItem(p, end, value, code, unescape)) {
                SetBlockText(textsA, tag, value);
                opdaTexts = true;
            }
            continue;
        }
        switch (tag) {
        case kTagVN: case kTagCN: case kTagCA: case kTagCR: case kTagCD: case kTagUD: case kTagGR: case kTagMI:
            if (ReadCodedInfoItem(p, end, value, code, unescape)) SetRecordText(info, tag, value);
            break;
        case kTagA0:
        case kTagA2:
            ReadInfoItem(p, end, value, false);
            info.SetSignatureText(tag == kTagA0 ? 0 : 2, value);
            break;
        case kTagES:
            ReadInfoItem(p, end, value, unescape);
            if (!value.empty()) info.SetEditStatus(static_cast<uint8_t>(value[0] | 0xF8));
            break;
        case kTagDV:
            ReadInfoItem(p, end, value, false);
            if (!value.empty()) info.SetDvValue(static_cast<uint8_t>(value[0]));
            break;
        case kTagGV:
            ReadInfoItem(p, end, value, false);
            if (!value.empty()) info.SetFurtherStatus(static_cast<uint8_t>(value[0] & 3));
            break;
        case kTagLC:
            ReadInfoItem(p, end, value, false);
            if (value.size() >= 1) info.SetLcFirst(static_cast<uint8_t>(value[0]));
            if (value.size() >= 2) info.SetLcSecond(static_cast<uint8_t>(value[1]));
            break;
        case kTagAS: {
            // A flag byte and up to four bytes after it, read over by the
            // stated length; nothing is kept.
            if (Left(p, end) < 3) throw kErrReadPastEnd;
            const std::size_t length = (static_cast<std::size_t>(p[0]) << 8) | p[1];
            const uint8_t flag = p[2];
            p += 3;
            // Length 3 adds two bytes after the flag; length 5 with a non-zero flag adds four.
            std::size_t more = length > 2 ? 2 : 0;
            if (flag != 0 && length > 4) more += 2;
            if (more > Left(p, end)) throw kErrReadPastEnd;
            p += more;
            break;
        }
        default:
            // Unknown tags are stepped over by their length, which keeps the following items
            // readable.
            ReadInfoItem(p, end, value, false);
            break;
        }
    }

    info.SetContentsClass(cnti.m_contentsClass);
    info.SetContentsType(cnti.m_contentsType);
    info.SetCodeType(cnti.m_codeType);
    info.SetCopyStatus(cnti.m_copyStatus);
    info.SetCopyCount(cnti.m_copyCount);
    info.SetTextCodeType(code);
    // The choice covers the whole block: one usable OPDA text leaves out all option block texts.
    // If neither source gave any, the record's earlier texts stay.
    if (!opdaTexts && optionTexts) {
        textsA = textsB;
        info.SetTextCodeType(0);
    }
    info.SetTexts(textsA);
}

} // namespace orva_cnv
