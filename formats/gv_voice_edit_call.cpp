/*
 * Hands out the context for editing a GV voice, from the installed maker if there is one, else the
 * default whose call forwards four values to the outside library.
 */
#include "formats/gv_voice_edit_call.h"

#include "platform/dynamic_library.h"

namespace {
using GvVoiceEditFn = int (*)(void* request, int requestSize, void* reply, int replySize);
CGvEditContext::Maker& InstalledMaker()
{
    // Being local, the maker is constructed on first use, so SetMaker may run even during static
    // initialisation.
    static CGvEditContext::Maker maker;
    return maker;
}
} // namespace

void CGvEditContext::SetMaker(Maker maker) { InstalledMaker() = std::move(maker); }

std::unique_ptr<CGvEditContext> CGvEditContext::Make()
{
    if (const Maker& maker = InstalledMaker()) return maker();
    return std::make_unique<CGvEditContext>();
}

int CGvEditContext::CallGVVoiceEditFromAT(void* request, int requestSize, void* reply, int replySize)
{
    // Loaded and freed on every call.
    platform::DynamicLibrary library(kLibraryName);
    if (!library.IsOpen()) return kMissing;
    const auto entry = library.Function<GvVoiceEditFn>(kEntryName);
    // A missing entry gives the same answer as a missing library, so callers need one test.
    if (!entry) return kMissing;
    try {
        return entry(request, requestSize, reply, replySize);
    } catch (...) {
        // Nothing may cross back from an outside library.
        return kMissing;
    }
}
