// The tool SMF image of a Tunlet save, filtered for its parts
// (CToolSmfCodec::FilterPartVoices): the notes a part has no voice for go,
// and every note-on the converter library will not play is counted per
// channel with its key, by the reason it is lost. The steps, in the order an
// event meets them: the channel's voice from its bank selects and program
// changes; whether the part plays the voice a note asks for (a ZR-3 drum key
// without a voice of its own plays on the nearest key's voice); the
// library's rule of one note-on per channel and tick; after the last event,
// the notes without length and the ties of a note into an older note still
// sounding at its pitch, the ties decided in the library's 20 ms steps.
// Beside the notes, per channel a part holds, the controller messages a
// Tunlet file does not hold, and in chip mode ZR-3, which writes no
// velocity, the velocities of the notes it writes.
#include "formats/tool_smf_codec.h"

#include "core/services/app_services.h"
#include "core/services/modes.h"
#include "core/voices/voice_item.h"
#include "core/document/zr1_doc.h"
#include "formats/bend_range_messages.h"
#include "formats/cnv_interface.h"
#include "formats/smf_event_merge.h"
#include "formats/tool_smf_image.h"
#include "formats/vlq.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

using namespace sq::toolsmf;

namespace {

constexpr int kChannels = 16;
// The key at which the ZR-3 library plays a drum voice the image does not
// define (the device's own drum voice).
constexpr uint8_t kZr3DeviceDrumPitch = 60;
constexpr uint8_t kDeviceDrumKit = 10;

struct Voice {
    uint8_t msb = 0xFF;
    uint8_t lsb = 0xFF;
    uint8_t program = 0xFF;
    bool operator==(const Voice&) const = default;
};

// Where the filter's counts go: the codec's maps, by channel.
struct PartLosses {
    int& written;
    std::map<int, CNotesLeftOut>& voiceLost;
    std::map<int, CNotesLeftOut>& drumKeysLost;
    std::map<int, CNotesLeftOut>& outsideParts;
    std::map<int, CNotesLeftOut>& chordNotes;
    std::map<int, CNotesLeftOut>& emptyNotes;
    std::map<int, CNotesLeftOut>& tied;
    CMessagesLeftOut& controllers;
    std::map<int, std::map<int, int>>& velocities;
    std::vector<CnvVoiceChange>& drumSetsChanged;
};

// The converter library's clock: it times a song's events in 20 ms steps,
// from the tempo in force (microseconds a quarter note, with a division) or
// the tick length (microseconds a tick, without one), and compares and ties
// notes in those steps, not in ticks. Its sums are the library's, in its
// order, so that a time on the edge of a step falls on the same side.
class CStepClock {
public:
    struct Timing {
        uint64_t tick;
        uint32_t value;
    };

    CStepClock(uint16_t division, const std::vector<Timing>& timings, uint32_t initial)
        : m_division(division), m_timings(timings), m_tempo(initial), m_initial(initial)
    {
    }

    // The steps a note starts and ends at; `before` is the number of timing
    // events the image holds before the note-on. Notes are asked in the
    // image's order. A span of ticks that rounds to nothing lasts one step.
    void Steps(std::size_t before, uint64_t tick, uint64_t endTick, uint32_t& start, uint32_t& end)
    {
        for (; m_applied < before && m_applied < m_timings.size(); ++m_applied) {
            const Timing& t = m_timings[m_applied];
            if (t.value == m_tempo) continue;
            m_time += Span(int64_t(t.tick) - m_base, m_tempo);
            m_base = int64_t(t.tick);
            m_tempo = t.value;
        }
        start = ToSteps(m_time + Span(int64_t(tick) - m_base, m_tempo));
        // Through the timing changes strictly inside the note.
        int64_t previous = m_base;
        uint32_t soFar = m_tempo;
        double sum = 0.0;
        const auto first = std::upper_bound(m_timings.begin(), m_timings.end(), tick,
                                            [](uint64_t at, const Timing& t) { return at < t.tick; });
        for (auto it = first; it != m_timings.end() && it->tick < endTick; ++it) {
            const Timing& t = *it;
            sum += Span(int64_t(t.tick) - previous, soFar);
            previous = int64_t(t.tick);
            soFar = t.value;
        }
        end = ToSteps(m_time + sum + Span(int64_t(endTick) - previous, soFar));
        if (end == start) end = start + 1;
    }

