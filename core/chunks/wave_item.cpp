/*
 * Fills, duplicates and compares stream-PCM wave items and the device record inside them. Samples
 * are held as copies in vectors, and an allocation that fails is reported as sq::kErrNoMemory.
 * Emptiness is judged by comparing with a default-constructed item.
 */
#include "core/chunks/wave_item.h"

#include "core/services/errors.h"

#include <cstring>
#include <new>

bool CWaveData::IsSame(const CWaveData& other) const
{
    return m_data == other.m_data && std::memcmp(m_header, other.m_header, 4) == 0;
}

int CWaveItem::SetData(const uint8_t* data, uint32_t size)
{
    try {
        if (data && size)
            m_data.assign(data, data + size);
        else
            m_data.clear();
    } catch (const std::bad_alloc&) {
        // A failed copy leaves the item with no samples, not with the old ones.
        m_data.clear();
        throw sq::kErrNoMemory;
    }
    return 1;
}

CWaveItem& CWaveItem::Assign(const CWaveItem& other)
{
    if (&other == this) return *this;
    try {
        // Both allocating copies come before the plain members, so when one fails the rate, IDs
        // and name are still the old ones.
        m_data = other.m_data;
        m_waveData.Assign(other.m_waveData);
    } catch (const std::bad_alloc&) {
        throw sq::kErrNoMemory;
    }
    m_samplingRate = other.m_samplingRate;
    m_waveId = other.m_waveId;
    m_stereo = other.m_stereo;
    m_format = other.m_format;
    m_check = other.m_check;
    m_bankMsb = other.m_bankMsb;
    m_bankLsb = other.m_bankLsb;
    m_program = other.m_program;
    m_key = other.m_key;
    m_pairSlot = other.m_pairSlot;
    std::memcpy(m_name, other.m_name, sizeof m_name);
    return *this;
}

void CWaveItem::SetName(const char* text)
{
    std::memset(m_name, 0, sizeof m_name);
    // m_name has 17 bytes, so the last zero of the memset survives a text of 16 or more
    // characters.
    if (text) std::strncpy(m_name, text, kMaxName);
}

bool CWaveItem::IsSame(const CWaveItem& other) const
{
    return m_bankMsb == other.m_bankMsb && m_bankLsb == other.m_bankLsb &&
           m_program == other.m_program && m_waveData.IsSame(other.m_waveData);
}

bool CWaveItem::IsEmpty() const
{
    static const CWaveItem fresh;
    return IsSame(fresh);
}
