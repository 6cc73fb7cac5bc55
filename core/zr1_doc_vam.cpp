// Voice assign map of the document.
#include "core/zr1_doc.h"

void CZR1Doc::ResetVoiceAssignMap() {}
void CZR1Doc::ClearVamUndoStack() {}

// There is no voice assign map yet to assign into: report failure.
int CZR1Doc::AssignVoice(int, int, int, int, int) { return 0; }
