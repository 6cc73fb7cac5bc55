/*
 * Holds a song's channel settings, voice and wave tables, and pointers to the voices, waves and
 * basic waves they use. One owner flag covers all three pointer tables: when it is set, this
 * object deletes the items, otherwise they belong to someone else. Plain copies and CopyShared
 * take the pointers with the flag off, while CopyDeep clones the items and turns it on. Indexed
 * setters ignore an index out of range and still answer 1.
 */
#include "core/chunks/setup_data.h"

#include "core/services/errors.h"
#include "core/chunks/named_block.h"
#include "core/voices/voice_item.h"
#include "core/chunks/wave_item.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

CSetupData::CSetupData()
{
    Reset();
}

CSetupData::CSetupData(const CSetupData& other)
{
    Reset();
    CopyAll(other);
}

CSetupData& CSetupData::operator=(const CSetupData& other)
{
    // Without this test, self-assignment would delete the owned items and then copy the emptied
    // tables.
    if (&other != this) {
        ReleaseOwned();
        CopyAll(other);
    }
    return *this;
}

CSetupData::~CSetupData()
{
    ReleaseOwned();
}

void CSetupData::ReleaseOwned()
{
    // Pointers that are not owned stay in the tables, so a caller that goes on using the object
    // must overwrite them. Clearing the flag afterwards keeps a later call from deleting anything.
    if (m_owner) {
        for (CVoiceItem*& v : m_voices) { delete v; v = nullptr; }
        for (CWaveItem*& w : m_waves) { delete w; w = nullptr; }
        for (CNamedBlock*& b : m_basicWaves) { delete b; b = nullptr; }
    }
    m_owner = 0;
}

void CSetupData::Reset()
{
    ReleaseOwned();
    std::fill(std::begin(m_bankMsb), std::end(m_bankMsb), kUnset);
    std::fill(std::begin(m_bankLsb), std::end(m_bankLsb), kUnset);
    std::fill(std::begin(m_program), std::end(m_program), kUnset);
    std::fill(std::begin(m_volume), std::end(m_volume), kUnset);
    std::fill(std::begin(m_volumePending), std::end(m_volumePending), 0);
    std::fill(std::begin(m_mapEntry), std::end(m_mapEntry), kUnset);
    std::fill(std::begin(m_mapEntryWord), std::end(m_mapEntryWord), -1);
    std::fill(std::begin(m_voiceRows), std::end(m_voiceRows), 0);
    std::fill(std::begin(m_channelStatus), std::end(m_channelStatus), 0);
    m_masterVolume = 100;
    std::fill(std::begin(m_wavePanMode), std::end(m_wavePanMode), kUnset);
    std::fill(std::begin(m_wavePanValue), std::end(m_wavePanValue), kUnset);
    std::fill(std::begin(m_wavePanPending), std::end(m_wavePanPending), 0);
    std::fill(std::begin(m_channelWords), std::end(m_channelWords), 0u);
    // ReleaseOwned nulls only owned pointers, so borrowed ones are dropped here.
    std::fill(std::begin(m_voices), std::end(m_voices), nullptr);
    std::fill(std::begin(m_waves), std::end(m_waves), nullptr);
    std::fill(std::begin(m_basicWaves), std::end(m_basicWaves), nullptr);
    m_streamPcmReserve = kUnset;
    m_timebase = 480;
    m_gvChannel = kUnset;
    std::fill(std::begin(m_channelState), std::end(m_channelState), 0);
}

// This and the other indexed getters answer an index out of range with the value Reset stores, so
// a caller cannot tell a bad index from an entry never set.
uint8_t CSetupData::GetChannelVamIndex(int index) const
{
    return index >= 0 && index < kMapEntries ? m_mapEntry[index] : kUnset;
}

int CSetupData::SetChannelVamIndex(int index, uint8_t v)
{
    // Only the byte changes; the 32-bit value kept for the same entry stays as it was.
    if (index >= 0 && index < kMapEntries) m_mapEntry[index] = v;
    return 1;
}

int32_t CSetupData::GetChannelVamValue(int index) const
{
    return index >= 0 && index < kMapEntries ? m_mapEntryWord[index] : -1;
}

int CSetupData::SetChannelVamIndexAndValue(int index, int32_t value)
{
    if (index >= 0 && index < kMapEntries) {
        // The byte keeps the low 8 bits and the word the full value: 300 is stored as 44 and 300,
        // and -1 as 255 and -1.
        m_mapEntry[index] = static_cast<uint8_t>(value);
        m_mapEntryWord[index] = value;
    }
    return 1;
}

uint8_t CSetupData::GetVoiceRowByte(int index) const
{
    return index >= 0 && index < kVoiceRows ? m_voiceRows[index] : 0;
}

