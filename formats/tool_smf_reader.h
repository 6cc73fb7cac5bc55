#pragma once
// The tool SMF reader of CToolSmfCodec (formats/tool_smf_reader.cpp): its
// two passes over the image's events (a pre-scan, then the main pass that
// makes the items), and the end that completes the song.
#include "core/services/app_services.h"
#include "core/document/contents_info.h"
#include "core/chunks/midi_item.h"
#include "formats/ansi_text_cut.h"
#include "formats/smf_event_merge.h"
#include "formats/text_code_converter.h"
#include "formats/tool_smf_codec.h"
#include "formats/tool_smf_image.h"
#include "formats/tool_smf_read_rules.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <vector>

namespace sq::toolsmf::reader {
constexpr uint8_t kNone = 0xFF;
constexpr int kChannels = 16;
constexpr int kStreamSlots = 50;         // wave slots a stream-PCM key names, 1..49
constexpr int kPartKinds = 8;            // part mark kinds 1..7

constexpr int kDrumChannel = 9;
constexpr std::size_t kDefaultTextMax = 255;
constexpr std::size_t kDateMaxMode1 = 8;
constexpr unsigned kMinPcmRate = 1500;
constexpr unsigned kMaxPcmRate = 48000;

// Framing the reader cannot follow: the read fails with 0 and the result
// word untouched.
struct FramingFailure {};
// A failure with a code for the result word.
struct CodedFailure {
    uint32_t code;
};

inline bool IsMode1Or6(int mode)
{
    return mode == 1 || mode == 6;
}

// Keys 0..12 play stream-PCM wave slots 1..13 and keys 92..110 slots 14..32
// on a user-drum channel; 0 for a drum note.
inline int StreamSlotOfKey(uint8_t key)
{
    if (key <= 12) return key + 1;
    if (key >= 92 && key <= 110) return key - 78;
    return 0;
}

inline void CutAnsi(std::string& text, std::size_t limit)
{
    text.resize(CutAnsiText(text, limit).size());
}

// The bytes of a text in the code type into the ANSI code page, converted
// whole and cut to `maximum` bytes on a character boundary; an empty result
// when the conversion fails.
inline std::string DecodeText(std::string bytes, uint8_t codeType, std::size_t maximum, bool convert)
{
    if (!convert || (codeType != kCodeTypeUtf8 && codeType != kCodeTypeUtf16)) {
        CutAnsi(bytes, maximum);
        return bytes;
    }
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX) || maximum == 0) return {};
    const int capacity = static_cast<int>(std::min<std::size_t>(maximum, INT_MAX));
    std::string out(static_cast<std::size_t>(capacity), '\0');
    const CTextCodeConverter converter;
    const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
    auto* dest = reinterpret_cast<uint8_t*>(out.data());
    const int n = static_cast<int>(bytes.size());
    const int written = codeType == kCodeTypeUtf8 ? converter.Utf8ToAnsi(in, n, dest, capacity, capacity)
                                                  : converter.Utf16ToAnsi(in, n, dest, capacity, capacity);
    if (written <= 0) return {};
    out.resize(static_cast<std::size_t>(written));
    return out;
}

// A maker message from the bytes after F0 and its length (`length` of them).
inline bool MakerFromMessage(const uint8_t* message, uint32_t length, MakerSysEx& out)
{
    if (!message || length < 5 || message[0] != kMakerId || message[1] != kDeviceId) return false;
    out.form = message[2];
    out.command = message[3];
    out.sub = message[4];
    out.body = message + 5;
    const void* f7 = std::memchr(out.body, 0xF7, length - 5);
    out.bodySize = static_cast<std::size_t>((f7 ? static_cast<const uint8_t*>(f7) : message + length) - out.body);
    out.eventSize = length;
    return true;
}

constexpr int kTagCD = 9;

} // namespace sq::toolsmf::reader

