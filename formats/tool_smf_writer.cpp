// The tool SMF writer: a song loaded into the codec, and its two item lists,
// into a tool SMF image. The head carries the song's records (contents
// information, channel setup, song-information items, voices, waves, the
// stream-PCM settings, the wave table, the GV-Script set); then the events in
// time order, each note ended by a note-on of velocity 0 at its end time.
// The song's estimated device RAM is checked against the chip's limit. The
// image is built whole in memory and handed out only when it is complete.
#include "formats/tool_smf_codec.h"

#include "core/app_services.h"
#include "core/errors.h"
#include "core/gm_voice_names.h"
#include "core/named_block.h"
#include "core/voice_item.h"
#include "core/wave_item.h"
#include "core/zr1_doc.h"
#include "formats/smf_event_merge.h"
#include "formats/smf_part_splitter.h"
#include "formats/smf_stm_scanner.h"
#include "formats/text_code_converter.h"
#include "formats/tool_smf_helpers.h"
#include "formats/tool_smf_image.h"
#include "formats/vlq.h"
#include "platform/code_page.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <new>

using namespace sq::toolsmf;

namespace {

constexpr int kChannels = 16;
constexpr std::size_t kMaxSoundingNotes = 2048;
constexpr int kWaveSlotsWritten = 33;      // stream-PCM wave slots 0..32
constexpr int kStreamSlots = 50;           // wave slots a stream-PCM key can name, 1..49
constexpr int kGvScriptIds = 64;
constexpr uint64_t kWaveTableRam = 2048;
constexpr uint64_t kReservedChannelRam = 1024;
constexpr uint64_t kFmTwoOperatorRam = 16;
constexpr uint64_t kFmFourOperatorRam = 30;
constexpr uint64_t kPcmVoiceRam = 14;
constexpr uint32_t kPartRamLimit = 1792;
constexpr std::size_t kTitleLimitMode1 = 50;
constexpr std::size_t kDateLimitMode1 = 8;

// Thrown (as an int) for a failure that leaves the result word as it was.
constexpr int kWriteFailed = -1;

// A failure with a code for the result word.
struct CodedFailure {
    uint32_t code;
};

void Require(bool ok)
{
    if (!ok) throw kWriteFailed;
}

uint64_t RoundUpEven(uint64_t value)
{
    return value + (value & 1);
}

bool IsMode1Or6(int mode)
{
    return mode == 1 || mode == 6;
}

// The stream-PCM wave slot a key plays: keys 0..12 slots 1..13, keys 92..127
// slots 14..49; 0 for any other key.
int StreamSlotOfKey(uint8_t key)
{
    if (key <= 12) return key + 1;
    if (key >= 92 && key <= 127) return key - 78;
    return 0;
}

// The first `limit` bytes of an ANSI text, never ending inside a double-byte
// character.
std::string_view CutAnsi(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit) return text;
    std::size_t keep = 0;
    while (keep < limit) {
        const std::size_t step =
            platform::IsDbcsLeadByte(platform::kCodePageAnsi, static_cast<unsigned char>(text[keep])) ? 2 : 1;
        if (keep + step > limit) break;
        keep += step;
    }
    return text.substr(0, keep);
}

struct SoundingNote {
    uint8_t channel;
    uint8_t key;
};

} // namespace

class CToolSmfCodec::Writer {
public:
    Writer(CToolSmfCodec& codec, uint32_t* result)
        : m_codec(codec), m_setup(codec.m_setupData), m_result(result), m_mode(codec.m_mode),
          m_chip(App().GetZRMode()), m_contentsClass(App().GetContentsClass()), m_maker(App().GetMakerID()),
          m_modeSetting(App().GetProfileInt("Setting", "ZR-3_ModeSetting", 0))
    {
    }

    // Throws kWriteFailed, a CodedFailure or an allocation failure.
    void Write(CMidiItemList& items, CMidiItemList& pcmItems, CByteStream& out);

    // The codec-mode-3 checks of the stream-PCM list.
    bool StreamIntervalTooShort(const CMidiItemList& pcmItems) const;
    bool PairedNoteOnSyncChannel(const CMidiItemList& pcmItems) const;

private:
    void Head(const std::vector<CMidiItem*>& items);
    void HeadEvent() { m_out->WriteByte(0x00); }
    void SongInfo();
    void ChannelSetup();
    void InfoItems();
    void Voices();
    void VoiceWaves();
    void StreamPcmWaves();
    void StreamPcmReserve();
    void WaveSlots();
    void WaveTable();
    void GvScripts();
    void CheckRam();
    void PresetRam();

    void Item(const CMidiItem& item);
    void NoteOn(const CMidiItem& item);
    void Program(const CMidiItem& item);
    void SysEx(const CMidiItem& item);
    void Meta(const CMidiItem& item);
    void EndNotes(uint32_t until, bool all);
    void ClosePart(uint32_t tick);
    void Delta(uint32_t tick);

    CToolSmfCodec& m_codec;
    CSetupData& m_setup;
    uint32_t* m_result;
    const int m_mode;
    const int m_chip;
    const int m_contentsClass;
    const int m_maker;
    const int m_modeSetting;
    CByteStream* m_out = nullptr;

    uint32_t m_lastTime = 0;
    uint32_t m_lastTickLength = 0;
    bool m_haveNativeTempo = false;
    uint32_t m_nativeTempo = 0;
    uint8_t m_timeNumerator = 0;
    uint8_t m_timeDenominator = 0;
    uint8_t m_openPart = 0;
    bool m_masterVolumeSeen = false;
    bool m_haveEndOfTrack = false;
    uint32_t m_endOfTrack = 0;
    // The notes sounding, by end time; notes of one end time in the order
    // they began.
    std::multimap<uint32_t, SoundingNote> m_sounding;
    int m_soundingPerChannel[kChannels] = {};

