// The tool SMF writer: a song loaded into the codec, and its two item lists,
// into a tool SMF image. The head carries the song's records (contents
// information, channel setup, song-information items, voices, waves, the
// stream-PCM settings, the wave table, the GV-Script set); then the events in
// time order, each note ended by a note-on of velocity 0 at its end time.
// The song's estimated device RAM is checked against the chip's limit. The
// image is built whole in memory and handed out only when it is complete.
#include "formats/tool_smf_codec.h"

#include "core/services/app_services.h"
#include "core/services/bounded_list.h"
#include "core/services/errors.h"
#include "core/voices/gm_voice_names.h"
#include "core/services/modes.h"
#include "core/chunks/named_block.h"
#include "core/voices/voice_item.h"
#include "core/chunks/wave_item.h"
#include "core/document/zr1_doc.h"
#include "formats/ansi_text_cut.h"
#include "formats/smf_part_splitter.h"
#include "formats/smf_stm_scanner.h"
#include "formats/text_code_converter.h"
#include "formats/tool_smf_event_writer.h"
#include "formats/tool_smf_helpers.h"
#include "formats/tool_smf_image.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <span>
#include <vector>

using namespace sq::toolsmf;

namespace {

constexpr int kChannels = 16;
constexpr int kWaveSlotsWritten = CToolSmfEventWriter::kWaveSlotsWritten;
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

// The time of `tick` in milliseconds, to the nearest (RoundedMs), as the
// files written of the image play it: with a division, by the maker's tempo
// messages in force up to it (500,000 microseconds a quarter note before
// the first); without one, by the items' tick lengths (FF 51, microseconds
// per tick), from `tickLength` at the start.
uint64_t MillisecondsAt(CMidiItemList& items, uint32_t tick, uint32_t division, uint32_t tickLength)
{
    uint64_t micros = 0;  // times the division, with one
    uint32_t last = 0;
    uint32_t value = division ? kDefaultNativeTempo : tickLength;
    CMidiItemListIter walk(items);
    CMidiItem* item = nullptr;
    while (walk.Step(item) && item->m_tick <= tick) {
        uint32_t next = 0;
        if (division) {
            MakerSysEx message;
            if (!ParseMakerSysEx(item->GetData(), item->m_length, message) || !DecodeNativeTempo(message, next) || next == 0)
                continue;
        } else {
            MetaEvent meta;
            if (!ParseMetaEvent(item->GetData(), item->m_length, meta) || meta.type != kMetaTickLength ||
                !DecodeTickLength(meta, next))
                continue;
        }
        micros += static_cast<uint64_t>(item->m_tick - last) * value;
        last = item->m_tick;
        value = next;
    }
    micros += static_cast<uint64_t>(tick - last) * value;
    return RoundedMs(micros, division ? division : 1);
}

} // namespace

bool ToolSmfVoiceHasSound(const CVoiceItem& voice)
{
    return voice.GetKind() != 1 || voice.GetWaveDataSize() != 0 || voice.GetRomWave() != 0 ||
           (voice.IsAL() && voice.IsAlNoise());
}

// The codec's writer: the head from the codec's records and the document, and
// the event pass of the shared writer, with the codec's program-change check
// and its warning for notes sounding over the stop point.
class CToolSmfCodec::Writer : private CToolSmfEventWriter {
public:
    Writer(CToolSmfCodec& codec, uint32_t* result, CByteStream& out)
        : CToolSmfEventWriter(out, kWriteFailed, {!IsMode1Or6(codec.m_mode), App().GetZRMode() == chip::kZr3}),
          m_codec(codec), m_setup(codec.m_setupData), m_result(result), m_mode(codec.m_mode),
          m_chip(App().GetZRMode()), m_contentsClass(App().GetContentsClass()), m_maker(App().GetMakerID()),
          m_modeSetting(App().GetProfileInt("Setting", "ZR-3_ModeSetting", 0))
    {
    }

    // Throws kWriteFailed, a CodedFailure or an allocation failure.
    void Write(CMidiItemList& items, CMidiItemList& pcmItems);
    using CToolSmfEventWriter::NotesTiedAtCap;
    using CToolSmfEventWriter::PressureLeftOut;

