// Rebuilding the document from a decoded song, and the channels' set-up
// derived from the events.
#include "core/zr1_doc.h"

// The set-up is not derived from the events yet: the channels keep theirs.
int CZR1Doc::SetupChannelVoices()
{
    return 1;
}