    int m_waveVoices[kVoiceWaveBuffers] = {};
    bool m_waveTableUsed[kWaveTableEntries] = {};
    bool m_partWaveCounted[kPartImages][kVoiceWaveBuffers] = {};
    uint64_t m_ram = 0;
    uint64_t m_partRam[kPartImages] = {};
};

// ---- preparation and the whole image ------------------------------------------

void CToolSmfCodec::Writer::Write(CMidiItemList& items, CMidiItemList& pcmItems, CByteStream& out)
{
    m_out = &out;
    CItemArray merged;
    MergeEventLists(items, pcmItems, merged);
    checkMidiList(merged);
    std::vector<CMidiItem*> kept;
    try {
        kept.reserve(static_cast<std::size_t>(merged.GetSize()));
    } catch (const std::bad_alloc&) {
        throw sq::kErrNoMemory;
    }
    for (CMidiItem* item : merged)
        if (item->GetFlagByte() == 0) kept.push_back(item);

    m_codec.m_division = m_setup.GetTimebase();
    const int lengthField = WriteImageHead(out, m_setup.GetTimebase());
    Head(kept);
    for (const CMidiItem* item : kept) Item(*item);

    EndNotes(0, true);
    ClosePart(m_lastTime);
    Delta(m_haveEndOfTrack && m_endOfTrack > m_lastTime ? m_endOfTrack : m_lastTime);
    WriteEndOfTrack(out);
    PatchTrackLength(out, lengthField);
}

bool CToolSmfCodec::Writer::StreamIntervalTooShort(const CMidiItemList& pcmItems) const
{
    int reserve = m_setup.GetStreamPcmSetting();
    if (reserve == 0) return false;
    if (reserve == 0xFF) reserve = 2;
    uint32_t e1 = 0;
    uint32_t e2 = 0;
    CMidiItemListIter it(pcmItems);
    CMidiItem* item = nullptr;
    while (it.Step(item)) {
        if (item->GetSkipMark() != 0 || ClassifyMidiMessage(*item) != kMsgNote) continue;
        if (!StreamSlotOfKey(item->GetByte(1))) continue;
        const uint32_t start = item->m_tick;
        const uint32_t end = item->GetEndTime();
        if (reserve == 2) {
            if ((e1 && start == e1) || (e2 && start == e2)) return true;
            if (e1 > start && e2 < start) {
                e2 = end;
            } else {
                e1 = e2;
                e2 = end;
            }
        } else if (reserve == 1) {
            if (e1 && start == e1) return true;
            e1 = end;
        }
    }
    return false;
}

bool CToolSmfCodec::Writer::PairedNoteOnSyncChannel(const CMidiItemList& pcmItems) const
{
    int reserve = m_setup.GetStreamPcmSetting();
    if (reserve == 0xFF) reserve = 2;
    if (reserve < 1) return false;
    struct Slot {
        bool paired = false;
        uint32_t start = 0;
        uint32_t end = 0;
    };
    Slot slots[kStreamSlots];
    int recent1 = 0;
    int recent2 = 0;
    auto endOf = [&](int slot) { return slot ? slots[slot].end : 0u; };
    auto sounding = [&](int slot, uint32_t tick) {
        return slot && slots[slot].start <= tick && tick < slots[slot].end;
    };
    CMidiItemListIter it(pcmItems);
    CMidiItem* item = nullptr;
    while (it.Step(item)) {
        if (item->GetSkipMark() != 0) continue;
        const int kind = ClassifyMidiMessage(*item);
        if (kind == kMsgNote) {
            const int slot = StreamSlotOfKey(item->GetByte(1));
            if (!slot) continue;
            const int channel = item->GetByte(0) & 0x0F;
            const bool synchronous = (m_setup.GetChannelStatus(channel) & 0x30) != 0;
            if (synchronous && slots[slot].paired) return true;
            const uint32_t start = item->m_tick;
            const uint32_t end = item->GetEndTime();
            if (slots[slot].end < start) slots[slot].start = start;
            if (end > slots[slot].end) slots[slot].end = end;
            if (endOf(recent1) > start && endOf(recent2) < start) {
                recent2 = slot;
            } else {
                recent1 = recent2;
                recent2 = slot;
            }
        } else if (kind == kMsgStreamPcmPair && item->m_length >= 10) {
            const uint8_t flag = item->GetByte(7);
            const uint8_t a = item->GetByte(8);
            const uint8_t b = item->GetByte(9);
            if (a == b || a < 1 || a >= kStreamSlots || b < 1 || b >= kStreamSlots) continue;
            const uint32_t tick = item->m_tick;
            if (((recent1 == a || recent1 == b) && sounding(recent1, tick)) ||
                ((recent2 == a || recent2 == b) && sounding(recent2, tick)))
                continue;
            if (flag == 0) slots[a].paired = slots[b].paired = true;
            if (flag == 1) slots[a].paired = slots[b].paired = false;
        }
    }
    return false;
}

// ---- the head ------------------------------------------------------------------

