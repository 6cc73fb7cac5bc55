// The tool SMF reader: a tool SMF image (format 0 or 1, any number of tracks,
// running status on channel messages) into the codec: the channel and
// stream-PCM item lists, the contents information, the setup data, the
// GV-Script set, the tick length and the division. The image is normalised on
// the way in (bank selects fitted to the user banks, start and stop points
// completed, tempi brought into range), each normalisation with a warning bit
// of the result word.
//
// Every length, count and offset of the image is checked against the bytes
// left before it is used. Framing that runs past the image fails the read; a
// maker message that is malformed or out of range is skipped with warning
// 0x8.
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
#include <map>
#include <new>

using namespace sq::toolsmf;
using namespace sq::toolsmf::reader;



// ---- the walk ----------------------------------------------------------------------

template <class Visit>
void CToolSmfCodec::Reader::Walk(Visit visit)
{
    // Restarting the merge lets Read run two passes over one opened image, so the pre-scan and the
    // main pass meet the same events in the same order.
    m_merge.Restart();
    for (Track& track : m_tracks) track.ended = false;
    CSmfEventMerge::Event raw;
    for (;;) {
        const CSmfEventMerge::Result r = m_merge.Next(raw);
        if (r == CSmfEventMerge::Result::kEnd) break;
        // Both throws leave Read at once; ConvertFromZR3Native catches FramingFailure and returns
        // 0 without writing a code to the result word.
        if (r == CSmfEventMerge::Result::kMalformed) throw FramingFailure{};
        // Every time of the song must be writable again as one delta time.
        if (raw.tick > kVlqMaxValue) throw FramingFailure{};
        Event e;
        e.tick = static_cast<uint32_t>(raw.tick);
        e.track = raw.track;
        e.status = raw.status;
        // A channel message fills the two data bytes and any other event fills the pointer and
        // size, so a visitor has to look at the status before it touches either.
        if (raw.IsChannelMessage()) {
            e.data[0] = raw.Data(0);
            e.data[1] = raw.Data(1);
        } else {
            e.bytes = raw.bytes;
            e.size = raw.size;
        }
        // The tick is stored before the visit, so after the walk lastTick is the time of the
        // track's last event. Read uses it to end notes on a track that has no end-of-track event.
        Track& track = m_tracks[static_cast<std::size_t>(raw.track)];
        track.lastTick = e.tick;
        visit(e);
        if (raw.IsEndOfTrack()) {
            m_merge.EndTrack(raw.track);
            track.ended = true;
        }
    }
}

// ---- the read ------------------------------------------------------------------------

void CToolSmfCodec::Reader::Read(const uint8_t* image, std::size_t size)
{
    // kNone marks a value the song has not stated, which differs from a stated 0: AssumeProgram
    // runs on a program of kNone, and Program treats a bank of kNone as one it may choose itself.
    std::fill(std::begin(m_partner), std::end(m_partner), kNone);
    std::fill(std::begin(m_assigned), std::end(m_assigned), kNone);
    std::fill(std::begin(m_scanBank), std::end(m_scanBank), kNone);
    std::fill(std::begin(m_scanProgram), std::end(m_scanProgram), kNone);
    std::fill(std::begin(m_scanLsb), std::end(m_scanLsb), kNone);
    std::fill(std::begin(m_scanVoiceBank), std::end(m_scanVoiceBank), kNone);
    std::fill(std::begin(m_scanVoiceLsb), std::end(m_scanVoiceLsb), kNone);
    std::fill(std::begin(m_bank), std::end(m_bank), kNone);
    std::fill(std::begin(m_lsb), std::end(m_lsb), kNone);
    std::fill(std::begin(m_songLsb), std::end(m_songLsb), kNone);
    std::fill(std::begin(m_program), std::end(m_program), kNone);
    m_setup.SetOwner(1);

    if (!m_merge.Open(image, size)) throw FramingFailure{};
    m_division = m_merge.Header().division;
    m_tracks.resize(static_cast<std::size_t>(m_merge.Header().trackCount));

    if (!m_takeGvSet && m_gvOn) {
        // The reload keeps the document's GV channel.
        CGvScriptSet set;
        // Only the voice data and the entries are carried over. Channel and type start as those of
        // a new set and come from the document just when its type is 1 and its channel is in
        // range.
        set.SetVoiceData(m_codec.m_gvScriptSet.GetVoiceDataBuffer().GetData(),
                         m_codec.m_gvScriptSet.GetVoiceDataBuffer().GetSize());
        set.SetEntries(m_codec.m_gvScriptSet.GetEntries());
        m_codec.m_gvScriptSet = set;
        if (m_codec.m_document) {
            const CGvScriptSet& own = m_codec.m_document->GetGvScriptSet();
            if (own.GetType() == 1 && own.GetChannel() < static_cast<unsigned>(kChannels)) {
                m_gvChannel = static_cast<uint8_t>(own.GetChannel());
                m_codec.m_gvScriptSet.SetChannel(own.GetChannel());
                m_codec.m_gvScriptSet.SetType(1);
            }
        }
    }

    // The pre-scan stores no items. It gathers what the main pass must know ahead of time: how
    // many start, stop and part marks there are, whether tick 0 states a tempo and a time
    // signature, and which channels will play stream-PCM notes.
    Walk([this](const Event& e) { Scan(e); });
    // This has to stand between the passes: it needs the final mark counts, and the main pass
    // needs m_addStart from its first event on.
    StartAndStop();

    // Both passes track m_userDrum as they go. Without this reset the main pass would start with
    // the drum state the song ends in, and early notes could land in the wrong list.
    std::fill(std::begin(m_userDrum), std::end(m_userDrum), false);
    // The defaults go in before the main pass so that they precede the song's own events of tick
    // 0.
    AddDefaults();
    Walk([this](const Event& e) { Main(e); });
    // The start point is still pending here when the song had no event after tick 0, no note at
    // tick 0 and no stop mark there.
    if (m_addStart) AddStartPoint();
    // A track that had its end-of-track event has no waiting notes left, so this second call
    // changes nothing for it.
    for (Track& track : m_tracks) EndTrack(track, track.lastTick);
    Finish();
}

