// Voice assign map of the document: the entries, the channels that point at
// them, and the voices the application's voice library hands to them.
#include "core/document/song_voice_map.h"

#include "core/voices/fm_voice_bank.h"
#include "core/chunks/named_block.h"
#include "core/chunks/setup_data.h"
#include "core/document/song_events.h"
#include "core/document/song_part_host.h"
#include "core/voices/voice_assign_map.h"

#include "core/services/app_services.h"
#include "core/services/device_services.h"
#include "core/services/chip_profile.h"
#include "core/voices/undo_stack.h"
#include "core/voices/voice_library.h"

#include <cstring>

namespace {

// A program number that no (or some) entry may take; every assignment walks
// them once at most.
constexpr int kVoiceMapPrograms = 128;

// Two missing blocks count as the same, and a missing one never equals a present one. The sizes
// are compared before the bytes, so memcmp cannot run past the shorter block, and two blocks of
// size 0 match without their data pointers being used.
bool SameBasicWaveBlock(const CNamedBlock* a, const CNamedBlock* b)
{
    if (!a || !b) return a == b;
    return a->GetDataSize() == b->GetDataSize() &&
           (a->GetDataSize() == 0 || std::memcmp(a->GetData(), b->GetData(), a->GetDataSize()) == 0);
}

} // namespace

// The slot count, upper range flag and path are bound as references like the rest, so a change the
// document makes later is seen by the next call here. Everything passed in must outlive this
// object.
CSongVoiceMap::CSongVoiceMap(CVoiceAssignMap& vam, CSetupData& setupData, CSongEvents& events, CSongVoiceUse& voiceUse,
                             const CSongGvScripts& gvScripts, CStreamPcmSlots& stmSlots,
                             std::unique_ptr<CNamedBlock> (&basicWaves)[kBasicWaveSlots],
                             const int (&noteFlags)[kChannels], const int& voiceSlotCount, const int& upperRange,
                             const std::string& path, ISongDocumentHost& host)
    : m_vam(vam), m_setupData(setupData), m_events(events), m_voiceUse(voiceUse), m_gvScripts(gvScripts),
      m_stmSlots(stmSlots), m_basicWaves(basicWaves), m_noteFlags(noteFlags), m_voiceSlotCount(voiceSlotCount),
      m_upperRange(upperRange), m_path(path), m_host(host)
{
}

void CSongVoiceMap::ClearUndoStack()
{
    if (CUndoStack* stack = MainFrame().GetVamUndoStack()) stack->Clear();
}

// The library's answer is dereferenced without a test, which relies on it handing back a voice
// even for an address it lacks. That voice can carry another bank or program than the one asked
// for, so a caller that needs the real address reads it from `out`.
void CSongVoiceMap::CopyLibraryVoice(int msb, int lsb, int program, int key, CVoiceItem& out)
{
    CVoiceLibrary* library = App().GetVoiceLibrary();
    if (library) {
        out.Assign(*library->GetVoice(static_cast<unsigned>(msb), static_cast<unsigned>(lsb),
                                      static_cast<unsigned>(program), static_cast<unsigned>(key)));
        return;
    }
    // Without a library the default voice stands in, as the library itself
    // answers a voice it lacks.
    out.Reset();
    // The address is written after Reset, which would otherwise wipe it.
    out.SetBankMSB(static_cast<unsigned>(msb));
    out.SetBankLSB(static_cast<unsigned>(lsb));
    out.SetProgram(static_cast<unsigned>(program));
    // Key 255 means no key; the note then stays as Reset left it.
    if (key != 255) out.SetNote(static_cast<unsigned>(key));
}

// ---- voices of the entries ----

int CSongVoiceMap::SetVamZr1Voice(int i, const uint8_t* voice)
{
    // A refused call returns before the edit is noted, so it does not mark the song as edited.
    if (ZrMode() != chip::kZr1 || !CVoiceAssignMap::IsValidIndex(i)) return 0;
    m_host.NoteSongEdit();
    return m_vam.SetZr1Voice(i, voice);
}

