#pragma once
// Why the system refused a file or a device, for the messages that say it:
// in the words of the interface language for the reasons a user meets
// (a missing file, no permission, a full or read-only disk, ...), and the
// system's own text with its number for any other, so that no reason is
// dropped or left unnamed.
#include <string>

// The reason of an errno value (EIO for 0: something failed, unsaid).
std::string SystemReason(int error);

// The string-table text of the reasons the program names itself (every
// reason a file, a device or the start of a program meets); 0 for the
// others, which are said in the system's words with their number.
int SystemReasonId(int error);
