// The tool SMF reader's system-exclusive messages: the maker messages that
// carry the song information, channel setup, information blocks, tempo,
// master volume, voice definitions, voice waves, wave data and wave tables,
// and the resource messages.
#include "formats/tool_smf_reader.h"

#include "core/services/app_services.h"
#include "core/services/errors.h"
#include "core/services/modes.h"
#include "core/chunks/named_block.h"
#include "core/voices/voice_item.h"
#include "core/chunks/wave_item.h"
#include "core/document/zr1_doc.h"
#include "formats/ansi_text_cut.h"
#include "formats/smf_channel_spreader.h"
#include "formats/smf_event_merge.h"
#include "formats/text_code_converter.h"
#include "formats/tool_smf_helpers.h"
#include "formats/tool_smf_image.h"
#include "formats/tool_smf_read_rules.h"
#include "formats/vlq.h"
#include "platform/code_page.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <map>
#include <new>

using namespace sq::toolsmf;
using namespace sq::toolsmf::reader;

// Parses the event as a maker message and routes it by form, then command, then sub. What does not
// parse or match a branch is left out of the song with no warning; handlers warn about the bad
// content they find themselves. A handler can also end the whole read by throwing, either a
// CodedFailure or the int sq::kErrNoMemory.
void CToolSmfCodec::Reader::SysEx(const Event& e)
{
    MakerSysEx message;
    if (!ParseMakerSysEx(e.bytes, e.size, message)) return;
    // This form carries voice definitions only. The true argument makes VoiceDef read the type
    // byte as two flag bits, where the song form reads it as a plain number.
    if (message.form == kFormZr5Voice) {
        if (message.command == kCmdResource && message.sub == kSubVoiceDef) VoiceDef(message, true);
        return;
    }
    if (message.form != kFormSong) return;
    if (message.command == kCmdSong) {
        switch (message.sub) {
        case kSubSongInfo: SongInfo(message); return;
        case kSubChannelSetup: ChannelSetup(message); return;
        case kSubInfoBlock: InfoBlock(message); return;
        case kSubTunletInfo:
            if (!TakeTunletInfo(m_info, message)) throw sq::kErrNoMemory;
            return;
        case kSubNativeTempo: NativeTempo(message, e.tick); return;
        default: return;
        }
    }
    if (message.command == kCmdResource) ResourceMessage(message, e);
}

// Settings with a fixed shape are range-checked and built anew from the checked bytes, so extra
// bytes in the source message never reach the item. Each rebuilt message holds its own length
// after F0, counting what follows up to and including F7: 7 for one value byte, 9 for three.
// Change both together.
void CToolSmfCodec::Reader::ResourceMessage(const MakerSysEx& message, const Event& e)
{
    const uint8_t* b = message.body;
    const std::size_t n = message.bodySize;
    const uint32_t tick = e.tick;
    switch (message.sub) {
    case kSubMasterVolume: MasterVolume(message, tick); return;
    case kSubVoiceDef: VoiceDef(message, false); return;
    case kSubVoiceWave: VoiceWave(message); return;
    case kSubWaveData: WaveData(message); return;
    case kSubWaveTable: WaveTable(message); return;
    case kSubStreamPcmReserve:
        if (n >= 1 && b[0] <= 2)
            m_setup.SetStreamPcmSetting(b[0]);
        else
            Warn(kWarnInvalidMessage);
        return;
    case kSubStreamPcmPair: {
        // The pair message applies to one chip mode; in the others it is dropped without a
        // warning, since it is not malformed.
        if (m_chip != chip::kZr3) return;
        uint8_t pair[11];
        if (RebuildStreamPcmPair(message, pair)) {
            Add(tick, pair, sizeof pair, 0, true);
            m_streamMessageSeen = true;
        } else {
            Warn(kWarnInvalidMessage);
        }
        return;
    }
    case kSubSetting09:
        if (n >= 1 && b[0] <= 1) {
            Add(tick, {0xF0, 0x07, kMakerId, kDeviceId, kFormSong, kCmdResource, kSubSetting09, b[0], 0xF7}, true);
            m_streamMessageSeen = true;
        } else {
            Warn(kWarnInvalidMessage);
        }
        return;
    case kSubWaveSlot:
        if (n >= 3 && IsStreamPcmWaveId(b[0]) && b[1] <= 2 && b[2] <= 0x7F) {
            Add(tick, {0xF0, 0x09, kMakerId, kDeviceId, kFormSong, kCmdResource, kSubWaveSlot, b[0], b[1], b[2], 0xF7},
                true);
            m_streamMessageSeen = true;
            // The setup's pan follows these messages only until the slot is marked in m_slotUsed.
            // Later ones remain as timed items and leave the setup value alone.
            if (!m_slotUsed[b[0]]) m_setup.SetWavePan(b[0], b[1], b[2]);
        } else {
            Warn(kWarnInvalidMessage);
        }
        return;
    case kSubSetting10:
        if (n >= 1 && b[0] <= 15)
            Add(tick, {0xF0, 0x07, kMakerId, kDeviceId, kFormSong, kCmdResource, kSubSetting10, b[0], 0xF7});
        else
            Warn(kWarnInvalidMessage);
        return;
    // Passed through as it stands: the event's own bytes are added, not a rebuilt message, so
    // nothing here checks its body.
    case 0x20:
        Add(tick, e.bytes, message.eventSize);
        return;
    default:
        return;
    }
}