int CSongVoiceMap::SetVamZr2Voice(int i, const CZR2FmVoice& voice)
{
    if (!CVoiceAssignMap::IsValidIndex(i)) return 0;
    m_host.NoteSongEdit();
    return m_vam.SetZr2Voice(i, voice);
}

int CSongVoiceMap::SetVamVoiceItem(int i, const CVoiceItem& voice, int refresh)
{
    if (!CVoiceAssignMap::IsValidIndex(i)) return 0;
    m_host.NoteSongEdit();
    m_vam.SetVoiceItem(i, voice);
    // The device gets the voice read back from the map, so it plays what the entry now holds.
    if (refresh) Device().SendVoice(*m_vam.GetVoiceItem(i), 0);
    return 1;
}

// ---- channels ----

int CSongVoiceMap::GetChannelVamIndex(int channel) const
{
    // This is the raw byte, with 255 for no entry; ChannelEntry turns that into -1.
    return m_setupData.GetChannelVamIndex(channel);
}

int32_t CSongVoiceMap::GetChannelVamValue(int channel) const
{
    // This is the full-width index that SetChannelEntry stores beside the byte. It tells apart the
    // entries from 255 up, which the byte can only give as none.
    return m_setupData.GetChannelVamValue(channel);
}

int CSongVoiceMap::SetChannelVamIndex(int channel, int i)
{
    // The byte holds 255 for "none": an entry it cannot hold is stored as
    // none rather than as another entry (the word keeps the full index).
    const bool fits = i >= 0 && i < kNoChannelEntry;
    // Entry 300, for example, leaves 255 in the byte, and so does entry 255 itself, because that
    // value is taken by the none mark.
    m_setupData.SetChannelVamIndex(channel, fits ? static_cast<uint8_t>(i) : kNoChannelEntry);
    // The channel's bank and program follow its new entry. For an entry stored as none they are
    // not touched and keep their earlier values.
    if (fits) RefreshChannelsOfEntry(i);
    return 1;
}

int CSongVoiceMap::ChannelEntry(int channel) const
{
    const int i = GetChannelVamIndex(channel);
    return i == kNoChannelEntry ? -1 : i;
}

// A channel without an entry asks the map for index -1, so in these three getters the caller
// receives whatever the map answers for that index.
int CSongVoiceMap::GetChannelBankMSB(int channel) const { return m_vam.GetBankMSB(ChannelEntry(channel)); }
int CSongVoiceMap::GetChannelBankLSB(int channel) const { return m_vam.GetBankLSB(ChannelEntry(channel)); }
int CSongVoiceMap::GetChannelProgram(int channel) const { return m_vam.GetProgram(ChannelEntry(channel)); }

// The channel has no voice of its own to change: the new bank goes to the entry it points at, so
// other channels on the same entry change with it. The other three values are read back from the
// entry and kept. The result is 1 even when there is no entry or AssignVoice refuses.
int CSongVoiceMap::SetChannelBankMSB(int channel, int msb)
{
    const int i = ChannelEntry(channel);
    if (i >= 0) AssignVoice(i, msb, m_vam.GetBankLSB(i), m_vam.GetProgram(i), m_vam.GetDrumKey(i));
    return 1;
}

int CSongVoiceMap::SetChannelBankLSB(int channel, int lsb)
{
    const int i = ChannelEntry(channel);
    if (i >= 0) AssignVoice(i, m_vam.GetBankMSB(i), lsb, m_vam.GetProgram(i), m_vam.GetDrumKey(i));
    return 1;
}

// When another entry already holds the wanted voice, AssignVoice steps on to a later program, so
// the channel can end on a program other than the one asked for.
int CSongVoiceMap::SetChannelProgram(int channel, int program)
{
    const int i = ChannelEntry(channel);
    if (i >= 0) AssignVoice(i, m_vam.GetBankMSB(i), m_vam.GetBankLSB(i), program, m_vam.GetDrumKey(i));
    return 1;
}

