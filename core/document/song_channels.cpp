// Per-channel settings of the document: mutes, the channel status fields,
// volumes and stream-PCM pans, the Tunlet parts with the voices chosen for
// them, the marker points, the play range and the channel choice of a load.
#include "core/document/song_channels.h"

#include "core/chunks/setup_data.h"
#include "core/document/song_checks.h"
#include "core/document/song_events.h"
#include "core/document/song_part_host.h"
#include "core/document/song_voice_map.h"
#include "core/document/song_voice_use.h"
#include "core/voices/voice_assign_map.h"

#include "core/services/app_services.h"
#include "core/services/modes.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <bit>
#include <cctype>

namespace {

// In other modes the status getters below answer 0, and the setters leave the byte alone but still
// return 1.
bool ModeHasChannelStatus(ChipMode mode) { return chip::IsZr12(mode) || chip::IsZr35(mode); }
bool IsSongChannel(int channel) { return channel >= 0 && channel < CSongChannels::kChannels; }

constexpr int kTunletPartCount = 4;
// Channels that may share one Tunlet part.
constexpr int kChannelsPerTunletPart = 4;

// A field of the channel status byte.
struct ChannelStatusField {
    int shift;
    int width;
};

// With status 0xA8, the field {6, 2} gives 0xA8 >> 6 = 2, masked with 3, so 2; the field {3, 1}
// gives 0x15 & 1 = 1.
int GetStatusField(uint8_t status, ChannelStatusField f) { return (status >> f.shift) & ((1 << f.width) - 1); }
uint8_t SetStatusField(uint8_t status, ChannelStatusField f, int value)
{
    // The mask protects the neighbouring fields twice: their bits are kept from the old status,
    // and a value too wide for its field is cut rather than spilling over. For {6, 2} the mask is
    // 0xC0, so a value of 5 (0x140 once shifted) is stored as 0x40 and reads back as 1.
    const int mask = ((1 << f.width) - 1) << f.shift;
    return static_cast<uint8_t>((status & ~mask) | ((value << f.shift) & mask));
}

// The type sits in the same two bits in every mode that has a status byte, unlike KS and VS, whose
// places depend on the mode.
constexpr ChannelStatusField kChannelTypeField{0, 2};

// The stream-PCM slot a key selects: keys 0-12 slots 1-13, keys 92-127
// slots 14-49; 0 for the keys between.
int StmSlotOfPanKey(int key)
{
    if (key >= 0 && key <= 12) return key + 1;
    if (key >= 92 && key <= 127) return key - 78;
    return 0;
}

bool IsChannelNoteOn(const CMidiEvent& e) { return e.Classify() == kEventNoteOn; }

// Goes by the order of the list and compares no ticks; CheckMarkerPoint takes the result as the
// earliest start, so it relies on the list being in tick order.
const CMidiEvent* FirstChannelNoteOn(const CMidiEventList& list)
{
    for (const CMidiEvent* e : list)
        if (IsChannelNoteOn(*e)) return e;
    return nullptr;
}

const CMidiEvent* LastChannelNoteOn(const CMidiEventList& list)
{
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (IsChannelNoteOn(**it)) return *it;
    return nullptr;
}

} // namespace

// The arrays for parts and marker points are bound by reference, so a part or point set here
// changes the caller's own array at once, and the caller's data must outlive this object.
CSongChannels::CSongChannels(CSetupData& setupData, CSongEvents& events, CSongVoiceMap& voiceMap,
                             int (&tunletParts)[kChannels], int (&markerPoints)[kMarkerKinds], int& playRangeOn,
                             int& playRangeStart, int& playRangeEnd, const int (&noteFlags)[kChannels],
                             const int (&noteFlagsPcm)[kChannels], const int& loading, const int& setupVoiceCount,
                             const std::string& path, ISongDocumentHost& host)
    : m_setupData(setupData), m_events(events), m_voiceMap(voiceMap), m_vam(voiceMap.Map()), m_tunletParts(tunletParts),
      m_markerPoints(markerPoints), m_playRangeOn(playRangeOn), m_playRangeStart(playRangeStart),
      m_playRangeEnd(playRangeEnd), m_noteFlags(noteFlags), m_noteFlagsPcm(noteFlagsPcm), m_loading(loading),
      m_setupVoiceCount(setupVoiceCount), m_path(path), m_host(host)
{
}