    // The song's length in steps: the time of its end.
    uint32_t SongLength(uint64_t endTick) const
    {
        int64_t base = 0;
        double time = 0.0;
        uint32_t tempo = m_initial;
        for (const Timing& t : m_timings) {
            if (t.value == tempo) continue;
            time += Span(int64_t(t.tick) - base, tempo);
            base = int64_t(t.tick);
            tempo = t.value;
        }
        return ToSteps(time + Span(int64_t(endTick) - base, tempo));
    }

private:
    double Span(int64_t ticks, uint32_t tempo) const
    {
        if (m_division == 0) return static_cast<double>(ticks) * tempo;
        return static_cast<double>(ticks) / m_division * tempo;
    }
    // Microseconds to steps: x = t / 20000 in single precision, then
    // trunc((x * 10 + 5) / 10), as the files of this family are timed.
    static uint32_t ToSteps(double microseconds)
    {
        if (!(microseconds > 0.0)) return 0;
        const float x = static_cast<float>(microseconds / 20000);
        const float rounded = (x * 10.0f + 5.0f) / 10.0f;
        if (rounded >= 4294967040.0f) return UINT32_MAX;
        return static_cast<uint32_t>(rounded);
    }

    uint16_t m_division;
    const std::vector<Timing>& m_timings;
    std::size_t m_applied = 0;
    int64_t m_base = 0;
    double m_time = 0.0;
    uint32_t m_tempo;
    uint32_t m_initial;
};

class CPartVoiceFilter {
public:
    CPartVoiceFilter(CZR1Doc* document, const CSetupData& setup, PartLosses losses, uint16_t division)
        : m_document(document), m_setup(setup), m_losses(losses), m_chip(App().GetZRMode()), m_division(division)
    {
        std::fill(std::begin(m_lastOn), std::end(m_lastOn), kNoNote);
        std::fill(std::begin(m_bankMsb), std::end(m_bankMsb), 0xFF);
        std::fill(std::begin(m_bankLsb), std::end(m_bankLsb), 0xFF);
        for (int ch = 0; ch < kChannels; ++ch) m_inPart[ch] = m_document && m_document->GetChannelPart(ch) != 0;
    }

    // A control change of a channel a part holds: counted when a Tunlet
    // file does not hold it. It holds modulation, pan and expression, a
    // pitch-bend range of 0 to 24 semitones, and the banks as its voices;
    // the GV channel's mark is the image's own.
    void Controller(int ch, uint8_t controller, uint8_t value)
    {
        if (!m_inPart[ch]) return;
        switch (controller) {
        case 0:
        case 1:
        case 10:
        case 11:
        case 32:
        case kGvChannelController:
            return;
        default:
            break;
        }
        const auto leftOut = [this, ch](uint8_t c) { ++m_losses.controllers[ch][c]; };
        if (CBendRangeMessages::IsParameterController(controller))
            m_bendRanges[ch].Take(controller, value, leftOut);
        else
            leftOut(controller);
    }

    // After the last event: the bend-range selections no range followed.
    void Finish()
    {
        for (int ch = 0; ch < kChannels; ++ch)
            m_bendRanges[ch].Finish([this, ch](uint8_t c) { ++m_losses.controllers[ch][c]; });
    }

    // A bank select: the library reads 0x7A and 0x7B as the user banks and
    // any other bank but the user banks as 0. Rewrites the value so.
    void BankSelect(int ch, uint8_t (&bytes)[3])
    {
        if (bytes[1] == 0) {
            uint8_t bank = bytes[2];
            if (bank == 0x7A) bank = kUserMelodyBank;
            else if (bank == 0x7B) bank = kUserDrumBank;
            else if (bank != 0 && bank != kUserMelodyBank && bank != kUserDrumBank) bank = 0;
            bytes[2] = bank;
            m_bankMsb[ch] = bank;
        } else if (bytes[1] == 32) {
            m_bankLsb[ch] = bytes[2];
        }
    }

