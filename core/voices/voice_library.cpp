/*
 * Holds the voices of the running application for the chip modes and swaps them for defaults,
 * loaded sets or edited voices. The chip profile decides which store LoadDefaultVoices fills: a
 * table bank, the ZR-2 list or the voice set. Lookups that find nothing hand out a shared default
 * voice instead of null. The user basic waveforms live twice, in m_basicWaves, where they are
 * edited, and in the voice set, which is written to file; loading defaults copies them out of the
 * set, and both write methods copy them back first.
 */
#include "core/voices/voice_library.h"

#include "core/services/app_services.h"
#include "core/services/chip_profile.h"
#include "core/services/errors.h"
#include "core/services/modes.h"
#include "core/chunks/named_block.h"
#include "strings/string_ids.h"

#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

namespace {

constexpr int kMsgWaveSelectDropped = msg::kWaveSelectDropped;

// The same numbers index m_basicWaves: an operator with wave select 23 needs the block in slot 23.
bool IsUserWaveSelect(unsigned ws) { return ws == 15 || ws == 23 || ws == 31; }

// The optional user file is read when anything stands under its name: a
// folder or a device there is said, not passed over.
bool FileExists(const std::string& path)
{
    // With an error code the query does not throw; a path that cannot be examined counts as
    // absent.
    std::error_code error;
    return std::filesystem::exists(path, error);
}

std::unique_ptr<CNamedBlock> CopyBlock(const CNamedBlock& block)
{
    try {
        auto copy = std::make_unique<CNamedBlock>();
        copy->Assign(block);
        return copy;
    } catch (const std::bad_alloc&) {
        // Failed allocations leave this class as the application's own error code, so callers need
        // not catch std::bad_alloc.
        throw sq::kErrNoMemory;
    }
}

} // namespace

// Picks file names and the base file's read mode. For example, class 4 with mode setting 1, in a
// mode without vz5 sets, gives DefZR3P_32.vz3, DefZR3P_32U.vz3 and base mode 2. A setting other
// than 1 or 2 falls back to the 16 files.
DefaultVoiceFiles ChooseDefaultVoiceFiles(ChipMode zrMode, ContentsClass contentsClass, int makerId, int modeSetting)
{
    const std::string size = (modeSetting == 1 || modeSetting == 2) ? "32" : "16";
    const bool fmOnlyClass = contentsClass == contents::kClass4 || contentsClass == contents::kClass6;
    DefaultVoiceFiles files;
    if (fmOnlyClass)
        files.baseMode = 2;
    else if (contentsClass == contents::kClass1 || contentsClass == contents::kClass7)
        files.baseMode = makerId == 5 ? 4 : 0;
    else
        files.baseMode = 0;
    // The vz5 names have no P form, so here the FM-only classes differ just by their base mode.
    if (chip::ProfileOf(zrMode).vz5VoiceSets) {
        files.base = "DefZR5_" + size + ".vz5";
        files.user = "DefZR5_" + size + "U.vz5";
    } else {
        const std::string stem = fmOnlyClass ? "DefZR3P_" : "DefZR3_";
        files.base = stem + size + ".vz3";
        files.user = stem + size + "U.vz3";
    }
    return files;
}

CVoiceLibrary::CVoiceLibrary()
{
    m_defaultZr2Voice.Clear();
    m_defaultVoice.Reset();
}

CVoiceLibrary::~CVoiceLibrary()
{
    for (auto& slot : m_basicWaves) slot.reset();
}

// Returns the previous flag, so a caller can put it back afterwards.
int CVoiceLibrary::SetModified(int flag)
{
    const int old = m_modified;
    m_modified = flag;
    return old;
}

// ---- Loading the defaults ----

int CVoiceLibrary::LoadDefaultVoices()
{
    // Cleared first, so a path left here after the call belongs to this load and not to an earlier
    // one.
    m_failedDefaultFile.clear();
    const ChipMode zrMode = App().GetZRMode();
    switch (chip::ProfileOf(zrMode).voices) {
    case chip::VoiceFiles::kZr1Table:
        // Overwrites the whole table of bank 2 with that of bank 0; edits made in bank 2 are lost.
        std::memcpy(m_zr1Banks[2].GetVoiceTable(), m_zr1Banks[0].GetVoiceTable(), CFmVoiceBank::kTableSize);
        return 1;
    case chip::VoiceFiles::kZr2List: {
        // A file that does not read leaves the list as it was, and says so:
        // songs written without the mode's voices would miss theirs.
        const std::string path = App().GetAppFolder() + kDefaultZr2VoiceFile;
        if (m_zr2List.ReadFile(path)) return 1;
        m_failedDefaultFile = path;
        return 0;
    }
    case chip::VoiceFiles::kVoiceSet: return LoadVoiceSetDefaults(zrMode);
    case chip::VoiceFiles::kNone: break;
    }
    return 1;
}

