// Edit history of the document.
#include "core/zr1_doc.h"

void CZR1Doc::DropKeptEditCommand() {}
