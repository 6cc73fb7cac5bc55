#pragma once
// The call into the outside GV voice editor library. The library is not
// part of the program: when it or its entry is missing the call answers -1.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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
    // Virtual so that another editor can stand in for the library.
    virtual int CallGVVoiceEditFromAT(void* request, int requestSize, void* reply, int replySize);

    // The images the request's 32-bit address fields cannot carry in this
    // program: the GV extend voice element to edit and the song's scripts
    // (one "GSZ5" element) go in; an editor that answers kEdited leaves the
    // edited voice element in editedVoices. The library call ignores them.
    std::vector<uint8_t> voiceImage;
    std::vector<uint8_t> scriptImage;
    std::vector<uint8_t> editedVoices;

    // The context the GV windows call through: the library's unless a maker
    // was installed (a null maker restores the library's).
    using Maker = std::function<std::unique_ptr<CGvEditContext>()>;
    static void SetMaker(Maker maker);
    static std::unique_ptr<CGvEditContext> Make();
};