int CSongVoiceMap::SetChannelEntry(int channel, int i)
{
    // The word takes the full index, or -1 for an invalid one. The byte is settled by the second
    // call under its own rule, and that call also copies the entry's bank and program to the
    // channel, so it comes last.
    m_setupData.SetChannelVamIndexAndValue(channel, CVoiceAssignMap::IsValidIndex(i) ? i : -1);
    SetChannelVamIndex(channel, i);
    return 1;
}

// The setup data holds copies of these three values, which go stale as soon as the entry changes.
// The Assign methods therefore refresh the channels after storing; code that calls a Store method
// directly has to call RefreshChannelsOfEntry itself.
void CSongVoiceMap::CopyEntryToChannel(int channel, int i)
{
    m_setupData.SetChannelBankMSB(channel, m_vam.GetBankMSB(i));
    m_setupData.SetChannelBankLSB(channel, m_vam.GetBankLSB(i));
    m_setupData.SetChannelProgram(channel, m_vam.GetProgram(i));
}

int CSongVoiceMap::RefreshChannelsOfEntry(int i)
{
    // The comparison below uses the channels' byte, so an entry from 256 up matches no channel and
    // its bank and program are not copied.
    if (!CVoiceAssignMap::IsValidIndex(i)) return 1;
    for (int ch = 0; ch < kChannels; ++ch)
        if (m_setupData.GetChannelVamIndex(ch) == i) CopyEntryToChannel(ch, i);
    return 1;
}

// ---- assignment ----

int CSongVoiceMap::AssignVoice(int i, int msb, int lsb, int program, int key)
{
    const ChipMode mode = ZrMode();
    // Chip modes outside ZR-1/2 and ZR-3/5 have no assignment and get 0 with the map untouched.
    if (!CVoiceAssignMap::IsValidIndex(i) || (!chip::IsZr12(mode) && !chip::IsZr35(mode))) return 0;

    // Find the program first: when the map holds every program of this bank
    // the search would never end, so the assignment is refused instead.
    bool found = m_vam.IsUnique(i, msb, lsb, program, key);
    // The search steps upward and wraps from 127 to 0: with 126, 127 and 0 taken, a request for
    // 126 ends on program 1 after three steps. After 128 steps each program has been tried.
    for (int tries = 0; !found && tries < kVoiceMapPrograms; ++tries) {
        program = (program + 1) & 0x7F;
        // From the first step on the search asks for key 0, so the key passed in survives only
        // when the wanted program itself can be used.
        if (chip::IsZr35(mode)) key = 0;
        found = m_vam.IsUnique(i, msb, lsb, program, key);
    }
    if (!found) return 0;

    // For ZR-1/ZR-2 the LSB and key are dropped here, and the callee repeats the search with its
    // own test on bank and program alone.
    if (chip::IsZr12(mode)) return AssignVoiceZR12(i, msb, program);

    // The library may answer with a neighbouring voice: the entry takes the
    // voice's own bytes.
    CVoiceItem voice;
    CopyLibraryVoice(msb, lsb, program, key, voice);
    // Only the address bytes of `voice` matter in this call: with update 0, StoreVamEntry fetches
    // the sound from the library again by that address.
    const int result = StoreVamEntry(i, static_cast<int>(voice.GetBankMSB()), static_cast<int>(voice.GetBankLSB()),
                                     static_cast<int>(voice.GetProgram()), static_cast<int>(voice.GetNote()), voice, 0);
    // The refresh reads the entry's bytes, so it has to follow the store.
    RefreshChannelsOfEntry(i);
    return result;
}

