/*
 * Stores the entries of the voice table and answers lookups on them. Bank, program and key live in
 * plain arrays, and the voices sit beside them in one table per chip generation; the ZR-1 and ZR-2
 * tables are allocated on the first write, while reads before that are served from shared reset
 * values. Whole-voice setters for ZR-2 and voice items stamp the entry's current bank and program
 * into the stored copy, so those bytes must be set before the voice. The uniqueness checks and the
 * ZR-1/ZR-2 lookup scan the byte arrays and do not touch the voices.
 */
#include "core/voices/voice_assign_map.h"

#include "core/services/app_services.h"
#include "core/services/modes.h"

#include <cstring>

CVoiceAssignMap::CVoiceAssignMap()
{
    // What ResetAll(0) gives, without a second pass over the voices: their
    // own constructors leave them as ResetEntry does (ZR-2 voices cleared,
    // voice items the default voice).
    std::memset(m_bankMsb, kFree, sizeof m_bankMsb);
    std::memset(m_bankLsb, kFree, sizeof m_bankLsb);
    std::memset(m_program, kFree, sizeof m_program);
    std::memset(m_drumKey, 0, sizeof m_drumKey);
    // The selection array has no initializer of its own, so its cells are indeterminate until this
    // call.
    ClearPartSelections();
}

namespace {

// What an entry reads before its table is made.
const uint8_t kResetZr1Record[CVoiceAssignMap::kZr1VoiceSize] = {};

// One voice shared by all entries while the ZR-2 table does not exist, which is why it is handed
// out as const.
const CZR2FmVoice& ResetZr2Voice()
{
    static const CZR2FmVoice voice;
    return voice;
}

} // namespace

// Does not check the index, so callers do that first. make_unique zeroes the block, so the entries
// not being written still read as reset once the table exists.
uint8_t* CVoiceAssignMap::Zr1Record(int i)
{
    if (!m_zr1Voices) m_zr1Voices = std::make_unique<uint8_t[]>(static_cast<std::size_t>(kEntries) * kZr1VoiceSize);
    return m_zr1Voices.get() + static_cast<std::size_t>(i) * kZr1VoiceSize;
}

CZR2FmVoice* CVoiceAssignMap::Zr2Voices()
{
    if (!m_zr2Voices) m_zr2Voices = std::make_unique<CZR2FmVoice[]>(kEntries);
    return m_zr2Voices.get();
}

const uint8_t* CVoiceAssignMap::GetZr1VoicePtr(int i) const
{
    if (!IsValidIndex(i)) return nullptr;
    // A pointer taken before the table exists refers to the shared zero record and does not follow
    // later writes; fetch it again after a write.
    return m_zr1Voices ? m_zr1Voices.get() + static_cast<std::size_t>(i) * kZr1VoiceSize : kResetZr1Record;
}

const CZR2FmVoice* CVoiceAssignMap::GetZr2VoicePtr(int i) const
{
    if (!IsValidIndex(i)) return nullptr;
    return m_zr2Voices ? &m_zr2Voices[i] : &ResetZr2Voice();
}

void CVoiceAssignMap::ResetAll(int keepVoices)
{
    // Keeping the voices skips whole entries, so their banks, programs and keys survive as well.
    if (!keepVoices)
        for (int i = 0; i < kEntries; ++i) ResetEntry(i);
    ClearPartSelections();
}

void CVoiceAssignMap::ResetEntry(int i)
{
    if (!IsValidIndex(i)) return;
    m_bankMsb[i] = m_bankLsb[i] = m_program[i] = kFree;
    m_drumKey[i] = 0;
    // A table that was never made already reads as reset, so resetting must not allocate it.
    if (m_zr1Voices) std::memset(Zr1Record(i), 0, kZr1VoiceSize);
    if (m_zr2Voices) m_zr2Voices[i].Clear();
    m_voices[i].Reset();
}

// ---- ZR-1 records ----

int CVoiceAssignMap::GetZr1Voice(uint8_t* dest, int i) const
{
    if (!IsValidIndex(i) || !dest) return 0;
    std::memcpy(dest, GetZr1VoicePtr(i), kZr1VoiceSize);
    return 1;
}