    // A bank select stays in force until the next one, as in MIDI: a
    // program change without a new bank select keeps the channel's bank, so
    // the notes after it still find their part's voice.
    // The library has drum sets 0 to 10 only: a higher one is given to it as
    // set 0, and named once a note of the channel plays it.
    void ProgramChange(int ch, uint64_t tick, uint8_t (&bytes)[3])
    {
        m_drumSetChanged[ch].reset();
        if (bytes[1] > kDeviceDrumKit && m_bankMsb[ch] == kUserDrumBank) {
            if (m_inPart[ch]) {
                CnvVoiceChange change{};
                change.tick = static_cast<uint32_t>(std::min<uint64_t>(tick, UINT32_MAX));
                change.channel = static_cast<uint8_t>(ch);
                change.songMsb = m_bankMsb[ch];
                change.songLsb = m_bankLsb[ch];
                change.songProgram = bytes[1];
                change.msb = kUserDrumBank;
                change.lsb = 0;
                change.program = 0;
                m_drumSetChanged[ch] = change;
            }
            bytes[1] = 0;
        }
        m_voices[ch] = Voice{m_bankMsb[ch], m_bankLsb[ch], bytes[1]};
    }

    // A note-on the image keeps: the drum set change it plays is named.
    void NoteWritten(int ch)
    {
        if (!m_drumSetChanged[ch]) return;
        m_losses.drumSetsChanged.push_back(*m_drumSetChanged[ch]);
        m_drumSetChanged[ch].reset();
    }

    // A note-on or note-off: whether it goes into the image (its key may be
    // rewritten), with its note-on counted where the library leaves it out.
    bool Note(int ch, uint64_t tick, uint8_t (&bytes)[3], bool off)
    {
        Voice& v = m_voices[ch];
        if (v.program == 0xFF) v.msb = v.lsb = v.program = 0;
        if (v.lsb == 0xFF) v.lsb = 0;
        if (v.msb == 0xFF) v.msb = 0;
        // The converter library takes a note for a drum note when the image
        // gives its channel the user drum bank; the drum channel finds its
        // voices in that bank whatever its own.
        const bool libraryDrum = v.msb == kUserDrumBank;
        const uint8_t note = bytes[1];
        uint8_t key = 0xFF;
        const Voice look = VoiceLookedUp(ch, v, note, key);
        bool write = PartPlays(ch, look, key);
        const bool inPart = m_document && m_document->GetChannelPart(ch) != 0;
        // The ZR-5 library has voices for drum keys 35 to 81 only and leaves
        // the others out.
        const bool zr5KeyOutside = m_chip == chip::kZr5 && libraryDrum && (note < 35 || note > 81);
        if (zr5KeyOutside) {
            write = false;
        } else if (!write && m_chip == chip::kZr3 && libraryDrum && inPart) {
            const uint8_t held = NearestHeldKey(ch, look, note);
            if (held != 0xFF) {
                bytes[1] = held;
                write = true;
            }
        }
        const bool on = !off && bytes[2] != 0;
        if (write) {
            const uint8_t pitch = m_chip == chip::kZr3 && libraryDrum ? Zr3DrumPitch(look, bytes[1]) : bytes[1] & 0x7F;
            if (on) NoteOnWritten(ch, tick, note, bytes[1], pitch, bytes[2]);
            else NoteOffWritten(ch, tick, bytes[1]);
        } else if (on && m_document) {
            // A channel that no part holds goes into no file; a voice its
            // part has no room for loses notes, and so does a drum key the
            // library has no voice for.
            CNotesLeftOut& loss = !inPart        ? m_losses.outsideParts[ch]
                                 : zr5KeyOutside ? m_losses.drumKeysLost[ch]
                                                 : m_losses.voiceLost[ch];
            loss.Add(note);
        }
        return write;
    }

private:
    // The voice a note asks its part for, and the drum key it asks with
    // (0xFF for a melody voice).
    static Voice VoiceLookedUp(int ch, const Voice& v, uint8_t note, uint8_t& key)
    {
        Voice look = v;
        if (look.msb == kUserDrumBank) {
            look.lsb = 0;
            key = note;
        } else if (look.msb == kUserMelodyBank) {
            if (look.lsb > 10) look.lsb = 0;
        } else if (ch == 9) {
            look.msb = kUserDrumBank;
            look.lsb = 0;
            key = note;
        } else {
            look.lsb = 0;
        }
        return look;
    }

