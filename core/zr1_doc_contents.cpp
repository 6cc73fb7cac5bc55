// Song information of the document (contents information).
#include "core/zr1_doc.h"

void CZR1Doc::ResetContentsInfo() {}
void CZR1Doc::SetContentsLanguageCodes() {}