// Turns a tempo message into an item only when it changes the tempo in force. m_nativeTempo is
// updated after the item is added, so a message that cannot be decoded or written leaves the
// earlier tempo standing.
void CToolSmfCodec::Reader::NativeTempo(const MakerSysEx& message, uint32_t tick)
{
    uint32_t tempo = 0;
    if (!DecodeNativeTempo(message, tempo)) return;
    if (IsMode1Or6(m_mode)) {
        // Quarter notes per minute = 60,000,000 / µs per quarter note.
        const uint64_t q = tempo ? (60000000ull + tempo / 2) / tempo : UINT64_MAX;
        // Brings the tempo into 20..255 quarter notes per minute. 4,000,000 µs gives 15 and
        // becomes 3,000,000; 200,000 gives 300 and becomes 235,294; 500,000 gives 120 and stays. A
        // tempo of 0 counts as infinitely fast and also becomes 235,294, so in these modes it
        // never reaches the zero check below.
        const uint32_t checked = q < 20 ? 3000000u : q > 255 ? 235294u : tempo;
        if (checked != tempo) {
            Warn(kWarnTempoAdjusted);
            tempo = checked;
        }
    }
    // A tempo of 0 would stand the song's time still: the tempo before it
    // goes on (at the start, the default the read adds), and the read notes
    // where, for the load to refuse or name it.
    if (DropsZeroTempo(tempo)) {
        m_codec.m_zeroTempos.push_back({tick, m_haveNativeTempo ? m_nativeTempo : kDefaultNativeTempo});
        return;
    }
    // Must come before the repeat check: a tempo equal to the last one adds no item, yet it still
    // settles what is in force after a zero at the same tick. With 0 and then 400,000 at tick 480,
    // the entry for 480 ends up keeping 400,000.
    KeepAfterZeros(m_codec.m_zeroTempos, tick, tempo);
    if (m_haveNativeTempo && tempo == m_nativeTempo) return;
    CByteStream bytes;
    if (!WriteNativeTempoSysEx(bytes, tempo)) return;
    Add(tick, bytes.GetData(), static_cast<std::size_t>(bytes.GetSize()));
    m_haveNativeTempo = true;
    m_nativeTempo = tempo;
}