int CSetupData::SetVoiceRowByte(int index, uint8_t v)
{
    if (index >= 0 && index < kVoiceRows) m_voiceRows[index] = v;
    return 1;
}

uint32_t CSetupData::GetChannelWord(int ch) const
{
    return ch >= 0 && ch < kChannels ? m_channelWords[ch] : 0;
}

int CSetupData::SetChannelWord(int ch, uint32_t v)
{
    if (ch >= 0 && ch < kChannels) m_channelWords[ch] = v;
    return 1;
}

int CSetupData::SetWavePan(int slot, uint8_t mode, uint8_t value)
{
    if (slot >= 0 && slot < kWaveSlots) {
        // The pending flag of the slot is left alone; it has its own setter.
        m_wavePanMode[slot] = mode;
        m_wavePanValue[slot] = value;
    }
    return 1;
}

uint8_t CSetupData::GetWavePanMode(int slot) const
{
    return slot >= 0 && slot < kWaveSlots ? m_wavePanMode[slot] : kUnset;
}

uint8_t CSetupData::GetWavePanValue(int slot) const
{
    return slot >= 0 && slot < kWaveSlots ? m_wavePanValue[slot] : kUnset;
}

uint8_t CSetupData::GetWavePanPending(int slot) const
{
    return slot >= 0 && slot < kWaveSlots ? m_wavePanPending[slot] : 0;
}

int CSetupData::SetWavePanPending(int slot, uint8_t flag)
{
    if (slot >= 0 && slot < kWaveSlots) m_wavePanPending[slot] = flag;
    return 1;
}

int CSetupData::SetVoice(int i, CVoiceItem* voice)
{
    // Stores the pointer itself. The item it replaces is not deleted, whatever the owner flag
    // says; the same goes for SetWave and SetBasicWave.
    if (i >= 0 && i < kVoices) m_voices[i] = voice;
    return 1;
}

int CSetupData::SetWave(int slot, CWaveItem* wave)
{
    if (slot >= 0 && slot < kWaveSlots) m_waves[slot] = wave;
    return 1;
}

int CSetupData::SetBasicWave(int i, CNamedBlock* block)
{
    if (i >= 0 && i < kBasicWaves) m_basicWaves[i] = block;
    return 1;
}

int CSetupData::SetOwner(int flag)
{
    const int old = m_owner;
    m_owner = flag;
    // The old flag is returned so that a caller can put it back. Changing the flag neither copies
    // nor deletes items.
    return old;
}

namespace {
bool IsRamWavePcmVoice(const CVoiceItem* v, unsigned id)
{
    // Empty slots are passed over, so the searches below can walk the whole table.
    return v && v->GetKind() == 1 && v->GetRomWave() == 0 && v->GetWaveId() == id;
}
} // namespace

CVoiceItem* CSetupData::FindVoiceByWaveId(unsigned id) const
{
    // The lowest slot wins when several voices use the same wave id.
    for (CVoiceItem* v : m_voices)
        if (IsRamWavePcmVoice(v, id)) return v;
    return nullptr;
}

int CSetupData::SetWaveDataForWaveId(unsigned id, const uint8_t* data, uint32_t length)
{
    // Unlike FindVoiceByWaveId, this updates each matching voice, and it answers 1 even when none
    // matches.
    for (CVoiceItem* v : m_voices) {
        if (!IsRamWavePcmVoice(v, id)) continue;
        v->SetWaveNo(id);
        v->SetWaveData(data, length);
    }
    return 1;
}

// Packs the channel tables into one block of kChannelBlockSize bytes, which `out` must have room
// for. Bank, program, volume and map entry start at offsets 0, 16, 32 and 48, the voice rows at
// 64, the status bytes at 192 and the channel words at 208.
uint8_t* CSetupData::BuildChannelBlock(uint8_t* out) const
{
    uint8_t block[kChannelBlockSize];
    for (int ch = 0; ch < kChannels; ++ch) {
        uint8_t bank = 0;
        uint8_t program = 0;
        switch (m_bankMsb[ch]) {
        case 0: bank = 0; program = m_program[ch]; break;
        case 124: bank = m_bankLsb[ch]; program = m_program[ch]; break;
        // Here the program moves into the bank byte with the top bit set: program 5 gives bank 133
        // and program 13. Any MSB other than 0, 124 and 125 leaves both bytes 0.
        case 125: bank = static_cast<uint8_t>(m_program[ch] | 0x80); program = 13; break;
        default: break;
        }
        block[ch] = bank;
        block[16 + ch] = program;
        block[32 + ch] = m_volume[ch];
        block[48 + ch] = m_mapEntry[ch];
        block[192 + ch] = m_channelStatus[ch];
        // The word is copied in the machine's own byte order.
        std::memcpy(block + 208 + 4 * ch, &m_channelWords[ch], 4);
    }
    std::memcpy(block + 64, m_voiceRows, kVoiceRows);
    std::memcpy(out, block, kChannelBlockSize);
    return out;
}