// ---- the pre-scan ------------------------------------------------------------------

void CToolSmfCodec::Reader::Scan(const Event& e)
{
    const int ch = e.status & 0x0F;
    switch (e.status & 0xF0) {
    case 0x80:
    case 0x90: {
        // A note-on of velocity 0 counts as a note-off. The counts stop at 0, so a stray note-off
        // cannot hide a later note that really sounds.
        const bool on = (e.status & 0xF0) == 0x90 && e.data[1] != 0;
        if (on)
            ++m_scanSounding[ch];
        else if (m_scanSounding[ch] > 0)
            --m_scanSounding[ch];
        // m_scanProgramSet stays false for this assumed program, so the first real program change
        // warns on a sounding channel even when it names program 0.
        if (m_scanProgram[ch] == kNone) {
            m_scanBank[ch] = 0;
            m_scanProgram[ch] = 0;
        }
        // Slot 0 means the key belongs to no stream-PCM slot. The channel flag outlives the
        // pre-scan because Control has to copy a pan that comes before the first stream-PCM note.
        const int slot = StreamSlotOfKey(e.data[0]);
        if (m_userDrum[ch] && slot) {
            m_streamChannel[ch] = true;
            if (m_chip == chip::kZr3) {
                if (on)
                    ++m_slotSounding[slot];
                else if (m_slotSounding[slot] > 0)
                    --m_slotSounding[slot];
            }
        }
        return;
    }
    case 0xB0:
        if (e.data[0] == 0) {
            // The user banks are folded here as in Control, so that m_userDrum comes out alike in
            // both passes for a bank the song selects.
            uint8_t bank = e.data[1];
            if (bank == 0x7A) bank = kUserMelodyBank;
            if (bank == 0x7B) bank = kUserDrumBank;
            if (m_mode == 4 && ch == kDrumChannel && bank != kUserMelodyBank && bank != kUserDrumBank)
                bank = kUserDrumBank;
            m_scanBank[ch] = bank;
        } else if (e.data[0] == 32) {
            m_scanLsb[ch] = e.data[1];
        }
        return;
    case 0xC0: {
        // Choosing the voice the channel has already changes nothing.
        const bool sameVoice = m_scanProgramSet[ch] && e.data[0] == m_scanProgram[ch] &&
                               m_scanBank[ch] == m_scanVoiceBank[ch] && m_scanLsb[ch] == m_scanVoiceLsb[ch];
        if (m_scanSounding[ch] > 0 && !sameVoice) Warn(kWarnProgramOnSounding);
        m_userDrum[ch] = m_scanBank[ch] == kUserDrumBank && ch != m_gvChannel;
        m_scanProgram[ch] = e.data[0];
        m_scanProgramSet[ch] = true;
        // A bank select changes no voice until the next program change, so the bank and LSB in
        // force now are kept apart from the running values. The sameVoice test compares against
        // these.
        m_scanVoiceBank[ch] = m_scanBank[ch];
        m_scanVoiceLsb[ch] = m_scanLsb[ch];
        return;
    }
    default:
        break;
    }
    if (e.status == 0xFF) {
        MetaEvent meta;
        if (!ParseMetaEvent(e.bytes, e.size, meta)) return;
        if (meta.type == kMetaCuePoint && m_mode != 4) {
            const CueText cue = ClassifyCueText(meta.data, meta.size);
            // Meta later compares its own running counts with these totals to find the last mark
            // of each kind.
            if (cue.kind == CueKind::kStart) {
                ++m_startCount;
                m_lastStartTick = e.tick;
            } else if (cue.kind == CueKind::kStop) {
                ++m_stopCount;
                m_lastStopTick = e.tick;
            } else if (cue.kind == CueKind::kPartStart) {
                ++m_partCount[cue.markKind];
            }
        } else if (meta.type == kMetaTimeSignature && e.tick == 0) {
            m_timeSignatureAtZero = true;
        } else if (meta.type == kMetaSequencer && m_takeGvSet && m_gvOn) {
            const SequencerEvent seq = ClassifySequencerEvent(meta);
            if (seq.kind == SequencerKind::kGvSet && seq.value2 == 1 && seq.value1 < kChannels) m_gvChannel = seq.value1;
        }
    } else if (e.status == 0xF0) {
        ScanSysEx(e);
    }
}

// Judges the maker messages of the song form for the pre-scan. It must run in event order, because
// the slot messages are applied according to which slots are sounding at that moment.
void CToolSmfCodec::Reader::ScanSysEx(const Event& e)
{
    MakerSysEx message;
    if (!ParseMakerSysEx(e.bytes, e.size, message) || message.form != kFormSong) return;
    uint32_t tempo = 0;
    // A tempo of 0 that the read leaves out (NativeTempo) stands nowhere.
    if (e.tick == 0 && DecodeNativeTempo(message, tempo) && !DropsZeroTempo(tempo)) m_tempoAtZero = true;
    if (m_chip == chip::kZr3) ScanStreamPcmSlots(message, m_slotSounding, m_partner, m_assigned, false);
}