class CToolSmfCodec::Reader {
    friend class CToolSmfCodec;
    static constexpr uint8_t kNone = sq::toolsmf::reader::kNone;
    static constexpr int kChannels = sq::toolsmf::reader::kChannels;
    static constexpr int kStreamSlots = sq::toolsmf::reader::kStreamSlots;
    static constexpr int kPartKinds = sq::toolsmf::reader::kPartKinds;

public:
    Reader(CToolSmfCodec& codec, uint32_t* result, bool takeGvSet, bool dropHighNotes)
        : m_codec(codec), m_setup(codec.m_setupData), m_info(codec.m_contentsInfo), m_result(result),
          m_takeGvSet(takeGvSet), m_dropHighNotes(dropHighNotes), m_mode(codec.m_mode), m_chip(App().GetZRMode()),
          m_contentsClass(App().GetContentsClass()), m_maker(App().GetMakerID()), m_gvOn(App().IsGVOn())
    {
    }

    // Throws FramingFailure, CodedFailure, an int code or an allocation
    // failure.
    void Read(const uint8_t* image, std::size_t size);

private:
    // The note items of one channel and key waiting for their note-off,
    // oldest first from `front`. Mostly one note at a time: a vector of a
    // few pointers, where a deque took a block of its own per key.
    struct WaitingNotes {
        std::vector<CMidiItem*> items;
        std::size_t front = 0;
        bool Empty() const { return front == items.size(); }
        void Push(CMidiItem* item)
        {
            if (Empty()) {
                items.clear();
                front = 0;
            }
            items.push_back(item);
        }
        CMidiItem* Pop() { return items[front++]; }
    };
    struct Track {
        // The note items waiting for their note-off, by channel and key.
        std::map<int, WaitingNotes> waiting;
        uint32_t lastTick = 0;
        bool ended = false;
    };
    struct Event {
        uint32_t tick = 0;
        int track = 0;
        uint8_t status = 0;
        uint8_t data[2] = {0, 0};
        const uint8_t* bytes = nullptr;   // meta and system-exclusive events whole
        std::size_t size = 0;
    };

    template <class Visit>
    void Walk(Visit visit);
    void Warn(uint32_t bits)
    {
        if (m_result) *m_result |= bits;
    }

    // ---- the pre-scan ----
    void Scan(const Event& e);
    void ScanSysEx(const Event& e);
    void StartAndStop();

    // ---- the main pass ----
    void Main(const Event& e);
    CMidiItem* Add(uint32_t tick, const uint8_t* bytes, std::size_t size, int mark = 0, bool stream = false);
    CMidiItem* Add(uint32_t tick, std::initializer_list<uint8_t> bytes, bool stream = false)
    {
        return Add(tick, bytes.begin(), bytes.size(), 0, stream);
    }
    void AddDefaults();
    void AddStartPoint();
    void NoteOn(const Event& e);
    void NoteOff(const Event& e);
    void AssumeProgram(int ch, uint32_t tick);
    void SetBank(int ch, uint8_t bank, uint32_t tick);
    void ClearLsb(int ch);
    void Control(const Event& e);
    void Program(const Event& e);
    void Meta(const Event& e);
    void Sequencer(const sq::toolsmf::MetaEvent& meta, const Event& e);
    void SysEx(const Event& e);
    void SongInfo(const sq::toolsmf::MakerSysEx& message);
    void ChannelSetup(const sq::toolsmf::MakerSysEx& message);
    void InfoBlock(const sq::toolsmf::MakerSysEx& message);
    void NativeTempo(const sq::toolsmf::MakerSysEx& message, uint32_t tick);
    void MasterVolume(const sq::toolsmf::MakerSysEx& message, uint32_t tick);
    void VoiceDef(const sq::toolsmf::MakerSysEx& message, bool zr5);
    void VoiceWave(const sq::toolsmf::MakerSysEx& message);
    void WaveData(const sq::toolsmf::MakerSysEx& message);
    void WaveTable(const sq::toolsmf::MakerSysEx& message);
    void ResourceMessage(const sq::toolsmf::MakerSysEx& message, const Event& e);
    uint32_t CheckedTickLength(uint32_t value);
    // A tempo message of 0 in an image with a division, which its tempo
    // messages time (codec modes 1 and 6 bring every tempo into their range
    // first); without a division the tempo messages time nothing.
    bool DropsZeroTempo(uint32_t tempo) const { return tempo == 0 && m_division != 0 && !sq::toolsmf::reader::IsMode1Or6(m_mode); }
    // A value of 0 is read as the one before it; a value that follows it at
    // the same tick is the one in force there instead.
    static void KeepAfterZeros(std::vector<ZeroTiming>& zeros, uint32_t tick, uint32_t value)
    {
        for (auto it = zeros.rbegin(); it != zeros.rend() && it->tick == tick; ++it) it->kept = value;
    }
    void SetDefaultTextCode();
    void EndTrack(Track& track, uint32_t tick);