    // Whether the channel's part plays the voice. The song does not change
    // while it is written, so a run of notes on one voice asks the document
    // once.
    bool PartPlays(int ch, const Voice& look, uint8_t key)
    {
        Asked& asked = m_asked[ch];
        if (!asked.known || asked.key != key || !(asked.voice == look)) asked = {look, key, true, Plays(ch, look, key)};
        return asked.plays;
    }
    bool Plays(int ch, const Voice& v, uint8_t key) const
    {
        return m_document && m_document->SelectPartVoiceByVoice(ch, v.msb, v.lsb, v.program, key) != 0;
    }

    // A ZR-3 drum note sounds at its voice's pitch whatever its key, so a
    // key whose voice the part has no room for plays on the voice of the
    // nearest key the channel holds of the same kit (the lower one of two
    // as near); 0xFF when the channel holds none.
    uint8_t NearestHeldKey(int ch, const Voice& kit, uint8_t key)
    {
        const uint32_t id = uint32_t(ch) << 16 | uint32_t(kit.program) << 8 | key;
        const auto known = m_nearestKeys.find(id);
        if (known != m_nearestKeys.end()) return known->second;
        uint8_t nearest = 0xFF;
        for (int distance = 1; distance < 128 && nearest == 0xFF; ++distance) {
            for (const int k : {key - distance, key + distance}) {
                if (k < 0 || k > 127 || !Plays(ch, kit, static_cast<uint8_t>(k))) continue;
                nearest = static_cast<uint8_t>(k);
                break;
            }
        }
        m_nearestKeys.emplace(id, nearest);
        return nearest;
    }

    // The ZR-3 library plays a drum note at its voice's pitch, whatever its
    // key: the drum key of the kit's voice the image defines for the key,
    // else that of the device's drum voice.
    uint8_t Zr3DrumPitch(const Voice& kit, uint8_t key)
    {
        const uint32_t id = uint32_t(kit.program) << 8 | key;
        const auto known = m_drumPitches.find(id);
        if (known != m_drumPitches.end()) return known->second;
        uint8_t pitch = kZr3DeviceDrumPitch;
        for (int slot = 0; slot < CSetupData::kVoices && kit.program != kDeviceDrumKit; ++slot) {
            const CVoiceItem* voice = m_setup.GetVoice(slot);
            if (!voice || voice->GetBankMSB() != kUserDrumBank || voice->GetBankLSB() != kit.lsb ||
                voice->GetProgram() != kit.program || voice->GetNote() != key || !ToolSmfVoiceHasSound(*voice))
                continue;
            pitch = static_cast<uint8_t>(voice->GetDrumKey() & 0x7F);
            break;
        }
        m_drumPitches.emplace(id, pitch);
        return pitch;
    }

