/*
 * Holds the converter's song model and the steps that prepare and fill it. Two event lists are
 * merged by tick into one pointer array, in which repeated pans can then be marked. Information
 * texts are read from comma lists or length-prefixed items under the song's text code. Voice
 * definitions are unpacked into voice items that fill the setup data slot by slot, with a counter
 * the caller carries from one definition to the next. Malformed lengths and a full voice table end
 * in an exception, while definitions that do not apply are skipped with result 1.
 */
#include "converters/orva_tunlet/song/cnv_song.h"

#include "converters/orva_tunlet/orva_chunk.h"
#include "converters/orva_tunlet/song/cnv_text_coder.h"
#include "core/services/stop_watch.h"
#include "core/voices/voice_item.h"
#include "formats/sysex_pack.h"
#include "formats/tool_smf_event_writer.h"
#include "formats/tool_smf_image.h"
#include "formats/vlq.h"
#include "platform/code_page.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <unordered_set>

namespace orva_cnv {

namespace {

std::size_t Left(const uint8_t* cursor, const uint8_t* end)
{
    return cursor < end ? static_cast<std::size_t>(end - cursor) : 0;
}

// Zero or a negative limit selects the default, so callers can pass 0 for no wish of their own.
std::size_t LimitOf(int limit)
{
    return limit <= 0 ? static_cast<std::size_t>(CCnvSong::kDefaultTextLimit) : static_cast<std::size_t>(limit);
}

// Copies the pointers only; the items remain those of the list.
void CopyToArray(const CMidiItemList& list, std::vector<CMidiItem*>& out)
{
    CMidiItemListIter it(list);
    CMidiItem* item = nullptr;
    while (it.Step(item)) out.push_back(item);
}

} // namespace

// ---- the model ---------------------------------------------------------------

CCnvSong::CCnvSong(const COrvaChipParams& chip) : m_chip(chip)
{
    m_contentsInfo.SetDefaults(5);
    // Ownership makes ReadVoiceDefinition delete the voice it replaces in a slot.
    m_setupData.SetOwner(1);
}

CCnvSong::~CCnvSong()
{
    mMidiList.DeleteAllItems();
    m_secondList.DeleteAllItems();
}

// ---- preparing the events ----------------------------------------------------

int MergeMidiLists(const CMidiItemList& first, const CMidiItemList& second, CItemArray& out)
{
    // Both lists must be in ascending tick order. At equal ticks the first list goes ahead: ticks
    // 0, 10 merged with 0, 5, 10 give first 0, second 0, second 5, first 10, second 10.
    std::vector<CMidiItem*> a;
    std::vector<CMidiItem*> b;
    try {
        CopyToArray(first, a);
        CopyToArray(second, b);
    } catch (const std::bad_alloc&) {
        throw sq::kErrArrayGrow;
    }
    std::size_t i = 0;
    std::size_t j = 0;
    uint32_t now = a.empty() ? 0 : a[0]->m_tick;
    while (i < a.size() || j < b.size()) {
        while (j < b.size() && (i == a.size() || b[j]->m_tick < now)) out.Add(b[j++]);
        while (i < a.size() && a[i]->m_tick <= now) out.Add(a[i++]);
        // Moves on to the next tick of the first list. Once that list is used up, the remaining
        // items of the second follow without a tick test.
        if (i < a.size()) now = a[i]->m_tick;
    }
    return 1;
}

int checkMidiList(CItemArray& items)
{
    CStopWatch probe("checkMidiList");
    probe.Start();
    // A pan that the same pan follows at its tick is marked. The items are
    // walked from the last, keeping the pans seen (of a tick, status and
    // value), so that each item is looked at once.
    const int count = items.GetSize();
    // The key holds the full status byte, so pans on different channels do not match. With pans
    // 64, 30, 64 at one tick on one channel, the first 64 is marked, although another value lies
    // between.
    std::unordered_set<uint64_t> later;
    auto panKey = [](const CMidiItem& item) {
        return (uint64_t{item.m_tick} << 16) | (uint64_t{item.GetByte(0)} << 8) | item.GetByte(2);
    };
    for (int i = count - 1; i >= 0; --i) {
        CMidiItem* item = items.GetAt(i);
        // Items with a skip mark are neither marked nor remembered. The length test comes first,
        // so the three message bytes exist before they are read.
        if (item->GetSkipMark() != 0 || item->m_length < 3 || (item->GetByte(0) & 0xF0) != 0xB0 ||
            item->GetByte(1) != 10)
            continue;
        const uint64_t key = panKey(*item);
        // A pan that already carries a flag keeps it, but still enters the set and can cause an
        // earlier one to be marked.
        if (item->GetFlagByte() == 0 && later.count(key)) item->SetFlagByte(1);
        later.insert(key);
    }
    probe.Stop();
    return 1;
}

// ---- information texts -------------------------------------------------------

std::string CCnvSong::ConvertText(std::string bytes, bool convert) const
{
    // Other text codes pass through unchanged. An empty result makes both readers below return 0
    // and leave their output as it was.
    if (!convert || (m_textCode != kTextCodeUtf8 && m_textCode != kTextCodeUtf16)) return bytes;
    std::string text;
    DecodeInfoText(bytes, m_textCode, text);
    return text;
}

// The cursor ends behind the comma even when nothing results. Escape pairs are kept, so without
// conversion a\,b, gives a\,b; the limit applies to the converted text.
int CCnvSong::ReadListEntry(const uint8_t*& cursor, const uint8_t* end, std::string& out, int limit,
                            bool convert) const
{
    std::string entry;
    while (cursor < end) {
        const uint8_t byte = *cursor++;
        if (byte == ',') break;
        if (byte == '\\') {
            if (cursor == end) break;
            const uint8_t next = *cursor++;
            if (next == ',' || next == '\\') entry.push_back(static_cast<char>(byte));
            entry.push_back(static_cast<char>(next));
        } else if (platform::IsDbcsLeadByte(platform::kCodePageAnsi, byte)) {
            entry.push_back(static_cast<char>(byte));
            if (cursor < end) entry.push_back(static_cast<char>(*cursor++));
        } else {
            entry.push_back(static_cast<char>(byte));
        }
    }
    std::string text = ConvertText(std::move(entry), convert);
    if (text.empty()) return 0;
    text.resize(std::min(text.size(), LimitOf(limit)));
    out = std::move(text);
    return 1;
}

int CCnvSong::ReadCodedItem(const uint8_t*& cursor, const uint8_t* end, std::string& out, int limit,
                            bool convert) const
{
    if (Left(cursor, end) < 2) throw kErrReadPastEnd;
    const std::size_t length = (static_cast<std::size_t>(cursor[0]) << 8) | cursor[1];
    cursor += 2;
    if (length > Left(cursor, end)) throw kErrReadPastEnd;
    const std::size_t max = LimitOf(limit);
    // A UTF-8 text is converted whole and cut afterwards; every other text
    // is cut to the limit first.
    const std::size_t keep = convert && m_textCode == kTextCodeUtf8 ? length : std::min(length, max);
    std::string bytes(reinterpret_cast<const char*>(cursor), keep);
    // Steps over the stated length, not the kept part, so a cut text does not shift the next item.
    cursor += length;
    std::string text = ConvertText(std::move(bytes), convert);
    if (text.empty()) return 0;
    text.resize(std::min(text.size(), max));
    out = std::move(text);
    return 1;
}

// ---- voice definitions -------------------------------------------------------

int CCnvSong::ReadMakerSysEx(const uint8_t* data, std::size_t length, int& voiceCounter, uint32_t* status)
{
    // The flag selects how the type byte is read; everything else is shared by the two forms.
    return ReadVoiceDefinition(data, length, true, voiceCounter, status);
}

int CCnvSong::ReadVoiceDefZR3(const uint8_t* data, std::size_t length, int& voiceCounter, uint32_t* status)
{
    return ReadVoiceDefinition(data, length, false, voiceCounter, status);
}

int CCnvSong::ReadVoiceDefinition(const uint8_t* data, std::size_t length, bool zr5, int& voiceCounter,
                                  uint32_t* status)
{
    // 43 79 form 7F 01, bank MSB, bank LSB, program, drum key, type, the
    // packed data, F7.
    constexpr std::size_t kFixedBytes = 11;
    if (length < kFixedBytes) throw kErrReadPastEnd;
    // Skips the five leading bytes, which are not checked here; the caller must have recognised
    // the message. The bank MSB is thus data[5] and the packed data starts at data[10].
    const uint8_t* head = data + 5;
    const uint8_t bankMsb = head[0] & 0x7F;
    // Other banks are passed over without using a slot, and this comes before the check for a full
    // table, so they are accepted even then.
    if (bankMsb != sq::toolsmf::kUserMelodyBank && bankMsb != sq::toolsmf::kUserDrumBank) return 1;
    if (voiceCounter > CSetupData::kVoices - 1) {
        if (status) *status = kStatusTooManyVoices;
        throw kErrRejected;
    }
    const uint8_t type = head[4];
    if (type > 3) {
        if (status) *status |= kStatusBadVoiceType;
        return 1;
    }
    // In the ZR5 form bit 0 selects PCM and bit 1 adds the AL block, so type 2 is FM with AL. In
    // the other form type 2 is simply PCM.
    const bool pcm = zr5 ? (type & 1) != 0 : type != 0;
    const bool al = zr5 && (type & 2) != 0;

    // The packed data, unpacked into a zeroed block of the size the kind
    // expects; what does not fit is cut.
    const std::size_t packed = length - kFixedBytes;
    // The unpacking helpers take an int, so the size must fit before the casts below.
    if (packed > static_cast<std::size_t>(INT_MAX)) throw kErrRejected;
    std::vector<uint8_t> unpacked(static_cast<std::size_t>(UnpackedLength(static_cast<int>(packed))));
    if (!unpacked.empty() &&
        UnpackSysExData(data + 10, static_cast<int>(packed), unpacked.data()) != static_cast<int>(unpacked.size()))
        throw kErrNoMemory;
    const std::size_t alSize = al ? CVoiceItem::kAlSize : 0;
    const std::size_t mainSize = pcm ? CVoiceItem::kPcmSize : CVoiceItem::kFmSize;
    // The AL parameters come first when present, and the main parameters follow at alSize. Zeros
    // fill whatever a short message leaves open.
    std::vector<uint8_t> block(alSize + mainSize, 0);
    std::copy_n(unpacked.begin(), std::min(unpacked.size(), block.size()), block.begin());

    auto voice = std::make_unique<CVoiceItem>();
    voice->SetBankMSB(bankMsb);
    voice->SetBankLSB(head[1] & 0x7F);
    voice->SetProgram(head[2] & 0x7F);
    voice->SetNote(head[3] & 0x7F);
    voice->SetKind(pcm ? 1 : 0);
    voice->SetAL(al ? 1 : 0);
    if (al) voice->SetAlParams(block.data());
    if (pcm) {
        voice->SetPcmParams(block.data() + alSize);
        // Readable only once the PCM parameters are set. A rate of 1000 becomes 1500 and 50000
        // becomes 48000; AL noise gets 0 unless the chip generation is 3. The status bit is raised
        // only on a real change.
        const unsigned rate = voice->GetSamplingRate();
        unsigned wanted = rate;
        if (al && voice->IsAlNoise() && m_chip.generation != 3)
            wanted = 0;
        else
            wanted = std::clamp(rate, 1500u, 48000u);
        if (wanted != rate) {
            voice->SetSamplingRate(wanted);
            if (status) *status |= kStatusRateAdjusted;
        }
    } else {
        voice->SetFmParams(block.data() + alSize);
    }

    const int slot = voiceCounter;
    // The new voice is complete by now, so an earlier exception leaves the old one in place. The
    // counter rises only after storing, so skipped definitions leave no gaps.
    if (m_setupData.IsOwner()) delete m_setupData.GetVoice(slot);
    m_setupData.SetVoice(slot, voice.release());
    ++voiceCounter;
    return 1;
}

bool WriteMakerSysEx(CByteStream& out, const CVoiceItem& voice)
{
    return sq::toolsmf::WriteVoiceItemDefZR5(out, voice);
}

bool WriteVoiceDefZR3(CByteStream& out, const CVoiceItem& voice)
{
    return sq::toolsmf::WriteVoiceItemDefZR3(out, voice);
}

void WriteVarLen(CByteStream& out, uint32_t value)
{
    // A refused value becomes an exception, so callers have no result to test.
    if (!WriteVlq(out, value)) throw kErrRejected;
}

} // namespace orva_cnv
