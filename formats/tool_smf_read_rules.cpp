/*
 * Reads the song information, meta events and maker messages of a tool SMF into the document's
 * objects. ReadInfoBlocks unpacks a message, walks its blocks and hands each one it uses to
 * BlockItems, which sorts the items by tag into texts, record fields and single-byte settings.
 * Damaged information blocks end in a thrown error code, while the smaller readers answer false
 * and leave their target as it was. The stream PCM functions check wave numbers before using them
 * as indexes into the caller's tables.
 */
#include "formats/tool_smf_read_rules.h"

#include "core/document/contents_info.h"
#include "core/services/errors.h"
#include "core/chunks/setup_data.h"
#include "core/voices/voice_item.h"
#include "formats/tool_smf_helpers.h"

#include <algorithm>

namespace sq::toolsmf {

namespace {

// The tags by their place in kInfoTagOrder.
enum : int {
    // IsTextBlockTag and IsRecordTextTag test ranges of these values, so kST to kAN and kVN to kUD
    // must each stay an unbroken run.
    kST = 0, kSW = 1, kWW = 2, kAW = 3, kAN = 4, kVN = 5, kCN = 6, kCA = 7, kCR = 8, kCD = 9, kUD = 10,
    kGR = 16, kMI = 17, kES = 18, kDV = 19, kLC = 23,
};

// Gives 0 for a cursor at or past the end, where a plain difference could turn into a huge
// unsigned length and pass the checks.
std::size_t Left(const uint8_t* cursor, const uint8_t* end)
{
    return cursor < end ? static_cast<std::size_t>(end - cursor) : 0;
}

// A root or bass of a chord: octave nibble 0..6, note 1..7.
bool IsChordNote(uint8_t value)
{
    // 0x31 passes as octave 3, note 1. 0x7F fails on its octave nibble, which leaves it free to
    // stand for a missing bass in IsValidChord.
    return (value >> 4) <= 6 && (value & 0x0F) >= 1 && (value & 0x0F) <= 7;
}

// Walks tag and value pairs up to the block's end. Song texts go into the copy, which the caller
// stores later; record texts and binary values go straight into info, so those read before a throw
// stay there.
void BlockItems(const InfoBlock& block, bool texts, bool binary, CContentsInfo& info, CContentsText& copy,
                bool& textsGiven, const InfoBlockRules& rules)
{
    const uint8_t* p = block.items;
    const uint8_t* end = block.items + block.size;
    std::string text;
    while (p < end) {
        if (Left(p, end) < 2) throw kErrReadPastEnd;
        const int tag = FindInfoTag(static_cast<char>(p[0]), static_cast<char>(p[1]));
        p += 2;
        if (texts && (IsTextBlockTag(tag) || IsRecordTextTag(tag))) {
            // Nothing here steps over the text, so the reader has to move p past it, also when it
            // returns false; otherwise the next tag would be read from the middle of the text.
            const bool read = rules.readText(p, end, tag, text);
            if (IsTextBlockTag(tag)) {
                if (read) SetBlockText(copy, tag, text);
                // Set even when the text could not be read: the tag's presence alone makes the
                // caller store the copy.
                textsGiven = true;
            } else if (read) {
                SetRecordText(info, tag, text);
            }
            continue;
        }
        // A binary item, or one that is stepped over.
        if (Left(p, end) < 2) throw kErrReadPastEnd;
        // The length is big-endian: the bytes 01 02 give 258. It is checked against the rest of
        // the block before p moves.
        const std::size_t length = (static_cast<std::size_t>(p[0]) << 8) | p[1];
        p += 2;
        if (length > Left(p, end)) throw kErrReadPastEnd;
        const uint8_t* value = p;
        p += length;
        // An empty item is dropped here, so the reads of value[0] below have a byte to read.
        if (!binary || length == 0) continue;
        if (tag == kES) {
            info.SetEditStatus(value[0]);
        } else if (tag == kDV) {
            info.SetDvValue(value[0]);
        } else if (tag == kLC && (length >= 2 || rules.languageFromOneByte)) {
            info.SetLcFirst(value[0]);
            if (length >= 2) info.SetLcSecond(value[1]);
        }
    }
}

} // namespace

// ---- song-information texts ----------------------------------------------------

bool IsTextBlockTag(int tag)
{
    return tag >= kST && tag <= kAN;
}

void SetBlockText(CContentsText& texts, int tag, std::string_view text)
{
    switch (tag) {
    case kST: texts.SetTitle(text); break;
    case kSW: texts.SetComposer(text); break;
    case kWW: texts.SetLyricist(text); break;
    case kAW: texts.SetArranger(text); break;
    case kAN: texts.SetArtist(text); break;
    default: break;
    }
}

// The tags accepted here must match the cases of SetRecordText, or BlockItems would read a text
// that is then dropped.
bool IsRecordTextTag(int tag)
{
    return (tag >= kVN && tag <= kUD) || tag == kGR || tag == kMI;
}

bool SetRecordText(CContentsInfo& info, int tag, std::string_view text)
{
    switch (tag) {
    case kVN: info.SetVendorName(text); return true;
    case kCN: info.SetCarrierName(text); return true;
    case kCA: info.SetCategoryName(text); return true;
    case kCR: info.SetCopyright(text); return true;
    case kCD: info.SetCreationDate(text); return true;
    case kUD: info.SetRevisionDate(text); return true;
    case kGR: info.SetManagementGroup(text); return true;
    case kMI: info.SetManagementInfo(text); return true;
    default: return false;
    }
}

InfoBlocksRead ReadInfoBlocks(const MakerSysEx& message, CContentsInfo& info, bool& textsGiven,
                              const InfoBlockRules& rules)
{
    std::vector<uint8_t> blocks;
    if (!UnpackBody(message, 0, blocks)) throw kErrNoMemory;
    const uint8_t* cursor = blocks.data();
    const uint8_t* end = cursor + blocks.size();
    InfoBlock first;
    ReadResult r = NextInfoBlock(cursor, end, first);
    if (r == ReadResult::kMalformed) throw kErrReadPastEnd;
    if (r == ReadResult::kEnd) return InfoBlocksRead::kNone;

    info.SetTextCodeType(first.code);
    rules.firstCode(first.code);
    CContentsText copy = info.GetTexts();
    const bool binaryFirst = first.code == kCodeTypeBinary;
    // The first block may hold texts whatever its code; its binary items count only when that code
    // is binary. A later block counts only if it is binary, and texts in it are stepped over by
    // their length.
    BlockItems(first, true, binaryFirst, info, copy, textsGiven, rules);
    if (!binaryFirst) {
        InfoBlock block;
        while ((r = NextInfoBlock(cursor, end, block)) == ReadResult::kOk)
            if (block.code == kCodeTypeBinary) BlockItems(block, false, true, info, copy, textsGiven, rules);
        if (r == ReadResult::kMalformed) throw kErrReadPastEnd;
    }
    // The flag is never cleared here, so a caller that passes it in as true gets the texts stored
    // again.
    if (textsGiven) info.SetTexts(copy);
    return binaryFirst ? InfoBlocksRead::kBinaryFirst : InfoBlocksRead::kText;
}

// ---- meta events -----------------------------------------------------------------

bool TakeLyricHeader(CContentsInfo& info, std::string_view text)
{
    if (!IsLyricHeader(text)) return false;
    CContentsText texts;
    try {
        // Parsed into a local object first, so a header that throws leaves info unchanged.
        texts = CContentsText(text);
    } catch (int) {
        return false;
    }
    info.SetTexts(texts);
    const std::string language = texts.GetLanguage();
    const int code = LanguageCodeIndex(language[0], language[1]);
    if (code >= 0) info.SetTextCodeType(static_cast<uint8_t>(code));
    return true;
}

void TakeCopyright(CContentsInfo& info, std::string_view text)
{
    info.SetCopyright(text);
    info.SetCopyStatus(1);
    info.SetCopyrightFlag(1);
}

// True only for a valid signature that differs from the last one taken, so repeats are not
// reported. The denominator is a power of two: 6/8 arrives as 6 and 3, and 1 to 5 covers halves to
// thirty-seconds.
bool TakeTimeSignature(const MetaEvent& meta, uint8_t& numerator, uint8_t& denominator)
{
    if (meta.size < 2) return false;
    const uint8_t n = meta.data[0];
    const uint8_t d = meta.data[1];
    if (n < 1 || n > 64 || d < 1 || d > 5) return false;
    if (n == numerator && d == denominator) return false;
    numerator = n;
    denominator = d;
    return true;
}

bool IsValidKeySignature(const MetaEvent& meta)
{
    if (meta.size < 1) return false;
    // The byte is signed: 0xFB is -5, five flats. Without the cast it would read as 251 and be
    // refused.
    const int key = static_cast<int8_t>(meta.data[0]);
    return key >= -7 && key <= 7;
}

bool IsValidChord(const uint8_t* chord)
{
    const uint8_t root = chord[0];
    const uint8_t type = chord[1];
    const uint8_t bass = chord[2];
    const uint8_t bassType = chord[3];
    // A bass of 0x7F means none, and its type is then not checked.
    return IsChordNote(root) && type <= 34 && (bass == 0x7F || (IsChordNote(bass) && bassType <= 34));
}

// ---- maker messages ----------------------------------------------------------------

bool TakeTunletInfo(CContentsInfo& info, const MakerSysEx& message)
{
    std::vector<uint8_t> text;
    if (!UnpackBody(message, 0, text)) return false;
    info.SetTunletInfo(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    return true;
}

// The caller keeps the buffer between calls. It is not kept apart by wave number, so the pieces of
// one wave must come in a row; the last piece's number decides where the data goes.
void CollectVoiceWavePiece(CSetupData& setup, std::vector<uint8_t>& wave, const WavePiece& piece)
{
    wave.insert(wave.end(), piece.data.begin(), piece.data.end());
    for (int slot = 0; slot < CSetupData::kVoices; ++slot) {
        CVoiceItem* voice = setup.GetVoice(slot);
        if (voice && voice->GetKind() == 1 && !voice->GetRomWave() && voice->GetWaveId() == piece.id)
            voice->SetWaveRecordFormat(piece.flags & kWaveFormatMask);
    }
    if (piece.flags & kMorePieces) return;
    // Data beyond kMaxWaveData is cut off.
    const uint32_t size = static_cast<uint32_t>(std::min<std::size_t>(wave.size(), CVoiceItem::kMaxWaveData));
    // Swapping with an empty vector also releases the memory, which clear() would keep.
    setup.SetWaveDataForWaveId(piece.id, wave.data(), size);
    // A later wave of the same number starts afresh.
    std::vector<uint8_t>().swap(wave);
}

bool IsStreamPcmWaveId(uint8_t id)
{
    return id >= 1 && id < kStreamPcmWaveIds;
}

bool RebuildStreamPcmPair(const MakerSysEx& message, uint8_t (&bytes)[11])
{
    const uint8_t* b = message.body;
    // Refused before bytes is written, so the caller's message survives a false. Body bytes after
    // the third are not carried over.
    if (message.bodySize < 3 || b[0] > 1 || !IsStreamPcmWaveId(b[1]) || !IsStreamPcmWaveId(b[2])) return false;
    const uint8_t rebuilt[11] = {0xF0, 0x09, kMakerId, kDeviceId, kFormSong, kCmdResource, kSubStreamPcmPair,
                                 b[0], b[1], b[2], 0xF7};
    std::copy(std::begin(rebuilt), std::end(rebuilt), std::begin(bytes));
    return true;
}

// Tracks pairing and pan per wave number; 0xFF in either table means none. The tables need
// kStreamPcmWaveIds entries, as the number is the index.
void ScanStreamPcmSlots(const MakerSysEx& message, const int* soundingBySlot, uint8_t* partner, uint8_t* pan,
                        bool unpairOnAnyFlag)
{
    if (message.form != kFormSong || message.command != kCmdResource || message.bodySize < 3) return;
    const uint8_t* b = message.body;
    if (message.sub == kSubStreamPcmPair) {
        const uint8_t flag = b[0];
        const uint8_t a = b[1];
        const uint8_t other = b[2];
        // If either wave is sounding, the whole message is ignored and both keep their pairing.
        if (!IsStreamPcmWaveId(a) || !IsStreamPcmWaveId(other) || soundingBySlot[a] || soundingBySlot[other]) return;
        if (flag == 0) {
            // Only neighbours pair: 3 and 4 do, in either order, while 3 and 5 leave the table as
            // it is.
            if (a == other + 1 || other == a + 1) {
                partner[a] = other;
                partner[other] = a;
            }
        } else if (flag == 1 || unpairOnAnyFlag) {
            partner[a] = 0xFF;
            partner[other] = 0xFF;
        }
    } else if (message.sub == kSubWaveSlot) {
        if (IsStreamPcmWaveId(b[0])) pan[b[0]] = b[1] == 0 ? b[2] : 0xFF;
    }
}

} // namespace sq::toolsmf