// ---- mutes and status ----

int CSongChannels::GetChannelMute(int channel) const
{
    return IsSongChannel(channel) ? m_channelMutes[channel] : 0;
}

// A mute is kept apart from the channel's volume: GetSetupBlock writes volume 0 for a muted
// channel into the block it builds, unless told to keep muted channels, and the stored volume
// stays as it was.
int CSongChannels::SetChannelMute(int channel, int flag)
{
    if (IsSongChannel(channel)) m_channelMutes[channel] = flag;
    return 1;
}

// KS is bit 3 in chip modes 1 and 2 (0 or 1) and bits 6 and 7 in modes 3 and 5 (0 to 3).
// SetChannelKS must use the same places, or a value would not read back.
int CSongChannels::GetChannelKS(int channel) const
{
    const ChipMode mode = ZrMode();
    if (!ModeHasChannelStatus(mode)) return 0;
    return GetStatusField(m_setupData.GetChannelStatus(channel), chip::IsZr12(mode) ? ChannelStatusField{3, 1} : ChannelStatusField{6, 2});
}

int CSongChannels::SetChannelKS(int channel, int value)
{
    const ChipMode mode = ZrMode();
    // The current status is read and merged first, so that the type, VS and LED bits of the same
    // byte survive.
    if (ModeHasChannelStatus(mode))
        m_setupData.SetChannelStatus(channel, SetStatusField(m_setupData.GetChannelStatus(channel),
                                                       chip::IsZr12(mode) ? ChannelStatusField{3, 1} : ChannelStatusField{6, 2}, value));
    return 1;
}

// VS is one bit in every mode, but at bit 2 in chip modes 1 and 2 and at bit 5 in modes 3 and 5.
int CSongChannels::GetChannelVS(int channel) const
{
    const ChipMode mode = ZrMode();
    if (!ModeHasChannelStatus(mode)) return 0;
    return GetStatusField(m_setupData.GetChannelStatus(channel), chip::IsZr12(mode) ? ChannelStatusField{2, 1} : ChannelStatusField{5, 1});
}

int CSongChannels::SetChannelVS(int channel, int value)
{
    const ChipMode mode = ZrMode();
    if (ModeHasChannelStatus(mode))
        m_setupData.SetChannelStatus(channel, SetStatusField(m_setupData.GetChannelStatus(channel),
                                                       chip::IsZr12(mode) ? ChannelStatusField{2, 1} : ChannelStatusField{5, 1}, value));
    return 1;
}

// Only chip modes 3 and 5 have this bit; in modes 1 and 2 it reads as 0 and SetChannelLED changes
// nothing.
int CSongChannels::GetChannelLED(int channel) const
{
    if (!chip::IsZr35(ZrMode())) return 0;
    return GetStatusField(m_setupData.GetChannelStatus(channel), ChannelStatusField{4, 1});
}

int CSongChannels::SetChannelLED(int channel, int value)
{
    if (chip::IsZr35(ZrMode()))
        m_setupData.SetChannelStatus(channel, SetStatusField(m_setupData.GetChannelStatus(channel), ChannelStatusField{4, 1}, value));
    return 1;
}

int CSongChannels::GetChannelType(int channel) const
{
    if (!ModeHasChannelStatus(ZrMode())) return 0;
    return GetStatusField(m_setupData.GetChannelStatus(channel), kChannelTypeField);
}

int CSongChannels::SetChannelType(int channel, int value)
{
    if (ModeHasChannelStatus(ZrMode()))
        m_setupData.SetChannelStatus(channel, SetStatusField(m_setupData.GetChannelStatus(channel), kChannelTypeField, value));
    return 1;
}

// ---- volume and pan ----

int CSongChannels::GetChannelVolume(int channel) const
{
    return m_setupData.GetChannelVolume(channel);
}