// Decides which of the two song marks has to be completed. A song with neither mark is left
// without them, and mode 4 skips the matter altogether. With both present only the last of each
// counts: a start at 960 and a stop at 480 fail the read, while equal ticks pass.
void CToolSmfCodec::Reader::StartAndStop()
{
    if (m_mode == 4) return;
    const bool start = m_startCount > 0;
    const bool stop = m_stopCount > 0;
    if (start && stop) {
        if (m_lastStartTick > m_lastStopTick) throw CodedFailure{kFailStopBeforeStart};
    } else if (start) {
        Warn(kWarnStartStopAdded);
        m_addStop = true;
    } else if (stop) {
        Warn(kWarnStartStopAdded);
        m_addStart = true;
    }
    if (m_startCount > 1 || m_stopCount > 1) Warn(kWarnDuplicateMarks);
}

// ---- the main pass -------------------------------------------------------------------

CMidiItem* CToolSmfCodec::Reader::Add(uint32_t tick, const uint8_t* bytes, std::size_t size, int mark, bool stream)
{
    if (size > UINT32_MAX) throw FramingFailure{};
    // The unique_ptr frees the item if AddItem throws. After that the list owns it, and the
    // returned pointer is a borrowed one that callers keep to patch the bytes, the flag or the end
    // time.
    auto item = std::make_unique<CMidiItem>(tick, static_cast<uint32_t>(size), bytes, tick, mark);
    (stream ? m_codec.m_pcmItems : m_codec.m_items).AddItem(item.get());
    return item.release();
}

// Supplies tempo and time signature for a song that states none at tick 0. What is added is also
// remembered as the current value, so later events are compared with it.
void CToolSmfCodec::Reader::AddDefaults()
{
    if (!m_tempoAtZero) {
        CByteStream tempo;
        WriteNativeTempoSysEx(tempo, kDefaultNativeTempo);
        Add(0, tempo.GetData(), static_cast<std::size_t>(tempo.GetSize()));
        m_haveNativeTempo = true;
        m_nativeTempo = kDefaultNativeTempo;
    }
    if (!m_timeSignatureAtZero) {
        Add(0, kDefaultTimeSignature, sizeof kDefaultTimeSignature);
        // The denominator is a power of two, so 4 and 2 stand for 4/4. A later 4/4 event equals
        // the last one kept and is therefore not stored again.
        m_timeNumerator = 4;
        m_timeDenominator = 2;
    }
}

void CToolSmfCodec::Reader::AddStartPoint()
{
    // Clearing the flag first makes the point a single one, although Read, Main, NoteOn and the
    // stop mark in Meta can all ask for it. Whichever asks, the point gets tick 0.
    m_addStart = false;
    CByteStream cue;
    WriteCuePoint(cue, kCueStart);
    Add(0, cue.GetData(), static_cast<std::size_t>(cue.GetSize()), sq::toolsmf::kMarkStart);
}

// Ends the notes of a track that never got a note-off. The larger of the two ticks is taken so
// that a note cannot end before it begins.
void CToolSmfCodec::Reader::EndTrack(Track& track, uint32_t tick)
{
    for (auto& entry : track.waiting)
        while (!entry.second.Empty()) {
            CMidiItem* item = entry.second.Pop();
            item->SetEndTime(std::max(tick, item->m_tick));
        }
    track.waiting.clear();
}

void CToolSmfCodec::Reader::Main(const Event& e)
{
    // The added start point is held back until the setup events of tick 0 are in the list. It goes
    // in ahead of the first event after tick 0, unless a note or a stop mark at tick 0 asked for
    // it earlier.
    if (m_addStart && e.tick > 0) AddStartPoint();
    switch (e.status & 0xF0) {
    case 0x80:
        NoteOff(e);
        return;
    case 0x90:
        if (e.data[1] == 0)
            NoteOff(e);
        else
            NoteOn(e);
        return;
    case 0xD0:
        Add(e.tick, {e.status, e.data[0]});
        return;
    case 0xA0:
    case 0xE0:
        Add(e.tick, {e.status, e.data[0], e.data[1]});
        return;
    case 0xB0:
        Control(e);
        return;
    case 0xC0:
        Program(e);
        return;
    default:
        break;
    }
    if (e.status == 0xFF)
        Meta(e);
    else if (e.status == 0xF0)
        SysEx(e);
}

void CToolSmfCodec::Reader::NoteOn(const Event& e)
{
    const int ch = e.status & 0x0F;
    const uint8_t key = e.data[0];
    // A key the song cannot hold is not read; the caller names it.
    if ((m_dropHighNotes && key >= 115) || (m_userDrum[ch] && key > 110)) {
        // The key is dropped before anything else happens, so it neither assumes a program nor
        // marks the channel as played. Its note-off later finds nothing waiting and is ignored
        // too.
        m_codec.m_notesNotRead[ch].Add(key);
        return;
    }
    const int slot = m_userDrum[ch] ? StreamSlotOfKey(key) : 0;
    if (m_addStart && e.tick == 0) AddStartPoint();
    // A channel that plays before any program change gets its assumed program now, ahead of the
    // note, so that the items added for it precede the note in the list.
    if (m_program[ch] == kNone) AssumeProgram(ch, e.tick);
    m_noteSeen = true;
    m_noteOn[ch] = true;
    CMidiItem* item = nullptr;
    if (slot) {
        item = Add(e.tick, {e.status, key, e.data[1]}, true);
        m_slotUsed[slot] = true;
        m_streamNoteSeen = true;
        // Clearing the flag claims the latest pan copy for this note. Copies that still carry flag
        // 1 at the end are removed by Finish.
        if (m_waitingPan[ch]) {
            m_waitingPan[ch]->SetFlagByte(0);
            m_waitingPan[ch] = nullptr;
        }
    } else {
        item = Add(e.tick, {e.status, key, e.data[1]});
    }
    // The key of the map joins channel and note: channel 9 with note 36 gives 9 * 256 + 36 = 2340.
    // The map belongs to the track, so a note-off on another track does not end this note.
    m_tracks[static_cast<std::size_t>(e.track)].waiting[ch * 256 + key].Push(item);
}

