// The tool SMF reader of the song model: a tool SMF image (format 0 or 1,
// any number of tracks, running status on channel messages) into the event
// list, the contents information and the setup data's voices. Every length
// of the image is checked against the bytes left before it is used; a
// length that runs past the image fails the read.
#include "converters/orva_tunlet/orva_chunk.h"
#include "converters/orva_tunlet/orva_song_info.h"
#include "converters/orva_tunlet/song/cnv_song.h"
#include "converters/orva_tunlet/song/cnv_text_coder.h"
#include "converters/orva_tunlet/song/cnv_song_reader.h"
#include "core/chunks/wave_item.h"
#include "core/document/smf_track_heads.h"
#include "core/voices/voice_item.h"
#include "formats/tool_smf_image.h"
#include "formats/tool_smf_read_rules.h"
#include "formats/vlq.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <new>

namespace orva_cnv {

namespace {

using namespace sq::toolsmf;

constexpr uint8_t kNone = 0xFF;
constexpr int kChannels = 16;
constexpr int kDrumChannel = 9;

std::size_t Left(const uint8_t* cursor, const uint8_t* end)
{
    return cursor < end ? static_cast<std::size_t>(end - cursor) : 0;
}

// The song model numbers the song-information tags as the shared rules do.
static_assert(kTagST == 0 && kTagAN == 4 && kTagVN == 5 && kTagUD == 10 && kTagGR == 16 && kTagMI == 17 &&
              kTagES == 18 && kTagDV == 19 && kTagLC == 23);

int LookUpTag(const uint8_t* p)
{
    const char tag[3] = {static_cast<char>(p[0]), static_cast<char>(p[1]), 0};
    return FindInfoTag(tag);
}

// The stream-PCM wave slot a note of a user-drum channel plays: keys 0 to 12
// play slots 1 to 13, keys 92 to 110 slots 14 to 32; 0 for a drum note.
int StreamSlotOfKey(uint8_t key)
{
    if (key <= 12) return key + 1;
    if (key >= 92 && key <= 110) return key - 78;
    return 0;
}

// The stream-PCM slots are the wave ids of the shared rules.
static_assert(CCnvSong::kStreamWaveSlots == kStreamPcmWaveIds);

// The ZR-3 device's format byte of a stream-PCM wave kind (bits 0-1 of the
// wave data flags).
constexpr uint8_t kZR3WaveFormatByte[4] = {0x20, 0x00, 0x11, 0x01};

struct Track {
    const uint8_t* start = nullptr;
    const uint8_t* end = nullptr;
    const uint8_t* pos = nullptr;
    uint64_t time = 0;
    uint8_t running = 0;
    bool active = false;
    // The note-ons waiting for their note-off, oldest first, by channel and key.
    std::map<int, std::deque<CMidiItem*>> waiting;
};

struct Event {
    uint8_t status = 0;
    // The whole event as it stands in a track, the status byte included.
    const uint8_t* bytes = nullptr;
    std::size_t size = 0;
    // Channel messages are rebuilt here (running status leaves the status
    // byte out of the track).
    uint8_t channel[3] = {};
};

class CToolSmfReader {
public:
    CToolSmfReader(CCnvSong& song, const uint8_t* image, std::size_t size)
        : m_song(song), m_image(image), m_size(size), m_zr3(song.m_chip.generation == 3)
    {
        std::fill(std::begin(m_partner), std::end(m_partner), kNone);
        std::fill(std::begin(m_pan), std::end(m_pan), kNone);
    }

    // Throws an int when the image is refused.
    void Read();
    // The steps of the track heads' heap over both passes.
    uint64_t Work() const { return m_heads.Work(); }

private:
    enum class Pass { kScan, kMain };

    void OpenTracks();
    void StartTracks();
    void Walk(Pass pass);
    void Advance(Track& track);
    void NextEvent(Track& track, Event& event);

    void Scan(const Event& event, uint32_t tick);
    void Main(Track& track, const Event& event, uint32_t tick);
    void EndTrack(Track& track);

