// Upkeep of the event lists after edits and loads.
#include "core/zr1_doc.h"

// Nothing is tidied yet: the lists stay as the edit left them.
int CZR1Doc::ValidateMidiList(int secondPass)
{
    (void)secondPass;
    return 1;
}