// Fills the set it is given and touches no member voices itself. The base file must read, while
// the user file may be absent; failedFile, which may be null, is written only on failure.
int CVoiceLibrary::LoadDefaultVoiceSet(CVoiceSet& set, ChipMode zrMode, std::string* failedFile)
{
    IAppServices& app = App();
    const DefaultVoiceFiles files = ChooseDefaultVoiceFiles(
        zrMode, app.GetContentsClass(), app.GetMakerID(), app.GetProfileInt("Setting", "ZR-3_ModeSetting", 0));
    const std::string folder = app.GetAppFolder();
    const bool zr5 = chip::ProfileOf(zrMode).vz5VoiceSets;

    int result = zr5 ? set.ReadVz5(folder + files.base, files.baseMode) : set.ReadVz3(folder + files.base, files.baseMode);
    // Done before the user file is read, so the derived banks come from what the set holds after
    // the base file. It also runs when that read failed.
    DerivePresetBanks(set);
    if (!result) {
        if (failedFile) *failedFile = folder + files.base;
        return 0;
    }

    const std::string user = folder + files.user;
    // Without a user file, result keeps the base file's success and no failure is reported.
    if (FileExists(user)) result = zr5 ? set.ReadVz5(user, 0) : set.ReadVz3(user, 0);
    if (!result && failedFile) *failedFile = user;
    return result;
}

int CVoiceLibrary::LoadVoiceSetDefaults(ChipMode zrMode)
{
    const int result = LoadDefaultVoiceSet(m_voiceSet, zrMode, &m_failedDefaultFile);
    if (result) {
        // Only a successful load replaces the library's waveforms; a slot the set leaves empty is
        // then emptied here too.
        for (int slot : {15, 23, 31}) {
            const CNamedBlock* block = m_voiceSet.GetBasicWave(slot);
            m_basicWaves[slot] = block ? CopyBlock(*block) : nullptr;
        }
    }
    return result;
}

// Moves the voices and waveforms out of the given set, which ends up without either; its GV voices
// are copied. The pointers are collected first because unlinking would break the walk.
void CVoiceLibrary::ReplaceVoiceSet(CVoiceSet& set)
{
    std::vector<CVoiceItem*> voices;
    voices.reserve(std::size_t(set.GetCount()));
    CVoiceSetIter it(set);
    for (CVoiceItem* voice = nullptr; it.Next(voice);) voices.push_back(voice);
    // The list owns its nodes, not its items: unlinking hands them over.
    set.RemoveAll();
    m_voiceSet.Reset(0);
    for (CVoiceItem* voice : voices) m_voiceSet.AddItem(voice);
    for (int slot = 0; slot < CVoiceSet::kBasicWaveSlots; ++slot) {
        m_voiceSet.SetBasicWave(slot, set.GetBasicWave(slot));
        set.SetBasicWave(slot, nullptr);
    }
    m_voiceSet.GetGvVoices() = set.GetGvVoices();
}

void CVoiceLibrary::ReplaceZR2List(CZR2FmVoiceList& list)
{
    std::vector<CZR2FmVoice*> voices;
    voices.reserve(std::size_t(list.GetCount()));
    CZR2FmVoiceListIter it(list);
    for (CZR2FmVoice* voice = nullptr; it.Next(voice);) voices.push_back(voice);
    // The list's own RemoveAll deletes the voices; the base one only unlinks.
    list.CLinkList::RemoveAll();
    // This deletes the voices held so far, so pointers into the list from an earlier GetZR2Voice
    // are no longer valid.
    m_zr2List.RemoveAll();
    for (CZR2FmVoice* voice : voices) m_zr2List.AddItem(voice);
}

// Copies melody voices from bank 124/0 to 124/10 and drum voices from program 0 to program 10 of
// bank 125/0. Program 5 of 124/0 becomes program 5 of 124/10 with algorithm 0, hence two
// operators; drum copies keep their algorithm. Where the source has no voice, the target stays as
// it is.
void CVoiceLibrary::DerivePresetBanks(CVoiceSet& set)
{
    // The voices each copy reads and overwrites are found in one walk per
    // bank, not in a walk of the whole set per program and note. The copies
    // are of other banks than those read, so the walks stay true.
    const std::array<CVoiceItem*, 128> melody = set.FindPrograms(124, 0);
    const std::array<CVoiceItem*, 128> melodyPresets = set.FindPrograms(124, 10);
    for (unsigned program = 0; program < 128; ++program)
        if (const CVoiceItem* voice = melody[program])
            set.PutVoice(melodyPresets[program], *voice, 124, 10, program, nullptr)->SetAlgorithm(0);
    const std::array<CVoiceItem*, 128> drums = set.FindNotes(125, 0, 0);
    const std::array<CVoiceItem*, 128> drumPresets = set.FindNotes(125, 0, 10);
    for (unsigned note = 0; note < 128; ++note)
        if (const CVoiceItem* voice = drums[note]) set.PutVoice(drumPresets[note], *voice, 125, 0, 10, &note);
}

// ---- ZR-2 ----

CZR2FmVoice* CVoiceLibrary::GetZR2Voice(unsigned bank, unsigned program)
{
    // On a miss the one shared blank voice is returned. It is not in the list, so changes to it
    // are not kept, and the next miss clears it.
    if (CZR2FmVoice* voice = m_zr2List.Find(bank, program)) return voice;
    m_defaultZr2Voice.Clear();
    return &m_defaultZr2Voice;
}

