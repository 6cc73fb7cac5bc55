/*
 * Ties each used slot to a fixed key and fills, empties or finds slots. KeyOfSlot and SlotOfKey
 * compute the binding, while FindSlotByKey searches the key bytes actually stored, which a caller
 * can change through GetSlot.
 */
#include "core/voices/stream_pcm_slots.h"

namespace {

bool IsUsedSlot(int slot) { return slot >= 1 && slot <= CStreamPcmSlots::kSlotCount; }

} // namespace

int CStreamPcmSlots::KeyOfSlot(int slot)
{
    if (slot >= 1 && slot <= 13) return slot - 1;
    // Slot 14 gives key 92 and slot 49 gives key 127; SlotOfKey subtracts the same 78.
    if (slot >= 14 && slot <= kSlotCount) return slot + 78;
    return kNoSlot;
}

int CStreamPcmSlots::SlotOfKey(int key)
{
    if (key >= 0 && key <= 12) return key + 1;
    if (key >= 92 && key <= 127) return key - 78;
    return kNoSlot;
}

void CStreamPcmSlots::Reset()
{
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        ResetSlot(slot);
        // ResetSlot leaves the key byte alone, so the binding is restored here.
        m_items[slot].SetKey(static_cast<uint8_t>(KeyOfSlot(slot)));
    }
}

void CStreamPcmSlots::ResetSlot(int slot)
{
    CWaveItem* item = GetSlot(slot);
    if (!item) return;
    item->SetBankMSB(CWaveItem::kUnset);
    item->SetBankLSB(CWaveItem::kUnset);
    item->SetProgram(CWaveItem::kUnset);
    item->SetData(nullptr, 0);
}

int CStreamPcmSlots::FindSlotByKey(int key) const
{
    for (int slot = 1; slot <= kSlotCount; ++slot)
        if (m_items[slot].GetKey() == key) return slot;
    return kNoSlot;
}

int CStreamPcmSlots::GetSlotProgram(int slot) const
{
    const CWaveItem* item = GetSlot(slot);
    return item ? item->GetProgram() : CWaveItem::kUnset;
}

int CStreamPcmSlots::GetSlotKey(int slot) const
{
    const CWaveItem* item = GetSlot(slot);
    return item ? item->GetKey() : CWaveItem::kUnset;
}

int CStreamPcmSlots::SetSlotWave(int slot, const CWaveItem& wave)
{
    if (!IsUsedSlot(slot)) return 0;
    CWaveItem& item = m_items[slot];
    // A caller may pass the slot's own item, which then needs no copy.
    if (&item != &wave) item.Assign(wave);
    // These follow the copy so that the source's own values cannot replace them.
    item.SetBankMSB(125);
    item.SetBankLSB(0);
    item.SetProgram(0);
    item.SetKey(static_cast<uint8_t>(KeyOfSlot(slot)));
    return 1;
}