    // A note-on that goes into the image. The library plays one note-on of
    // a channel at a tick, the last: a note-on before it at its tick is
    // left out, and counted so (not as a tie, nor as sounding). Whether a
    // note that stays has a length and whether the library ties it into an
    // older note of its pitch is known only once the notes have ended: it
    // is decided after the last event (DecideNotes).
    void NoteOnWritten(int ch, uint64_t tick, uint8_t key, uint8_t imageKey, uint8_t pitch, uint8_t velocity)
    {
        std::size_t& last = m_lastOn[ch];
        if (last != kNoNote && m_notes[last].tick == tick) {
            m_notes[last].chord = true;
            if (m_document) m_losses.chordNotes[ch].Add(m_notes[last].key);
            --m_losses.written;
        }
        ++m_losses.written;
        last = m_notes.size();
        m_notes.push_back({tick, tick, m_timings.size(), static_cast<uint8_t>(ch), key, pitch, velocity, false, false});
        m_waiting[std::size_t(ch) * 128 + (imageKey & 0x7F)].push_back(last);
    }
    // The library pairs each note-off with the oldest note-on of its
    // channel and key in the image (a note-on it leaves out for a chord
    // takes its note-off too).
    void NoteOffWritten(int ch, uint64_t tick, uint8_t imageKey)
    {
        std::deque<std::size_t>& waiting = m_waiting[std::size_t(ch) * 128 + (imageKey & 0x7F)];
        if (waiting.empty()) return;
        Recorded& note = m_notes[waiting.front()];
        waiting.pop_front();
        note.end = tick;
        note.ended = true;
    }

public:
    // A timing event written into the image: a native tempo message (with
    // a division) or a tick length (without one), as the library times the
    // song from them.
    void Timing(uint64_t tick, const uint8_t* bytes, std::size_t size)
    {
        uint32_t value = 0;
        if (m_division == 0) {
            if (size < 6 || bytes[0] != 0xFF || bytes[1] != 0x51 || bytes[2] != 0x03) return;
            value = uint32_t{bytes[3]} << 16 | uint32_t{bytes[4]} << 8 | bytes[5];
            if (!m_firstTiming) m_firstTiming = value;
        } else {
            MakerSysEx message;
            if (!ParseMakerSysEx(bytes, size, message) || message.form != kFormSong ||
                !DecodeNativeTempo(message, value) || value > kVlqMaxValue)
                return;
            // The library's reader keeps no tempo message that repeats the one before.
            if (m_lastTempoMessage && *m_lastTempoMessage == value) return;
            m_lastTempoMessage = value;
            if (tick == 0 && !m_firstTiming) m_firstTiming = value;
        }
        if (value != 0) m_timings.push_back({tick, value});
    }

    // After the last event, at the image's end: each note that stays is
    // decided as the library decides it, in its 20 ms steps. A note whose
    // note-off comes at its note-on's tick (or none before the end) has no
    // length and is not played; one that starts, in steps, before the last
    // played note of its channel and pitch (with the notes tied into it)
    // ends is tied into it and not struck.
    void DecideNotes(uint64_t endTick)
    {
        CStepClock clock(m_division, m_timings, InitialTiming());
        const uint32_t length = clock.SongLength(endTick);
        std::vector<std::size_t> lastPlayed(std::size_t(kChannels) * 128, kNoNote);
        std::vector<uint32_t> endSteps(m_notes.size(), 0);
        for (std::size_t i = 0; i < m_notes.size(); ++i) {
            Recorded& note = m_notes[i];
            if (note.chord) continue;
            const int ch = note.channel;
            if (!note.ended) note.end = endTick;
            if (note.end <= note.tick) {
                if (m_document) m_losses.emptyNotes[ch].Add(note.key);
                --m_losses.written;
                continue;
            }
            uint32_t start = 0;
            uint32_t end = 0;
            clock.Steps(note.timingsBefore, note.tick, note.end, start, end);
            if (length != 0 && start == length) start = length - 1;
            std::size_t& last = lastPlayed[std::size_t(ch) * 128 + (note.pitch & 0x7F)];
            if (last != kNoNote && start < endSteps[last]) {
                endSteps[last] = std::max(endSteps[last], end);
                if (m_document) m_losses.tied[ch].Add(note.key);
                continue;
            }
            endSteps[i] = end;
            last = i;
            VelocityWritten(ch, note.velocity);
        }
    }

private:
    uint32_t InitialTiming() const
    {
        if (m_division == 0) return m_firstTiming && *m_firstTiming != 0 ? *m_firstTiming : kLibraryTickLength;
        return m_firstTiming && *m_firstTiming != 0 ? *m_firstTiming : kDefaultNativeTempo;
    }

    // The velocities of the notes a ZR-3 part writes as notes of their own
    // (struck, not tied into an older note), per channel.
    void VelocityWritten(int ch, uint8_t velocity)
    {
        if (m_chip == chip::kZr3 && m_inPart[ch]) ++m_losses.velocities[ch][velocity];
    }
    static constexpr std::size_t kNoNote = static_cast<std::size_t>(-1);
    // The library's tick length of a song that states none.
    static constexpr uint32_t kLibraryTickLength = 1042;