// In chip modes 3 and 5 the volume lives in two places, the setup data and the channel's first
// volume event, and both must agree. An unknown channel is ignored, still with a result of 1.
int CSongChannels::SetChannelVolume(int channel, int volume)
{
    if (!IsSongChannel(channel)) return 1;
    m_setupData.SetChannelVolume(channel, static_cast<uint8_t>(volume));
    if (!chip::IsZr35(ZrMode())) return 1;

    bool found = false;
    for (CMidiEvent* e : m_events.EditList()) {
        // Controller 7 on this very channel: for channel 3 the status byte must be 0xB3. The
        // length test guarantees that the value byte written below exists.
        if (e->m_length >= 3 && e->GetByte(0) == (0xB0 | channel) && e->GetByte(1) == 7) {
            e->GetData()[2] = static_cast<uint8_t>(volume);
            MainFrame().UpdateEventViews();
            found = true;
            // Only the first such event gives the starting volume, as SetupChannelVoices reads it
            // in these modes; later ones are volume changes within the song and stay.
            break;
        }
    }
    // Pending marks a volume that no event of the song carries yet; finding an event clears an
    // earlier mark.
    m_setupData.SetVolumePending(channel, found ? 0 : 1);
    return 1;
}

// Here `a` is the pan mode and `b` the pan value, the bytes 8 and 9 of a stream-PCM pan event. As
// with the volume, chip modes 3 and 5 also rewrite the event that sets the slot's starting pan.
int CSongChannels::SetChannelMixer(int slot, int a, int b)
{
    bool changed = false;
    if (chip::IsZr35(ZrMode())) {
        for (CMidiEvent* e : m_events.EditPcmList()) {
            // A pan after the first note of its slot is a change within the song, not the starting
            // pan, so the search ends at that note. Key 95, for example, plays slot 95 - 78 = 17.
            if (IsChannelNoteOn(*e) && e->m_length >= 2 && StmSlotOfPanKey(e->GetByte(1)) == slot) break;
            if (e->Classify() == kEventStmPan && e->m_length > 9 && e->GetByte(7) == slot) {
                e->GetData()[8] = static_cast<uint8_t>(a);
                e->GetData()[9] = static_cast<uint8_t>(b);
                MainFrame().UpdateEventViews();
                changed = true;
                break;
            }
        }
    }
    m_setupData.SetWavePan(slot, static_cast<uint8_t>(a), static_cast<uint8_t>(b));
    if (chip::IsZr35(ZrMode())) m_setupData.SetWavePanPending(slot, changed ? 0 : 1);
    return 1;
}

// ---- Tunlet parts ----

int CSongChannels::GetChannelPart(int channel) const
{
    return IsSongChannel(channel) ? m_tunletParts[channel] : 0;
}

// Returns 0 when the channel may not be moved: it is unknown, has no notes, or the song is locked.
// A result of 1 does not promise the part asked for, since a full one passes the channel on,
// possibly to 0, which is no part.
int CSongChannels::SetChannelPart(int channel, int part, int direction)
{
    if (!IsSongChannel(channel) || part < 0 || part > kTunletPartCount) return 0;
    if (IsEditLocked() || !m_noteFlags[channel]) return 0;

    // A full part moves on: down to 0, or up and round to 0, so the walk
    // ends in at most four steps.
    while (part != 0) {
        const int holders = static_cast<int>(std::count(std::begin(m_tunletParts), std::end(m_tunletParts), part));
        if (holders < kChannelsPerTunletPart) break;
        // Going down, a full part 2 leads to 1 and then 0; going up, a full part 4 leads to (4 +
        // 1) % 5 = 0.
        part = direction == -1 ? part - 1 : (part + 1) % (kTunletPartCount + 1);
    }
    m_tunletParts[channel] = part;
    // The old choices carry the number of the part the channel has left, so they go before new
    // ones are made. The new part must already be stored, because SelectPartVoice reads it; with
    // part 0 it chooses nothing.
    ClearPartSelections(channel);
    SelectPartVoice(channel, -1, 0);
    return 1;
}

