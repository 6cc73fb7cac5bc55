// The tool SMF writer of the song model: the head (tick length, contents
// information, channel setup, information items, Tunlet text, master
// volume, GV channel, voices, waves, wave table, GV-Script set, channel
// volumes, default tempo and time signature), then the events of both lists
// in time order, the notes ended by note-ons of velocity 0, then the end of
// track. The image is built whole in memory and appended only when it is
// complete.
#include "converters/orva_tunlet/orva_chunk.h"
#include "converters/orva_tunlet/orva_song_info.h"
#include "converters/orva_tunlet/song/cnv_info_items.h"
#include "converters/orva_tunlet/song/cnv_song.h"
#include "core/named_block.h"
#include "core/voice_item.h"
#include "core/wave_item.h"
#include "formats/tool_smf_image.h"

#include <algorithm>
#include <new>
#include <string>

namespace orva_cnv {

namespace {

using namespace sq::toolsmf;

constexpr int kChannels = 16;
constexpr std::size_t kMaxSoundingNotes = 2048;
constexpr int kWaveSlotsWritten = 33;
constexpr uint32_t kWaveTableRam = 2048;
constexpr uint8_t kNoRpn = 255;
// Controllers with a meaning of their own in the event pass.
constexpr uint8_t kCtrlDataEntry = 6;
constexpr uint8_t kCtrlDataEntryLsb = 38;
constexpr uint8_t kCtrlNrpnLsb = 98;
constexpr uint8_t kCtrlNrpnMsb = 99;
constexpr uint8_t kCtrlRpnLsb = 100;
constexpr uint8_t kCtrlRpnMsb = 101;
// The largest pitch-bend range a data entry of RPN 0 may set.
constexpr uint8_t kMaxBendRange = 24;

uint32_t RoundUpEven(uint32_t value)
{
    return value + (value & 1);
}

void Require(bool ok)
{
    if (!ok) throw kErrRejected;
}

struct SoundingNote {
    uint8_t channel;
    uint8_t key;
    uint32_t end;
};

class CToolSmfWriter {
public:
    CToolSmfWriter(CCnvSong& song, CByteStream& out, uint32_t* status)
        : m_song(song), m_out(out), m_status(status), m_zr3(song.m_chip.generation == 3)
    {
        std::fill(std::begin(m_rpnMsb), std::end(m_rpnMsb), kNoRpn);
        std::fill(std::begin(m_rpnLsb), std::end(m_rpnLsb), kNoRpn);
    }

    // Throws an int when the image cannot be written.
    void Write(const CMidiItemList& events, const CMidiItemList& second);

private:
    void Head(const std::vector<CMidiItem*>& items);
    void HeadEvent() { m_out.WriteByte(0x00); }
    void InfoItems();
    void Voices();
    void VoiceWaves();
    void StreamPcmWaves();
    void WaveTable();
    void GvScripts();

    void Item(const CMidiItem& item);
    void Control(const CMidiItem& item);
    void SysEx(const CMidiItem& item);
    void Meta(const CMidiItem& item);
    void NoteOn(const CMidiItem& item);
    void EndNotes(uint32_t until, bool all);
    void ClosePart(uint32_t tick);
    void Delta(uint32_t tick);
    void Bytes(const CMidiItem& item) { m_out.Write(item.GetData(), item.m_length); }

