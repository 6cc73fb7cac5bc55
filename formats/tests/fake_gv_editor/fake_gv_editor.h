#pragma once
// The state of the fake GV voice editor library that the tests load through
// dlopen, reached through the exported FakeGvEditor_State of the same file.
#include <cstdint>

struct FakeGvEditorState {
    int result;            // scripted answer of the entry
    int calls;
    void* request;         // the arguments as the entry saw them
    int requestSize;
    void* reply;
    int replySize;
};

using FakeGvEditorStateFn = FakeGvEditorState* (*)();
#define FAKE_GV_EDITOR_STATE_ENTRY "FakeGvEditor_State"