// The lock holds only when everything agrees: chip mode 3 or 5, contents class 4, the lock flag
// set, and a path that ends in ".mmf" in upper or lower case.
bool CSongChannels::IsEditLocked() const
{
    const ChipMode mode = ZrMode();
    if (!chip::IsZr35(mode) || App().GetContentsClass() != contents::kClass4 || m_editLock == 0) return false;
    static const char kExt[] = ".mmf";
    const size_t n = sizeof kExt - 1;
    // Without this test the subtraction below would wrap around for a path shorter than the
    // extension.
    if (m_path.size() < n) return false;
    for (size_t k = 0; k < n; ++k)
        if (std::tolower(static_cast<unsigned char>(m_path[m_path.size() - n + k])) != kExt[k]) return false;
    return true;
}

// A channel of -1 clears the choices of every channel; the parts themselves stay assigned.
void CSongChannels::ClearPartSelections(int channel)
{
    for (int ch = 0; ch < kChannels; ++ch) {
        if (channel != -1 && ch != channel) continue;
        for (int e = 0; e < CVoiceAssignMap::kMelodyCount; ++e) m_vam.SetPartSelection(ch, e, 0);
    }
}

void CSongChannels::ClearEntrySelections(int entry)
{
    for (int ch = 0; ch < kChannels; ++ch) m_vam.SetPartSelection(ch, entry, 0);
}

// With an entry of -1 this fills the channel's choice from the voices it uses; with a real entry
// it is a switch that chooses the voice or, if it is chosen already, drops it. For a real entry 1
// means the choice changed and 0 that it was refused. `ask` allows a question to the user; without
// it a drum conflict is simply refused.
int CSongChannels::SelectPartVoice(int channel, int entry, int ask)
{
    if (!IsSongChannel(channel)) return 0;
    const bool manyVoices = ZrMode() == chip::kZr5 && App().GetContentsClass() == contents::kClass4;

    if (entry == -1) {
        const int limit = manyVoices ? 16 : kChannelsPerTunletPart;
        int chosen = 0;
        for (int place = 0; place < CVoiceAssignMap::kMelodyCount && chosen < limit; ++place) {
            const int e = m_voiceMap.Use().GetUsage(channel, place);
            if (e < 0) break;
            // An entry chosen already counts; choosing it again would unchoose it.
            if (m_vam.GetPartSelection(channel, e) == 0) SelectPartVoice(channel, e, 0);
            // Counted by looking again, since the call above may have been refused; a refused
            // voice does not use up the limit.
            if (m_vam.GetPartSelection(channel, e) != 0) ++chosen;
        }
        return 1;
    }

    if (entry < 0 || entry >= CVoiceAssignMap::kMelodyCount) return 0;
    if (!m_voiceMap.Use().IsUsedBy(channel, entry)) return 0;
    if (m_vam.GetPartSelection(channel, entry) != 0) {
        m_vam.SetPartSelection(channel, entry, 0);
        return 1;
    }
    const int part = m_tunletParts[channel];
    if (part < 1 || part > kTunletPartCount) return 0;

    // The room is counted over the whole part, not this channel, and the entry itself is left out.
    // If a part of four holds A, B, C and D, another channel may still choose D (three others),
    // while E finds four others and is refused.
    int others = 0;
    for (int e = 0; e < CVoiceAssignMap::kMelodyCount; ++e)
        if (e != entry && !m_vam.IsFree(e) && CSongChecks::IsEntryInPart(m_vam, part, e)) ++others;

    const int msb = m_vam.GetBankMSB(entry), lsb = m_vam.GetBankLSB(entry);
    const int program = m_vam.GetProgram(entry), key = m_vam.GetDrumKey(entry);
    if (manyVoices) {
        if (others > 15) return 0;
        // One drum note plays one voice in a part: another kit's voice of the
        // same note is replaced only when the user agrees.
        if (msb == 125 && program < 10) {
            for (int e = 0; e < CVoiceAssignMap::kMelodyCount; ++e) {
                // A conflict is another drum entry of the part with the same bank LSB and key but
                // a different program; program 10 is exempt on either side.
                if (e == entry || !CSongChecks::IsEntryInPart(m_vam, part, e)) continue;
                const int p = m_vam.GetProgram(e);
                if (m_vam.GetBankMSB(e) != 125 || p == 10 || p == program || m_vam.GetBankLSB(e) != lsb ||
                    m_vam.GetDrumKey(e) != key)
                    continue;
                if (!ask || AppMessageBox(msg::kDrumVoiceTwice) != kIdOk) return 0;
                ClearEntrySelections(e);
            }
        }
    } else {
        if (others > 3) return 0;
        // A drum program's keys are voices of their own, as many as the part
        // has room for; a melody program plays one voice on a channel.
        for (int e = 0; e < CVoiceAssignMap::kMelodyCount && msb != 125; ++e) {
            if (e == entry || m_vam.GetPartSelection(channel, e) == 0) continue;
            if (m_vam.GetBankMSB(e) == msb && m_vam.GetBankLSB(e) == lsb && m_vam.GetProgram(e) == program &&
                m_vam.GetDrumKey(e) != key)
                return 0;
        }
    }
    // The part's number is stored, not a mere flag, so the choice also tells which part it belongs
    // to.
    m_vam.SetPartSelection(channel, entry, part);
    return 1;
}