int CVoiceLibrary::SetZR2Voice(unsigned bank, unsigned program, const CZR2FmVoice& voice)
{
    return m_zr2List.SetVoice(bank, program, voice);
}

int CVoiceLibrary::CanUseVoice(unsigned bank, unsigned program, const CZR2FmVoice* voice) const
{
    (void)bank;
    (void)program;
    (void)voice;
    return 1;
}

// ---- ZR-3 / ZR-5 ----

CVoiceItem* CVoiceLibrary::GetVoice(unsigned msb, unsigned lsb, unsigned program, unsigned note)
{
    // Note 255 stands for no note and selects the lookup by bank and program alone.
    CVoiceItem* found = note == 255 ? m_voiceSet.FindVoice(msb, lsb, program)
                                    : m_voiceSet.FindVoiceKey(msb, lsb, program, note);
    if (found) return found;
    m_defaultVoice.Reset();
    m_defaultVoice.SetBankMSB(msb);
    m_defaultVoice.SetBankLSB(lsb);
    m_defaultVoice.SetProgram(program);
    if (note != 255) m_defaultVoice.SetNote(note);
    return &m_defaultVoice;
}

int CVoiceLibrary::SetVoice(unsigned msb, unsigned lsb, unsigned program, const CVoiceItem& voice)
{
    return m_voiceSet.SetVoice(msb, lsb, program, voice);
}

int CVoiceLibrary::SetVoiceKey(unsigned msb, unsigned lsb, unsigned program, unsigned note, const CVoiceItem& voice)
{
    return m_voiceSet.SetVoiceKey(msb, lsb, program, note, voice);
}

int CVoiceLibrary::MergeSameWaves(const CVoiceItem* voice)
{
    const ChipMode zrMode = App().GetZRMode();
    // In other modes the voice set is left alone and the call still succeeds.
    if (chip::IsZr35(zrMode)) m_voiceSet.MergeSameWaves(voice);
    return 1;
}

// ---- User basic waveforms ----

CNamedBlock* CVoiceLibrary::GetBasicWave(int slot) const
{
    if (slot < 0 || slot >= kBasicWaveSlots) return nullptr;
    return m_basicWaves[slot].get();
}

int CVoiceLibrary::SetBasicWave(int slot, const CNamedBlock& block)
{
    if (slot < 0 || slot >= kBasicWaveSlots) return 0;
    // An existing block is reused, so pointers from GetBasicWave stay valid; only an empty slot
    // allocates.
    if (!m_basicWaves[slot]) {
        try {
            m_basicWaves[slot] = std::make_unique<CNamedBlock>();
        } catch (const std::bad_alloc&) {
            throw sq::kErrNoMemory;
        }
    }
    // A caller may pass back the block it got from GetBasicWave for this slot; assigning it to
    // itself is skipped.
    if (m_basicWaves[slot].get() != &block) m_basicWaves[slot]->Assign(block);
    return 1;
}

int CVoiceLibrary::DeleteBasicWave(int slot)
{
    if (slot < 0 || slot >= kBasicWaveSlots) return 0;
    // Deleting an empty slot also succeeds; only a slot out of range returns 0.
    m_basicWaves[slot].reset();
    return 1;
}

// Sets operators that select an empty user waveform slot back to waveform 0. The result is 1
// whether or not anything changed.
int CVoiceLibrary::DropMissingBasicWaves(CVoiceItem* voice)
{
    if (!voice || (m_basicWaves[15] && m_basicWaves[23] && m_basicWaves[31])) return 1;
    bool changed = false;
    // Only the operators the algorithm uses are examined: two for algorithms 0 and 1, otherwise
    // four.
    for (int op = 1; op <= voice->GetOperatorCount(); ++op) {
        const unsigned ws = voice->GetWaveSelect(op);
        if (IsUserWaveSelect(ws) && !m_basicWaves[ws]) {
            voice->SetWaveSelect(op, 0);
            changed = true;
        }
    }
    // Shown once per voice, however many operators were changed.
    if (changed) AppMessageBox(kMsgWaveSelectDropped);
    return 1;
}

void CVoiceLibrary::CopyBasicWavesToSet()
{
    // Empty slots are passed on as null, so a waveform deleted from the library does not linger in
    // the set.
    for (int slot = 0; slot < kBasicWaveSlots; ++slot) m_voiceSet.SetBasicWave(slot, m_basicWaves[slot].get());
}

int CVoiceLibrary::WriteVz3(CByteStream& out, uint32_t* report)
{
    // SetBasicWave and DeleteBasicWave change only m_basicWaves; without this step the file would
    // get the set's older waveforms.
    CopyBasicWavesToSet();
    return m_voiceSet.WriteVz3(out, 0, report);
}

int CVoiceLibrary::WriteVz5(CByteStream& out)
{
    CopyBasicWavesToSet();
    return m_voiceSet.WriteVz5(out, 0, 1);
}