    CMidiItem* AddItem(uint32_t tick, const uint8_t* bytes, std::size_t size);
    CMidiItem* AddItem(uint32_t tick, std::initializer_list<uint8_t> bytes);
    void AddDefaults();

    void NoteOn(Track& track, const Event& event, uint32_t tick);
    void NoteOff(Track& track, const Event& event, uint32_t tick);
    void AssumeProgram(int channel, uint32_t tick);
    void Control(const Event& event, uint32_t tick);
    void Program(const Event& event, uint32_t tick);
    void SetBankItem(int channel, uint8_t bank, uint32_t tick);
    void Meta(const Event& event, uint32_t tick);
    void SysEx(const Event& event, uint32_t tick);
    void SongInfo(const MakerSysEx& message);
    void ReadInfoBlock(const MakerSysEx& message);
    void VoiceWave(const MakerSysEx& message);
    void MasterVolume(const MakerSysEx& message, uint32_t tick);
    void NativeTempo(const MakerSysEx& message, uint32_t tick);
    // ZR-3: the stream-PCM slots.
    void ScanStreamNote(const Event& event);
    void ScanStreamMessage(const Event& event);
    void StreamPair(const MakerSysEx& message, uint32_t tick);
    void StreamWave(const MakerSysEx& message);

    CCnvSong& m_song;
    const uint8_t* m_image;
    std::size_t m_size;
    const bool m_zr3;
    ImageHeader m_header;
    std::vector<Track> m_tracks;
    CSmfTrackHeads m_heads;

    // What the scan found.
    uint8_t m_gvChannel = kNone;
    bool m_tempoAtZero = false;
    bool m_timeSignatureAtZero = false;
    bool m_hasTickLength = false;
    uint32_t m_firstTickLength = 0;
    uint8_t m_scanBank[kChannels];

    // The main pass.
    uint8_t m_bank[kChannels];
    uint8_t m_bankLsb[kChannels];
    // The LSB the image selects, as it stands (m_bankLsb as the rules read it).
    uint8_t m_songLsb[kChannels];
    uint8_t m_program[kChannels];
    CMidiItem* m_bankItem[kChannels] = {};
    CMidiItem* m_lsbItem[kChannels] = {};
    // Whether the channel plays the user drum bank: from a program change of
    // that bank to the channel's next program change of another. A note
    // plays the voice its channel has when it starts, so the notes before a
    // channel's first drum set, and after it goes back to a melody voice,
    // are melody notes whatever their key.
    bool m_userDrum[kChannels] = {};
    bool m_bankSinceProgram[kChannels] = {};
    bool m_haveNativeTempo = false;
    uint32_t m_nativeTempo = 0;
    uint8_t m_timeNumerator = 0;
    uint8_t m_timeDenominator = 0;
    bool m_noteSeen = false;
    bool m_volumeRead = false;
    bool m_textsGiven = false;
    CContentsText m_listTexts;
    int m_voiceCounter = 0;