void CToolSmfCodec::Writer::Head(const std::vector<CMidiItem*>& items)
{
    HeadEvent();
    Require(WriteTickLength(*m_out, m_codec.m_tickLength));
    m_lastTickLength = m_codec.m_tickLength;

    SongInfo();
    ChannelSetup();
    InfoItems();

    const std::string& tunletInfo = m_codec.m_contentsInfo.GetTunletInfo();
    if (!tunletInfo.empty()) {
        HeadEvent();
        Require(WriteMakerSysEx(*m_out, kFormSong, kCmdSong, kSubTunletInfo, nullptr, 0,
                                reinterpret_cast<const uint8_t*>(tunletInfo.data()), tunletInfo.size()));
    }
    if (!IsMode1Or6(m_mode)) {
        HeadEvent();
        WriteMasterVolumeSysEx(*m_out, m_setup.GetMasterVolume());
    }
    if (m_chip == 5 && m_setup.GetGVChannel() < kChannels) {
        HeadEvent();
        WriteGvChannelMark(*m_out, m_setup.GetGVChannel());
    }

    Voices();
    VoiceWaves();
    StreamPcmWaves();
    StreamPcmReserve();
    WaveSlots();
    WaveTable();
    GvScripts();
    PresetRam();
    CheckRam();

    for (int ch = 0; ch < kChannels; ++ch) {
        if (!m_setup.GetVolumePending(ch) || m_setup.GetChannelVolume(ch) == 0xFF) continue;
        HeadEvent();
        WriteChannelVolume(*m_out, static_cast<uint8_t>(ch), m_setup.GetChannelVolume(ch));
    }

    bool tempoAtZero = false;
    bool timeSignatureAtZero = false;
    for (const CMidiItem* item : items) {
        if (item->m_tick != 0 || item->GetSkipMark() != 0 || item->m_length == 0) continue;
        const uint8_t* data = item->GetData();
        if (data[0] == 0xF0) {
            MakerSysEx message;
            uint32_t tempo = 0;
            if (ParseMakerSysEx(data, item->m_length, message) && message.form == kFormSong &&
                DecodeNativeTempo(message, tempo))
                tempoAtZero = true;
        } else if (data[0] == 0xFF && item->m_length >= 2 && data[1] == kMetaTimeSignature) {
            timeSignatureAtZero = true;
        }
    }
    if (!tempoAtZero) {
        HeadEvent();
        Require(WriteNativeTempoSysEx(*m_out, kDefaultNativeTempo));
        m_haveNativeTempo = true;
        m_nativeTempo = kDefaultNativeTempo;
    }
    if (!timeSignatureAtZero) {
        HeadEvent();
        m_out->Write(kDefaultTimeSignature, sizeof kDefaultTimeSignature);
        m_timeNumerator = 4;
        m_timeDenominator = 2;
    }
}

void CToolSmfCodec::Writer::SongInfo()
{
    const CContentsInfo& info = m_codec.m_contentsInfo;
    uint8_t bytes[kSongInfoBytes] = {info.GetContentsClass(), info.GetContentsType(), 1, info.GetCopyStatus(),
                                     info.GetCopyCount()};
    if (IsMode1Or6(m_mode)) bytes[0] = bytes[2] = bytes[4] = 0;
    HeadEvent();
    Require(WriteMakerSysEx(*m_out, kFormSong, kCmdSong, kSubSongInfo, nullptr, 0, bytes, sizeof bytes));
}

void CToolSmfCodec::Writer::ChannelSetup()
{
    uint8_t status[kChannelCount];
    for (int ch = 0; ch < kChannelCount; ++ch) status[ch] = m_setup.GetChannelStatus(ch);
    HeadEvent();
    Require(WriteMakerSysEx(*m_out, kFormSong, kCmdSong, kSubChannelSetup, nullptr, 0, status, sizeof status));
}

void CToolSmfCodec::Writer::InfoItems()
{
    const CContentsInfo& info = m_codec.m_contentsInfo;
    const CContentsText& texts = info.GetTexts();
    const uint8_t code = info.GetTextCodeType();
    const bool mode1 = IsMode1Or6(m_mode);

    struct TextItem {
        const char* tag;
        std::string_view text;
        bool convert;
    };
    const TextItem textItems[] = {
        {"ST", mode1 ? CutAnsi(texts.GetTitle(), kTitleLimitMode1) : std::string_view(texts.GetTitle()), true},
        {"SW", texts.GetComposer(), true},
        {"WW", texts.GetLyricist(), true},
        {"AW", texts.GetArranger(), true},
        {"AN", texts.GetArtist(), true},
        {"VN", info.GetVendorName(), true},
        {"CN", info.GetCarrierName(), true},
        {"CA", info.GetCategoryName(), true},
        {"CR", info.GetCopyright(), true},
        {"GR", info.GetManagementGroup(), true},
        {"MI", info.GetManagementInfo(), true},
        {"CD", mode1 ? CutAnsi(info.GetCreationDate(), kDateLimitMode1) : std::string_view(info.GetCreationDate()),
         !mode1},
        {"UD", info.GetRevisionDate(), true},
    };
    CByteStream first;
    CByteStream second;
    for (const TextItem& item : textItems) {
        if (item.text.empty()) continue;
        first.Write(item.tag, 2);
        Require(WriteInfoItem(first, item.text, code, item.convert) == 1);
    }
    CByteStream& binary = code == kCodeTypeBinary ? first : second;
    const int target = info.GetTargetZRMode();
    if (target == 3 || target == 5) {
        const uint8_t edit = info.GetEditStatus();
        Require(AppendInfoItem(binary, "ES", &edit, 1));
    }
    const uint8_t dv = info.GetDvValue();
    if (dv == 0 || dv == 1) Require(AppendInfoItem(binary, "DV", &dv, 1));
    if (!mode1 && code != kCodeTypeBinary) {
        const uint8_t lc[2] = {info.GetLcFirst(), info.GetLcSecond()};
        Require(AppendInfoItem(second, "LC", lc, 2));
    }

    CByteStream blocks;
    if (first.GetSize() > 0) AppendInfoBlock(blocks, code, first.GetData(), static_cast<std::size_t>(first.GetSize()));
    if (second.GetSize() > 0)
        AppendInfoBlock(blocks, kCodeTypeBinary, second.GetData(), static_cast<std::size_t>(second.GetSize()));
    if (blocks.GetSize() == 0) return;
    HeadEvent();
    Require(WriteMakerSysEx(*m_out, kFormSong, kCmdSong, kSubInfoBlock, nullptr, 0, blocks.GetData(),
                            static_cast<std::size_t>(blocks.GetSize())));
}