// Gives the number of the part the voice is chosen in, or 0 if no entry holds the voice or the
// channel has not chosen it.
int CSongChannels::SelectPartVoiceByVoice(int channel, int msb, int lsb, int program, int key)
{
    const int entry = m_voiceMap.FindVamIndex(msb, lsb, program, key);
    return entry < 0 ? 0 : m_vam.GetPartSelection(channel, entry);
}

void CSongChannels::PlaceChannelsInFirstPart(int usableChannels)
{
    // Only channels that SetChannelPart accepts count, so a channel without notes takes none of
    // the four places.
    for (int ch = 0, placed = 0; ch < usableChannels && placed < kChannelsPerTunletPart; ++ch)
        placed += SetChannelPart(ch, 1, 1) ? 1 : 0;
    // A ZR-5 part holds sixteen voices; each channel keeps what it chose.
    if (ZrMode() != chip::kZr3) return;

    // A ZR-3 part holds four voices for all its channels. Chosen channel by
    // channel, the drum channel's keys could take them all and leave a later
    // channel without a voice, losing every note it has. So each channel
    // gets its first voice before any gets a second; the further melody
    // voices come next and the further drum keys last, since a drum note
    // whose key has no voice of its own still plays on a neighbouring key's.
    int next[kChannels] = {};
    // True means that a voice was tried, not that it was accepted: a refusal must not end the
    // channel's turns, as a later voice may still fit. Each try moves `next` on, so the rounds
    // come to an end.
    auto chooseNext = [&](int ch, bool drums) {
        for (int e; (e = m_voiceMap.Use().GetUsage(ch, next[ch])) >= 0;) {
            ++next[ch];
            // A voice chosen already must be passed over, because SelectPartVoice would drop it.
            if (m_vam.GetPartSelection(ch, e) != 0 || (m_vam.GetBankMSB(e) == 125) != drums) continue;
            SelectPartVoice(ch, e, 0);
            return true;
        }
        return false;
    };
    bool inPart[kChannels] = {};
    for (int ch = 0; ch < kChannels; ++ch) {
        inPart[ch] = m_tunletParts[ch] != 0;
        // SetChannelPart has already handed out voices channel by channel; those choices are
        // undone here while the channels keep their parts.
        if (inPart[ch]) ClearPartSelections(ch);
    }
    for (int ch = 0; ch < kChannels; ++ch) {
        if (!inPart[ch]) continue;
        for (int e; (e = m_voiceMap.Use().GetUsage(ch, next[ch])) >= 0;) {
            ++next[ch];
            // The channel goes on to its next voice until one is really held; the result alone is
            // not enough, since dropping a voice returns 1 too.
            if (SelectPartVoice(ch, e, 0) && m_vam.GetPartSelection(ch, e) != 0) break;
        }
    }
    // Suppose channels 0, 1 and 9 use one melody voice, two melody voices and six drum keys. The
    // first voices take three of the four places, the melody round gives the last to channel 1,
    // and the drum round finds the part full.
    for (const bool drums : {false, true}) {
        // Each kind starts from the beginning of the usage lists again, since the pass before has
        // stepped over voices of the other kind.
        std::fill(std::begin(next), std::end(next), 0);
        for (bool tried = true; tried;) {
            tried = false;
            for (int ch = 0; ch < kChannels; ++ch)
                if (inPart[ch] && chooseNext(ch, drums)) tried = true;
        }
    }
}

