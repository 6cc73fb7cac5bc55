#pragma once
// What a Voice List opens on a double click. The voice editor sheet and the
// ZR-1/ZR-2 voice dialogs are windows of their own; they install themselves
// here (and tests install stand-ins). While one is missing, a double click
// that would open it does nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CVoiceItem;
class QWidget;

// The voice editor sheet as the ZR-3/ZR-5 list drives it.
class IVoiceEditSheet {
public:
    virtual ~IVoiceEditSheet() = default;
    // source 1: a voice of the voice list; entry: the assign-map entry (0).
    virtual void SetVoice(const CVoiceItem& voice, int source, int entry) = 0;
    // 1 for OK.
    virtual int DoModal() = 0;
    virtual const CVoiceItem& GetEditedVoice() const = 0;
};

struct VoiceListDialogs {
    // The sheet with its caption.
    std::function<std::unique_ptr<IVoiceEditSheet>(QWidget* parent, const std::string& caption)> makeVoiceEditSheet;
    // The ZR-1 voice dialog on library bank `bank` (0 default, 1 extended),
    // voice `number`; runs modally.
    std::function<int(QWidget* parent, int bank, int number)> zr1VoiceDialog;
    // The ZR-2 voice dialog on library voice (bank, number); read-only
    // unless writable; runs modally.
    std::function<int(QWidget* parent, int bank, int number, int writable)> zr2VoiceDialog;
    // The outside GV voice editor: the 120-byte edit block and, in and out,
    // the GV voice entry image it edits. Its answer: 1 edited, 2 cancelled,
    // -1 missing. The default calls the editor library by name; the image
    // stays as it was, as its block cannot carry this program's addresses.
    std::function<int(uint8_t* block, int size, std::vector<uint8_t>& image)> gvVoiceEditor;
};

// The one set the lists use.
VoiceListDialogs& GetVoiceListDialogs();
