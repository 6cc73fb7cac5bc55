// GV channel, AL voices and GV-Script services of the document.
#include "core/zr1_doc.h"

void CZR1Doc::ClearGvScriptSet()
{
    m_gvScriptSet.Reset();
}