    // The codec-mode-3 checks of the stream-PCM list.
    bool StreamIntervalTooShort(const CMidiItemList& pcmItems) const;
    bool PairedNoteOnSyncChannel(const CMidiItemList& pcmItems) const;

private:
    void Head(std::span<CMidiItem* const> items);
    void SongInfo();
    void ChannelSetup();
    void InfoItems();
    void Voices();
    void VoiceWaves();
    void StreamPcmWaves();
    void StreamPcmReserve();
    void WaveTable();
    void GvScripts();
    void CheckRam();
    void PresetRam();

    void Control(const CMidiItem& item) override;
    void Program(const CMidiItem& item) override;
    void BeforeStop() override;

    // The channel-to-part table of a split, or null when every channel is
    // written.
    const uint8_t* m_partTable = nullptr;

public:
    void SetPartTable(const uint8_t* partTable) { m_partTable = partTable; }

private:
    // The voice each channel has: the bank in force and the last program
    // (0xFF before the first).
    struct ChannelVoice {
        uint8_t msb = 0xFF;
        uint8_t lsb = 0xFF;
        uint8_t program = 0xFF;
        uint8_t programMsb = 0xFF; // the bank the last program change chose
        uint8_t programLsb = 0xFF;
    };
    ChannelVoice m_voices[kChannels];

    CToolSmfCodec& m_codec;
    CSetupData& m_setup;
    uint32_t* m_result;
    const int m_mode;
    const ChipMode m_chip;
    const ContentsClass m_contentsClass;
    const int m_maker;
    const int m_modeSetting;

    int m_waveVoices[kVoiceWaveBuffers] = {};
    bool m_waveTableUsed[kWaveTableEntries] = {};
    bool m_partWaveCounted[kPartImages][kVoiceWaveBuffers] = {};
    uint64_t m_ram = 0;
    uint64_t m_partRam[kPartImages] = {};
};

// ---- preparation and the whole image ------------------------------------------