    // A note-on written into the image.
    struct Recorded {
        uint64_t tick;
        uint64_t end;
        std::size_t timingsBefore;  // timing events of the image before it
        uint8_t channel;
        uint8_t key;  // the song's, as it is named
        uint8_t pitch;
        uint8_t velocity;
        bool chord;  // left out for a later note-on of its channel and tick
        bool ended;
    };

    struct Asked {
        Voice voice;
        uint8_t key = 0xFF;
        bool known = false;
        bool plays = false;
    };
    CZR1Doc* m_document;
    const CSetupData& m_setup;
    PartLosses m_losses;
    const ChipMode m_chip;
    uint8_t m_bankMsb[kChannels];
    uint8_t m_bankLsb[kChannels];
    Voice m_voices[kChannels];
    Asked m_asked[kChannels];
    // The last note-on written per channel.
    std::size_t m_lastOn[kChannels];
    bool m_inPart[kChannels] = {};
    // A drum set above 10 given as set 0 that no written note has played yet.
    std::optional<CnvVoiceChange> m_drumSetChanged[kChannels];
    // A Tunlet writer ends a bend-range selection at a range above 24.
    std::vector<CBendRangeMessages> m_bendRanges = std::vector<CBendRangeMessages>(kChannels, CBendRangeMessages(true));
    std::map<uint32_t, uint8_t> m_nearestKeys;  // by channel, kit and key
    std::map<uint32_t, uint8_t> m_drumPitches;  // by kit and key
    const uint16_t m_division;
    std::vector<Recorded> m_notes;
    // The notes written and not yet ended, by channel and key of the image,
    // oldest first.
    std::vector<std::deque<std::size_t>> m_waiting = std::vector<std::deque<std::size_t>>(std::size_t(kChannels) * 128);
    std::vector<CStepClock::Timing> m_timings;
    std::optional<uint32_t> m_firstTiming;
    std::optional<uint32_t> m_lastTempoMessage;
};

} // namespace

int CToolSmfCodec::FilterPartVoices(const uint8_t* image, std::size_t size, CByteStream& destination)
{
    CSmfEventMerge merge;
    m_partNotesWritten = 0;
    m_partNotesLost.clear();
    m_partDrumKeysLost.clear();
    m_channelNotesOutsideParts.clear();
    m_partChordNotes.clear();
    m_partEmptyNotes.clear();
    m_notesTiedInParts.clear();
    m_partControllersLeftOut.clear();
    m_partVelocities.clear();
    m_partDrumSetsChanged.clear();
    if (!image || size < static_cast<std::size_t>(kHeaderSize) || !merge.Open(image, size)) return 0;
    CPartVoiceFilter filter(m_document, m_setupData,
                            {m_partNotesWritten, m_partNotesLost, m_partDrumKeysLost, m_channelNotesOutsideParts,
                             m_partChordNotes, m_partEmptyNotes, m_notesTiedInParts, m_partControllersLeftOut,
                             m_partVelocities, m_partDrumSetsChanged},
                            merge.Header().division);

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
            filter.Timing(event.tick, event.bytes, event.size);
            continue;
        }
        const int ch = event.Channel();
        uint8_t bytes[3] = {event.status, event.Data(0), event.Data(1)};
        bool write = true;
        switch (event.Kind()) {
        case 0xB0:
            filter.Controller(ch, bytes[1], bytes[2]);
            filter.BankSelect(ch, bytes);
            break;
        case 0xC0: filter.ProgramChange(ch, event.tick, bytes); break;
        case 0x80:
        case 0x90:
            write = filter.Note(ch, event.tick, bytes, event.Kind() == 0x80);
            if (write && event.Kind() == 0x90 && bytes[2] != 0) filter.NoteWritten(ch);
            break;
        case 0xA0:
        case 0xD0: write = false; break;
        default: break;
        }
        if (write && !emit(event.tick, bytes, 1 + event.dataSize)) return 0;
    }
    filter.Finish();
    const uint64_t end = std::max(endOfTrack, lastTick);
    filter.DecideNotes(end);
    if (end - lastTick > kVlqMaxValue) return 0;
    WriteVlq(out, static_cast<uint32_t>(end - lastTick));
    WriteEndOfTrack(out);
    PatchTrackLength(out, lengthField);
    const int written = out.GetSize();
    destination.AppendStream(out);
    return written;
}