// Ends one waiting note of the same track, channel and key. A note-off without a waiting note is
// dropped and leaves m_lastNoteOff alone, so it cannot push back a stop point that has to be
// added.
void CToolSmfCodec::Reader::NoteOff(const Event& e)
{
    const int ch = e.status & 0x0F;
    auto& waiting = m_tracks[static_cast<std::size_t>(e.track)].waiting;
    const auto found = waiting.find(ch * 256 + e.data[0]);
    if (found == waiting.end() || found->second.Empty()) return;
    found->second.Pop()->SetEndTime(e.tick);
    m_noteOffSeen = true;
    m_lastNoteOff = e.tick;
}

// Puts the channel on a bank the read has chosen. If the channel has a bank select in the list,
// its value byte (the third of B0 00 bank) is rewritten where it stands; otherwise one is added at
// the given tick. Callers do this before adding the program change, which must come after the
// bank.
void CToolSmfCodec::Reader::SetBank(int ch, uint8_t bank, uint32_t tick)
{
    if (m_bankItem[ch])
        m_bankItem[ch]->GetData()[2] = bank;
    else
        m_bankItem[ch] = Add(tick, {static_cast<uint8_t>(0xB0 | ch), 0x00, bank});
    m_bank[ch] = bank;
    m_setup.SetChannelBankMSB(ch, bank);
}

// Brings a stated LSB back to 0 in the stored item, the running state and the setup. A channel
// without an LSB gets no new item, and m_songLsb keeps what the image said.
void CToolSmfCodec::Reader::ClearLsb(int ch)
{
    if (m_lsb[ch] == kNone || m_lsb[ch] == 0) return;
    if (m_lsbItem[ch]) m_lsbItem[ch]->GetData()[2] = 0;
    m_lsb[ch] = 0;
    m_setup.SetChannelBankLSB(ch, 0);
}

// Gives program 0 to a channel whose first note comes before any program change. It runs once per
// channel, since m_program is no longer kNone afterwards. Outside mode 4 and the ZR5 case of mode
// 1 only the setup data learns of it, and no item or warning results.
void CToolSmfCodec::Reader::AssumeProgram(int ch, uint32_t tick)
{
    m_program[ch] = 0;
    m_setup.SetChannelProgram(ch, 0);
    const bool zr5 = m_chip == chip::kZr5;
    const uint8_t program[2] = {static_cast<uint8_t>(0xC0 | ch), 0x00};
    if (m_mode == 1 && (m_maker == 2 || m_maker == 5) && zr5) {
        SetBank(ch, ch == kDrumChannel ? kUserDrumBank : kUserMelodyBank, tick);
        ClearLsb(ch);
        Add(tick, program, 2);
        Warn(kWarnBankAdjusted);
    } else if (m_mode == 4) {
        if (ch == kDrumChannel) {
            SetBank(ch, kUserDrumBank, tick);
        } else if (zr5 && !m_bankItem[ch]) {
            // With a bank select already in the list this branch is passed over, and the next one
            // sets a bank other than 0 back to 0.
            SetBank(ch, kUserMelodyBank, tick);
        } else if (m_bank[ch] != kNone && m_bank[ch] != 0) {
            SetBank(ch, 0, tick);
        }
        Add(tick, program, 2);
        Warn(kWarnBankAdjusted);
    }
}

void CToolSmfCodec::Reader::Control(const Event& e)
{
    const int ch = e.status & 0x0F;
    const uint8_t controller = e.data[0];
    const uint8_t value = e.data[1];
    switch (controller) {
    case 0: {
        uint8_t bank = value;
        // These two values are folded into the user banks without a warning. Any other bank that
        // is neither 0 nor a user bank becomes 0, or the drum bank on the drum channel in mode 4,
        // and does warn.
        if (bank == 0x7A) bank = kUserMelodyBank;
        if (bank == 0x7B) bank = kUserDrumBank;
        if (m_mode == 4 && ch == kDrumChannel && bank != kUserMelodyBank && bank != kUserDrumBank) {
            bank = kUserDrumBank;
            Warn(kWarnBankAdjusted);
        } else if (bank != 0 && bank != kUserMelodyBank && bank != kUserDrumBank) {
            bank = 0;
            Warn(kWarnBankAdjusted);
        }
        // The newest bank item is remembered because a later program change or first note may
        // still rewrite its value through SetBank.
        m_bankItem[ch] = Add(e.tick, {e.status, 0x00, bank});
        m_bank[ch] = bank;
        m_setup.SetChannelBankMSB(ch, bank);
        return;
    }
    case 32:
        m_lsbItem[ch] = Add(e.tick, {e.status, 32, value});
        m_lsb[ch] = value;
        // m_lsb may be corrected later, while m_songLsb keeps the image's value. Program needs
        // both to tell that a voice was changed and to report what it was.
        m_songLsb[ch] = value;
        m_setup.SetChannelBankLSB(ch, value);
        return;
    case kVolumeController:
        // The setup data ends up with the last volume of the channel, and the event itself is
        // still added below.
        m_setup.SetChannelVolume(ch, value);
        break;
    case 10:
        Add(e.tick, {e.status, controller, value});
        if (m_streamChannel[ch]) {
            // Kept only when a stream-PCM note of the channel follows.
            CMidiItem* copy = Add(e.tick, {e.status, controller, value}, true);
            copy->SetFlagByte(1);
            // A further pan replaces this pointer while the earlier copy keeps flag 1. Of several
            // pans before a stream-PCM note, only the last one stays in the stream list.
            m_waitingPan[ch] = copy;
        }
        return;
    case kGvChannelController:
        // A value of 0 is stored as a plain event without touching the setup data. Any other value
        // names the GV channel, except in mode 4, where the event is dropped.
        if (value != 0) {
            if (m_mode == 4) return;
            m_setup.SetGVChannel(static_cast<uint8_t>(ch));
        }
        break;
    default:
        break;
    }
    Add(e.tick, {e.status, controller, value});
}

