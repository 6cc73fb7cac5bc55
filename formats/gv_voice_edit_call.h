#pragma once
// The call into the outside GV voice editor library. The library is not
// part of the program: when it or its entry is missing the call answers -1.
#include <cstdint>

class CGvEditContext {
public:
    static constexpr const char* kLibraryName = "ZRxGVDLL.DLL";
    static constexpr const char* kEntryName = "GVVoiceEditFromAT";
    // Answers of the editor that the callers rely on.
    static constexpr int kEdited = 1;
    static constexpr int kCancelled = 2;
    static constexpr int kMissing = -1;

    CGvEditContext() = default;
    virtual ~CGvEditContext() = default;

    // Loads the library, calls its entry with the four values in this order
    // and frees the library again. The entry's answer, or -1 when the
    // library or the entry is missing (the request is then left untouched).
    int CallGVVoiceEditFromAT(void* request, int requestSize, void* reply, int replySize);
};
