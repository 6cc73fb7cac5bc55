#pragma once
#include <cstdint>

#include "core/chunks/wave_item.h"

// The song's stream-PCM wave slots: the waves that notes of the stream-PCM
// row play by key. Slots 1-13 answer keys 0-12, slots 14-49 keys 92-127
// (the key byte of each slot's wave item); slot 0 is not used. A slot is
// empty while its bank MSB, bank LSB and program are unset.
class CStreamPcmSlots {
public:
    static constexpr int kItems = 50;
    static constexpr int kSlotCount = 49;
    static constexpr uint8_t kNoSlot = 255;

    CStreamPcmSlots() { Reset(); }
    virtual ~CStreamPcmSlots() = default;
    CStreamPcmSlots(const CStreamPcmSlots&) = delete;
    CStreamPcmSlots& operator=(const CStreamPcmSlots&) = delete;

    // Every used slot emptied and bound to its key again.
    void Reset();
    // The slot's bank MSB, bank LSB and program become unset and its samples
    // are dropped; the rest of the item stays.
    void ResetSlot(int slot);

    // Null for an index outside 0-49.
    CWaveItem* GetSlot(int index) { return index >= 0 && index < kItems ? &m_items[index] : nullptr; }
    const CWaveItem* GetSlot(int index) const { return index >= 0 && index < kItems ? &m_items[index] : nullptr; }
    static int GetSlotCount() { return kSlotCount; }

    // The key a used slot is bound to, and the slot of a key (kNoSlot for a
    // key between 13 and 91 or outside 0-127).
    static int KeyOfSlot(int slot);
    static int SlotOfKey(int key);

    // The slot 1-49 whose key byte is the key; kNoSlot when none.
    int FindSlotByKey(int key) const;
    // The slot's program and key bytes; 255 for a slot outside 0-49.
    int GetSlotProgram(int slot) const;
    int GetSlotKey(int slot) const;

    // The slot (1-49) becomes a copy of the wave with bank MSB 125, LSB 0,
    // program 0 and the slot's key. 0 for a slot outside 1-49.
    int SetSlotWave(int slot, const CWaveItem& wave);

private:
    CWaveItem m_items[kItems];
};