void CToolSmfCodec::Reader::Program(const Event& e)
{
    const int ch = e.status & 0x0F;
    uint8_t program = e.data[0];
    const bool zr5 = m_chip == chip::kZr5;
    const bool makerMode1 = m_mode == 1 && (m_maker == 2 || m_maker == 5) && zr5;
    // This is the bank before any correction below. Comparing it with m_bank afterwards shows
    // whether the read itself moved the channel to the drum bank.
    const uint8_t bank = m_bank[ch];
    // A drum set the user bank does not hold, or its preset melody voices,
    // which the read gives another voice: named once the song is read.
    const bool voiceChanged = (bank == kUserDrumBank && program > 9) || (bank == kUserMelodyBank && m_songLsb[ch] == 10);
    if (bank == kUserDrumBank) {
        if (program > 9) {
            program = 2;
            Warn(kWarnBankAdjusted);
        }
    } else if (bank == kUserMelodyBank) {
        // The stored LSB is corrected once, from 10 to 1. Later program changes under the same LSB
        // find 1 here and patch nothing, but still count as changed voices because m_songLsb
        // remains 10.
        if (m_lsb[ch] == 10) {
            if (m_lsbItem[ch]) m_lsbItem[ch]->GetData()[2] = 1;
            m_lsb[ch] = 1;
            m_setup.SetChannelBankLSB(ch, 1);
            Warn(kWarnBankAdjusted);
        }
    } else if (bank == 0 || bank == kNone) {
        if (ch == kDrumChannel) {
            if (m_mode == 4 || makerMode1) {
                SetBank(ch, kUserDrumBank, e.tick);
                Warn(kWarnBankAdjusted);
                if (makerMode1) {
                    ClearLsb(ch);
                    // Program 0 replaces whatever the song asked for, so the check for sets above
                    // 9 further down does not apply to this case.
                    program = 0;
                }
            }
        } else if (m_mode == 4 && zr5 && !m_bankItem[ch]) {
            SetBank(ch, kUserMelodyBank, e.tick);
            Warn(kWarnBankAdjusted);
        } else if (makerMode1) {
            SetBank(ch, kUserMelodyBank, e.tick);
            ClearLsb(ch);
            Warn(kWarnBankAdjusted);
        }
    }
    // The drum channel the read puts in the drum bank itself (it selects no
    // bank of its own) plays its drum sets as one that selects the drum
    // bank: a set above 9 as set 2.
    const bool drumSetOfChannel = bank != kUserDrumBank && m_bank[ch] == kUserDrumBank && program > 9;
    if (drumSetOfChannel) {
        // For example, in mode 4 the drum channel without a bank select asks for program 16:
        // SetBank has just put it in the drum bank, and 16 becomes 2.
        program = 2;
        Warn(kWarnBankAdjusted);
    }
    // This must follow the corrections, since it decides whether the next notes of the channel are
    // looked up as stream-PCM slots. The GV channel is left out even when it is in the drum bank.
    m_userDrum[ch] = m_bank[ch] == kUserDrumBank && ch != m_gvChannel;

    // Finish compares these counts to tell a channel that stayed on the drum bank for all its
    // program changes from one that left it.
    ++m_programs[ch];
    if (m_bank[ch] == kUserDrumBank) ++m_programsOnDrumBank[ch];
    if (m_bank[ch] == kUserMelodyBank) m_programOnMelodyBank[ch] = true;
    m_program[ch] = program;
    m_setup.SetChannelProgram(ch, program);
    Add(e.tick, {e.status, program});
    if (voiceChanged || drumSetOfChannel)
        m_codec.m_voiceChangesRead.push_back(
            {e.tick, ch, bank, m_songLsb[ch], e.data[0], m_bank[ch], m_lsb[ch] == kNone ? uint8_t(0) : m_lsb[ch], program});
}

// Keeps the tempo within 20 to 255 quarter notes per minute in modes 1 and 6. At division 480 a
// value of 1000 gives 480,000 µs per quarter, so 125, and passes. A value of 10000 gives 13 and
// becomes 6250; a value of 400 gives 313 and becomes 490.
uint32_t CToolSmfCodec::Reader::CheckedTickLength(uint32_t value)
{
    // Quarter notes per minute = 60,000,000 / (µs per tick x division); a
    // division of 0 gives no tempo to check.
    if (!IsMode1Or6(m_mode) || m_division == 0) return value;
    // The product is formed in 64 bits because a 32-bit tick length times the division can exceed
    // 32 bits. A value of 0 counts as infinitely fast and so takes the upper limit.
    const uint64_t perQuarter = static_cast<uint64_t>(value) * m_division;
    const uint64_t q = perQuarter ? (60000000ull + perQuarter / 2) / perQuarter : UINT64_MAX;
    uint32_t checked = value;
    if (q < 20)
        checked = (3000000u + m_division / 2u) / m_division;
    else if (q > 255)
        checked = (235294u + m_division / 2u) / m_division;
    if (checked != value) Warn(kWarnTempoAdjusted);
    return checked;
}