void CToolSmfCodec::Writer::Voices()
{
    const bool partsCounted = m_contentsClass == 4 && (m_chip == 3 || m_chip == 5);
    for (int slot = 0; slot < CSetupData::kVoices; ++slot) {
        const CVoiceItem* voice = m_setup.GetVoice(slot);
        if (!voice) continue;
        const unsigned bank = voice->GetBankMSB();
        if (bank != kUserMelodyBank && bank != kUserDrumBank) continue;
        const bool pcm = voice->GetKind() == 1;
        const bool rom = voice->GetRomWave() != 0;
        if (pcm && voice->GetWaveDataSize() == 0 && !rom && !(voice->IsAL() && voice->IsAlNoise())) continue;
        const uint64_t fmRam = voice->GetOperatorCount() == 2 ? kFmTwoOperatorRam : kFmFourOperatorRam;

        // The preset voices of the user banks are the device's own.
        if ((bank == kUserMelodyBank && voice->GetBankLSB() == 10) || (bank == kUserDrumBank && voice->GetProgram() == 10)) {
            if (!pcm && m_mode == 1 && (m_maker == 2 || m_maker == 5) && (m_modeSetting == 0 || m_modeSetting > 2))
                m_ram += kFmFourOperatorRam;
            continue;
        }

        if (m_chip == 3) {
            VoiceDefHead head;
            head.bankMsb = static_cast<uint8_t>(bank);
            head.bankLsb = static_cast<uint8_t>(voice->GetBankLSB());
            head.program = static_cast<uint8_t>(voice->GetProgram());
            head.drumKey = static_cast<uint8_t>(voice->GetNote());
            head.type = pcm ? kVoiceTypePcm : kVoiceTypeFm;
            HeadEvent();
            Require(pcm ? WriteVoiceDefSysEx(*m_out, kFormSong, head, voice->GetPcmParams(), CVoiceItem::kPcmSize)
                        : WriteVoiceDefSysEx(*m_out, kFormSong, head, voice->GetFmParams(), voice->GetFmParamsSize()));
        } else if (m_chip == 5) {
            HeadEvent();
            Require(WriteVoiceDefZR5(*m_out, *voice));
        }

        const unsigned waveId = voice->GetWaveId() & 0x7F;
        if (!pcm) {
            m_ram += fmRam;
            for (int op = 1; op <= voice->GetOperatorCount(); ++op)
                m_waveTableUsed[voice->GetWaveSelect(op) % kWaveTableEntries] = true;
        } else {
            m_ram += kPcmVoiceRam;
            if (!rom) ++m_waveVoices[waveId];
        }

        if (!partsCounted || voice->IsPresetVoice() || !m_codec.m_document) continue;
        for (int part = 1; part <= kPartImages; ++part) {
            if (!m_codec.m_document->IsEntryInPart(part, slot)) continue;
            uint64_t& total = m_partRam[part - 1];
            if (!pcm) {
                total += fmRam;
            } else if (m_chip == 5) {
                total += kPcmVoiceRam;
                bool& counted = m_partWaveCounted[part - 1][waveId];
                if (!rom && !counted) {
                    counted = true;
                    total += RoundUpEven(voice->GetWaveDataSize());
                }
            }
        }
    }
}

void CToolSmfCodec::Writer::VoiceWaves()
{
    for (unsigned id = 0; id < static_cast<unsigned>(kVoiceWaveBuffers); ++id) {
        const CVoiceItem* voice = m_setup.FindVoiceByWaveId(id);
        if (!voice) continue;
        const unsigned bank = voice->GetBankMSB();
        const uint32_t size = voice->GetWaveDataSize();
        if ((bank != kUserMelodyBank && bank != kUserDrumBank) || voice->GetKind() != 1 || voice->GetRomWave() ||
            size == 0 || !voice->GetWaveData())
            continue;
        const uint8_t* data = voice->GetWaveData();
        const std::size_t pieces = PieceCount(size, kVoiceWavePieceBytes);
        for (std::size_t i = 0; i < pieces; ++i) {
            const std::size_t offset = i * kVoiceWavePieceBytes;
            const std::size_t n = std::min<std::size_t>(kVoiceWavePieceBytes, size - offset);
            uint8_t flags = static_cast<uint8_t>(voice->GetWaveRecordFormat() & kWaveFormatMask);
            if (i + 1 < pieces) flags |= kMorePieces;
            HeadEvent();
            // The reader gives the wave to the voices of this wave id, so the
            // message names the id it was found by.
            Require(WriteVoiceWaveSysEx(*m_out, static_cast<uint8_t>(id), flags, data + offset, n));
        }

        uint64_t v = size;
        if (m_mode == 2 || m_mode == 3 || m_mode == 5) {
            if (m_chip == 3) v = RoundUpEven(size) * static_cast<uint64_t>(m_waveVoices[id]);
        }
        if (m_mode == 1 && m_maker == 2)
            v += (v & 1) ? 1 : 2;
        else
            v = RoundUpEven(v);
        m_ram += v;
    }
}

