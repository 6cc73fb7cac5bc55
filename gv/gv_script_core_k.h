#pragma once
#include <cstdint>

// The Korean GV-Script core: compiles a "GV#K" text (Hangul syllables in
// KS X 1001 with command characters) into compiled GV events, one per call,
// in the same event stream as the Japanese core. It is one
// module with one state: open it, hand it a text, fetch events until the
// result is 0 or less, close it. The core keeps the caller's text pointer,
// so the text must outlive the fetching. Main thread only.
//
// Results: -1 not open (opening: already open); -2 bad argument (a tick
// other than 20 ms, no text, zero size or capacity); -5 not a "GV#K" text;
// -3 the next event needs more room (it stays next, so a larger buffer can
// take it); 0 no text or the script is used up; otherwise the event's size.

int32_t GVScriptCoreK_Initialize(int32_t msPerTick);
int32_t GVScriptCoreK_SetScript(const char* text, uint32_t size, int32_t unused = 0);
int32_t GVScriptCoreK_GetNext(uint8_t* buffer, uint32_t capacity, int32_t unused = 0);
int32_t GVScriptCoreK_Terminate();
