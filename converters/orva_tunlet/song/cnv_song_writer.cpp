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
#include "core/chunks/named_block.h"
#include "core/voices/voice_item.h"
#include "core/chunks/wave_item.h"
#include "formats/tool_smf_event_writer.h"
#include "formats/tool_smf_image.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <string>

namespace orva_cnv {

namespace {

using namespace sq::toolsmf;

constexpr int kChannels = 16;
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

// The song model's writer: the head from the song's records, and the event
// pass of the shared writer, where only the bend range of the RPN controllers
// travels.
class CToolSmfWriter : private CToolSmfEventWriter {
public:
    CToolSmfWriter(CCnvSong& song, CByteStream& out, uint32_t* status)
        : CToolSmfEventWriter(out, kErrRejected, {true, song.m_chip.generation == 3}), m_song(song),
          m_status(status), m_zr3(song.m_chip.generation == 3)
    {
        std::fill(std::begin(m_rpnMsb), std::end(m_rpnMsb), kNoRpn);
        std::fill(std::begin(m_rpnLsb), std::end(m_rpnLsb), kNoRpn);
    }

    // Throws an int when the image cannot be written.
    void Write(const CMidiItemList& events, const CMidiItemList& second);

private:
    void Head(const std::vector<CMidiItem*>& items);
    void InfoItems();
    void Voices();
    void VoiceWaves();
    void StreamPcmWaves();
    void GvScripts();

    void Control(const CMidiItem& item) override;

    CCnvSong& m_song;
    uint32_t* m_status;
    const bool m_zr3;

    uint8_t m_rpnMsb[kChannels];
    uint8_t m_rpnLsb[kChannels];
    bool m_rpnZero[kChannels] = {};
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
    Begin(m_song.m_setupData.GetTimebase());
    Head(items);
    for (const CMidiItem* item : items) Item(*item);
    Finish();
}

// ---- the head ----------------------------------------------------------------

void CToolSmfWriter::Head(const std::vector<CMidiItem*>& items)
{
    const CContentsInfo& info = m_song.m_contentsInfo;
    CSetupData& setup = m_song.m_setupData;

    HeadTickLength(m_song.m_tickLength);

    const uint8_t songInfo[kSongInfoBytes] = {info.GetContentsClass(), info.GetContentsType(), 1,
                                              info.GetCopyStatus(), info.GetCopyCount()};
    HeadSongRecord(kSubSongInfo, songInfo, sizeof songInfo);

    uint8_t channelStatus[kChannelCount];
    for (int ch = 0; ch < kChannelCount; ++ch) channelStatus[ch] = setup.GetChannelStatus(ch);
    HeadSongRecord(kSubChannelSetup, channelStatus, sizeof channelStatus);

    InfoItems();
    HeadTunletInfo(info.GetTunletInfo());

    HeadEvent();
    WriteMasterVolumeSysEx(Out(), setup.GetMasterVolume());

    // The ZR-3 devices have no GV channel.
    if (!m_zr3 && setup.GetGVChannel() != 0xFF) {
        HeadEvent();
        WriteGvChannelMark(Out(), setup.GetGVChannel() & 0x0F);
    }

    Voices();
    VoiceWaves();
    StreamPcmWaves();
    HeadEvent();
    WriteStreamPcmReserveSysEx(Out(), 0);
    HeadWaveSlots(setup);
    m_ram += kWaveTableRam * static_cast<uint32_t>(HeadWaveTable(setup, m_waveTableUsed));
    if (!m_zr3) GvScripts();

    m_ram = RoundUpEven(m_ram);
    m_song.m_ramTotal = m_ram;
    if (m_song.m_sizeLimit && m_ram > (m_zr3 ? kRamLimitZR3 : kRamLimit)) {
        if (m_status) *m_status = kStatusRamOverflow;
        throw kErrRejected;
    }

    HeadChannelVolumes(setup);
    HeadDefaults(items);
}

void CToolSmfWriter::InfoItems()
{
    const CContentsInfo& info = m_song.m_contentsInfo;
    const CContentsText& texts = info.GetTexts();

    // The texts, in the writer's order: GR and MI stand before CD and UD.
    const InfoTextItem textItems[] = {
        {InfoTagText(kTagST), texts.GetTitle()},        {InfoTagText(kTagSW), texts.GetComposer()},
        {InfoTagText(kTagWW), texts.GetLyricist()},     {InfoTagText(kTagAW), texts.GetArranger()},
        {InfoTagText(kTagAN), texts.GetArtist()},       {InfoTagText(kTagVN), info.GetVendorName()},
        {InfoTagText(kTagCN), info.GetCarrierName()},   {InfoTagText(kTagCA), info.GetCategoryName()},
        {InfoTagText(kTagCR), info.GetCopyright()},     {InfoTagText(kTagGR), info.GetManagementGroup()},
        {InfoTagText(kTagMI), info.GetManagementInfo()}, {InfoTagText(kTagCD), info.GetCreationDate()},
        {InfoTagText(kTagUD), info.GetRevisionDate()},
    };
    const int mode = info.GetContentsTypeCode(m_song.m_chip);
    HeadInfoBlock(textItems, std::size(textItems), info, mode == 3 || mode == 5, true, WriteInfoItem);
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
        Require(m_zr3 ? WriteVoiceDefZR3(Out(), *voice) : WriteMakerSysEx(Out(), *voice));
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
        HeadVoiceWave(*voice, static_cast<uint8_t>(voice->GetWaveNo()));
        m_ram += RoundUpEven(size);
    }
}

void CToolSmfWriter::StreamPcmWaves()
{
    const CSetupData& setup = m_song.m_setupData;
    for (int slot = 0; slot < kWaveSlotsWritten; ++slot) {
        const CWaveItem* wave = setup.GetWave(slot);
        if (!wave) continue;
        HeadStreamPcmWave(*wave, static_cast<uint8_t>(wave->GetWaveId()));
    }
}

void CToolSmfWriter::GvScripts()
{
    const CCnvGvScriptSet& set = m_song.m_gvScriptSet;
    if (set.gvChannel != 0xFF && set.gvType == 1) {
        HeadEvent();
        WriteGvSetEvent(Out(), set.gvChannel, 1);
    }
    if (!set.extendData.empty()) {
        HeadEvent();
        Require(WriteGvExtendDataEvent(Out(), set.extendData.data(), set.extendData.size()));
    }
    for (const auto& [id, script] : set.scripts) {
        if (id < 0 || id >= CCnvGvScriptSet::kScripts) continue;
        HeadEvent();
        Require(WriteGvScriptEvent(Out(), static_cast<uint8_t>(id), reinterpret_cast<const uint8_t*>(script.data()),
                                   script.size()));
    }
}

// ---- the events --------------------------------------------------------------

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
        Out().Write(rpn, sizeof rpn);
        return;
    }
    case kCtrlDataEntryLsb:
    case kGvChannelController:
        return;
    default:
        Delta(item.m_tick);
        Out().Write(item.GetData(), 3);
        return;
    }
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