// Each valid volume becomes a timed item, while the setup keeps a single value chosen by mode. For
// 90, 100, 80 ahead of the first note, modes 1 and 6 keep the loudest, 100, and the others the
// latest, 80. Outside modes 1 and 6, once m_noteSeen is set a volume reaches the setup only if
// none was read before it.
void CToolSmfCodec::Reader::MasterVolume(const MakerSysEx& message, uint32_t tick)
{
    if (message.bodySize < 1) {
        Warn(kWarnInvalidMessage);
        return;
    }
    const uint8_t volume = message.body[0];
    // Unlike a missing value, which only warns, a volume above 127 fails the whole read.
    if (volume > 127) throw CodedFailure{kFailMasterVolume};
    if (IsMode1Or6(m_mode)) {
        if (!m_volumeRead || volume > m_setup.GetMasterVolume()) m_setup.SetMasterVolume(volume);
    } else if (!m_volumeRead || !m_noteSeen) {
        m_setup.SetMasterVolume(volume);
    }
    m_volumeRead = true;
    Add(tick, {0xF0, 0x07, kMakerId, kDeviceId, kFormSong, kCmdResource, kSubMasterVolume, volume, 0xF7});
}

// Decodes one user voice into the next slot of the setup. Slots are filled in message order, and
// m_voiceCounter advances only when a voice is stored, so a rejected definition leaves its slot
// empty for the next one to take.
void CToolSmfCodec::Reader::VoiceDef(const MakerSysEx& message, bool zr5)
{
    VoiceDefHead head;
    std::vector<uint8_t> data;
    if (message.bodySize < kVoiceDefHeadBytes) {
        Warn(kWarnInvalidMessage);
        return;
    }
    if (!DecodeVoiceDef(message, head, data)) throw sq::kErrNoMemory;
    // Definitions for other banks are skipped before the slot limit is tested, so they neither use
    // a slot nor cause the too-many-voices failure.
    if (head.bankMsb != kUserMelodyBank && head.bankMsb != kUserDrumBank) return;
    if (m_voiceCounter > CSetupData::kVoices - 1) throw CodedFailure{kFailTooManyVoices};
    const int slot = m_voiceCounter;
    // The setup holds plain pointers, so the old voice is deleted here and the slot set to null at
    // once; the early returns below would otherwise leave a dangling pointer.
    delete m_setup.GetVoice(slot);
    m_setup.SetVoice(slot, nullptr);
    if (head.type > 3) {
        Warn(kWarnInvalidMessage);
        return;
    }
    // With zr5, bit 0 of the type means PCM and bit 1 means an AL part: type 2 is FM with AL, type
    // 3 PCM with AL. Without it, 1 to 3 are all PCM and AL is never present.
    const bool pcm = zr5 ? (head.type & 1) != 0 : head.type != 0;
    const bool al = zr5 && (head.type & 2) != 0;
    const std::size_t alSize = al ? CVoiceItem::kAlSize : 0;
    std::size_t mainSize = CVoiceItem::kPcmSize;
    if (!pcm) {
        // Two operators take 17 bytes, four take 31; the algorithm says which.
        if (data.size() < alSize + 3) {
            Warn(kWarnInvalidMessage);
            return;
        }
        // The AL bytes come first in the data, so the FM part starts at alSize and its algorithm
        // is in the third byte from there. The size check above covers exactly that byte.
        const unsigned algorithm = data[alSize + 2] & 0x07;
        mainSize = algorithm <= 1 ? CVoiceItem::kFmSize - 2 * CVoiceItem::kOperatorSize : CVoiceItem::kFmSize;
    }
    if (data.size() < alSize + mainSize) {
        Warn(kWarnInvalidMessage);
        return;
    }
    // Zero-filled so that a two-operator voice, which copies 17 bytes, leaves the other operators
    // at 0. The block serves both kinds, so kPcmSize must not exceed kFmSize.
    uint8_t block[CVoiceItem::kFmSize] = {};
    std::memcpy(block, data.data() + alSize, mainSize);

    auto voice = std::make_unique<CVoiceItem>();
    voice->SetBankMSB(head.bankMsb);
    voice->SetBankLSB(head.bankLsb);
    voice->SetProgram(head.program);
    voice->SetNote(head.drumKey);
    voice->SetKind(pcm ? 1 : 0);
    voice->SetAL(al ? 1 : 0);
    if (al) voice->SetAlParams(data.data());
    if (pcm) {
        voice->SetPcmParams(block);
        const unsigned rate = voice->GetSamplingRate();
        // An AL noise voice gets rate 0; other PCM voices are held to 1500..48000, so 1000 becomes
        // 1500. The AL flag and parameters are set before this point because IsAlNoise is asked
        // here.
        const unsigned wanted = al && voice->IsAlNoise() ? 0 : std::clamp(rate, kMinPcmRate, kMaxPcmRate);
        if (wanted != rate) {
            voice->SetSamplingRate(wanted);
            Warn(kWarnRateAdjusted);
        }
    } else {
        voice->SetFmParams(block);
    }
    m_setup.SetVoice(slot, voice.release());
    ++m_voiceCounter;
}