// ---- marker points and play range ----

int CSongChannels::GetMarkerPoint(int kind) const
{
    return kind >= 0 && kind < kMarkerKinds ? m_markerPoints[kind] : -1;
}

// 1 when the point may be set at the tick: a start point needs a note that
// ends at or after it, a stop point a note that starts before it; the start
// lies before the stop, and both inside the play range when it is on.
int CSongChannels::CheckMarkerPoint(int kind, int tick) const
{
    // Removing a point (-1) is always allowed, and it has to be caught before the tick becomes
    // unsigned.
    if (tick == -1 || (kind != kMarkStart && kind != kMarkStop)) return 1;
    const uint32_t t = static_cast<uint32_t>(tick);
    if (kind == kMarkStart) {
        const CMidiEvent* note = LastChannelNoteOn(m_events.List());
        // The stream-PCM notes are asked only when the song's own last note does not reach the
        // tick. With a last note ending at 960, a start at 960 passes and one at 961 needs a PCM
        // note.
        if (!note || note->GetEndTick() < t) {
            if (const CMidiEvent* pcm = LastChannelNoteOn(m_events.PcmList())) note = pcm;
        }
        if (!note || note->GetEndTick() < t) return 0;
        const int stop = m_markerPoints[kMarkStop];
        if (stop != -1 && tick >= stop) return 0;
    } else {
        const CMidiEvent* note = FirstChannelNoteOn(m_events.List());
        // The mirror of the start's test, but strict: with a first note at 480, a stop at 480
        // would have nothing to play and 481 is the earliest allowed.
        if (!note || note->m_tick >= t) {
            if (const CMidiEvent* pcm = FirstChannelNoteOn(m_events.PcmList())) note = pcm;
        }
        if (!note || note->m_tick >= t) return 0;
        const int start = m_markerPoints[kMarkStart];
        if (start != -1 && tick <= start) return 0;
    }
    if (m_playRangeOn && (tick < m_playRangeStart || tick > m_playRangeEnd)) return 0;
    return 1;
}

