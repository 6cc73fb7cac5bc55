// Loading and saving the document by file kind.
#include "core/zr1_doc.h"

#include "core/archive.h"

// No file kind is known yet: every load fails, so the caller resets the
// document and reports the failure.
void CZR1Doc::Serialize(CArchive&)
{
    throw -1;
}

// Nothing can be written yet.
int CZR1Doc::OnSaveDocument(const std::string&)
{
    return 0;
}