int CSongVoiceMap::AssignVoiceZR12(int i, int bank, int program)
{
    const ChipMode mode = ZrMode();
    if (!chip::IsZr12(mode) || !CVoiceAssignMap::IsValidIndex(i)) return 0;

    // This is the same bounded walk as in AssignVoice, needed here because this method can also be
    // called directly.
    bool found = m_vam.IsUniqueZR12(i, bank, program);
    for (int tries = 0; !found && tries < kVoiceMapPrograms; ++tries) {
        program = (program + 1) & 0x7F;
        found = m_vam.IsUniqueZR12(i, bank, program);
    }
    if (!found) return 0;

    CVoiceLibrary* library = App().GetVoiceLibrary();
    int result;
    if (mode == chip::kZr1) {
        uint8_t voice[CVoiceAssignMap::kZr1VoiceSize] = {};
        if (library) std::memcpy(voice, library->GetZR1Voice(bank, program), sizeof voice);
        result = StoreZr1Entry(i, bank, program, voice, 0);
    } else {
        // The voice is read here for its operator count. With update 0, StoreZr2Entry loads the
        // library's voice into the entry on its own.
        CZR2FmVoice voice;
        if (library) voice = *library->GetZR2Voice(static_cast<unsigned>(bank), static_cast<unsigned>(program));
        result = StoreZr2Entry(i, bank, program, voice, 0);
        // A four-operator voice takes the entry four above as well.
        if (result && voice.GetOperatorCount() == 4) m_vam.ResetEntry(i + 4);
    }
    RefreshChannelsOfEntry(i);
    return result;
}

// This must run while the entry still has its old bank and program: both the old program and the
// events to change are found through the map. The Store methods call it before their first write
// for that reason.
void CSongVoiceMap::MoveProgramChanges(int entry, int to)
{
    const int from = m_vam.GetProgram(entry);
    if (m_path.empty() || from == to) return;
    // Only the program changes that play this entry follow it: those of its
    // program in the bank selected on their channel by then (the channel's
    // starting bank before any bank select). Another entry may hold the same
    // program in another bank, and its channels keep their voice.
    // The walk calls `moves` with each program change that moves, and stops
    // when it answers false. The list is read first and taken to change (a
    // player stopped) only when one moves.
    auto walk = [&](auto& list, auto moves) {
        int bank[16];
        for (int ch = 0; ch < 16; ++ch) {
            // A starting bank above 127 cannot be a bank select value and counts as bank 0.
            const int start = m_setupData.GetChannelBankMSB(ch);
            bank[ch] = start > 127 ? 0 : start;
        }
        for (auto* e : list) {
            if (e->m_length < 2) continue;
            const int ch = e->GetByte(0) & 0x0F;
            const int type = e->GetByte(0) & 0xF0;
            // Only controller 0, the bank MSB, is followed, since FindZR12 looks a voice up by one
            // bank value and the program.
            if (type == 0xB0 && e->m_length >= 3 && e->GetByte(1) == 0x00) bank[ch] = e->GetByte(2);
            // Suppose entry 3 holds bank 1 program 5 and entry 7 holds bank 2 program 5. Moving
            // entry 3 then changes only the program changes met while their channel is on bank 1.
            if (type == 0xC0 && e->GetByte(1) == from && m_vam.FindZR12(bank[ch], from) == entry && !moves(*e))
                return;
        }
    };
    bool any = false;
    // The first pass stops at the first hit; it only has to learn whether anything moves.
    walk(m_events.List(), [&any](const CMidiEvent&) {
        any = true;
        return false;
    });
    if (any) {
        walk(m_events.EditList(), [to](CMidiEvent& e) {
            // Byte 1 exists because the walk skips events shorter than two bytes. Writing it does
            // not disturb the rest of the walk, since the map still gives the entry its old
            // program.
            e.GetData()[1] = static_cast<uint8_t>(to);
            return true;
        });
    }
}