void CToolSmfCodec::Writer::StreamPcmWaves()
{
    for (int slot = 0; slot < kWaveSlotsWritten; ++slot) {
        const CWaveItem* wave = m_setup.GetWave(slot);
        if (!wave) continue;
        const uint32_t size = wave->GetDataSize();
        const uint8_t* data = wave->GetData();
        const std::size_t pieces = PieceCount(size, kWaveDataPieceBytes);
        for (std::size_t i = 0; i < pieces; ++i) {
            const std::size_t offset = i * kWaveDataPieceBytes;
            const std::size_t n = data ? std::min<std::size_t>(kWaveDataPieceBytes, size - offset) : 0;
            uint8_t flags = static_cast<uint8_t>((wave->IsStereo() ? kWaveStereo : 0) | (wave->GetFormat() & kWaveFormatMask));
            if (i + 1 < pieces) flags |= kMorePieces;
            HeadEvent();
            // A wave is the wave of its slot: the slot number is its id.
            Require(WriteWaveDataSysEx(*m_out, static_cast<uint8_t>(slot), flags, wave->GetSamplingRate(),
                                       n ? data + offset : nullptr, n));
        }
    }
}

void CToolSmfCodec::Writer::StreamPcmReserve()
{
    uint8_t reserve = m_setup.GetStreamPcmSetting();
    if (reserve == 0xFF) {
        for (int slot = 0; slot < kWaveSlotsWritten; ++slot)
            if (m_setup.GetWave(slot)) reserve = 2;
    }
    if (reserve > 2) reserve = 0;
    if (m_mode != 1 && m_mode != 2 && m_mode != 3 && m_mode != 5) reserve = 0;
    HeadEvent();
    WriteStreamPcmReserveSysEx(*m_out, reserve);
    if (m_codec.m_contentsInfo.GetContentsType() != 0x38) m_ram += kReservedChannelRam * reserve;
}

void CToolSmfCodec::Writer::WaveSlots()
{
    for (int slot = 0; slot < kWaveSlotsWritten; ++slot) {
        if (!m_setup.GetWavePanPending(slot) || m_setup.GetWavePanValue(slot) > 0x7F) continue;
        HeadEvent();
        WriteWaveSlotSysEx(*m_out, static_cast<uint8_t>(slot), m_setup.GetWavePanMode(slot),
                           m_setup.GetWavePanValue(slot));
    }
}

void CToolSmfCodec::Writer::WaveTable()
{
    for (int index = 0; index < kWaveTableEntries; ++index) {
        const CNamedBlock* entry = m_setup.GetBasicWave(index);
        if (!m_waveTableUsed[index] || !entry || !entry->GetData() || entry->GetDataSize() == 0) continue;
        HeadEvent();
        Require(WriteWaveTableSysEx(*m_out, static_cast<uint8_t>(index), entry->GetData(), entry->GetDataSize()));
        m_ram += kWaveTableRam;
    }
}

void CToolSmfCodec::Writer::GvScripts()
{
    const CGvScriptSet& set = m_codec.m_gvScriptSet;
    if (set.GetChannel() < static_cast<unsigned>(kChannels) && set.GetType() == 1) {
        HeadEvent();
        WriteGvSetEvent(*m_out, static_cast<uint8_t>(set.GetChannel()), 1);
    }
    const CChunkBuffer& extend = set.GetVoiceDataBuffer();
    if (extend.GetSize() > 0) {
        HeadEvent();
        Require(WriteGvExtendDataEvent(*m_out, extend.GetData(), extend.GetSize()));
    }
    for (unsigned id = 0; id < static_cast<unsigned>(kGvScriptIds); ++id) {
        CGvScriptEntry entry;
        if (!set.GetEntryById(id, entry)) continue;
        const CChunkBuffer& script = entry.GetScriptBuffer();
        HeadEvent();
        Require(WriteGvScriptEvent(*m_out, static_cast<uint8_t>(id), script.GetData(), script.GetSize()));
    }
}

// The preset voices that handsets of contents classes 1 and 7 of makers 2
// and 5 keep in RAM.
void CToolSmfCodec::Writer::PresetRam()
{
    if ((m_contentsClass != 1 && m_contentsClass != 7) || (m_maker != 2 && m_maker != 5)) return;
    const CZR1Doc* doc = m_codec.m_document;
    if (!doc) return;
    int notes = 0;
    for (int ch = 0; ch < kChannels && notes == 0; ++ch) notes = doc->ChannelHasNotes(ch);
    if (notes != 1) return;
    if (m_modeSetting == 1 || m_modeSetting == 2) return;
    const CVoiceAssignMap& vam = doc->GetVoiceAssignMap();
    const CGMVoiceNames names;
    for (int i = 0; i < CVoiceAssignMap::kEntries; ++i) {
        if (vam.GetProgram(i) == 0xFF || vam.GetBankMSB(i) != 0) continue;
        const CVoiceItem* voice = vam.GetVoiceItem(i);
        if (!voice || !voice->IsPresetVoice()) continue;
        const char* text = "F2";
        if (vam.GetDrumKey(i) != 0)
            text = names.GetOperatorText(0, vam.GetBankLSB(i), vam.GetProgram(i), vam.GetDrumKey(i));
        if (text && std::strcmp(text, "F2") == 0) m_ram += kFmFourOperatorRam;
    }
}

