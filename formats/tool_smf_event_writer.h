#pragma once
#include "core/services/notes_left_out.h"
#include "formats/tool_smf_image.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CByteStream;
class CContentsInfo;
class CMidiItem;
class CSetupData;
class CVoiceItem;
class CWaveItem;

// What the two tool SMF writers (the program's codec and the song model of
// the ORVA/Tunlet converter libraries) write alike: the head events built the
// same way from the same records, and the event pass. The event pass writes
// the items in time order with their delta times, ends each note by a note-on
// of velocity 0 at its end time, writes the marks as cue points and lets
// through only the maker messages and meta events a reader takes back. Once
// kMaxSoundingNotes notes sound, a note-on of a channel and key that still
// sounds is tied into that key's sound: it is not written, the key sounds on
// to the later of the two ends, and the note is counted for the writer's
// caller to name (NotesTiedAtCap). A note-on of a key that does not sound is
// written however many notes sound, so a note of another key is not lost to
// a key struck over and over: beyond the cap, each channel and key byte
// sounds once at most, so at most 16 x 256 more notes sound. Key and channel
// pressure are not written, and counted for the caller alike
// (PressureLeftOut).
//
// Every write failure throws the int the writer was made with; a stream that
// cannot grow throws -108 or an allocation failure. The writers catch both at
// their entry points.
//
// Compiled into the program and into each converter library.
namespace sq::toolsmf {

// One text item of the song-information block: its tag, its text (nothing is
// written for an empty one) and whether it is converted to the block's code.
struct InfoTextItem {
    std::string_view tag;
    std::string_view text;
    bool convert = true;
};

// How a writer stores one text item: length and bytes, converted to the code
// type when asked; false when the text cannot be stored.
using InfoTextWriter = bool (*)(CByteStream& items, std::string_view text, uint8_t codeType, bool convert);

// The voice definition of a voice item in the ZR-5 form (its own form byte;
// AL parameters first when the voice has them) or in the song form of the
// ZR-3 devices (FM or PCM parameters only). False when the stream refuses it.
bool WriteVoiceItemDefZR5(CByteStream& out, const CVoiceItem& voice);
bool WriteVoiceItemDefZR3(CByteStream& out, const CVoiceItem& voice);

class CToolSmfEventWriter {
public:
    // Where the writers differ in what passes.
    struct Rules {
        // The head carries the master volume, so the first one among the
        // events is left out.
        bool headHasMasterVolume = true;
        // Stream-PCM pair messages pass (only the ZR-3 devices pair waves).
        bool pairsStreamPcm = false;
    };

    CToolSmfEventWriter(CByteStream& out, int failure, Rules rules);
    virtual ~CToolSmfEventWriter() = default;
    CToolSmfEventWriter(const CToolSmfEventWriter&) = delete;
    CToolSmfEventWriter& operator=(const CToolSmfEventWriter&) = delete;

    // The image head with the division; Finish patches its track length.
    void Begin(uint16_t division);
    // Ends what still sounds, closes an open part, writes the end of track
    // (at the latest end-of-track event when that lies later) and the track
    // length.
    void Finish();