void CToolSmfCodec::Writer::Write(CMidiItemList& items, CMidiItemList& pcmItems)
{
    // The lists are walked in writing order three times rather than copied
    // into an array of a pointer an item: to flag the redundant pan
    // messages, to find the items at tick 0 (the head's defaults read only
    // those), and to write the items that stay.
    checkMidiLists(items, pcmItems);
    std::vector<CMidiItem*> start;
    ForEachMerged(items, pcmItems, [&start](CMidiItem* item) {
        if (item->m_tick == 0 && item->GetFlagByte() == 0) start.push_back(item);
    });

    m_codec.m_division = m_setup.GetTimebase();
    Begin(m_setup.GetTimebase());
    Head(start);
    ForEachMerged(items, pcmItems, [this](const CMidiItem* item) {
        if (item->GetFlagByte() == 0) Item(*item);
    });
    Finish();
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

void CToolSmfCodec::Writer::Head(std::span<CMidiItem* const> items)
{
    HeadTickLength(m_codec.m_tickLength);
    SongInfo();
    ChannelSetup();
    InfoItems();
    HeadTunletInfo(m_codec.m_contentsInfo.GetTunletInfo());
    if (!IsMode1Or6(m_mode)) {
        HeadEvent();
        WriteMasterVolumeSysEx(Out(), m_setup.GetMasterVolume());
    }
    if (m_chip == chip::kZr5 && m_setup.GetGVChannel() < kChannels) {
        HeadEvent();
        WriteGvChannelMark(Out(), m_setup.GetGVChannel());
    }

    Voices();
    VoiceWaves();
    StreamPcmWaves();
    StreamPcmReserve();
    HeadWaveSlots(m_setup);
    WaveTable();
    GvScripts();
    PresetRam();
    CheckRam();

    HeadChannelVolumes(m_setup);
    HeadDefaults(items);
}

void CToolSmfCodec::Writer::SongInfo()
{
    const CContentsInfo& info = m_codec.m_contentsInfo;
    uint8_t bytes[kSongInfoBytes] = {info.GetContentsClass(), info.GetContentsType(), 1, info.GetCopyStatus(),
                                     info.GetCopyCount()};
    if (IsMode1Or6(m_mode)) bytes[0] = bytes[2] = bytes[4] = 0;
    HeadSongRecord(kSubSongInfo, bytes, sizeof bytes);
}

void CToolSmfCodec::Writer::ChannelSetup()
{
    uint8_t status[kChannelCount];
    for (int ch = 0; ch < kChannelCount; ++ch) status[ch] = m_setup.GetChannelStatus(ch);
    HeadSongRecord(kSubChannelSetup, status, sizeof status);
}

void CToolSmfCodec::Writer::InfoItems()
{
    const CContentsInfo& info = m_codec.m_contentsInfo;
    const CContentsText& texts = info.GetTexts();
    const bool mode1 = IsMode1Or6(m_mode);
    const InfoTextItem textItems[] = {
        {"ST", mode1 ? CutAnsiText(texts.GetTitle(), kTitleLimitMode1) : std::string_view(texts.GetTitle()), true},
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
        {"CD", mode1 ? CutAnsiText(info.GetCreationDate(), kDateLimitMode1) : std::string_view(info.GetCreationDate()),
         !mode1},
        {"UD", info.GetRevisionDate(), true},
    };
    const ChipMode target = info.GetTargetZRMode();
    HeadInfoBlock(textItems, std::size(textItems), info, chip::IsZr35(target), !mode1,
                  [](CByteStream& items, std::string_view text, uint8_t codeType, bool convert) {
                      return WriteInfoItem(items, text, codeType, convert) == 1;
                  });
}

void CToolSmfCodec::Writer::Voices()
{
    const bool partsCounted = m_contentsClass == contents::kClass4 && (chip::IsZr35(m_chip));
    for (int slot = 0; slot < CSetupData::kVoices; ++slot) {
        const CVoiceItem* voice = m_setup.GetVoice(slot);
        if (!voice) continue;
        const unsigned bank = voice->GetBankMSB();
        if (bank != kUserMelodyBank && bank != kUserDrumBank) continue;
        const bool pcm = voice->GetKind() == 1;
        const bool rom = voice->GetRomWave() != 0;
        if (!ToolSmfVoiceHasSound(*voice)) continue;
        const uint64_t fmRam = voice->GetOperatorCount() == 2 ? kFmTwoOperatorRam : kFmFourOperatorRam;

        // The preset voices of the user banks are the device's own.
        if ((bank == kUserMelodyBank && voice->GetBankLSB() == 10) || (bank == kUserDrumBank && voice->GetProgram() == 10)) {
            if (!pcm && m_mode == 1 && (m_maker == 2 || m_maker == 5) && (m_modeSetting == 0 || m_modeSetting > 2))
                m_ram += kFmFourOperatorRam;
            continue;
        }

        if (m_chip == chip::kZr3) {
            HeadEvent();
            Require(WriteVoiceItemDefZR3(Out(), *voice));
        } else if (m_chip == chip::kZr5) {
            HeadEvent();
            Require(WriteVoiceDefZR5(Out(), *voice));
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
            } else if (m_chip == chip::kZr5) {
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
    // The first RAM-wave PCM voice of each wave id, as FindVoiceByWaveId
    // answers it, from one walk over the voices instead of one per id.
    const CVoiceItem* byWaveId[kVoiceWaveBuffers] = {};
    for (int i = CSetupData::kVoices - 1; i >= 0; --i) {
        const CVoiceItem* voice = m_setup.GetVoice(i);
        if (!voice || voice->GetKind() != 1 || voice->GetRomWave() != 0) continue;
        const unsigned id = voice->GetWaveId();
        if (id < static_cast<unsigned>(kVoiceWaveBuffers)) byWaveId[id] = voice;
    }
    for (unsigned id = 0; id < static_cast<unsigned>(kVoiceWaveBuffers); ++id) {
        const CVoiceItem* voice = byWaveId[id];
        if (!voice) continue;
        const unsigned bank = voice->GetBankMSB();
        const uint32_t size = voice->GetWaveDataSize();
        if ((bank != kUserMelodyBank && bank != kUserDrumBank) || voice->GetKind() != 1 || voice->GetRomWave() ||
            size == 0 || !voice->GetWaveData())
            continue;
        // The reader gives the wave to the voices of this wave id, so the
        // message names the id it was found by.
        HeadVoiceWave(*voice, static_cast<uint8_t>(id));

        uint64_t v = size;
        if (m_mode == 2 || m_mode == 3 || m_mode == 5) {
            if (m_chip == chip::kZr3) v = RoundUpEven(size) * static_cast<uint64_t>(m_waveVoices[id]);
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
        // A wave is the wave of its slot: the slot number is its id.
        HeadStreamPcmWave(*wave, static_cast<uint8_t>(slot));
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
    WriteStreamPcmReserveSysEx(Out(), reserve);
    if (m_codec.m_contentsInfo.GetContentsType() != 0x38) m_ram += kReservedChannelRam * reserve;
}

void CToolSmfCodec::Writer::WaveTable()
{
    m_ram += kWaveTableRam * static_cast<uint64_t>(HeadWaveTable(m_setup, m_waveTableUsed));
}

void CToolSmfCodec::Writer::GvScripts()
{
    const CGvScriptSet& set = m_codec.m_gvScriptSet;
    if (set.GetChannel() < static_cast<unsigned>(kChannels) && set.GetType() == 1) {
        HeadEvent();
        WriteGvSetEvent(Out(), static_cast<uint8_t>(set.GetChannel()), 1);
    }
    const CChunkBuffer& extend = set.GetVoiceDataBuffer();
    if (extend.GetSize() > 0) {
        HeadEvent();
        Require(WriteGvExtendDataEvent(Out(), extend.GetData(), extend.GetSize()));
    }
    for (unsigned id = 0; id < static_cast<unsigned>(kGvScriptIds); ++id) {
        CGvScriptEntry entry;
        if (!set.GetEntryById(id, entry)) continue;
        const CChunkBuffer& script = entry.GetScriptBuffer();
        HeadEvent();
        Require(WriteGvScriptEvent(Out(), static_cast<uint8_t>(id), script.GetData(), script.GetSize()));
    }
}

// The preset voices that handsets of contents classes 1 and 7 of makers 2
// and 5 keep in RAM.
void CToolSmfCodec::Writer::PresetRam()
{
    if ((m_contentsClass != contents::kClass1 && m_contentsClass != contents::kClass7) || (m_maker != 2 && m_maker != 5)) return;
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
    if (!chip::IsZr35(m_chip)) return;
    bool overflow = false;
    if (m_contentsClass == contents::kClass4) {
        for (uint64_t total : m_partRam) overflow = overflow || total > kPartRamLimit;
    } else {
        uint64_t limit = 8192;
        if (m_chip == chip::kZr3 || ((m_contentsClass == contents::kClass1 || m_contentsClass == contents::kClass7) && m_maker == 2)) limit = 8176;
        overflow = m_ram > limit;
    }
    if (overflow) throw CodedFailure{kFailRamOverflow};
}

// ---- the events ------------------------------------------------------------------

void CToolSmfCodec::Writer::BeforeStop()
{
    if (m_mode == 3 && NotesSounding() && m_result) *m_result |= kWarnNoteOverStop;
}

void CToolSmfCodec::Writer::Control(const CMidiItem& item)
{
    if (item.m_length >= 3) {
        ChannelVoice& v = m_voices[item.GetByte(0) & 0x0F];
        if (item.GetByte(1) == 0) v.msb = item.GetByte(2);
        else if (item.GetByte(1) == 32) v.lsb = item.GetByte(2);
    }
    CToolSmfEventWriter::Control(item);
}

void CToolSmfCodec::Writer::Program(const CMidiItem& item)
{
    if (item.m_length < 2) return;
    const int channel = item.GetByte(0) & 0x0F;
    ChannelVoice& v = m_voices[channel];
    const uint8_t program = item.GetByte(1);
    // The notes ending at or before this tick are ended already: what sounds
    // still ends later.
    const bool loadKind3 = m_codec.m_document && m_codec.m_document->IsLoadKind3();
    if (!loadKind3 && SoundingOn(channel) > 0) {
        // Choosing the voice the channel already has changes nothing: it is
        // left out. A channel that no part writes cannot refuse the song.
        const bool sameVoice = program == v.program && v.msb == v.programMsb && v.lsb == v.programLsb;
        if (sameVoice) return;
        if (!m_partTable || m_partTable[channel] != 0) {
            m_codec.m_programFailChannel = channel;
            m_codec.m_programFailTick = item.m_tick;
            throw CodedFailure{kFailProgramOnSounding};
        }
    }
    v.program = program;
    v.programMsb = v.msb;
    v.programLsb = v.lsb;
    CToolSmfEventWriter::Program(item);
}

// ---- the codec's operations ------------------------------------------------------

int CToolSmfCodec::ConvertToZR3Native(CByteStream& output, CMidiItemList& items, CMidiItemList& pcmItems,
                                      uint32_t* result, const uint8_t* partTable, uint8_t outputMode)
{
    return WriteNative(output, items, pcmItems, result, partTable, outputMode, nullptr);
}

int CToolSmfCodec::ConvertToZR3Native(CByteStream& output, COwnedItemLists& lists, uint32_t* result,
                                      const uint8_t* partTable, uint8_t outputMode)
{
    return WriteNative(output, lists.items, lists.pcmItems, result, partTable, outputMode, &lists);
}

int CToolSmfCodec::WriteNative(CByteStream& output, CMidiItemList& items, CMidiItemList& pcmItems, uint32_t* result,
                               const uint8_t* partTable, uint8_t outputMode, COwnedItemLists* written)
{
    m_notesTiedAtCap.clear();
    m_pressureLeftOut.clear();
    try {
        CByteStream image;
        {
            Writer writer(*this, result, image);
            m_programFailChannel = -1;
            m_programFailTick = 0;
            m_programFailMs = 0;
            if (outputMode == 1) writer.SetPartTable(partTable);
            if (m_mode == 3 && pcmItems.GetCount() > 0 && result) {
                if (writer.StreamIntervalTooShort(pcmItems)) *result |= kWarnStreamInterval;
                if (writer.PairedNoteOnSyncChannel(pcmItems)) *result |= kWarnPairedSyncChannel;
            }
            writer.Write(items, pcmItems);
            m_notesTiedAtCap = writer.NotesTiedAtCap();
            m_pressureLeftOut = writer.PressureLeftOut();
        }
        // Only the image is read from here on (a failure that names a time
        // happens while writing).
        if (written) written->Clear();
        const uint8_t* data = image.GetData();
        const std::size_t size = static_cast<std::size_t>(image.GetSize());

        if (outputMode == 1 && partTable) {
            CByteStream filtered;
            if (!FilterPartVoices(data, size, filtered)) return 0;
            // The whole image has served: its bytes go before the parts
            // copy theirs.
            std::free(image.Detach());
            const std::size_t filteredSize = static_cast<std::size_t>(filtered.GetSize());
            CSmfPartSplitter splitter;
            if (!splitter.Split(filtered.GetData(), filteredSize, partTable)) return 0;
            for (int part = 1; part <= kPartImages; ++part) {
                const int partSize = splitter.GetPartSize(part);
                if (partSize <= 0) continue;
                const std::size_t n = static_cast<std::size_t>(partSize);
                splitter.CopyPart(part, m_partImages[part - 1].WriteSpace(n), n);
            }
            output.AppendStream(filtered);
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
                // One more for the sample at 0 ms put in front.
                m_stmSamples.Reserve(scanner.GetSamples().GetCount() + 1);
                scanner.CopySamplesTo(m_stmSamples);
                const CStmSizeSample* first = m_stmSamples.GetAt(0);
                if (first && first->GetTimeMs() != 0) m_stmSamples.AddHead(CStmSizeSample(0, 0, 0));
            }
        }
        output.AppendStream(image);
        return 1;
    } catch (const CodedFailure& failure) {
        if (result) *result = failure.code;
        if (m_programFailChannel >= 0)
            m_programFailMs = MillisecondsAt(items, m_programFailTick, m_setupData.GetTimebase(), m_tickLength);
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
    return WriteVoiceItemDefZR5(stream, voice);
}