    CCnvSong& m_song;
    CByteStream& m_out;
    uint32_t* m_status;
    const bool m_zr3;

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
    uint8_t m_rpnMsb[kChannels];
    uint8_t m_rpnLsb[kChannels];
    bool m_rpnZero[kChannels] = {};
    // The notes sounding, in order of their end time.
    std::vector<SoundingNote> m_sounding;
    bool m_waveTableUsed[kWaveTableEntries] = {};
    uint32_t m_ram = 0;
};

void CToolSmfWriter::Write(const CMidiItemList& events, const CMidiItemList& second)
{
    CItemArray merged;
    MergeMidiLists(events, second, merged);
    checkMidiList(merged);
    std::vector<CMidiItem*> items;
    for (CMidiItem* item : merged)
        if (item->GetFlagByte() == 0) items.push_back(item);

    m_song.m_division = m_song.m_setupData.GetTimebase();
    const int lengthField = WriteImageHead(m_out, m_song.m_setupData.GetTimebase());
    Head(items);
    for (const CMidiItem* item : items) Item(*item);

    EndNotes(0, true);
    ClosePart(m_lastTime);
    Delta(m_haveEndOfTrack && m_endOfTrack > m_lastTime ? m_endOfTrack : m_lastTime);
    WriteEndOfTrack(m_out);
    PatchTrackLength(m_out, lengthField);
}

// ---- the head ----------------------------------------------------------------

void CToolSmfWriter::Head(const std::vector<CMidiItem*>& items)
{
    const CContentsInfo& info = m_song.m_contentsInfo;
    CSetupData& setup = m_song.m_setupData;

    HeadEvent();
    Require(WriteTickLength(m_out, m_song.m_tickLength));
    m_lastTickLength = m_song.m_tickLength;

    const uint8_t songInfo[kSongInfoBytes] = {info.GetContentsClass(), info.GetContentsType(), 1,
                                              info.GetCopyStatus(), info.GetCopyCount()};
    HeadEvent();
    Require(sq::toolsmf::WriteMakerSysEx(m_out, kFormSong, kCmdSong, kSubSongInfo, nullptr, 0, songInfo, sizeof songInfo));

    uint8_t channelStatus[kChannelCount];
    for (int ch = 0; ch < kChannelCount; ++ch) channelStatus[ch] = setup.GetChannelStatus(ch);
    HeadEvent();
    Require(sq::toolsmf::WriteMakerSysEx(m_out, kFormSong, kCmdSong, kSubChannelSetup, nullptr, 0, channelStatus,
                            sizeof channelStatus));

    InfoItems();

    const std::string& tunletInfo = info.GetTunletInfo();
    if (!tunletInfo.empty()) {
        HeadEvent();
        Require(sq::toolsmf::WriteMakerSysEx(m_out, kFormSong, kCmdSong, kSubTunletInfo, nullptr, 0,
                                reinterpret_cast<const uint8_t*>(tunletInfo.data()), tunletInfo.size()));
    }

    HeadEvent();
    WriteMasterVolumeSysEx(m_out, setup.GetMasterVolume());

    // The ZR-3 devices have no GV channel.
    if (!m_zr3 && setup.GetGVChannel() != 0xFF) {
        HeadEvent();
        WriteGvChannelMark(m_out, setup.GetGVChannel() & 0x0F);
    }

    Voices();
    VoiceWaves();
    StreamPcmWaves();
    HeadEvent();
    WriteStreamPcmReserveSysEx(m_out, 0);
    for (int slot = 0; slot < kWaveSlotsWritten; ++slot) {
        if (!setup.GetWavePanPending(slot) || setup.GetWavePanValue(slot) > 0x7F) continue;
        HeadEvent();
        WriteWaveSlotSysEx(m_out, static_cast<uint8_t>(slot), setup.GetWavePanMode(slot), setup.GetWavePanValue(slot));
    }
    WaveTable();
    if (!m_zr3) GvScripts();

    m_ram = RoundUpEven(m_ram);
    m_song.m_ramTotal = m_ram;
    if (m_song.m_sizeLimit && m_ram > (m_zr3 ? kRamLimitZR3 : kRamLimit)) {
        if (m_status) *m_status = kStatusRamOverflow;
        throw kErrRejected;
    }

    for (int ch = 0; ch < kChannels; ++ch) {
        if (!setup.GetVolumePending(ch) || setup.GetChannelVolume(ch) == 0xFF) continue;
        HeadEvent();
        WriteChannelVolume(m_out, static_cast<uint8_t>(ch), setup.GetChannelVolume(ch));
    }

    bool tempoAtZero = false;
    bool timeSignatureAtZero = false;
    for (const CMidiItem* item : items) {
        if (item->m_tick != 0 || item->GetSkipMark() != 0) continue;
        const uint8_t* data = item->GetData();
        if (data[0] == 0xF0) {
            MakerSysEx message;
            uint32_t tempo = 0;
            if (ParseMakerSysEx(data, item->m_length, message) && message.form == kFormSong &&
                DecodeNativeTempo(message, tempo))
                tempoAtZero = true;
        } else if (item->m_length >= 2 && data[0] == 0xFF && data[1] == kMetaTimeSignature) {
            timeSignatureAtZero = true;
        }
    }
    if (!tempoAtZero) {
        HeadEvent();
        Require(WriteNativeTempoSysEx(m_out, kDefaultNativeTempo));
        m_haveNativeTempo = true;
        m_nativeTempo = kDefaultNativeTempo;
    }
    if (!timeSignatureAtZero) {
        HeadEvent();
        m_out.Write(kDefaultTimeSignature, sizeof kDefaultTimeSignature);
        m_timeNumerator = 4;
        m_timeDenominator = 2;
    }
}

void CToolSmfWriter::InfoItems()
{
    const CContentsInfo& info = m_song.m_contentsInfo;
    const CContentsText& texts = info.GetTexts();
    const uint8_t code = info.GetTextCodeType();

    // The texts, in the writer's order: GR and MI stand before CD and UD.
    const struct {
        int tag;
        const std::string& text;
    } textItems[] = {
        {kTagST, texts.GetTitle()},        {kTagSW, texts.GetComposer()},        {kTagWW, texts.GetLyricist()},
        {kTagAW, texts.GetArranger()},     {kTagAN, texts.GetArtist()},          {kTagVN, info.GetVendorName()},
        {kTagCN, info.GetCarrierName()},   {kTagCA, info.GetCategoryName()},     {kTagCR, info.GetCopyright()},
        {kTagGR, info.GetManagementGroup()}, {kTagMI, info.GetManagementInfo()}, {kTagCD, info.GetCreationDate()},
        {kTagUD, info.GetRevisionDate()},
    };
    CByteStream first;
    CByteStream second;
    for (const auto& item : textItems) {
        if (item.text.empty()) continue;
        first.Write(InfoTagText(item.tag), 2);
        Require(WriteInfoItem(first, item.text, code, true));
    }
    CByteStream& binary = code == kCodeTypeBinary ? first : second;
    const int mode = info.GetContentsTypeCode(m_song.m_chip);
    if (mode == 3 || mode == 5) {
        const uint8_t edit = info.GetEditStatus();
        AppendInfoItem(binary, "ES", &edit, 1);
    }
    const uint8_t dv = info.GetDvValue();
    if (dv == 0 || dv == 1) AppendInfoItem(binary, "DV", &dv, 1);
    if (code != kCodeTypeBinary) {
        const uint8_t lc[2] = {info.GetLcFirst(), info.GetLcSecond()};
        AppendInfoItem(second, "LC", lc, 2);
    }

    CByteStream blocks;
    if (first.GetSize() > 0) AppendInfoBlock(blocks, code, first.GetData(), static_cast<std::size_t>(first.GetSize()));
    if (second.GetSize() > 0)
        AppendInfoBlock(blocks, kCodeTypeBinary, second.GetData(), static_cast<std::size_t>(second.GetSize()));
    if (blocks.GetSize() == 0) return;
    HeadEvent();
    Require(sq::toolsmf::WriteMakerSysEx(m_out, kFormSong, kCmdSong, kSubInfoBlock, nullptr, 0, blocks.GetData(),
                            static_cast<std::size_t>(blocks.GetSize())));
}

void CToolSmfWriter::Voices()
{
    const CSetupData& setup = m_song.m_setupData;
    for (int slot = 0; slot < CSetupData::kVoices; ++slot) {
        const CVoiceItem* voice = setup.GetVoice(slot);
        if (!voice) continue;
        const unsigned bank = voice->GetBankMSB();
        if (bank != kUserMelodyBank && bank != kUserDrumBank) continue;
        const bool pcm = voice->GetKind() == 1;
        // A PCM voice needs a wave; the ZR-5 devices make the AL noise themselves.
        const bool noise = !m_zr3 && voice->IsAL() && voice->IsAlNoise();
        if (pcm && voice->GetWaveDataSize() == 0 && !voice->GetRomWave() && !noise) continue;
        // The preset voices of the user banks are never written.
        if ((bank == kUserMelodyBank && voice->GetBankLSB() == 10) || (bank == kUserDrumBank && voice->GetProgram() == 10))
            continue;
        HeadEvent();
        Require(m_zr3 ? WriteVoiceDefZR3(m_out, *voice) : WriteMakerSysEx(m_out, *voice));
        if (pcm) {
            m_ram += 14;
        } else {
            const int operators = voice->GetOperatorCount();
            m_ram += operators == 2 ? 16 : 30;
            for (int op = 1; op <= operators; ++op) m_waveTableUsed[voice->GetWaveSelect(op) % kWaveTableEntries] = true;
        }
    }
}

void CToolSmfWriter::VoiceWaves()
{
    const CSetupData& setup = m_song.m_setupData;
    for (unsigned id = 0; id < CCnvSong::kVoiceWaveBuffers; ++id) {
        const CVoiceItem* voice = setup.FindVoiceByWaveId(id);
        if (!voice) continue;
        const unsigned bank = voice->GetBankMSB();
        const uint32_t size = voice->GetWaveDataSize();
        if ((bank != kUserMelodyBank && bank != kUserDrumBank) || voice->GetKind() != 1 || voice->GetRomWave() ||
            size == 0)
            continue;
        const uint8_t* data = voice->GetWaveData();
        const std::size_t pieces = PieceCount(size, kVoiceWavePieceBytes);
        for (std::size_t i = 0; i < pieces; ++i) {
            const std::size_t offset = i * kVoiceWavePieceBytes;
            const std::size_t n = std::min<std::size_t>(kVoiceWavePieceBytes, size - offset);
            uint8_t flags = static_cast<uint8_t>(voice->GetWaveRecordFormat() & kWaveFormatMask);
            if (i + 1 < pieces) flags |= kMorePieces;
            HeadEvent();
            Require(WriteVoiceWaveSysEx(m_out, static_cast<uint8_t>(voice->GetWaveNo()), flags, data + offset, n));
        }
        m_ram += RoundUpEven(size);
    }
}

void CToolSmfWriter::StreamPcmWaves()
{
    const CSetupData& setup = m_song.m_setupData;
    for (int slot = 0; slot < kWaveSlotsWritten; ++slot) {
        const CWaveItem* wave = setup.GetWave(slot);
        if (!wave) continue;
        const uint32_t size = wave->GetDataSize();
        const std::size_t pieces = PieceCount(size, kWaveDataPieceBytes);
        for (std::size_t i = 0; i < pieces; ++i) {
            const std::size_t offset = i * kWaveDataPieceBytes;
            const std::size_t n = size ? std::min<std::size_t>(kWaveDataPieceBytes, size - offset) : 0;
            uint8_t flags = static_cast<uint8_t>((wave->IsStereo() ? kWaveStereo : 0) | (wave->GetFormat() & kWaveFormatMask));
            if (i + 1 < pieces) flags |= kMorePieces;
            HeadEvent();
            Require(WriteWaveDataSysEx(m_out, static_cast<uint8_t>(wave->GetWaveId()), flags, wave->GetSamplingRate(),
                                       n ? wave->GetData() + offset : nullptr, n));
        }
    }
}

void CToolSmfWriter::WaveTable()
{
    const CSetupData& setup = m_song.m_setupData;
    for (int index = 0; index < kWaveTableEntries; ++index) {
        const CNamedBlock* entry = setup.GetBasicWave(index);
        if (!m_waveTableUsed[index] || !entry || !entry->GetData() || entry->GetDataSize() == 0) continue;
        HeadEvent();
        Require(WriteWaveTableSysEx(m_out, static_cast<uint8_t>(index), entry->GetData(), entry->GetDataSize()));
        m_ram += kWaveTableRam;
    }
}

void CToolSmfWriter::GvScripts()
{
    const CCnvGvScriptSet& set = m_song.m_gvScriptSet;
    if (set.gvChannel != 0xFF && set.gvType == 1) {
        HeadEvent();
        WriteGvSetEvent(m_out, set.gvChannel, 1);
    }
    if (!set.extendData.empty()) {
        HeadEvent();
        Require(WriteGvExtendDataEvent(m_out, set.extendData.data(), set.extendData.size()));
    }
    for (const auto& [id, script] : set.scripts) {
        if (id < 0 || id >= CCnvGvScriptSet::kScripts) continue;
        HeadEvent();
        Require(WriteGvScriptEvent(m_out, static_cast<uint8_t>(id), reinterpret_cast<const uint8_t*>(script.data()),
                                   script.size()));
    }
}

// ---- the events --------------------------------------------------------------

void CToolSmfWriter::Delta(uint32_t tick)
{
    WriteVarLen(m_out, tick > m_lastTime ? tick - m_lastTime : 0);
    m_lastTime = std::max(m_lastTime, tick);
}

void CToolSmfWriter::EndNotes(uint32_t until, bool all)
{
    std::size_t ended = 0;
    for (; ended < m_sounding.size(); ++ended) {
        const SoundingNote& note = m_sounding[ended];
        if (!all && note.end > until) break;
        Delta(note.end);
        const uint8_t off[3] = {static_cast<uint8_t>(0x90 | note.channel), note.key, 0x00};
        m_out.Write(off, sizeof off);
    }
    m_sounding.erase(m_sounding.begin(), m_sounding.begin() + static_cast<std::ptrdiff_t>(ended));
}

void CToolSmfWriter::ClosePart(uint32_t tick)
{
    if (!m_openPart) return;
    Delta(tick);
    WriteCuePoint(m_out, CueTextOfMark(m_openPart, true));
    m_openPart = 0;
}

void CToolSmfWriter::Item(const CMidiItem& item)
{
    const uint32_t tick = item.m_tick;
    EndNotes(tick, false);

    const int mark = item.GetSkipMark();
    if (mark == kMarkStart) {
        Delta(tick);
        WriteCuePoint(m_out, kCueStart);
        return;
    }
    if (mark == kMarkStop) {
        ClosePart(tick);
        Delta(tick);
        WriteCuePoint(m_out, kCueStop);
        return;
    }
    if (mark >= 1 && mark <= 7) {
        ClosePart(tick);
        Delta(tick);
        WriteCuePoint(m_out, CueTextOfMark(static_cast<uint8_t>(mark), false));
        m_openPart = static_cast<uint8_t>(mark);
        return;
    }
    if (mark != 0) {
        ClosePart(tick);
        return;
    }
    if (item.m_length == 0) return;

    switch (item.GetByte(0) & 0xF0) {
    case 0x90:
        NoteOn(item);
        return;
    case 0xB0:
        Control(item);
        return;
    case 0xC0:
        if (item.m_length < 2) return;
        Delta(tick);
        m_out.Write(item.GetData(), 2);
        return;
    case 0xE0:
        if (item.m_length < 3) return;
        Delta(tick);
        m_out.Write(item.GetData(), 3);
        return;
    default:
        break;
    }
    if (item.GetByte(0) == 0xF0)
        SysEx(item);
    else if (item.GetByte(0) == 0xFF)
        Meta(item);
}

void CToolSmfWriter::NoteOn(const CMidiItem& item)
{
    if (item.m_length < 3 || m_sounding.size() >= kMaxSoundingNotes) return;
    const SoundingNote note{static_cast<uint8_t>(item.GetByte(0) & 0x0F), item.GetByte(1), item.GetEndTime()};
    const auto at = std::upper_bound(m_sounding.begin(), m_sounding.end(), note.end,
                                     [](uint32_t end, const SoundingNote& n) { return end < n.end; });
    m_sounding.insert(at, note);
    Delta(item.m_tick);
    m_out.Write(item.GetData(), 3);
}

void CToolSmfWriter::Control(const CMidiItem& item)
{
    if (item.m_length < 3) return;
    const uint8_t status = item.GetByte(0);
    const int ch = status & 0x0F;
    const uint8_t controller = item.GetByte(1);
    const uint8_t value = item.GetByte(2);
    switch (controller) {
    case kCtrlRpnMsb:
    case kCtrlRpnLsb:
        if (value == 0) {
            (controller == kCtrlRpnMsb ? m_rpnMsb : m_rpnLsb)[ch] = 0;
            if (m_rpnMsb[ch] == 0 && m_rpnLsb[ch] == 0) m_rpnZero[ch] = true;
        } else {
            m_rpnMsb[ch] = m_rpnLsb[ch] = kNoRpn;
            m_rpnZero[ch] = false;
        }
        return;
    case kCtrlNrpnLsb:
    case kCtrlNrpnMsb:
        m_rpnMsb[ch] = m_rpnLsb[ch] = kNoRpn;
        m_rpnZero[ch] = false;
        return;
    case kCtrlDataEntry: {
        // Only the bend range (RPN 0) travels, as a whole RPN sequence.
        if (!m_rpnZero[ch] || value > kMaxBendRange) return;
        Delta(item.m_tick);
        const uint8_t rpn[] = {status, kCtrlRpnMsb, 0x00, 0x00, status, kCtrlRpnLsb, 0x00, 0x00, status,
                               kCtrlDataEntry, value};
        m_out.Write(rpn, sizeof rpn);
        return;
    }
    case kCtrlDataEntryLsb:
    case kGvChannelController:
        return;
    default:
        Delta(item.m_tick);
        m_out.Write(item.GetData(), 3);
        return;
    }
}

void CToolSmfWriter::SysEx(const CMidiItem& item)
{
    MakerSysEx message;
    if (!ParseMakerSysEx(item.GetData(), item.m_length, message) || message.form != kFormSong) return;
    if (message.command == kCmdResource) {
        switch (message.sub) {
        case kSubMasterVolume:
            // The head has the first one.
            if (!m_masterVolumeSeen) {
                m_masterVolumeSeen = true;
                return;
            }
            break;
        case kSubSetting09:
        case kSubWaveSlot:
        case kSubSetting10:
            break;
        case kSubStreamPcmPair:
            // Only the ZR-3 devices pair stream-PCM waves.
            if (!m_zr3) return;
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
    m_out.Write(item.GetData(), message.eventSize);
}

void CToolSmfWriter::Meta(const CMidiItem& item)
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
    m_out.Write(item.GetData(), meta.eventSize);
}

} // namespace

int CCnvSong::WriteSmf(CByteStream& out, const CMidiItemList& events, const CMidiItemList& second, uint32_t* status)
{
    try {
        CByteStream image;
        CToolSmfWriter writer(*this, image, status);
        writer.Write(events, second);
        if (image.GetSize() > 0) out.Write(image.GetData(), static_cast<std::size_t>(image.GetSize()));
    } catch (int) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

} // namespace orva_cnv
