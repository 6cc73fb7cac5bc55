// Song setup data of the document.
#include "core/zr1_doc.h"

void CZR1Doc::ResetSetupData() {}
void CZR1Doc::ResetChannelSetup(int) {}