int CSongVoiceMap::StoreZr1Entry(int i, int bank, int program, const uint8_t* voice, int update)
{
    if (!CVoiceAssignMap::IsValidIndex(i)) return 0;
    // The events are moved before SetBankMSB and SetProgram, as the search needs the entry's old
    // address.
    MoveProgramChanges(i, program);
    m_vam.SetBankMSB(i, static_cast<uint8_t>(bank));
    m_vam.SetBankLSB(i, 0);
    m_vam.SetProgram(i, static_cast<uint8_t>(program));

    uint8_t record[CVoiceAssignMap::kZr1VoiceSize] = {};
    if (CVoiceLibrary* library = App().GetVoiceLibrary())
        std::memcpy(record, library->GetZR1Voice(bank, program), sizeof record);
    // The library's record goes in whole first, or zeros without a library. With update set, the
    // caller's parameters are then laid over it; without it, the `voice` argument has no effect.
    m_vam.SetZr1Voice(i, record);
    if (update && voice) {
        m_host.NoteSongEdit();
        m_vam.SetZr1VoiceParams(i, voice);
    }
    return 1;
}

int CSongVoiceMap::StoreZr2Entry(int i, int bank, int program, const CZR2FmVoice& voice, int update)
{
    if (!CVoiceAssignMap::IsValidIndex(i)) return 0;
    MoveProgramChanges(i, program);
    m_vam.SetBankMSB(i, static_cast<uint8_t>(bank));
    m_vam.SetBankLSB(i, 0);
    m_vam.SetProgram(i, static_cast<uint8_t>(program));

    CZR2FmVoice library;
    if (CVoiceLibrary* lib = App().GetVoiceLibrary())
        library = *lib->GetZR2Voice(static_cast<unsigned>(bank), static_cast<unsigned>(program));
    // As for ZR-1, the library's voice is the base and the caller's data goes on top only when
    // update is set. Reversing the two would lose the caller's data.
    m_vam.SetZr2Voice(i, library);
    if (update) {
        m_host.NoteSongEdit();
        m_vam.SetZr2VoiceData(i, voice);
    }
    return 1;
}

// Unlike AssignVoiceZR12 this does not look for another program: an address that is not unique
// gives 0 and leaves the entry, the events and the channels as they were.
int CSongVoiceMap::AssignZr1Voice(int i, int bank, int program, const uint8_t* record)
{
    if (!m_vam.IsUniqueZR12(i, bank, program)) return 0;
    const int result = StoreZr1Entry(i, bank, program, record, 1);
    RefreshChannelsOfEntry(i);
    return result;
}

int CSongVoiceMap::StoreVamEntry(int i, int msb, int lsb, int program, int key, const CVoiceItem& voice, int update)
{
    if (!CVoiceAssignMap::IsValidIndex(i)) return 0;
    // The given voice may be the entry's own: its sound is copied before the
    // entry is overwritten.
    CVoiceItem sound;
    if (update) sound.Assign(voice);

    m_vam.SetBankMSB(i, static_cast<uint8_t>(msb));
    m_vam.SetBankLSB(i, static_cast<uint8_t>(lsb));
    m_vam.SetProgram(i, static_cast<uint8_t>(program));
    m_vam.SetDrumKey(i, static_cast<uint8_t>(key));
    CVoiceItem library;
    CopyLibraryVoice(msb, lsb, program, key, library);
    // The library voice for the address is stored first, and the saved sound is put over it below
    // when update is set.
    m_vam.SetVoiceItem(i, library);
    if (update) {
        m_host.NoteSongEdit();
        m_vam.SetVoiceSound(i, sound);
    }
    // Sending comes last, so the device receives the finished entry, including any sound laid over
    // the library voice.
    Device().SendVoice(*m_vam.GetVoiceItem(i), 0);
    return 1;
}

// The voice goes to exactly the address given or nowhere; a taken address is refused instead of
// moved to the next program.
int CSongVoiceMap::AssignDecodedVoice(int i, int msb, int lsb, int program, int key, const CVoiceItem& voice)
{
    if (!CVoiceAssignMap::IsValidIndex(i) || !m_vam.IsUnique(i, msb, lsb, program, key)) return 0;
    const int result = StoreVamEntry(i, msb, lsb, program, key, voice, 1);
    RefreshChannelsOfEntry(i);
    return result;
}