    // ---- head events (delta time 0) ----
    void HeadEvent();
    void HeadTickLength(uint32_t microsecondsPerTick);
    // A song record: F0 .. 43 79 06 7D <sub> <body packed> F7.
    void HeadSongRecord(uint8_t sub, const uint8_t* body, std::size_t size);
    // The Tunlet information text, when there is one.
    void HeadTunletInfo(const std::string& text);
    // The song-information block: the texts in the order given, into a block
    // of the text code; the binary items (ES when `editStatus`, DV when 0 or
    // 1, LC when `languageCode` and the code is not binary) into that block
    // when the code is binary, else into a binary block of their own.
    void HeadInfoBlock(const InfoTextItem* texts, std::size_t count, const CContentsInfo& info, bool editStatus,
                       bool languageCode, InfoTextWriter writeText);
    // The wave of a PCM voice in pieces, under the wave number given.
    void HeadVoiceWave(const CVoiceItem& voice, uint8_t waveNumber);
    // A stream-PCM wave in pieces, under the wave id given.
    void HeadStreamPcmWave(const CWaveItem& wave, uint8_t waveId);
    // The pending pan settings of the stream-PCM wave slots 0..32.
    void HeadWaveSlots(const CSetupData& setup);
    // The wave-table entries the voices use; answers how many were written.
    int HeadWaveTable(const CSetupData& setup, const bool used[kWaveTableEntries]);
    // The pending channel volumes.
    void HeadChannelVolumes(const CSetupData& setup);
    // The default native tempo and time signature, each unless an item at
    // tick 0 sets one.
    void HeadDefaults(std::span<CMidiItem* const> items);

    // ---- the event pass ----
    void Item(const CMidiItem& item);

    static constexpr std::size_t kMaxSoundingNotes = 2048;
    static constexpr int kWaveSlotsWritten = 33;   // stream-PCM wave slots 0..32

    // After the event pass: per channel (0-15) the note-ons tied into a
    // sounding note of their key at the cap of sounding notes, with their
    // keys.
    const std::map<int, CNotesLeftOut>& NotesTiedAtCap() const { return m_tiedAtCap; }
    // And per channel the key and channel pressure messages (by status kind,
    // An and Dn), which no reader of the image takes: none is written.
    const CMessagesLeftOut& PressureLeftOut() const { return m_pressureLeftOut; }

protected:
    // A control change (Bn): by default every one but the GV channel mark.
    virtual void Control(const CMidiItem& item);
    // A program change (Cn).
    virtual void Program(const CMidiItem& item);
    // A stop mark, before the open part is closed.
    virtual void BeforeStop() {}

    CByteStream& Out() { return m_out; }
    void Require(bool ok) const;
    // The delta time from the last event to `tick` (0 for an earlier tick).
    void Delta(uint32_t tick);
    // The item's first `size` bytes at its tick.
    void Pass(const CMidiItem& item, std::size_t size);
    int SoundingOn(int channel) const { return m_soundingPerChannel[channel & 0x0F]; }
    bool NotesSounding() const { return !m_sounding.empty(); }

private:
    struct SoundingNote {
        uint32_t end;        // the tick its note-off is due
        uint64_t order;      // the order it began in
        uint8_t channel;
        uint8_t key;
        // Later in the heap's order: ends later, or at the same tick began later.
        bool operator>(const SoundingNote& other) const
        {
            return end != other.end ? end > other.end : order > other.order;
        }
    };

    void NoteOn(const CMidiItem& item);
    void SysEx(const CMidiItem& item);
    void Meta(const CMidiItem& item);
    void EndNotes(uint32_t until, bool all);
    // The sound of a channel's key byte: its notes sounding, and the end a
    // note tied into it at the cap gives the last of them.
    struct KeySound {
        uint32_t notes = 0;
        uint32_t tiedUntil = 0;
    };
    KeySound& SoundOf(uint8_t channel, uint8_t key) { return m_keys[std::size_t(channel & 0x0F) * 256 + key]; }
    void ClosePart(uint32_t tick);

    CByteStream& m_out;
    const int m_failure;
    const Rules m_rules;
    int m_lengthField = 0;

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
    // The notes sounding, a min-heap by end time; notes of one end time end
    // in the order they began. A heap in one reserved block: a node per note
    // cost an allocation and a free for every note of the song.
    std::vector<SoundingNote> m_sounding;
    uint64_t m_notesBegun = 0;
    int m_soundingPerChannel[16] = {};
    std::vector<KeySound> m_keys = std::vector<KeySound>(16 * 256);
    std::map<int, CNotesLeftOut> m_tiedAtCap;
    CMessagesLeftOut m_pressureLeftOut;
};

} // namespace sq::toolsmf
