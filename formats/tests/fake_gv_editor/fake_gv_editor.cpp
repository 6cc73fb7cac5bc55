// A GV voice editor library for the call's tests: records its arguments and
// answers as scripted, marking the first request byte as edited.
#include "fake_gv_editor.h"

#define FAKE_EXPORT __attribute__((visibility("default")))

namespace {
FakeGvEditorState g_state = {1, 0, nullptr, 0, nullptr, 0};
} // namespace

extern "C" FAKE_EXPORT FakeGvEditorState* FakeGvEditor_State() { return &g_state; }

extern "C" FAKE_EXPORT int GVVoiceEditFromAT(void* request, int requestSize, void* reply, int replySize)
{
    ++g_state.calls;
    g_state.request = request;
    g_state.requestSize = requestSize;
    g_state.reply = reply;
    g_state.replySize = replySize;
    if (request && requestSize > 0) static_cast<unsigned char*>(request)[0] = 0xED;
    return g_state.result;
}