// ---- lookups ----

int CSongVoiceMap::FindVamIndex(int msb, int lsb, int program, int key) const
{
    const ChipMode mode = ZrMode();
    if (chip::IsZr12(mode)) return m_vam.FindZR12(msb, program);
    if (!chip::IsZr35(mode)) return -1;

    auto matches = [&](int i) {
        if (m_vam.GetBankMSB(i) != msb || m_vam.GetBankLSB(i) != lsb || m_vam.GetProgram(i) != program) return false;
        // Bank 124 ignores the key and bank 125 needs the exact one. In bank 0 a lookup without a
        // key, 255, also accepts a stored key of 0, because FindOrAssignEntry stores 0 for such a
        // voice. Other banks match nothing.
        switch (msb) {
        case 124: return true;
        case 125: return m_vam.GetDrumKey(i) == key;
        case 0: return m_vam.GetDrumKey(i) == key || (key == 255 && m_vam.GetDrumKey(i) == 0);
        default: return false;
        }
    };
    const bool drum = CVoiceAssignMap::IsExtraDrumVoice(msb, lsb, program, key);
    const int first = drum ? CVoiceAssignMap::kMelodyCount : 0;
    for (int i = first; i < first + CVoiceAssignMap::kMelodyCount; ++i)
        if (matches(i)) return i;
    // The upper range is searched only after the lower one, so a voice present in both is found at
    // its lower index.
    if (m_upperRange == 1) {
        const int upper = drum ? CVoiceAssignMap::kUpperDrumStart : CVoiceAssignMap::kUpperMelodyStart;
        for (int i = upper; i < upper + CVoiceAssignMap::kMelodyCount; ++i)
            if (matches(i)) return i;
    }
    return -1;
}

// The bank is not compared, so of several entries with this program in different banks the lowest
// index wins.
int CSongVoiceMap::FindEntryByProgram(int program) const
{
    for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i)
        if (m_vam.GetProgram(i) == program) return i;
    return -1;
}

int CSongVoiceMap::FindFreeEntry(int msb, int lsb, int program, int key) const
{
    // Melody and extra drum voices have separate halves with no spill between them: a full melody
    // half gives -1 even while drum entries are free, unless the upper range is on and has room.
    // FindVamIndex searches the same halves, so both must be changed together.
    const bool drum = CVoiceAssignMap::IsExtraDrumVoice(msb, lsb, program, key);
    const int first = drum ? CVoiceAssignMap::kMelodyCount : 0;
    for (int i = first; i < first + CVoiceAssignMap::kMelodyCount; ++i)
        if (m_vam.IsFree(i)) return i;
    if (m_upperRange == 1) {
        // The upper range is split as FindVamIndex searches it, so that a
        // voice put there is found again.
        const int upper = drum ? CVoiceAssignMap::kUpperDrumStart : CVoiceAssignMap::kUpperMelodyStart;
        for (int i = upper; i < upper + CVoiceAssignMap::kMelodyCount; ++i)
            if (m_vam.IsFree(i)) return i;
    }
    return -1;
}

int CSongVoiceMap::FindFreeMelodyEntry(int program) const
{
    (void)program;
    // Every program gets the lowest free melody entry; the upper range is not tried here, even
    // when its flag is 1.
    for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i)
        if (m_vam.IsFree(i)) return i;
    return -1;
}