// The codec keeps one buffer per wave id, because a wave may arrive in several messages. The id is
// checked before it indexes those buffers.
void CToolSmfCodec::Reader::VoiceWave(const MakerSysEx& message)
{
    WavePiece piece;
    if (message.bodySize < 2) {
        Warn(kWarnInvalidMessage);
        return;
    }
    if (!DecodeVoiceWave(message, piece)) throw sq::kErrNoMemory;
    if (piece.id >= kVoiceWaveBuffers) {
        Warn(kWarnInvalidMessage);
        return;
    }
    CollectVoiceWavePiece(m_setup, m_codec.m_voiceWaves[piece.id], piece);
}

// Gathers the pieces of a stream-PCM wave and builds the wave item when a piece arrives without
// kMorePieces. Pieces of different ids may interleave, since each id has its own buffer; a wave
// whose last piece never comes is not stored by this method.
void CToolSmfCodec::Reader::WaveData(const MakerSysEx& message)
{
    WavePiece piece;
    if (message.bodySize < 2 || !IsStreamPcmWaveId(message.body[0])) {
        Warn(kWarnInvalidMessage);
        return;
    }
    if (!DecodeWaveData(message, piece)) {
        // A piece too short for its two rate bytes.
        Warn(kWarnInvalidMessage);
        return;
    }
    // Ids start at 1 and buffers at 0, so id 1 uses buffer 0. The sampling rate is taken from the
    // first piece, the stereo and format flags from the last.
    StreamWaveBuffer& buffer = m_codec.m_streamWaves[piece.id - 1];
    if (!buffer.started) {
        buffer.started = true;
        buffer.rate = piece.rate;
    }
    buffer.data.insert(buffer.data.end(), piece.data.begin(), piece.data.end());
    if (piece.flags & kMorePieces) return;

    auto wave = std::make_unique<CWaveItem>();
    wave->SetSamplingRate(buffer.rate);
    wave->SetData(buffer.data.data(), static_cast<uint32_t>(std::min<std::size_t>(buffer.data.size(), UINT32_MAX)));
    wave->SetStereo(piece.flags & kWaveStereo);
    wave->SetFormat(piece.flags & kWaveFormatMask);
    wave->SetWaveId(piece.id);
    if (m_chip == chip::kZr3 && IsStreamPcmWaveId(m_partner[piece.id])) wave->SetPairSlot(m_partner[piece.id]);
    delete m_setup.GetWave(piece.id);
    m_setup.SetWave(piece.id, wave.release());
    // Swapping with an empty vector gives the memory back, which clear() need not do. With started
    // reset, a later message of the same id begins a new wave that replaces this one.
    std::vector<uint8_t>().swap(buffer.data);
    buffer.started = false;
}

// Stores a wave table entry, replacing an earlier one of the same index. The new block is complete
// before the old one is deleted, so a message that fails here leaves the earlier entry in place.
void CToolSmfCodec::Reader::WaveTable(const MakerSysEx& message)
{
    uint8_t index = 0;
    std::vector<uint8_t> data;
    if (message.bodySize < 1 || message.body[0] >= kWaveTableEntries) {
        Warn(kWarnInvalidMessage);
        return;
    }
    if (!DecodeWaveTable(message, index, data)) throw sq::kErrNoMemory;
    auto block = std::make_unique<CNamedBlock>();
    if (data.size() > CNamedBlock::kMaxSize || !block->SetData(data.data(), static_cast<unsigned>(data.size()))) {
        Warn(kWarnInvalidMessage);
        return;
    }
    delete m_setup.GetBasicWave(index);
    m_setup.SetBasicWave(index, block.release());
}

