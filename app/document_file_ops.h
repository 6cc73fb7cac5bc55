#pragma once
// What the file commands ask of the song document and of the converter
// libraries, in one place: the image builds, the loads that are not plain
// opens, the writers of the exports and the converter calls. The program
// uses CDocumentFileOps, which hands each call to the document or the
// binding; tests put scripted operations in its place.
#include "core/chunks/setup_data.h"
#include "core/services/notes_left_out.h"
#include "formats/cnv_interface.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CByteStream;
class CFmVoiceBank;
class CZR1Doc;
struct COrvaBuildOptions;
struct COrvaNoteOutcome;

using SetupBlock = uint8_t[CSetupData::kChannelBlockSize];

class IDocumentFileOps {
public:
    virtual ~IDocumentFileOps() = default;

    // A new, empty document of the working chip mode.
    virtual std::unique_ptr<CZR1Doc> NewDocument() = 0;

    // The device and density checks before an export or save (ZR-3/ZR-5);
    // they show their own messages. 1 when the song may go out.
    virtual int CheckBeforeExport(CZR1Doc& doc) = 0;
    // The output images of a save by contents class; 1 when built.
    virtual int MakeOrvaImages(CZR1Doc& doc, const COrvaBuildOptions& options) = 0;
    // Chip modes 1 and 2: the images of a save; the size of the first, 0 on
    // failure (and in other chip modes).
    virtual int MakeSaveImageZR12(CZR1Doc& doc) = 0;
    // Chip modes 1 and 2: the song's ORVA image, written in process, appended
    // to the stream; not 0 on success.
    virtual int BuildOrvaImage(CZR1Doc& doc, CByteStream& image, const SetupBlock& block) = 0;
    // The song's ZR-1 song image compiled from its ORVA image, built of
    // `song` (0 with the reason set on failure; it may throw); `outcomes`,
    // when given, learns what the image made of each note.
    virtual int CompileZr1SongImage(CByteStream& orvaImage, CFmVoiceBank& bank0, CFmVoiceBank& bank1,
                                    CByteStream& output, std::string& reason,
                                    std::vector<COrvaNoteOutcome>* outcomes, const CZR1Doc& song) = 0;
    // The tool SMF image of the song; 1 on success (failures have shown
    // their own message).
    virtual int MakeToolSmfImage(CZR1Doc& doc, CByteStream& out, int muteNotes, int showBusy, int checkPcm) = 0;
    // Chip mode 1: the song as a Standard MIDI File; not 0 on success.
    // `tiedAtCap` learns, per channel, the notes tied into a sounding note
    // of their key at the writer's cap of sounding notes.
    virtual int WriteSmfZR1(CZR1Doc& doc, CByteStream& out, const SetupBlock& block,
                            std::map<int, CNotesLeftOut>& tiedAtCap) = 0;
    // The song's events again from the Standard MIDI File at the path; 1 on
    // success.
    virtual int ReloadFromSmf(CZR1Doc& doc, const std::string& path) = 0;

    // A converter library's entry (direction 0 CnvFrom, 1 CnvTo) on the
    // record; the entry's result (0 when the library is missing).
    virtual uint32_t Convert(CnvParam& param, int type, int direction) = 0;
    // Whether the type's library loads and has the direction's entry.
    virtual bool IsConverterAvailable(int type, int direction) = 0;
};

// The document's and the converter binding's own operations.
class CDocumentFileOps : public IDocumentFileOps {
public:
    std::unique_ptr<CZR1Doc> NewDocument() override;
    int CheckBeforeExport(CZR1Doc& doc) override;
    int MakeOrvaImages(CZR1Doc& doc, const COrvaBuildOptions& options) override;
    int MakeSaveImageZR12(CZR1Doc& doc) override;
    int BuildOrvaImage(CZR1Doc& doc, CByteStream& image, const SetupBlock& block) override;
    int CompileZr1SongImage(CByteStream& orvaImage, CFmVoiceBank& bank0, CFmVoiceBank& bank1, CByteStream& output,
                            std::string& reason, std::vector<COrvaNoteOutcome>* outcomes,
                            const CZR1Doc& song) override;
    int MakeToolSmfImage(CZR1Doc& doc, CByteStream& out, int muteNotes, int showBusy, int checkPcm) override;
    int WriteSmfZR1(CZR1Doc& doc, CByteStream& out, const SetupBlock& block,
                    std::map<int, CNotesLeftOut>& tiedAtCap) override;
    int ReloadFromSmf(CZR1Doc& doc, const std::string& path) override;
    uint32_t Convert(CnvParam& param, int type, int direction) override;
    bool IsConverterAvailable(int type, int direction) override;
};
