// Stream-PCM wave slots and user basic waveforms of the document.
#include "core/zr1_doc.h"

void CZR1Doc::ResetStreamPcmSlots() {}
void CZR1Doc::DeleteBasicWaveforms()
{
    for (auto& block : m_basicWaves) block.reset();
}
