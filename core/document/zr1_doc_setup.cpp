// Song setup data of the document.
#include "core/document/zr1_doc.h"

void CZR1Doc::ResetSetupData()
{
    // Reset runs first so that the zero indices written after it stand, for at most kMapEntries
    // slots.
    m_setupData.Reset();
    for (int i = 0; i < m_voiceSlotCount && i < CSetupData::kMapEntries; ++i)
        m_setupData.SetChannelVamIndex(i, 0);
}

void CZR1Doc::ResetChannelSetup(int channel)
{
    m_setupData.SetChannelStatus(channel, 0);
}