void CToolSmfCodec::Writer::CheckRam()
{
    m_ram = RoundUpEven(m_ram);
    m_codec.m_ramTotal = static_cast<uint32_t>(std::min<uint64_t>(m_ram, UINT32_MAX - 1));
    if (m_chip != 3 && m_chip != 5) return;
    bool overflow = false;
    if (m_contentsClass == 4) {
        for (uint64_t total : m_partRam) overflow = overflow || total > kPartRamLimit;
    } else {
        uint64_t limit = 8192;
        if (m_chip == 3 || ((m_contentsClass == 1 || m_contentsClass == 7) && m_maker == 2)) limit = 8176;
        overflow = m_ram > limit;
    }
    if (overflow) throw CodedFailure{kFailRamOverflow};
}

// ---- the events ------------------------------------------------------------------

void CToolSmfCodec::Writer::Delta(uint32_t tick)
{
    Require(WriteVlq(*m_out, tick > m_lastTime ? tick - m_lastTime : 0));
    m_lastTime = std::max(m_lastTime, tick);
}

void CToolSmfCodec::Writer::EndNotes(uint32_t until, bool all)
{
    while (!m_sounding.empty()) {
        const auto first = m_sounding.begin();
        if (!all && first->first > until) break;
        Delta(first->first);
        const uint8_t off[3] = {static_cast<uint8_t>(0x90 | first->second.channel), first->second.key, 0x00};
        m_out->Write(off, sizeof off);
        --m_soundingPerChannel[first->second.channel];
        m_sounding.erase(first);
    }
}

void CToolSmfCodec::Writer::ClosePart(uint32_t tick)
{
    if (!m_openPart) return;
    Delta(tick);
    WriteCuePoint(*m_out, CueTextOfMark(m_openPart, true));
    m_openPart = 0;
}

void CToolSmfCodec::Writer::Item(const CMidiItem& item)
{
    const uint32_t tick = item.m_tick;
    EndNotes(tick, false);

    const int mark = item.GetSkipMark();
    if (mark == sq::toolsmf::kMarkStart) {
        Delta(tick);
        WriteCuePoint(*m_out, kCueStart);
        return;
    }
    if (mark == sq::toolsmf::kMarkStop) {
        if (m_mode == 3 && !m_sounding.empty() && m_result) *m_result |= kWarnNoteOverStop;
        ClosePart(tick);
        Delta(tick);
        WriteCuePoint(*m_out, kCueStop);
        return;
    }
    if (mark >= 1 && mark <= 7) {
        ClosePart(tick);
        Delta(tick);
        WriteCuePoint(*m_out, CueTextOfMark(static_cast<uint8_t>(mark), false));
        m_openPart = static_cast<uint8_t>(mark);
        return;
    }
    if (mark != 0) {
        ClosePart(tick);
        return;
    }
    if (item.m_length == 0) return;

    const uint8_t status = item.GetByte(0);
    switch (status & 0xF0) {
    case 0x90:
        NoteOn(item);
        return;
    case 0xB0:
        if (item.m_length < 3 || item.GetByte(1) == kGvChannelController) return;
        Delta(tick);
        m_out->Write(item.GetData(), 3);
        return;
    case 0xC0:
        Program(item);
        return;
    case 0xE0:
        if (item.m_length < 3) return;
        Delta(tick);
        m_out->Write(item.GetData(), 3);
        return;
    default:
        break;
    }
    if (status == 0xF0)
        SysEx(item);
    else if (status == 0xFF)
        Meta(item);
}

void CToolSmfCodec::Writer::NoteOn(const CMidiItem& item)
{
    if (item.m_length < 3 || m_sounding.size() >= kMaxSoundingNotes) return;
    const SoundingNote note{static_cast<uint8_t>(item.GetByte(0) & 0x0F), item.GetByte(1)};
    m_sounding.emplace(item.GetEndTime(), note);
    ++m_soundingPerChannel[note.channel];
    Delta(item.m_tick);
    m_out->Write(item.GetData(), 3);
}

void CToolSmfCodec::Writer::Program(const CMidiItem& item)
{
    if (item.m_length < 2) return;
    const int channel = item.GetByte(0) & 0x0F;
    // The notes ending at or before this tick are ended already: what sounds
    // still ends later.
    const bool loadKind3 = m_codec.m_document && m_codec.m_document->IsLoadKind3();
    if (!loadKind3 && m_soundingPerChannel[channel] > 0) throw CodedFailure{kFailProgramOnSounding};
    Delta(item.m_tick);
    m_out->Write(item.GetData(), 2);
}

void CToolSmfCodec::Writer::SysEx(const CMidiItem& item)
{
    MakerSysEx message;
    if (!ParseMakerSysEx(item.GetData(), item.m_length, message) || message.form != kFormSong) return;
    if (message.command == kCmdResource) {
        switch (message.sub) {
        case kSubMasterVolume:
            // Outside modes 1 and 6 the head has the first one.
            if (!IsMode1Or6(m_mode) && !m_masterVolumeSeen) {
                m_masterVolumeSeen = true;
                return;
            }
            break;
        case kSubStreamPcmPair:
            if (m_chip != 3) return;
            break;
        case kSubSetting09:
        case kSubWaveSlot:
        case kSubSetting10:
            break;
        default:
            return;
        }
    } else if (message.command == kCmdSong && message.sub == kSubNativeTempo) {
        uint32_t tempo = 0;
        if (!DecodeNativeTempo(message, tempo)) return;
        if (m_haveNativeTempo && tempo == m_nativeTempo) return;
        m_haveNativeTempo = true;
        m_nativeTempo = tempo;
    } else {
        return;
    }
    Delta(item.m_tick);
    m_out->Write(item.GetData(), message.eventSize);
}