// Sorts the meta events into those that feed the contents information, those stored as items and
// those dropped. An event that does not parse is skipped without failing the read.
void CToolSmfCodec::Reader::Meta(const Event& e)
{
    MetaEvent meta;
    if (!ParseMetaEvent(e.bytes, e.size, meta)) return;
    const std::string_view text(reinterpret_cast<const char*>(meta.data), meta.size);
    switch (meta.type) {
    case kMetaText:
        // A text that is no lyric header is not stored. Once one was taken, m_textsGiven keeps
        // Finish from replacing the record's texts with m_listTexts.
        if (TakeLyricHeader(m_info, text)) m_textsGiven = true;
        return;
    case kMetaCopyright:
        TakeCopyright(m_info, text);
        return;
    case kMetaMarker:
        Add(e.tick, e.bytes, e.size);
        return;
    case kMetaCuePoint: {
        if (m_mode == 4) return;
        const CueText cue = ClassifyCueText(meta.data, meta.size);
        switch (cue.kind) {
        case CueKind::kStart:
            // Only the last of several start marks is stored: with three counted by the pre-scan,
            // the third one matches. Stop and part marks work the same way.
            if (++m_startsSeen == m_startCount) Add(e.tick, e.bytes, e.size, sq::toolsmf::kMarkStart);
            return;
        case CueKind::kStop:
            // A stop mark at tick 0 would otherwise enter the list ahead of the start point that
            // is being added for it.
            if (m_addStart && e.tick == 0) AddStartPoint();
            if (++m_stopsSeen == m_stopCount) Add(e.tick, e.bytes, e.size, sq::toolsmf::kMarkStop);
            return;
        case CueKind::kPartStart:
            if (++m_partsSeen[cue.markKind] == m_partCount[cue.markKind]) Add(e.tick, e.bytes, e.size, cue.markKind);
            return;
        case CueKind::kPartStop:
            return;
        case CueKind::kOther:
            Add(e.tick, e.bytes, e.size);
            return;
        }
        return;
    }
    case kMetaEndOfTrack: {
        Add(e.tick, e.bytes, e.size);
        if (m_addStop && !m_noteOffSeen) {
            // Without any note-off so far, the latest end of track serves as the place for the
            // added stop point.
            m_lastNoteOff = std::max(m_lastNoteOff, e.tick);
        }
        EndTrack(m_tracks[static_cast<std::size_t>(e.track)], e.tick);
        return;
    }
    case kMetaTickLength: {
        uint32_t value = 0;
        if (!DecodeTickLength(meta, value)) return;
        uint32_t checked = CheckedTickLength(value);
        // A song of division 0 is timed by its tick length: one of 0 would
        // stand its time still there. The tick length before it goes on (at
        // the start, that of an image stating none), and the read notes
        // where, for the load to refuse or name it.
        if (checked == 0 && m_division == 0) {
            checked = m_haveTickLength ? m_lastTickLength : kDefaultTickLength;
            m_codec.m_zeroTickLengths.push_back({e.tick, checked});
        } else if (checked != 0) {
            KeepAfterZeros(m_codec.m_zeroTickLengths, e.tick, checked);
        }
        if (!m_haveTickLength) {
            m_haveTickLength = true;
            // The first tick length becomes the codec's own in Finish. Later ones live only as
            // items, with the last one kept as the fallback for a 0.
            m_firstTickLength = checked;
        }
        m_lastTickLength = checked;
        // An unchanged value keeps the bytes of the image; a corrected one is written anew, so the
        // stored event agrees with the length that was checked.
        if (checked == value) {
            Add(e.tick, e.bytes, e.size);
        } else {
            CByteStream bytes;
            WriteTickLength(bytes, checked);
            Add(e.tick, bytes.GetData(), static_cast<std::size_t>(bytes.GetSize()));
        }
        return;
    }
    case kMetaTimeSignature:
        if (TakeTimeSignature(meta, m_timeNumerator, m_timeDenominator)) Add(e.tick, e.bytes, e.size);
        return;
    case kMetaKeySignature:
        if (IsValidKeySignature(meta)) Add(e.tick, e.bytes, e.size);
        return;
    case kMetaSequencer:
        Sequencer(meta, e);
        return;
    default:
        return;
    }
}

// Sends the sequencer-specific events to the GV-Script set or to the item list. An event that
// carries the maker's own id but matches no known kind is left out, while those of other makers
// are kept as they are.
void CToolSmfCodec::Reader::Sequencer(const MetaEvent& meta, const Event& e)
{
    CGvScriptSet& set = m_codec.m_gvScriptSet;
    const SequencerEvent seq = ClassifySequencerEvent(meta);
    switch (seq.kind) {
    case SequencerKind::kGvSet:
        // The first GV set event wins, because channel and type are no longer kNone afterwards.
        // When m_takeGvSet is off, the channel kept from the document is not overwritten.
        if (set.GetChannel() == CGvScriptSet::kNone && set.GetType() == CGvScriptSet::kNone && m_takeGvSet && m_gvOn) {
            set.SetChannel(seq.value1);
            set.SetType(seq.value2);
        }
        return;
    case SequencerKind::kGvExtendData:
        if (seq.size > UINT32_MAX) return;
        set.SetVoiceData(seq.size ? seq.data : nullptr, static_cast<uint32_t>(seq.size));
        return;
    case SequencerKind::kGvScript:
        if (seq.value1 >= CGvScriptEntry::kIdCount || seq.size > UINT32_MAX) return;
        // The old script is cleared first, so an event without data leaves that script empty.
        set.SetScriptById(seq.value1, nullptr, 0);
        if (seq.size)
            set.SetScriptById(seq.value1, reinterpret_cast<const char*>(seq.data), static_cast<uint32_t>(seq.size));
        return;
    case SequencerKind::kChord:
        if (IsValidChord(seq.data)) Add(e.tick, e.bytes, e.size);
        return;
    case SequencerKind::kRehearsalMark: {
        if (m_mode == 4) return;
        // Intro, ending, -, A melody, B melody, bridge, interlude, refrain.
        static constexpr uint8_t kKinds[8] = {1, 2, 0, 3, 4, 5, 6, 7};
        // The low four bits choose the part: 0x23 gives part 3 and kind 3, the A melody. Part 2
        // and parts above 7 have no mark and are skipped. The mark is stored as a cue text and no
        // longer as a sequencer event.
        const uint8_t part = seq.value1 & 0x0F;
        if (part > 7 || kKinds[part] == 0) return;
        CByteStream cue;
        WriteCuePoint(cue, CueTextOfMark(kKinds[part], false));
        Add(e.tick, cue.GetData(), static_cast<std::size_t>(cue.GetSize()), kKinds[part]);
        return;
    }
    case SequencerKind::kOther:
        if (meta.size >= 1 && meta.data[0] != kMakerId) Add(e.tick, e.bytes, e.size);
        return;
    }
}

