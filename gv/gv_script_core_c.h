#pragma once
#include <cstdint>

// The Chinese GV-Script core: compiles a "GV#C" text (pinyin syllables with
// tone digits and upper-case command characters, all ASCII) into compiled
// GV events, one per call, in the same event stream as the Japanese core.
// One module with one state: open it, hand it a text, fetch events until the
// result is 0 or less, close it. The core keeps the caller's text pointer,
// so the text must outlive the fetching. Main thread only.
//
// Results: -1 not open (opening: already open); -2 bad argument (a tick
// other than 20 ms, no text, zero or oversized size, zero capacity); -5 not
// a "GV#C" text; -3 the next event needs more room (it stays next, so a
// larger buffer can take it); 0 no text or the script is used up; otherwise
// the event's size.

int32_t GVScriptCoreC_Initialize(int32_t msPerTick);
int32_t GVScriptCoreC_SetScript(const char* text, uint32_t size, int32_t unused = 0);
int32_t GVScriptCoreC_GetNext(uint8_t* buffer, uint32_t capacity, int32_t unused = 0);
int32_t GVScriptCoreC_Terminate();