// Takes the class, type, code and copy fields from every song information message that decodes,
// but its texts only while m_textsGiven is false. Block texts are held in m_listTexts, while
// record texts go straight into the contents information.
void CToolSmfCodec::Reader::SongInfo(const MakerSysEx& message)
{
    SongInfoBytes info;
    std::vector<uint8_t> list;
    if (!DecodeSongInfo(message, info, &list)) {
        Warn(kWarnInvalidMessage);
        return;
    }
    m_info.SetContentsClass(info.contentsClass);
    m_info.SetContentsType(info.contentsType);
    m_info.SetCodeType(info.codeType);
    m_info.SetCopyStatus(info.copyStatus);
    m_info.SetCopyCount(info.copyCount);
    if (m_textsGiven) return;

    m_codec.m_textCodeType = info.codeType;
    const uint8_t* p = list.data();
    const uint8_t* end = p + list.size();
    std::string text;
    // Each field is a two-character tag, an optional colon and a text. The text is read even when
    // its tag belongs to neither group, so that p moves on to the next field; a single leftover
    // byte ends the loop.
    while (end - p >= 2) {
        const int tag = FindInfoTag(static_cast<char>(p[0]), static_cast<char>(p[1]));
        p += 2;
        if (p < end && *p == ':') ++p;
        const bool date = tag == kTagCD && IsMode1Or6(m_mode);
        if (!m_codec.ReadTextField(p, end, text, date ? kDateMaxMode1 : kDefaultTextMax, !date)) continue;
        if (IsTextBlockTag(tag))
            SetBlockText(m_listTexts, tag, text);
        else if (IsRecordTextTag(tag))
            SetRecordText(m_info, tag, text);
    }
}

// Needs one status byte per channel. A shorter body changes no channel, and bytes beyond
// kChannelCount are ignored.
void CToolSmfCodec::Reader::ChannelSetup(const MakerSysEx& message)
{
    std::vector<uint8_t> status;
    if (!UnpackBody(message, 0, status)) throw sq::kErrNoMemory;
    if (status.size() < static_cast<std::size_t>(kChannelCount)) {
        Warn(kWarnInvalidMessage);
        return;
    }
    for (int ch = 0; ch < kChannelCount; ++ch) m_setup.SetChannelStatus(ch, status[static_cast<std::size_t>(ch)]);
}

// Picks the text code by codec mode, and in mode 1 by maker as well; combinations not named here
// get 0. The contents information and the codec are set together so that they agree.
void CToolSmfCodec::Reader::SetDefaultTextCode()
{
    uint8_t code = 0;
    if (m_mode == 1)
        code = m_maker == 2 ? static_cast<uint8_t>(App().GetVentraCodeType()) : m_maker == 5 ? kCodeTypeUtf8 : 0;
    else if (m_mode == 2 || m_mode == 4 || m_mode == 5)
        code = static_cast<uint8_t>(App().GetCodeType());
    m_info.SetTextCodeType(code);
    m_codec.m_textCodeType = code;
}

// Hands the block walk to ReadInfoBlocks and supplies the reader's part through two callbacks: one
// records the code type for the codec, the other reads a text with the same date limits as
// SongInfo. When the result is kBinaryFirst, the default code is set instead.
void CToolSmfCodec::Reader::InfoBlock(const MakerSysEx& message)
{
    InfoBlockRules rules;
    rules.firstCode = [this](uint8_t code) { m_codec.m_textCodeType = code; };
    rules.readText = [this](const uint8_t*& p, const uint8_t* end, int tag, std::string& text) {
        const bool date = tag == kTagCD && IsMode1Or6(m_mode);
        return m_codec.ReadInfoItem(p, end, text, date ? kDateMaxMode1 : kDefaultTextMax, !date) != 0;
    };
    if (ReadInfoBlocks(message, m_info, m_textsGiven, rules) == InfoBlocksRead::kBinaryFirst) SetDefaultTextCode();
}