// ---- the end -----------------------------------------------------------------------

void CToolSmfCodec::Reader::AddStopPoint()
{
    // The stop stands at the last note-off, but not before the start point: a start at 960 with
    // the last note-off at 480 puts the stop at 960.
    const uint32_t at = std::max(m_startCount ? m_lastStartTick : 0u, m_lastNoteOff);
    CByteStream cue;
    WriteCuePoint(cue, kCueStop);
    auto item = std::make_unique<CMidiItem>(at, static_cast<uint32_t>(cue.GetSize()), cue.GetData(), at, sq::toolsmf::kMarkStop);
    // Before the first item of that tick or later; right after the start
    // point when they coincide.
    int position = -1;
    int index = 0;
    CMidiItemListIter it(m_codec.m_items);
    CMidiItem* each = nullptr;
    while (it.Step(each)) {
        // The search goes on past the first item of the tick because a start point of the same
        // tick may follow it, and the stop must come after that one. With items at 0, 480 and 960
        // and a stop at 480, position is 1 and the insert uses 2.
        if (each->GetSkipMark() == sq::toolsmf::kMarkStart && each->m_tick == at) {
            position = index + 1;
            break;
        }
        if (position < 0 && each->m_tick >= at) position = index;
        ++index;
    }
    // The list counts its positions from 1.
    if (position < 0 || position >= m_codec.m_items.GetCount())
        m_codec.m_items.AddItem(item.get());
    else
        m_codec.m_items.InsertAt(position + 1, item.get());
    // The list holds the item by now. Releasing it any earlier would leak it if the insert threw.
    item.release();
}

// Completes what can only be known after the last event: channel status and kind, texts, the added
// stop point, unclaimed pan copies, and defaults for setup values the song never gave.
void CToolSmfCodec::Reader::Finish()
{
    const bool flagChannels = (m_chip == chip::kZr3 && (m_contentsClass == contents::kClass2 || m_contentsClass == contents::kClass8)) ||
                              (m_chip == chip::kZr5 && (m_contentsClass == contents::kClass2 || m_contentsClass == contents::kClass3 || m_contentsClass == contents::kClass8));
    for (int ch = 0; ch < kChannels; ++ch) {
        // A channel without any program change does not count as being on the drum bank, although
        // both counts are then equal at 0.
        const bool allOnDrumBank = m_programs[ch] > 0 && m_programsOnDrumBank[ch] == m_programs[ch];
        if (flagChannels && !(m_chip == chip::kZr5 && ch == m_gvChannel)) {
            if (!m_noteOn[ch] || allOnDrumBank || (ch == kDrumChannel && !m_programOnMelodyBank[ch]))
                m_setup.SetChannelStatus(ch, static_cast<uint8_t>((m_setup.GetChannelStatus(ch) & 0x3F) | 0x40));
        }
        // Kind 0 is a channel with neither notes nor program changes, 1 a drum channel and 2 any
        // other. The drum channel with notes but no program change gets 1, another channel in that
        // state gets 2.
        uint8_t kind = 2;
        if (allOnDrumBank)
            kind = 1;
        else if (m_programs[ch] == 0)
            kind = !m_noteOn[ch] ? 0 : ch == kDrumChannel ? 1 : 2;
        m_setup.SetChannelState(ch, kind);
    }

    if (!m_textsGiven) m_info.SetTexts(m_listTexts);
    if (m_info.GetTextCodeType() == kCodeTypeBinary && (m_mode != 5 || (!m_textsGiven && m_division == 0)))
        SetDefaultTextCode();

    if (m_addStop) AddStopPoint();

    // The pan copies no stream-PCM note took.
    CMidiItemList& stream = m_codec.m_pcmItems;
    // Without a stream-PCM note or message the whole stream list is dropped, as it could hold
    // nothing but pan copies.
    if (!m_streamNoteSeen && !m_streamMessageSeen) {
        stream.DeleteAllItems();
    } else {
        // One walk, however many copies stay unclaimed.
        stream.RemoveItemsWhere([](CMidiItem* item) {
            // The callback deletes the item itself, and returning true takes it off the list. The
            // pointers in m_waitingPan may refer to deleted items from here on and must not be
            // used again.
            if (item->GetFlagByte() != 1) return false;
            delete item;
            return true;
        });
    }

    m_codec.m_division = m_division;
    m_codec.m_tickLength = m_haveTickLength ? m_firstTickLength : kDefaultTickLength;
    // The whole-number division drops the fraction, so 1042 µs is kept as 1 ms. An image without a
    // tick length leaves 0 here, although the microsecond value gets its default.
    m_codec.m_tickLengthMs = m_haveTickLength ? m_firstTickLength / 1000 : 0;
    m_codec.m_tempo = 120;
    if (!m_volumeRead) m_setup.SetMasterVolume(100);
    m_setup.SetTimebase(m_division);
    for (int ch = 0; ch < kChannels; ++ch) {
        // Values still at kNone were never set by the song. They are replaced last, so that a
        // stated 0 stays distinct from a missing value while the song is read.
        if (m_setup.GetChannelBankMSB(ch) == kNone) m_setup.SetChannelBankMSB(ch, 0);
        if (m_setup.GetChannelBankLSB(ch) == kNone) m_setup.SetChannelBankLSB(ch, 0);
        if (m_setup.GetChannelVolume(ch) == kNone) m_setup.SetChannelVolume(ch, 100);
        if (m_setup.GetChannelProgram(ch) == kNone) m_setup.SetChannelProgram(ch, 0);
    }
}

