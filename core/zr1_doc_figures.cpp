// Event density and stream-PCM size figures of the document.
#include "core/zr1_doc.h"

void CZR1Doc::ClearDensity(int)
{
    for (int& figure : m_density) figure = 0;
}

void CZR1Doc::ClearStmSize(int)
{
    m_stmSize[0] = m_stmSize[1] = -1;
}