void CToolSmfCodec::Writer::Meta(const CMidiItem& item)
{
    MetaEvent meta;
    if (!ParseMetaEvent(item.GetData(), item.m_length, meta)) return;
    switch (meta.type) {
    case kMetaMarker:
    case kMetaCuePoint:
    case kMetaKeySignature:
        break;
    case kMetaTickLength: {
        uint32_t value = 0;
        if (!DecodeTickLength(meta, value) || value == m_lastTickLength) return;
        m_lastTickLength = value;
        break;
    }
    case kMetaTimeSignature: {
        if (meta.size < 2) return;
        const bool same = meta.data[0] == m_timeNumerator && meta.data[1] == m_timeDenominator;
        m_timeNumerator = meta.data[0];
        m_timeDenominator = meta.data[1];
        if (same) return;
        break;
    }
    case kMetaSequencer:
        if (meta.size < 3 || meta.data[0] != kMakerId || meta.data[1] != 0x7B || meta.data[2] != 0x01) return;
        break;
    case kMetaEndOfTrack:
        m_haveEndOfTrack = true;
        m_endOfTrack = item.m_tick;
        return;
    default:
        return;
    }
    Delta(item.m_tick);
    m_out->Write(item.GetData(), meta.eventSize);
}

// ---- the codec's operations ------------------------------------------------------

int CToolSmfCodec::ConvertToZR3Native(CByteStream& output, CMidiItemList& items, CMidiItemList& pcmItems,
                                      uint32_t* result, const uint8_t* partTable, uint8_t outputMode)
{
    try {
        Writer writer(*this, result);
        if (m_mode == 3 && pcmItems.GetCount() > 0 && result) {
            if (writer.StreamIntervalTooShort(pcmItems)) *result |= kWarnStreamInterval;
            if (writer.PairedNoteOnSyncChannel(pcmItems)) *result |= kWarnPairedSyncChannel;
        }
        CByteStream image;
        writer.Write(items, pcmItems, image);
        const uint8_t* data = image.GetData();
        const std::size_t size = static_cast<std::size_t>(image.GetSize());

        if (outputMode == 1 && partTable) {
            CByteStream filtered;
            if (!FilterPartVoices(data, size, filtered)) return 0;
            const std::size_t filteredSize = static_cast<std::size_t>(filtered.GetSize());
            CSmfPartSplitter splitter;
            if (!splitter.Split(filtered.GetData(), filteredSize, partTable)) return 0;
            for (int part = 1; part <= kPartImages; ++part) {
                const int partSize = splitter.GetPartSize(part);
                if (partSize <= 0) continue;
                std::vector<uint8_t> bytes(static_cast<std::size_t>(partSize));
                splitter.CopyPart(part, bytes.data(), bytes.size());
                m_partImages[part - 1].Write(bytes.data(), bytes.size());
            }
            output.Write(filtered.GetData(), filteredSize);
            return 1;
        }
        if (outputMode != 1) {
            CStmWaveTable waves;
            for (int slot = 0; slot < kWaveSlotsWritten; ++slot) {
                const CWaveItem* wave = m_setupData.GetWave(slot);
                if (!wave) continue;
                StmWaveFormat format;
                format.samplingRate = wave->GetSamplingRate();
                format.format = wave->GetFormat();
                format.stereo = wave->IsStereo() != 0;
                waves.SetWave(slot, format);
            }
            const uint8_t excluded = m_gvScriptSet.GetType() == 1 && m_gvScriptSet.GetChannel() < 16u
                                         ? static_cast<uint8_t>(m_gvScriptSet.GetChannel())
                                         : CSmfStmScanner::kNoExcludedChannel;
            CSmfStmScanner scanner;
            if (scanner.Scan(data, size, waves, excluded)) {
                m_stmPeakRate = scanner.GetPeakRate();
                m_stmPeakTimeMs = scanner.GetPeakTimeMs();
                m_stmSamples.RemoveAll();
                scanner.CopySamplesTo(m_stmSamples);
                const CStmSizeSample* first = m_stmSamples.GetAt(0);
                if (first && first->GetTimeMs() != 0) m_stmSamples.AddHead(CStmSizeSample(0, 0, 0));
            }
        }
        output.Write(data, size);
        return 1;
    } catch (const CodedFailure& failure) {
        if (result) *result = failure.code;
        return 0;
    } catch (int) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CToolSmfCodec::WriteInfoItem(CByteStream& stream, std::string_view text, uint8_t codeType, bool convert)
{
    std::string value;
    if (convert && (codeType == kCodeTypeUtf8 || codeType == kCodeTypeUtf16)) {
        // A UTF-8 character takes at most three bytes per byte of the text.
        if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX / 4)) return 0;
        value.resize(text.size() * 3 + 16);
        const CTextCodeConverter converter;
        const auto* in = reinterpret_cast<const uint8_t*>(text.data());
        auto* out = reinterpret_cast<uint8_t*>(value.data());
        const int n = static_cast<int>(text.size());
        const int capacity = static_cast<int>(value.size());
        const int written = codeType == kCodeTypeUtf8 ? converter.AnsiToUtf8(in, n, out, capacity, INT_MAX)
                                                      : converter.AnsiToUtf16(in, n, out, capacity, INT_MAX);
        if (written <= 0) return 0;
        value.resize(static_cast<std::size_t>(written));
    } else {
        value.assign(text);
    }
    if (value.size() > kMaxInfoItemBytes) return 0;
    stream.WriteWordBE(static_cast<uint16_t>(value.size()));
    stream.Write(value.data(), value.size());
    return 1;
}

