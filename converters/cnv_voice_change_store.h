#pragma once
// The program changes whose voice a converter library's last call changed,
// kept from one call to the next for its entry "GetZRxVoiceChanges": the
// first CNV_VOICE_CHANGES_KEPT in full, in storage of a fixed size (nothing
// allocated across the library's boundary), the others counted.
#include "converters/cnv_interface.h"

#include <cstdint>

class CCnvVoiceChangeStore {
public:
    static constexpr uint32_t kKept = CNV_VOICE_CHANGES_KEPT;

    void Clear() { m_count = 0; }
    void Add(const CnvVoiceChange& change)
    {
        if (m_count < kKept) m_changes[m_count] = change;
        if (m_count < UINT32_MAX) ++m_count;
    }
    // Copies up to `capacity` changes; answers how many there are.
    uint32_t CopyTo(CnvVoiceChange* records, uint32_t capacity) const
    {
        const uint32_t kept = m_count < kKept ? m_count : kKept;
        if (records)
            for (uint32_t i = 0; i < kept && i < capacity; ++i) records[i] = m_changes[i];
        return m_count;
    }

private:
    CnvVoiceChange m_changes[kKept] = {};
    uint32_t m_count = 0;
};