// ---- the codec's operations -----------------------------------------------------------

int CToolSmfCodec::ConvertFromZR3Native(CByteStream& image, uint32_t* result, int takeGvSet, int dropHighNotes)
{
    const uint8_t* data = image.GetData();
    const int remaining = image.GetRemaining();
    // An image too short for its header returns 0 before anything in the codec is cleared.
    // Otherwise 1 means success, 0 a failed read, and a negative value an error code such as the
    // one for memory.
    if (!data || remaining < kHeaderSize) return 0;
    const uint8_t* start = data + image.GetPosition();
    std::size_t size = static_cast<std::size_t>(remaining);
    try {
        // The buffer is declared outside the mode 4 block because start may point into it until
        // Read and AnalyseDensity are done.
        std::vector<uint8_t> spread;
        if (m_mode == 4) {
            CSmfChannelSpreader spreader;
            // When spreading fails or yields nothing, the image is read as it came.
            if (spreader.Spread(start, size) && spreader.GetOutputSize() > 0) {
                spread.resize(static_cast<std::size_t>(spreader.GetOutputSize()));
                spreader.CopyOutput(spread.data(), spread.size());
                start = spread.data();
                size = spread.size();
            }
        }
        // The reader appends to these lists, so what an earlier read left has to go first.
        m_notesNotRead.clear();
        m_zeroTickLengths.clear();
        m_zeroTempos.clear();
        m_voiceChangesRead.clear();
        Reader reader(*this, result, takeGvSet != 0, dropHighNotes != 0);
        reader.Read(start, size);
        AnalyseDensity(start, size);
    } catch (const FramingFailure&) {
        return 0;
    } catch (const CodedFailure& failure) {
        // The failure code replaces the warning bits gathered so far, so the caller must look at
        // the return value before reading the result word as warnings.
        if (result) *result = failure.code;
        return 0;
    } catch (int code) {
        return code < 0 ? code : 0;
    } catch (const std::bad_alloc&) {
        return sq::kErrNoMemory;
    }
    return 1;
}

// Reads a single ZR5 voice message outside a song, through a temporary reader. A message of
// another form only sets a warning bit and still returns 1. The caller's voice counter is updated
// after success, so after a coded failure it holds its old value.
int CToolSmfCodec::ReadVoiceDefZR5(const uint8_t* message, uint32_t length, int& voiceCounter, uint32_t* result)
{
    MakerSysEx maker;
    if (!m_setupData.IsOwner()) m_setupData.SetOwner(1);
    Reader reader(*this, result, false, false);
    if (!MakerFromMessage(message, length, maker) || maker.form != kFormZr5Voice) {
        if (result) *result |= kWarnInvalidMessage;
        return 1;
    }
    try {
        reader.m_voiceCounter = voiceCounter;
        reader.VoiceDef(maker, true);
        voiceCounter = reader.m_voiceCounter;
    } catch (const CodedFailure& failure) {
        if (result) *result = failure.code;
        return 0;
    }
    return 1;
}

// Reads one item of a two-byte big-endian length followed by that many bytes. The result is 0 for
// an item whose text comes out empty, which is not an error.
int CToolSmfCodec::ReadInfoItem(const uint8_t*& cursor, const uint8_t* end, std::string& out, std::size_t maximum,
                                bool convert) const
{
    out.clear();
    if (!cursor || cursor > end || end - cursor < 2) throw sq::kErrReadPastEnd;
    const std::size_t length = ReadU16BE(cursor);
    // The length is compared with the bytes after the length field: a length of 5 with 4 bytes
    // left throws, and the cursor has not moved.
    if (length > static_cast<std::size_t>(end - cursor - 2)) throw sq::kErrReadPastEnd;
    std::string bytes(reinterpret_cast<const char*>(cursor + 2), length);
    // The cursor passes the item before the text is decoded, so an empty text does not hold up the
    // items after it.
    cursor += 2 + length;
    out = DecodeText(std::move(bytes), m_textCodeType, maximum, convert);
    return out.empty() ? 0 : 1;
}

// Reads one field of a comma-separated text and leaves the cursor behind the comma or at the end.
// From A\,B,C it yields A,B and stops at C.
int CToolSmfCodec::ReadTextField(const uint8_t*& cursor, const uint8_t* end, std::string& out, std::size_t maximum,
                                 bool convert) const
{
    out.clear();
    if (!cursor) return 0;
    // Only text in the code page has double-byte characters to step over.
    const bool ansi = !convert || (m_textCodeType != kCodeTypeUtf8 && m_textCodeType != kCodeTypeUtf16);
    std::string bytes;
    while (cursor < end) {
        const uint8_t byte = *cursor++;
        if (byte == ',') break;
        if (byte == '\\' && cursor < end && (*cursor == ',' || *cursor == '\\')) {
            // Only a comma or a backslash can be escaped; a backslash before any other byte is
            // kept as an ordinary character.
            bytes.push_back(static_cast<char>(*cursor++));
        } else if (ansi && platform::IsDbcsLeadByte(platform::kCodePageAnsi, byte) && cursor < end) {
            // Both bytes are taken together because in code pages such as Shift-JIS the second
            // byte can have the value of a backslash, which would otherwise be read as an escape.
            bytes.push_back(static_cast<char>(byte));
            bytes.push_back(static_cast<char>(*cursor++));
        } else {
            bytes.push_back(static_cast<char>(byte));
        }
    }
    out = DecodeText(std::move(bytes), m_textCodeType, maximum, convert);
    return out.empty() ? 0 : 1;
}