    // ZR-3, by stream-PCM slot: the notes sounding at the scan's point, the
    // partner slot and the pan value (0xFF none) as the scan leaves them,
    // and the wave pieces collected in the main pass with their rate.
    int m_sounding[CCnvSong::kStreamWaveSlots] = {};
    uint8_t m_partner[CCnvSong::kStreamWaveSlots];
    uint8_t m_pan[CCnvSong::kStreamWaveSlots];
    std::vector<uint8_t> m_wavePieces[CCnvSong::kStreamWaveSlots];
    uint16_t m_waveRate[CCnvSong::kStreamWaveSlots] = {};
    bool m_waveStarted[CCnvSong::kStreamWaveSlots] = {};
};

void CToolSmfReader::Read()
{
    if (!ReadImageHeader(m_image, m_size, m_header)) throw kErrRejected;
    OpenTracks();

    for (uint8_t& b : m_scanBank) b = kNone;
    Walk(Pass::kScan);

    for (int ch = 0; ch < kChannels; ++ch) {
        m_bank[ch] = kNone;
        m_bankLsb[ch] = kNone;
        m_songLsb[ch] = kNone;
        m_program[ch] = kNone;
    }
    AddDefaults();
    Walk(Pass::kMain);

    if (!m_textsGiven) m_song.m_contentsInfo.SetTexts(m_listTexts);
    m_song.m_division = m_header.division;
    m_song.m_tickLength = m_hasTickLength ? m_firstTickLength : CCnvSong::kNoTickLength;
}

void CToolSmfReader::OpenTracks()
{
    const uint8_t* cursor = m_image + kHeaderSize;
    const uint8_t* end = m_image + m_size;
    for (;;) {
        TrackChunk chunk;
        const ReadResult result = NextTrackChunk(cursor, end, chunk);
        if (result == ReadResult::kEnd) break;
        if (result == ReadResult::kMalformed) throw kErrRejected;
        Track track;
        track.start = chunk.data;
        track.end = chunk.data + chunk.size;
        m_tracks.push_back(std::move(track));
    }
}

void CToolSmfReader::StartTracks()
{
    for (Track& track : m_tracks) {
        track.pos = track.start;
        track.time = 0;
        track.running = 0;
        track.active = true;
        track.waiting.clear();
        Advance(track);
    }
}

void CToolSmfReader::Advance(Track& track)
{
    if (track.pos >= track.end) {
        track.active = false;
        return;
    }
    uint32_t delta = 0;
    if (!ReadVlq(track.pos, track.end, delta)) throw kErrRejected;
    track.time += delta;
    // Every time of the song must stay writable as one delta from tick 0.
    if (track.time > kVlqMaxValue) throw kErrRejected;
}

void CToolSmfReader::NextEvent(Track& track, Event& event)
{
    if (track.pos >= track.end) throw kErrRejected;
    const uint8_t* start = track.pos;
    uint8_t status = *track.pos;
    if (status < 0x80) {
        if (!track.running) throw kErrRejected;
        status = track.running;
    } else {
        ++track.pos;
    }
    event.status = status;
    if (status < 0xF0) {
        track.running = status;
        const std::size_t count = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        if (count > Left(track.pos, track.end)) throw kErrRejected;
        event.channel[0] = status;
        for (std::size_t i = 0; i < count; ++i) event.channel[1 + i] = *track.pos++;
        event.bytes = event.channel;
        event.size = count + 1;
        return;
    }
    uint32_t length = 0;
    if (status == 0xFF) {
        if (Left(track.pos, track.end) < 1) throw kErrRejected;
        ++track.pos; // the type
    } else if (status != 0xF0 && status != 0xF7) {
        throw kErrRejected;
    }
    if (!ReadVlq(track.pos, track.end, length) || length > Left(track.pos, track.end)) throw kErrRejected;
    track.pos += length;
    event.bytes = start;
    event.size = static_cast<std::size_t>(track.pos - start);
}

void CToolSmfReader::Walk(Pass pass)
{
    StartTracks();
    // The tracks' heads wait in a heap by their next tick, and at one tick
    // by the track's place in the image: at each tick every track gives all
    // its events of that tick, the tracks in image order, for a cost of log
    // tracks an event however many tracks the image holds.
    m_heads.Clear();
    m_heads.Reserve(m_tracks.size());
    for (std::size_t t = 0; t < m_tracks.size(); ++t)
        if (m_tracks[t].active) m_heads.Add(m_tracks[t].time, t);
    m_heads.Arrange();
    Event event;
    while (!m_heads.Empty()) {
        Track& track = m_tracks[m_heads.TopTrack()];
        const uint64_t now = m_heads.TopTick();
        const uint32_t tick = static_cast<uint32_t>(now);
        while (track.active && track.time == now) {
            NextEvent(track, event);
            const bool endOfTrack = event.status == 0xFF && event.bytes[1] == kMetaEndOfTrack;
            if (pass == Pass::kScan)
                Scan(event, tick);
            else
                Main(track, event, tick);
            if (endOfTrack) {
                track.active = false;
            } else {
                Advance(track);
            }
            if (!track.active && pass == Pass::kMain) EndTrack(track);
        }
        if (track.active)
            m_heads.MoveTop(track.time);
        else
            m_heads.Pop();
    }
}

// ---- the scan ----------------------------------------------------------------

void CToolSmfReader::Scan(const Event& event, uint32_t tick)
{
    const uint8_t status = event.status;
    const int ch = status & 0x0F;
    switch (status & 0xF0) {
    case 0xB0:
        if (event.channel[1] == 0) {
            uint8_t bank = event.channel[2];
            if (bank == 0x7A) bank = kUserMelodyBank;
            if (bank == 0x7B) bank = kUserDrumBank;
            if (ch == kDrumChannel && bank != kUserMelodyBank && bank != kUserDrumBank) bank = kUserDrumBank;
            m_scanBank[ch] = bank;
        }
        return;
    case 0x80:
    case 0x90:
        if (m_zr3) ScanStreamNote(event);
        return;
    default:
        break;
    }
    if (status == 0xFF) {
        MetaEvent meta;
        if (!ParseMetaEvent(event.bytes, event.size, meta)) return;
        uint32_t value = 0;
        if (meta.type == kMetaTickLength && DecodeTickLength(meta, value)) {
            if (!m_hasTickLength) {
                m_hasTickLength = true;
                m_firstTickLength = value;
            }
        } else if (meta.type == kMetaTimeSignature && tick == 0) {
            m_timeSignatureAtZero = true;
        } else if (meta.type == kMetaSequencer) {
            const SequencerEvent seq = ClassifySequencerEvent(meta);
            if (seq.kind == SequencerKind::kGvSet && seq.value2 == 1 && seq.value1 < kChannels)
                m_gvChannel = seq.value1;
        }
    } else if (status == 0xF0) {
        if (m_zr3) ScanStreamMessage(event);
        MakerSysEx message;
        uint32_t tempo = 0;
        if (tick == 0 && ParseMakerSysEx(event.bytes, event.size, message) && message.form == kFormSong &&
            DecodeNativeTempo(message, tempo))
            m_tempoAtZero = true;
    }
}

void CToolSmfReader::ScanStreamNote(const Event& event)
{
    const int ch = event.status & 0x0F;
    if (m_scanBank[ch] != kUserDrumBank || ch == m_gvChannel) return;
    const int slot = StreamSlotOfKey(event.channel[1]);
    if (!slot) return;
    // A note-on of velocity 0 ends a note like a note-off; a note-off with
    // no note sounding leaves the count at 0.
    if ((event.status & 0xF0) == 0x90 && event.channel[2] != 0)
        ++m_sounding[slot];
    else if (m_sounding[slot] > 0)
        --m_sounding[slot];
}

void CToolSmfReader::ScanStreamMessage(const Event& event)
{
    MakerSysEx message;
    if (!ParseMakerSysEx(event.bytes, event.size, message)) return;
    // A pair message of any flag but 0 parts the two slots.
    ScanStreamPcmSlots(message, m_sounding, m_partner, m_pan, true);
}

// ---- the main pass -----------------------------------------------------------

CMidiItem* CToolSmfReader::AddItem(uint32_t tick, const uint8_t* bytes, std::size_t size)
{
    if (size > UINT32_MAX) throw kErrRejected;
    auto item = std::make_unique<CMidiItem>(tick, static_cast<uint32_t>(size), bytes, tick, 0);
    m_song.mMidiList.AddItem(item.get());
    return item.release();
}

CMidiItem* CToolSmfReader::AddItem(uint32_t tick, std::initializer_list<uint8_t> bytes)
{
    return AddItem(tick, bytes.begin(), bytes.size());
}

void CToolSmfReader::AddDefaults()
{
    if (!m_tempoAtZero) {
        CByteStream tempo;
        WriteNativeTempoSysEx(tempo, kDefaultNativeTempo);
        AddItem(0, tempo.GetData(), static_cast<std::size_t>(tempo.GetSize()));
        m_haveNativeTempo = true;
        m_nativeTempo = kDefaultNativeTempo;
    }
    if (!m_timeSignatureAtZero) {
        AddItem(0, kDefaultTimeSignature, sizeof kDefaultTimeSignature);
        m_timeNumerator = 4;
        m_timeDenominator = 2;
    }
}

void CToolSmfReader::Main(Track& track, const Event& event, uint32_t tick)
{
    switch (event.status & 0xF0) {
    case 0x80:
        NoteOff(track, event, tick);
        return;
    case 0x90:
        if (event.channel[2] == 0)
            NoteOff(track, event, tick);
        else
            NoteOn(track, event, tick);
        return;
    case 0xA0:
    case 0xD0:
    case 0xE0:
        AddItem(tick, event.bytes, event.size);
        return;
    case 0xB0:
        Control(event, tick);
        return;
    case 0xC0:
        Program(event, tick);
        return;
    default:
        break;
    }
    if (event.status == 0xFF)
        Meta(event, tick);
    else if (event.status == 0xF0)
        SysEx(event, tick);
}

void CToolSmfReader::EndTrack(Track& track)
{
    const uint32_t tick = static_cast<uint32_t>(track.time);
    for (auto& entry : track.waiting)
        for (CMidiItem* item : entry.second) item->SetEndTime(tick);
    track.waiting.clear();
}

void CToolSmfReader::NoteOn(Track& track, const Event& event, uint32_t tick)
{
    const int ch = event.status & 0x0F;
    const uint8_t key = event.channel[1];
    m_noteSeen = true;
    if (m_userDrum[ch]) {
        // Keys above 110 sound nothing; the stream-PCM keys have no place in
        // what the library writes.
        if (key > 110 || key <= 12 || key >= 92) return;
    }
    if (m_program[ch] == kNone) AssumeProgram(ch, tick);
    CMidiItem* item = AddItem(tick, event.bytes, event.size);
    track.waiting[ch * 256 + key].push_back(item);
}

void CToolSmfReader::NoteOff(Track& track, const Event& event, uint32_t tick)
{
    const int ch = event.status & 0x0F;
    const auto found = track.waiting.find(ch * 256 + event.channel[1]);
    if (found == track.waiting.end() || found->second.empty()) return;
    found->second.front()->SetEndTime(tick);
    found->second.pop_front();
}

void CToolSmfReader::SetBankItem(int ch, uint8_t bank, uint32_t tick)
{
    if (m_bankItem[ch])
        m_bankItem[ch]->GetData()[2] = bank;
    else
        m_bankItem[ch] = AddItem(tick, {static_cast<uint8_t>(0xB0 | ch), 0x00, bank});
    m_bank[ch] = bank;
    m_song.m_setupData.SetChannelBankMSB(ch, bank);
}

void CToolSmfReader::AssumeProgram(int ch, uint32_t tick)
{
    if (ch == kDrumChannel) {
        SetBankItem(ch, kUserDrumBank, tick);
    } else if (m_bank[ch] != 0) {
        m_bank[ch] = 0;
        if (m_bankItem[ch]) m_bankItem[ch]->GetData()[2] = 0;
        m_song.m_setupData.SetChannelBankMSB(ch, 0);
    }
    AddItem(tick, {static_cast<uint8_t>(0xC0 | ch), 0x00});
    m_program[ch] = 0;
    m_bankSinceProgram[ch] = false;
    m_song.m_setupData.SetChannelProgram(ch, 0);
}

void CToolSmfReader::Control(const Event& event, uint32_t tick)
{
    const int ch = event.status & 0x0F;
    const uint8_t controller = event.channel[1];
    const uint8_t value = event.channel[2];
    switch (controller) {
    case 0: {
        uint8_t bank = value;
        if (bank == 0x7A) bank = kUserMelodyBank;
        if (bank == 0x7B) bank = kUserDrumBank;
        if (ch == kDrumChannel) {
            if (bank != kUserMelodyBank && bank != kUserDrumBank) bank = kUserDrumBank;
        } else if (bank != 0 && bank != kUserMelodyBank && bank != kUserDrumBank) {
            bank = 0;
        }
        m_bankItem[ch] = AddItem(tick, {event.status, 0x00, bank});
        m_bank[ch] = bank;
        m_bankSinceProgram[ch] = true;
        m_song.m_setupData.SetChannelBankMSB(ch, bank);
        return;
    }
    case 32:
        m_lsbItem[ch] = AddItem(tick, event.bytes, event.size);
        m_bankLsb[ch] = value;
        m_songLsb[ch] = value;
        m_song.m_setupData.SetChannelBankLSB(ch, value);
        return;
    case 7:
        m_song.m_setupData.SetChannelVolume(ch, value);
        break;
    case kGvChannelController:
        if (value != 0) return;
        break;
    default:
        break;
    }
    AddItem(tick, event.bytes, event.size);
}

void CToolSmfReader::Program(const Event& event, uint32_t tick)
{
    const int ch = event.status & 0x0F;
    uint8_t program = event.channel[1];
    const uint8_t bank = m_bank[ch];
    if (!m_zr3 && !m_bankSinceProgram[ch] && (bank == 0 || bank == kUserMelodyBank || bank == kUserDrumBank))
        m_bankItem[ch] = AddItem(tick, {static_cast<uint8_t>(0xB0 | ch), 0x00, bank});
    m_bankSinceProgram[ch] = false;
    const CCnvSong::SongVoice song{bank, m_songLsb[ch], program};

    if (bank == kUserDrumBank) {
        if (program > 9) program = 2;
    } else if (bank == kUserMelodyBank && m_bankLsb[ch] == 10) {
        if (m_lsbItem[ch]) m_lsbItem[ch]->GetData()[2] = 1;
        m_bankLsb[ch] = 1;
    }
    if (ch == kDrumChannel && (bank == 0 || bank == kNone)) SetBankItem(ch, kUserDrumBank, tick);
    m_userDrum[ch] = m_bank[ch] == kUserDrumBank && ch != m_gvChannel;

    m_song.m_songVoices[AddItem(tick, {event.status, program})] = song;
    m_program[ch] = program;
    m_song.m_setupData.SetChannelProgram(ch, program);
}

void CToolSmfReader::Meta(const Event& event, uint32_t tick)
{
    MetaEvent meta;
    if (!ParseMetaEvent(event.bytes, event.size, meta)) throw kErrRejected;
    const std::string_view text(reinterpret_cast<const char*>(meta.data), meta.size);
    switch (meta.type) {
    case kMetaText:
        if (TakeLyricHeader(m_song.m_contentsInfo, text)) m_textsGiven = true;
        return;
    case kMetaCopyright:
        TakeCopyright(m_song.m_contentsInfo, text);
        return;
    case kMetaMarker:
        AddItem(tick, event.bytes, event.size);
        return;
    case kMetaEndOfTrack:
        AddItem(tick, event.bytes, event.size);
        return;
    case kMetaTickLength: {
        uint32_t value = 0;
        if (DecodeTickLength(meta, value)) AddItem(tick, event.bytes, event.size);
        return;
    }
    case kMetaTimeSignature:
        if (TakeTimeSignature(meta, m_timeNumerator, m_timeDenominator)) AddItem(tick, event.bytes, event.size);
        return;
    case kMetaKeySignature:
        if (IsValidKeySignature(meta)) AddItem(tick, event.bytes, event.size);
        return;
    case kMetaSequencer: {
        if (meta.size >= 1 && meta.data[0] != kMakerId) {
            AddItem(tick, event.bytes, event.size);
            return;
        }
        // The maker's own: only chords stay; the GV-Script set and the
        // rehearsal marks leave no trace here.
        if (meta.size >= 7 && meta.data[1] == 0x7B && meta.data[2] == 0x01 && IsValidChord(meta.data + 3))
            AddItem(tick, event.bytes, event.size);
        return;
    }
    default:
        return;
    }
}

void CToolSmfReader::SysEx(const Event& event, uint32_t tick)
{
    MakerSysEx message;
    if (!ParseMakerSysEx(event.bytes, event.size, message)) return;
    // The message after F0 and its length field, and that length (checked
    // against the event by the parse above).
    const uint8_t* data = event.bytes + 1;
    uint32_t length = 0;
    if (!ReadVlq(data, event.bytes + event.size, length)) throw kErrRejected;

    if (message.form == kFormZr5Voice) {
        if (message.command == kCmdResource && message.sub == kSubVoiceDef)
            m_song.ReadMakerSysEx(data, length, m_voiceCounter, nullptr);
        return;
    }
    if (message.form != kFormSong) return;
    if (message.command == kCmdSong) {
        switch (message.sub) {
        case kSubSongInfo: SongInfo(message); break;
        case kSubInfoBlock: ReadInfoBlock(message); break;
        case kSubTunletInfo:
            if (!TakeTunletInfo(m_song.m_contentsInfo, message)) throw kErrNoMemory;
            break;
        case kSubNativeTempo: NativeTempo(message, tick); break;
        default: break; // the channel setup and the rest leave no trace
        }
        return;
    }
    if (message.command != kCmdResource) return;
    switch (message.sub) {
    case kSubMasterVolume:
        MasterVolume(message, tick);
        break;
    case kSubVoiceDef:
        m_song.ReadVoiceDefZR3(data, length, m_voiceCounter, nullptr);
        break;
    case kSubVoiceWave:
        VoiceWave(message);
        break;
    case kSubSetting10:
        if (message.bodySize >= 1 && message.body[0] <= 15) AddItem(tick, event.bytes, event.size);
        break;
    case 0x20:
        AddItem(tick, event.bytes, event.size);
        break;
    case kSubStreamPcmPair:
        if (m_zr3) StreamPair(message, tick);
        break;
    case kSubWaveData:
        if (m_zr3) StreamWave(message);
        break;
    default:
        break; // stream-PCM settings, the wave table (and the ZR-5 build's waves): stepped over
    }
}

void CToolSmfReader::StreamPair(const MakerSysEx& message, uint32_t tick)
{
    uint8_t bytes[11];
    if (!RebuildStreamPcmPair(message, bytes)) return;
    auto item = std::make_unique<CMidiItem>(tick, static_cast<uint32_t>(sizeof bytes), bytes, tick, 0);
    m_song.m_secondList.AddItem(item.get());
    item.release();
}

void CToolSmfReader::StreamWave(const MakerSysEx& message)
{
    WavePiece piece;
    if (!DecodeWaveData(message, piece) || !IsStreamPcmWaveId(piece.id)) return;
    const uint8_t slot = piece.id;
    std::vector<uint8_t>& wave = m_wavePieces[slot];
    if (!m_waveStarted[slot]) {
        m_waveStarted[slot] = true;
        m_waveRate[slot] = piece.rate;
    }
    wave.insert(wave.end(), piece.data.begin(), piece.data.end());
    if (piece.flags & kMorePieces) return;

    const uint16_t rate = m_waveRate[slot];
    const uint8_t kind = piece.flags & kWaveFormatMask;
    std::vector<uint8_t>& block = m_song.m_waveBlocks[slot];
    block.clear();
    block.reserve(wave.size() + 3);
    block.push_back(kZR3WaveFormatByte[kind]);
    block.push_back(static_cast<uint8_t>(rate >> 8));
    block.push_back(static_cast<uint8_t>(rate & 0xFF));
    block.insert(block.end(), wave.begin(), wave.end());

    auto item = std::make_unique<CWaveItem>();
    item->SetWaveId(slot);
    item->SetSamplingRate(rate);
    item->SetFormat(kind);
    item->SetStereo(piece.flags & kWaveStereo);
    item->SetData(wave.data(), static_cast<uint32_t>(wave.size()));
    // A pair of neighbouring slots panned hard left and right plays as one
    // stereo wave.
    const uint8_t partner = m_partner[slot];
    if (IsStreamPcmWaveId(partner) && m_partner[partner] == slot &&
        ((m_pan[slot] == 0 && m_pan[partner] == 127) || (m_pan[slot] == 127 && m_pan[partner] == 0)))
        item->SetPairSlot(partner);
    CSetupData& setup = m_song.m_setupData;
    if (setup.IsOwner()) delete setup.GetWave(slot);
    setup.SetWave(slot, item.release());

    wave.clear();
    wave.shrink_to_fit();
    m_waveStarted[slot] = false;
}

void CToolSmfReader::MasterVolume(const MakerSysEx& message, uint32_t tick)
{
    if (message.bodySize < 1) return;
    const uint8_t volume = message.body[0];
    if (!m_volumeRead || !m_noteSeen) {
        if (volume > 127) throw kErrRejected;
        m_song.m_setupData.SetMasterVolume(volume);
        m_volumeRead = true;
    }
    // A value above 127 later in the song is not checked, but it is no
    // volume either: it stays out of the events, where writing it would
    // give an image that no reader takes back.
    if (volume > 127) return;
    AddItem(tick, {0xF0, 0x07, kMakerId, kDeviceId, kFormSong, kCmdResource, kSubMasterVolume, volume, 0xF7});
}

void CToolSmfReader::NativeTempo(const MakerSysEx& message, uint32_t tick)
{
    uint32_t tempo = 0;
    if (!DecodeNativeTempo(message, tempo)) return;
    if (m_haveNativeTempo && tempo == m_nativeTempo) return;
    CByteStream bytes;
    if (!WriteNativeTempoSysEx(bytes, tempo)) return;
    AddItem(tick, bytes.GetData(), static_cast<std::size_t>(bytes.GetSize()));
    m_haveNativeTempo = true;
    m_nativeTempo = tempo;
}

void CToolSmfReader::SongInfo(const MakerSysEx& message)
{
    SongInfoBytes info;
    std::vector<uint8_t> list;
    if (!DecodeSongInfo(message, info, &list)) return;
    CContentsInfo& contents = m_song.m_contentsInfo;
    contents.SetContentsClass(info.contentsClass);
    contents.SetContentsType(info.contentsType);
    contents.SetCodeType(info.codeType);
    contents.SetCopyStatus(info.copyStatus);
    contents.SetCopyCount(info.copyCount);
    m_song.m_infoFound = 1;
    if (m_textsGiven) return;

    // A list of "TG:value," fields after the five bytes.
    m_song.m_textCode = info.codeType;
    const uint8_t* p = list.data();
    const uint8_t* end = p + list.size();
    std::string text;
    while (Left(p, end) >= 2) {
        const int tag = LookUpTag(p);
        p += 2;
        if (p == end) break;
        ++p; // the colon
        if (!m_song.ReadListEntry(p, end, text, CCnvSong::kDefaultTextLimit, true)) continue;
        if (IsTextBlockTag(tag))
            SetBlockText(m_listTexts, tag, text);
        else
            SetRecordText(contents, tag, text);
    }
}

void CToolSmfReader::ReadInfoBlock(const MakerSysEx& message)
{
    InfoBlockRules rules;
    rules.firstCode = [this](uint8_t code) { m_song.m_textCode = code; };
    rules.readText = [this](const uint8_t*& p, const uint8_t* end, int, std::string& text) {
        return m_song.ReadCodedItem(p, end, text, CCnvSong::kDefaultTextLimit, true) != 0;
    };
    rules.languageFromOneByte = true;
    ReadInfoBlocks(message, m_song.m_contentsInfo, m_textsGiven, rules);
}

void CToolSmfReader::VoiceWave(const MakerSysEx& message)
{
    WavePiece piece;
    if (!DecodeVoiceWave(message, piece)) return;
    if (piece.id >= CCnvSong::kVoiceWaveBuffers) return;
    CollectVoiceWavePiece(m_song.m_setupData, m_song.m_voiceWaves[piece.id], piece);
}

} // namespace

int ReadToolSmfImage(CCnvSong& song, const uint8_t* image, std::size_t size, uint64_t* work)
{
    if (!image || size == 0) return 0;
    try {
        CToolSmfReader reader(song, image, size);
        reader.Read();
        if (work) *work = reader.Work();
    } catch (int) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int CCnvSong::ReadSmf(CByteStream& image)
{
    const uint8_t* data = image.GetData();
    const int remaining = image.GetRemaining();
    if (!data || remaining <= 0) return 0;
    return ReadToolSmfImage(*this, data + image.GetPosition(), static_cast<std::size_t>(remaining), nullptr);
}

} // namespace orva_cnv