bool CToolSmfCodec::WriteVoiceDefZR5(CByteStream& stream, const CVoiceItem& voice)
{
    const bool pcm = voice.GetKind() == 1;
    const bool al = voice.IsAL();
    VoiceDefHead head;
    head.bankMsb = static_cast<uint8_t>(voice.GetBankMSB());
    head.bankLsb = static_cast<uint8_t>(voice.GetBankLSB());
    head.program = static_cast<uint8_t>(voice.GetProgram());
    head.drumKey = static_cast<uint8_t>(voice.GetNote());
    head.type = static_cast<uint8_t>((al ? kVoiceTypeAlFm : kVoiceTypeFm) | (pcm ? kVoiceTypePcm : 0));
    uint8_t data[CVoiceItem::kAlSize + CVoiceItem::kFmSize];
    std::size_t size = 0;
    if (al) {
        std::memcpy(data, voice.GetAlParams(), CVoiceItem::kAlSize);
        size = CVoiceItem::kAlSize;
    }
    if (pcm) {
        std::memcpy(data + size, voice.GetPcmParams(), CVoiceItem::kPcmSize);
        size += CVoiceItem::kPcmSize;
    } else {
        std::memcpy(data + size, voice.GetFmParams(), voice.GetFmParamsSize());
        size += voice.GetFmParamsSize();
    }
    return WriteVoiceDefSysEx(stream, kFormZr5Voice, head, data, size);
}

int CToolSmfCodec::FilterPartVoices(const uint8_t* image, std::size_t size, CByteStream& destination)
{
    CSmfEventMerge merge;
    if (!image || size < static_cast<std::size_t>(kHeaderSize) || !merge.Open(image, size)) return 0;

    struct Voice {
        uint8_t msb = 0xFF;
        uint8_t lsb = 0xFF;
        uint8_t program = 0xFF;
    };
    uint8_t pendingMsb[kChannels];
    uint8_t pendingLsb[kChannels];
    std::fill(std::begin(pendingMsb), std::end(pendingMsb), 0xFF);
    std::fill(std::begin(pendingLsb), std::end(pendingLsb), 0xFF);
    Voice voices[kChannels];

    CByteStream out;
    const int lengthField = WriteImageHead(out, merge.Header().division);
    uint64_t lastTick = 0;
    uint64_t endOfTrack = 0;
    auto emit = [&](uint64_t tick, const uint8_t* bytes, std::size_t n) {
        const uint64_t delta = tick > lastTick ? tick - lastTick : 0;
        if (delta > kVlqMaxValue) return false;
        WriteVlq(out, static_cast<uint32_t>(delta));
        out.Write(bytes, n);
        lastTick = std::max(lastTick, tick);
        return true;
    };

    CSmfEventMerge::Event event;
    for (;;) {
        const CSmfEventMerge::Result r = merge.Next(event);
        if (r == CSmfEventMerge::Result::kMalformed) return 0;
        if (r == CSmfEventMerge::Result::kEnd) break;
        if (event.IsEndOfTrack()) {
            endOfTrack = std::max(endOfTrack, event.tick);
            merge.EndTrack(event.track);
            continue;
        }
        if (!event.IsChannelMessage()) {
            if (event.runningStatus) return 0;
            if (!emit(event.tick, event.bytes, event.size)) return 0;
            continue;
        }
        const int ch = event.Channel();
        uint8_t bytes[3] = {event.status, event.Data(0), event.Data(1)};
        bool write = true;
        switch (event.Kind()) {
        case 0xB0:
            if (bytes[1] == 0) {
                uint8_t bank = bytes[2];
                if (bank == 0x7A) bank = kUserMelodyBank;
                else if (bank == 0x7B) bank = kUserDrumBank;
                else if (bank != 0 && bank != kUserMelodyBank && bank != kUserDrumBank) bank = 0;
                bytes[2] = bank;
                pendingMsb[ch] = bank;
            } else if (bytes[1] == 32) {
                pendingLsb[ch] = bytes[2];
            }
            break;
        case 0xC0:
            if (bytes[1] > 10 && pendingMsb[ch] == kUserDrumBank) bytes[1] = 0;
            voices[ch] = Voice{pendingMsb[ch], pendingLsb[ch], bytes[1]};
            pendingMsb[ch] = pendingLsb[ch] = 0xFF;
            break;
        case 0x80:
        case 0x90: {
            Voice& v = voices[ch];
            if (v.program == 0xFF) v.msb = v.lsb = v.program = 0;
            if (v.lsb == 0xFF) v.lsb = 0;
            if (v.msb == 0xFF) v.msb = 0;
            const uint8_t note = bytes[1];
            uint8_t key = 0xFF;
            if (v.msb == kUserDrumBank) {
                v.lsb = 0;
                key = note;
            } else if (v.msb == kUserMelodyBank) {
                if (v.lsb > 10) v.lsb = 0;
            } else if (ch == 9) {
                v.msb = kUserDrumBank;
                v.lsb = 0;
                key = note;
            } else {
                v.lsb = 0;
            }
            write = m_document && m_document->SelectPartVoiceByVoice(ch, v.msb, v.lsb, v.program, key) != 0;
            break;
        }
        case 0xA0:
        case 0xD0:
            write = false;
            break;
        default:
            break;
        }
        if (write && !emit(event.tick, bytes, 1 + event.dataSize)) return 0;
    }
    const uint64_t end = std::max(endOfTrack, lastTick);
    if (end - lastTick > kVlqMaxValue) return 0;
    WriteVlq(out, static_cast<uint32_t>(end - lastTick));
    WriteEndOfTrack(out);
    PatchTrackLength(out, lengthField);
    destination.Write(out.GetData(), static_cast<std::size_t>(out.GetSize()));
    return out.GetSize();
}