// Edited means that the entry's sound differs from the library's voice at the entry's own address.
// Nothing is recorded when a voice is edited, so each call compares afresh.
bool CSongVoiceMap::IsVamVoiceEdited(int i) const
{
    if (!CVoiceAssignMap::IsValidIndex(i)) return false;
    const ChipMode mode = ZrMode();
    const int msb = m_vam.GetBankMSB(i);
    const int program = m_vam.GetProgram(i);
    CVoiceLibrary* library = App().GetVoiceLibrary();

    if (mode == chip::kZr1) {
        uint8_t record[CVoiceAssignMap::kZr1VoiceSize] = {};
        if (library) std::memcpy(record, library->GetZR1Voice(msb, program), sizeof record);
        // Only the eight bytes from kWordOffset are compared; a difference elsewhere in the record
        // does not count as an edit.
        return std::memcmp(m_vam.GetZr1VoicePtr(i) + CFmVoiceBank::kWordOffset, record + CFmVoiceBank::kWordOffset, 8) != 0;
    }
    if (mode == chip::kZr2) {
        CZR2FmVoice voice;
        if (library) voice = *library->GetZR2Voice(static_cast<unsigned>(msb), static_cast<unsigned>(program));
        const CZR2FmVoice* entry = m_vam.GetZr2VoicePtr(i);
        // Data bytes 0-2 carry the entry's place, not the sound.
        return entry->GetParamsSize() != voice.GetParamsSize() ||
               std::memcmp(entry->GetParams() + 3, voice.GetParams() + 3, entry->GetParamsSize() - 3) != 0;
    }
    if (!chip::IsZr35(mode)) return false;

    const CVoiceItem* entry = m_vam.GetVoiceItem(i);
    CVoiceItem voice;
    CopyLibraryVoice(msb, m_vam.GetBankLSB(i), program, m_vam.GetDrumKey(i), voice);
    if (!entry->IsSameSound(voice)) return true;
    // The waveform check below is for voices of kind 0; for another kind the sound comparison has
    // settled the answer.
    if (entry->GetKind() != 0) return false;
    // Operators on a user basic waveform sound like the waveform they find.
    for (int op = 1; op <= entry->GetOperatorCount(); ++op) {
        const unsigned wave = entry->GetWaveSelect(op);
        // Of the 32 slots only 15, 23 and 31 are compared, and only where an operator selects
        // them. A changed waveform that this voice does not use leaves it unedited.
        if (wave != 15 && wave != 23 && wave != 31) continue;
        const CNamedBlock* ours = m_basicWaves[wave].get();
        // Without a library the other side is null, so a waveform present in the song makes the
        // voice count as edited.
        const CNamedBlock* theirs = library ? library->GetBasicWave(static_cast<int>(wave)) : nullptr;
        if (!SameBasicWaveBlock(ours, theirs)) return true;
    }
    return false;
}

bool CSongVoiceMap::CheckVoiceForSlot(int i, const CZR2FmVoice& voice) const
{
    switch (voice.GetOperatorCount()) {
    case 2: return IsVamEntryEditable(i);
    case 4: {
        const int group = i / 4;
        // Entry 9 is in group 2 and fits if entry 13 is free; entry 5 is in group 1 and is
        // refused. The test for i >= 0 is needed because -1 / 4 gives 0, which would pass as group
        // 0.
        return i >= 0 && (group == 0 || group == 2) && m_vam.IsFree(i + 4);
    }
    default: return false;
    }
}

bool CSongVoiceMap::IsVamEntryEditable(int i) const
{
    switch (chip::ProfileOf(ZrMode()).voices) {
    case chip::VoiceFiles::kZr1Table:
    case chip::VoiceFiles::kVoiceSet: return true;
    case chip::VoiceFiles::kZr2List: {
        // A ZR-2 voice of four operators takes its entry and the one 4 above.
        const int group = i / 4;
        // Groups 1 and 3 are the upper halves of the pairs: entry 6 depends on entry 2, and entry
        // 13 on entry 9. Such an entry is locked while the one below holds a four-operator voice.
        if (i >= 4 && (group == 1 || group == 3)) {
            const CZR2FmVoice* below = m_vam.GetZr2VoicePtr(i - 4);
            return !below || below->GetOperatorCount() != 4;
        }
        return true;
    }
    case chip::VoiceFiles::kNone: break;
    }
    return false;
}