int CVoiceAssignMap::SetZr1Voice(int i, const uint8_t* voice)
{
    if (!IsValidIndex(i) || !voice) return 0;
    // The source may be a pointer this map handed out, even for the same entry, hence memmove.
    std::memmove(Zr1Record(i), voice, kZr1VoiceSize);
    return 1;
}

int CVoiceAssignMap::SetZr1VoiceParams(int i, const uint8_t* record)
{
    if (!IsValidIndex(i) || !record) return 0;
    uint8_t* voice = Zr1Record(i);
    std::memmove(voice + CFmVoiceBank::kParamOffset, record + CFmVoiceBank::kParamOffset, CFmVoiceBank::kParamSize);

    // The words hold the multipliers of the basic key range in their top
    // three bits (modulator, carrier); the range bytes keep one pair per key
    // range. The basic range must be enabled and agree with the words, or
    // the voice would play other multipliers than the ones it was given.
    const int basic = record[CFmVoiceBank::kAlgorithmOffset] & 0x03;
    // Adds the basic range to the enabled ones. An algorithm byte of 0x12 has basic range 2 and
    // mask 1; the mask becomes 1 | 4 = 5 and the byte is stored as 0x52. Bits 2 and 3 are written
    // as zero.
    const unsigned mask = (record[CFmVoiceBank::kAlgorithmOffset] >> 4) | (1u << basic);
    const unsigned modulator = CFmVoiceBank::GetRecordWord(voice, 0) >> 29;
    const unsigned carrier = CFmVoiceBank::GetRecordWord(voice, 1) >> 29;
    // The modulator goes in the high half: multipliers 1 and 2 give 0x12. They are read from the
    // words just copied into the entry, so the copy has to come first.
    voice[CFmVoiceBank::kRangeOffset + basic] = static_cast<uint8_t>((modulator << 4) | carrier);
    voice[CFmVoiceBank::kAlgorithmOffset] = static_cast<uint8_t>(((mask & 0x0F) << 4) | basic);
    return 1;
}

// ---- ZR-2 voices ----

int CVoiceAssignMap::GetZr2Voice(CZR2FmVoice& dest, int i) const
{
    if (!IsValidIndex(i)) return 0;
    dest = *GetZr2VoicePtr(i);
    return 1;
}

int CVoiceAssignMap::SetZr2Voice(int i, const CZR2FmVoice& voice)
{
    if (!IsValidIndex(i)) return 0;
    CZR2FmVoice& entry = Zr2Voices()[i];
    entry = voice;
    // The assignment brought the source's own numbers along; these calls replace them with the
    // entry's, and so must follow it.
    entry.SetVoiceNo(static_cast<unsigned>(i));
    entry.SetBankNo(m_bankMsb[i]);
    entry.SetProgramNo(m_program[i]);
    return 1;
}

int CVoiceAssignMap::SetZr2VoiceData(int i, const CZR2FmVoice& voice)
{
    if (!IsValidIndex(i)) return 0;
    Zr2Voices()[i].SetData(voice.GetData());
    return 1;
}

// ---- ZR-3 / ZR-5 voices ----

int CVoiceAssignMap::SetVoiceItem(int i, const CVoiceItem& voice)
{
    if (!IsValidIndex(i)) return 0;
    CVoiceItem& entry = m_voices[i];
    entry.Assign(voice);
    // The index is split over two bytes: entry 300 gives high 1 and low 44. Stamping comes after
    // Assign, which overwrites the header.
    entry.SetVoiceNoHigh(static_cast<unsigned>(i / 256));
    entry.SetVoiceNoLow(static_cast<unsigned>(i % 256));
    entry.SetBankMSB(m_bankMsb[i]);
    entry.SetBankLSB(m_bankLsb[i]);
    entry.SetProgram(m_program[i]);
    entry.SetNote(m_drumKey[i]);
    return 1;
}