// Copies what all the copy operations have in common, item pointers included, and does not touch
// the owner flag. Map entry words, voice rows and channel words are left out, so after CopyShared
// or CopyDeep this object still has its own.
void CSetupData::CopySharedValues(const CSetupData& other)
{
    for (int ch = 0; ch < kChannels; ++ch) {
        m_bankMsb[ch] = other.m_bankMsb[ch];
        m_bankLsb[ch] = other.m_bankLsb[ch];
        m_program[ch] = other.m_program[ch];
        m_volume[ch] = other.m_volume[ch];
        m_volumePending[ch] = other.m_volumePending[ch];
        m_mapEntry[ch] = other.m_mapEntry[ch];
        m_channelStatus[ch] = other.m_channelStatus[ch];
        m_channelState[ch] = other.m_channelState[ch];
    }
    m_masterVolume = other.m_masterVolume;
    m_streamPcmReserve = other.m_streamPcmReserve;
    m_timebase = other.m_timebase;
    m_gvChannel = other.m_gvChannel;
    std::copy(std::begin(other.m_voices), std::end(other.m_voices), m_voices);
    for (int s = 0; s < kWaveSlots; ++s) {
        m_waves[s] = other.m_waves[s];
        m_wavePanMode[s] = other.m_wavePanMode[s];
        m_wavePanValue[s] = other.m_wavePanValue[s];
        m_wavePanPending[s] = other.m_wavePanPending[s];
    }
    std::copy(std::begin(other.m_basicWaves), std::end(other.m_basicWaves), m_basicWaves);
}

void CSetupData::CopyAll(const CSetupData& other)
{
    CopySharedValues(other);
    // The shared copy took only the first kChannels map entries; this takes the full table.
    std::copy(std::begin(other.m_mapEntry), std::end(other.m_mapEntry), m_mapEntry);
    std::copy(std::begin(other.m_mapEntryWord), std::end(other.m_mapEntryWord), m_mapEntryWord);
    std::copy(std::begin(other.m_voiceRows), std::end(other.m_voiceRows), m_voiceRows);
    std::copy(std::begin(other.m_channelWords), std::end(other.m_channelWords), m_channelWords);
    // The pointers are borrowed from the other object; with the flag set, both could delete the
    // same items. The items must therefore outlive their use through this copy.
    m_owner = 0;
}

CSetupData& CSetupData::CopyShared(const CSetupData& other)
{
    if (&other == this) return *this;
    // This also clears the owner flag, so the pointers copied next count as borrowed.
    ReleaseOwned();
    CopySharedValues(other);
    return *this;
}

CSetupData& CSetupData::CopyDeep(const CSetupData& other)
{
    // The copies first: `other` may be this object, or share its items.
    std::unique_ptr<CVoiceItem> voices[kVoices];
    std::unique_ptr<CWaveItem> waves[kWaveSlots];
    std::unique_ptr<CNamedBlock> blocks[kBasicWaves];
    // Nothing in this object has changed yet. If a clone fails, the unique_ptrs free those already
    // made and the old contents remain.
    try {
        for (int i = 0; i < kVoices; ++i)
            if (other.m_voices[i]) {
                voices[i] = std::make_unique<CVoiceItem>();
                voices[i]->Assign(*other.m_voices[i]);
            }
        for (int i = 0; i < kWaveSlots; ++i)
            if (other.m_waves[i]) {
                waves[i] = std::make_unique<CWaveItem>();
                waves[i]->Assign(*other.m_waves[i]);
            }
        for (int i = 0; i < kBasicWaves; ++i)
            if (other.m_basicWaves[i]) blocks[i] = std::make_unique<CNamedBlock>(*other.m_basicWaves[i]);
    } catch (const std::bad_alloc&) {
        throw sq::kErrNoMemory;
    }

    if (&other != this) {
        ReleaseOwned();
        CopySharedValues(other);
    } else {
        // Copying an object onto itself turns borrowed items into owned clones. Originals it
        // already owned are deleted here; borrowed ones are left to their owner.
        ReleaseOwned();
    }
    // Each slot is overwritten, empty ones with null, so none of the pointers brought in by
    // CopySharedValues remains.
    for (int i = 0; i < kVoices; ++i) m_voices[i] = voices[i].release();
    for (int i = 0; i < kWaveSlots; ++i) m_waves[i] = waves[i].release();
    for (int i = 0; i < kBasicWaves; ++i) m_basicWaves[i] = blocks[i].release();
    // Set only once the tables hold nothing but clones, since from here on ReleaseOwned deletes
    // whatever they point to.
    m_owner = 1;
    return *this;
}