// Removes every mark of the kind before adding the new one, so that a kind has one mark at most; a
// tick of -1 only removes. The list owns its events, hence the delete before the erase.
void CSongChannels::ReplaceMarkEvent(int kind, int tick)
{
    CMidiEventList& list = m_events.EditList();
    for (auto it = list.begin(); it != list.end();) {
        if ((*it)->GetMarkKind() == kind) {
            delete *it;
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    if (tick == -1) return;
    // The maker's rehearsal mark; kinds 1 and 2 are numbered from 0.
    const uint8_t k = static_cast<uint8_t>(kind == 1 || kind == 2 ? kind - 1 : kind);
    // A sequencer-specific meta event, whose 0x04 counts the four bytes after it.
    const uint8_t bytes[] = {0xFF, 0x7F, 0x04, 0x43, 0x7B, 0x02, k};
    list.push_front(new CMidiEvent(static_cast<uint32_t>(tick), 0, sizeof bytes, bytes, kind));
}

// Returns 0 when the point is refused and the old one stays. Kind 0 is accepted but never stored.
// While a song loads, points are taken without the checks against notes, the other point and the
// play range.
int CSongChannels::SetMarkerPoint(int kind, int tick, int update)
{
    if (kind < 0 || kind >= kMarkerKinds) return 0;
    if (kind == 0) return 1;
    if (tick < -1) return 0;
    if (!m_loading && !CheckMarkerPoint(kind, tick)) return 0;

    m_markerPoints[kind] = tick;
    // Only chip modes 1 and 2 keep the point as an event in the song too, and only when the caller
    // asks for it; otherwise the stored number is all that changes.
    if (update == 1 && chip::IsZr12(ZrMode())) {
        ReplaceMarkEvent(kind, tick);
        m_host.RevalidateEvents();
        m_host.NoteSongEdit();
    }
    MainFrame().RefreshSectionCombo();
    return 1;
}

int CSongChannels::SetPlayRange(int on, int start, int end)
{
    if (on == m_playRangeOn && start == m_playRangeStart && end == m_playRangeEnd) return 1;
    if (on) {
        // The new range is stored before the points move, because CheckMarkerPoint measures them
        // against it.
        m_playRangeOn = on;
        m_playRangeStart = start;
        m_playRangeEnd = end;
        auto startPoint = [this] { return m_markerPoints[kMarkStart]; };
        auto stopPoint = [this] { return m_markerPoints[kMarkStop]; };
        // A point lying exactly on the opposite edge is inside the range, so the passes below
        // would leave it there. When the range moves from 0-1000 to 1000-2000, a stop at 1000 goes
        // to 2000.
        if (startPoint() != -1 && startPoint() == end) SetMarkerPoint(kMarkStart, start, 1);
        if (stopPoint() != -1 && stopPoint() == start) SetMarkerPoint(kMarkStop, end, 1);
        // One point can block the other, so a second pass is needed. With the points at 100 and
        // 900 and a new range of 2000-3000, the start cannot go to 2000 while the stop is at 900;
        // the stop moves to 3000, and the second pass then moves the start. A point the checks
        // still refuse stays where it is.
        for (int pass = 0; pass < 2; ++pass) {
            if (startPoint() != -1 && (startPoint() < start || startPoint() > end)) SetMarkerPoint(kMarkStart, start, 1);
            if (stopPoint() != -1 && (stopPoint() > end || stopPoint() < start)) SetMarkerPoint(kMarkStop, end, 1);
        }
    } else {
        m_playRangeOn = 0;
        m_playRangeStart = m_playRangeEnd = 0;
    }
    m_host.NoteSongEdit();
    return 1;
}

// ---- channel choice ----

int CSongChannels::SelectChannels(int mask)
{
    // Sixteen bits, one a channel; an empty choice leaves the song unchanged instead of deleting
    // all its notes.
    mask &= 0xFFFF;
    if (mask == 0) return 1;
    CMidiEventList& list = m_events.EditList();
    for (auto it = list.begin(); it != list.end();) {
        CMidiEvent* e = *it;
        const int status = e->GetByte(0);
        // Events that belong to no channel, such as meta and system exclusive events, are kept
        // whatever the choice.
        if (e->m_length == 0 || status < 0x80 || status > 0xEF) {
            ++it;
            continue;
        }
        const int channel = status & 0x0F;
        if (mask & (1 << channel)) {
            // The kept channels close up: the new number is the count of chosen channels below.
            // With channels 2, 4 and 9 chosen (mask 0x214), channel 4 has one below it and becomes
            // 1, so a status of 0x94 turns into 0x91.
            const int rank = std::popcount(static_cast<unsigned>(mask & ((1 << channel) - 1)));
            e->GetData()[0] = static_cast<uint8_t>((status & 0xF0) | rank);
            ++it;
        } else {
            delete e;
            it = list.erase(it);
        }
    }
    // Must come after the renumbering, as it reads the starting voices and volumes from the events
    // by their new channels.
    SetupChannelVoices();
    return 1;
}

int CSongChannels::ChannelHasPcmNotes(int channel) const
{
    // The number one past the last channel asks whether any channel has such notes.
    if (channel == kChannels) {
        for (int flag : m_noteFlagsPcm)
            if (flag) return 1;
        return 0;
    }
    return IsSongChannel(channel) ? m_noteFlagsPcm[channel] : 0;
}