    // ---- the end ----
    void Finish();
    void AddStopPoint();

    CToolSmfCodec& m_codec;
    CSetupData& m_setup;
    CContentsInfo& m_info;
    uint32_t* m_result;
    const bool m_takeGvSet;
    const bool m_dropHighNotes;
    const int m_mode;
    const ChipMode m_chip;
    const ContentsClass m_contentsClass;
    const int m_maker;
    const bool m_gvOn;

    CSmfEventMerge m_merge;
    uint16_t m_division = 0;
    std::vector<Track> m_tracks;

    // Song-wide.
    uint8_t m_gvChannel = kNone;
    int m_startCount = 0;
    int m_stopCount = 0;
    uint32_t m_lastStartTick = 0;
    uint32_t m_lastStopTick = 0;
    int m_partCount[kPartKinds] = {};
    bool m_tempoAtZero = false;
    bool m_timeSignatureAtZero = false;
    bool m_addStart = false;
    bool m_addStop = false;
    uint8_t m_partner[sq::toolsmf::kStreamPcmWaveIds];
    uint8_t m_assigned[sq::toolsmf::kStreamPcmWaveIds];
    int m_slotSounding[kStreamSlots] = {};

    // Per channel, the pre-scan's view.
    uint8_t m_scanBank[kChannels];
    uint8_t m_scanProgram[kChannels];
    int m_scanSounding[kChannels] = {};
    // The bank LSB in force, and the bank of the last program change (its
    // voice), so that a program change that chooses the same voice again
    // is no change.
    uint8_t m_scanLsb[kChannels];
    uint8_t m_scanVoiceBank[kChannels];
    uint8_t m_scanVoiceLsb[kChannels];
    bool m_scanProgramSet[kChannels] = {};
    // Whether the channel plays the user drum bank (its stream-PCM keys play
    // waves, its keys above 110 nothing): from a program change of that bank
    // to its next program change of another. Both passes keep it.
    bool m_userDrum[kChannels] = {};
    bool m_streamChannel[kChannels] = {};

    // Per channel, the main pass.
    uint8_t m_bank[kChannels];
    uint8_t m_lsb[kChannels];
    // The LSB the image selects, as it stands (m_lsb as the read keeps it).
    uint8_t m_songLsb[kChannels];
    uint8_t m_program[kChannels];
    CMidiItem* m_bankItem[kChannels] = {};
    CMidiItem* m_lsbItem[kChannels] = {};
    CMidiItem* m_waitingPan[kChannels] = {};
    bool m_noteOn[kChannels] = {};
    int m_programs[kChannels] = {};
    int m_programsOnDrumBank[kChannels] = {};
    bool m_programOnMelodyBank[kChannels] = {};

    // The main pass, song-wide.
    int m_startsSeen = 0;
    int m_stopsSeen = 0;
    int m_partsSeen[kPartKinds] = {};
    bool m_haveNativeTempo = false;
    uint32_t m_nativeTempo = 0;
    uint8_t m_timeNumerator = 0;
    uint8_t m_timeDenominator = 0;
    bool m_haveTickLength = false;
    uint32_t m_firstTickLength = 0;
    uint32_t m_lastTickLength = 0;
    bool m_noteSeen = false;
    bool m_volumeRead = false;
    bool m_textsGiven = false;
    CContentsText m_listTexts;
    int m_voiceCounter = 0;
    bool m_noteOffSeen = false;
    uint32_t m_lastNoteOff = 0;
    bool m_slotUsed[kStreamSlots] = {};
    bool m_streamNoteSeen = false;
    bool m_streamMessageSeen = false;
};
