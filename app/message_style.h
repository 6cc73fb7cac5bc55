#pragma once

// The message box style of a string id: its icon and buttons are a property
// of the message, not of the call. A loss report without an entry of its own
// warns (exclamation); other ids without an entry get a plain OK box.
unsigned GetMessageBoxStyle(int id);

// The button a box of the given style answers with when nobody can press
// one: its first button (OK, Yes, Abort or Retry).
int FirstButtonOf(unsigned style);

// Whether a message tells what a song loses or has changed on its way into
// a file (notes left out or tied, tempos moved): a batch run says it only
// of a file it writes, and the window shows it with the loss reports' icon.
// One list decides both: every message whose first line is "Playing sound
// disagree on mobiles." and that asks nothing, known by its text in the
// English string table, and the corrections the program makes to a song
// ("Automatically operated.").
bool IsLossReport(int id);