int CVoiceAssignMap::SetVoiceSound(int i, const CVoiceItem& voice)
{
    if (!IsValidIndex(i)) return 0;
    CVoiceItem& entry = m_voices[i];
    if (&entry == &voice) return 1;
    entry.SetKind(voice.GetKind());
    // The AL flag has to be set before the AL block, because SetAlParams limits the cutoffs only
    // while the flag is on.
    entry.SetAL(voice.IsAL() ? 1 : 0);
    entry.SetFmParams(voice.GetFmParams());
    entry.SetPcmParams(voice.GetPcmParams());
    entry.SetAlParams(voice.GetAlParams());
    entry.SetWaveRecord(voice.GetWaveRecord(), voice.GetWaveRecordSize());
    return 1;
}

// ---- uniqueness ----

bool CVoiceAssignMap::IsUniqueZR12(int except, int bank, int program) const
{
    // Passing -1 as the exception checks all 128 entries, since no index equals it.
    for (int i = 0; i < kMelodyCount; ++i)
        if (i != except && m_program[i] == program && m_bankMsb[i] == bank) return false;
    return true;
}

int CVoiceAssignMap::FindZR12(int bank, int program) const
{
    int inBank0 = -1, inAnyBank = -1;
    for (int i = 0; i < kMelodyCount; ++i) {
        if (m_program[i] != program) continue;
        if (m_bankMsb[i] == bank) return i;
        if (inBank0 < 0 && m_bankMsb[i] == 0) inBank0 = i;
        if (inAnyBank < 0) inAnyBank = i;
    }
    // An exact match has already returned from the loop. With program 5 held by entry 0 in bank
    // 125 and entry 3 in bank 0, bank 7 gets entry 3, while bank 124 gets -1 instead of a
    // substitute.
    if (IsHeldBankZR12(bank)) return -1;
    return inBank0 >= 0 ? inBank0 : inAnyBank;
}

bool CVoiceAssignMap::IsUnique(int except, int msb, int lsb, int program, int key) const
{
    const ChipMode mode = App().GetZRMode();
    if (chip::IsZr12(mode)) return IsUniqueZR12(except, msb, program);
    // Only one block of 128 is searched, so an equal entry in the other block does not count as a
    // duplicate.
    const int first = IsExtraDrumVoice(msb, lsb, program, key) ? kMelodyCount : 0;
    for (int i = first; i < first + kMelodyCount; ++i) {
        if (i == except) continue;
        if (m_bankMsb[i] == msb && m_bankLsb[i] == lsb && m_program[i] == program && m_drumKey[i] == key) return false;
    }
    return true;
}

// Mode, contents class and maker are read from the application on each call, so the same four
// bytes can fall into another range after those settings change.
bool CVoiceAssignMap::IsExtraDrumVoice(int msb, int lsb, int program, int key)
{
    IAppServices& app = App();
    const ChipMode mode = app.GetZRMode();
    if (!chip::IsZr35(mode)) return false;
    const ContentsClass contentsClass = app.GetContentsClass();
    if (contentsClass != contents::kClass1 && contentsClass != contents::kClass7) return false;
    const int maker = app.GetMakerID();
    if (maker != 2 && (maker < 4 || maker > 8)) return false;
    const bool drumKey = (key >= 24 && key <= 34) || (key >= 82 && key <= 84);
    if (!drumKey) return false;
    return (msb == 125 && lsb == 0 && program == 10) || (msb == 0 && lsb == 0);
}

// ---- Tunlet part selections ----

int CVoiceAssignMap::GetPartSelection(int channel, int entry) const
{
    return IsPartCell(channel, entry) ? m_partSelection[channel][entry] : 0;
}

int CVoiceAssignMap::SetPartSelection(int channel, int entry, int part)
{
    // The part number is stored as given; a cell outside the table is skipped, yet the call still
    // returns 1.
    if (IsPartCell(channel, entry)) m_partSelection[channel][entry] = part;
    return 1;
}

void CVoiceAssignMap::ClearPartSelections()
{
    std::memset(m_partSelection, 0, sizeof m_partSelection);
}
