#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What the document's loads ask of the layers above the model.
//
// IDocumentIoServices: the Standard MIDI File import of chip modes 3 and 5
// runs through the converter libraries, which only the file formats layer
// binds. The application installs that layer's implementation at start-up;
// until then a stand-in answers as a missing library does (result 0), so the
// import fails without a message.
//
// IDocumentShellServices: what the rebuild of a decoded song asks of the
// application shell and its main frame (the device reset of contents class
// 5, the master-volume bar, the GV map windows). Until the shell installs its
// own, a stand-in does nothing and knows no volume preset.
class IDocumentIoServices {
public:
    virtual ~IDocumentIoServices() = default;

    // Folds a format-1 file to format 0 when needed, then converts it into a
    // tool SMF image with the converter library of the converter type (7 or
    // 24). The file's bytes are handed over (a song's can be megabytes, and
    // the conversion folds and reads them where they are). `flags` carries
    // the option bits in and the returned flags out; `image` receives the
    // bytes written. The conversion result: the byte count, an error code
    // from 0x80000000 up (the folder's too), or 0 when a library or its entry
    // is missing, or when the file could not be read and a message has named
    // its fault already. What the conversion changed that its warning bits
    // do not name (tempos brought into range, tied notes, the parameter
    // messages it leaves out) is said here too.
    virtual uint32_t ConvertSmfToToolImage(int converterType, std::vector<uint8_t> file, uint32_t& flags,
                                           std::vector<uint8_t>& image) = 0;

    // Names what is wrong with a Standard MIDI File that the chip-mode-1/2
    // reader refused, as the import of chip modes 3 and 5 names it: the
    // first fault of the file's form, or a tempo event too short to hold a
    // tempo. False, saying nothing, when it finds neither (the stand-in
    // always does).
    virtual bool SaySmfFormFault(const uint8_t* data, std::size_t size)
    {
        (void)data;
        (void)size;
        return false;
    }

    // The tempos of a Standard MIDI File as it times itself, where a user
    // finds its events: (tick, microseconds a quarter note) in tick order,
    // each as it stands; and its division of ticks. Division 0 for a file
    // without one (or one timed in SMPTE frames) and from the stand-in.
    struct SmfTempos {
        unsigned division = 0;
        std::vector<std::pair<uint64_t, uint32_t>> tempos;
    };
    virtual SmfTempos TemposOfSmf(const uint8_t* data, std::size_t size)
    {
        (void)data;
        (void)size;
        return {};
    }

    // The program changes of a Standard MIDI File that come after a note-on
    // of their channel at their tick, in the song's own order (which the
    // conversion does not keep), and whose note the files of chip modes 3
    // and 5 play with another voice than a MIDI player: those files take a
    // tick's program changes before its notes. Each with its channel (0 to
    // 15), tick, time in the song (ms) and the files that so play a note: a
    // file of every note (`allNotes`, a Standard MIDI File) and a Tunlet
    // file, which plays a channel's last note of a tick only
    // (`lastNoteOnly`). None from the stand-in.
    struct SmfProgramAfterNote {
        int channel = 0;
        uint64_t tick = 0;
        uint64_t ms = 0;
        bool allNotes = false;
        bool lastNoteOnly = false;
    };
    virtual std::vector<SmfProgramAfterNote> ProgramsAfterNotesOfSmf(const uint8_t* data, std::size_t size)
    {
        (void)data;
        (void)size;
        return {};
    }
};

class IDocumentShellServices {
public:
    virtual ~IDocumentShellServices() = default;
    // Re-initialises the sound device without asking.
    virtual void ResetDeviceQuietly() {}
    // Shows a master volume on the main frame's volume bar and applies it.
    virtual void ShowMasterVolume(int volume) { (void)volume; }
    // The text of the volume bar's preset box; empty when there is no main
    // window or no such box.
    virtual std::string GetVolumePresetName() { return {}; }
    // Refreshes the GV Extend Voice Map and GV-Script Assign Map windows
    // that are open.
    virtual void RefreshGvMapWindows() {}
};

IDocumentIoServices& DocumentIo();
void InstallDocumentIoServices(IDocumentIoServices* services); // null restores the stand-in
IDocumentShellServices& DocumentShell();
void InstallDocumentShellServices(IDocumentShellServices* services); // null restores the stand-in
