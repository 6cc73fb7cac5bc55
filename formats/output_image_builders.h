#pragma once
// The builders of a save's output images: ORVA files of chip modes 1 and 2
// written in process, and ORVA, ORVA/Tunlet and melody files of chip modes 3
// and 5 made by the converter libraries from the song's tool SMF image. The
// document reaches them through IOutputImageBuilders (core/services/output_image_services.h).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/document/program_changes_left_out.h"
#include "core/services/modes.h"
#include "core/services/notes_left_out.h"
#include "core/services/output_image_services.h"
#include "strings/string_ids.h"

namespace sq {
struct COrvaUserWave;
}
struct COrvaNoteOutcome;

class COutputImageBuilders final : public IOutputImageBuilders {
public:
    int BuildOrvaImage(CZR1Doc& doc, CByteStream& image, const COrvaBuildOptions& options,
                       COutputChannelBlock block) override;
    int BuildTunletImage(CZR1Doc& doc, const COutputImages& images, const COrvaBuildOptions& options,
                         COutputChannelBlock block) override;
    int BuildMobileImage(CZR1Doc& doc, CByteStream& image, const COrvaBuildOptions& options,
                         COutputChannelBlock block) override;

    // ---- the builders of each chip mode ----
    // One score track for channels 0 to 3. Passes a failed allocation on.
    static int BuildOrvaImageZR1(CZR1Doc& doc, CByteStream& image, COutputChannelBlock block);
    // Four score tracks and, with stream-PCM events, the audio track.
    static int BuildOrvaImageZR2(CZR1Doc& doc, CByteStream& image, COutputChannelBlock block);
    static int BuildOrvaImageZR3(CZR1Doc& doc, CByteStream& image, const COrvaBuildOptions& options);
    static int BuildTunletImageZR3(CZR1Doc& doc, const COutputImages& images, const COrvaBuildOptions& options);
    static int BuildMobileImageZR3(CZR1Doc& doc, CByteStream& image, const COrvaBuildOptions& options);

    // ---- what the builders choose ----
    // The converter flags' timebase code of a sequence step (4, 5, 10 or
    // 20 ms; any other step counts as 4).
    static uint32_t TimebaseFlag(int timebaseMs);
    // The mode bits of a "ZR-3_ModeSetting" value.
    static uint32_t ModeBits(int modeSetting);
    // The ORVA converter type of a chip mode and contents class, and the
    // class-5 flag it needs (0 when none).
    static int OrvaConverterType(ChipMode chipMode, ContentsClass contentsClass, uint32_t* classFlag);
    // The melody converter type of a chip mode, contents class and maker.
    static int MobileConverterType(ChipMode chipMode, ContentsClass contentsClass, int maker);
    // The 16-bit channel status of ZR-2 score track t (1 to 4): the low four
    // bits of the status byte of each of its channels, the track's first
    // channel in the top four bits of the word.
    static uint16_t Zr2ChannelStatus(const COutputChannelBlock& block, int track);
    // The song's user waves of the audio track: every stream-PCM slot that
    // holds a wave, numbered by its key.
    static std::vector<sq::COrvaUserWave> UserWaves(const CZR1Doc& doc);
};

// Installs this layer's builders for the document (the application's one
// line at start-up), or removes them again.
// "Channel 5: 3 notes of keys 60, 62" a line for each channel, in channel
// order: the lines of the boxes that name the channels a build leaves out.
std::string ChannelLossLines(const std::map<int, CNotesLeftOut>& channels);

// "Channel 3: 2 messages" a line for each channel, in channel order, of
// messages counted per channel and kind; with the controller numbers of each
// channel ("Channel 1: 3 messages of controllers 7, 64") when the kinds are
// controllers.
std::string MessageCountLines(const CMessagesLeftOut& channels, bool controllers);

// The key and channel pressure a file of chip modes 3 and 5 does not hold
// (the tool SMF image carries none), per channel: one message, nothing for
// none.
void SayPressureLeftOut(const CMessagesLeftOut& pressure);

// Per channel, the note-ons that a writer tied into a sounding note of their
// key once its cap of sounding notes was reached, with the notes of each key:
// said for the file written. The messages name the cap: by default the tool
// SMF image's (CToolSmfEventWriter::kMaxSoundingNotes); the chip-mode-1
// Standard MIDI File writer gives its own.
void SayNotesTiedAtCap(const std::map<int, CNotesLeftOut>& tied, int oneNoteMessage = msg::kNoteTiedAtCap,
                       int notesMessage = msg::kNotesTiedAtCap);

// What a written file of a chip-mode-1/2 song cannot hold besides the notes
// it names itself: the controllers the load took out, the song's pitch
// bends and pressure messages and the tempo changes, each kind said once
// until the song changes, and the later program changes whose bank the
// `file` plays in another bank than the song. The file holds the song's
// first `channels` channels.
void SayZr12FileLosses(CZR1Doc& doc, int channels, Zr12File file = Zr12File::kOrva);

// What a ZR-1 song image (tempo code `tempoCode`) made of the notes of the
// song's ORVA image, said when a ZR-1 file is written: per channel, the
// notes of the song's file of which it strikes no piece, each once. A
// channel starts one note a step of the chip, so a note that the next note
// of its channel follows within the step it starts in, or that ends within
// it, is not struck; one that starts while its key sounds is tied.
void SayZr1NotesNotStruck(CZR1Doc& doc, const std::vector<COrvaNoteOutcome>& outcomes, int tempoCode);

// The song's time of a note of channel `channel` (0 to 3) and key `key` that
// the song's ZR-1 ORVA image starts at `imageMs` (its own clock: from the
// start of the play range, at the song's one table tempo, in steps of its
// timebase), as Zr12TimeText gives it: where a user finds that note in the
// song, with the file's time beside it where that differs.
std::string Zr1ImageNoteTimeText(const CZR1Doc& doc, int channel, int key, int64_t imageMs);

// The files of chip modes 1 and 2 (the ZR-1 and ZR-2 ".mmf", the ".zr1")
// hold no velocity: a note plays at the loudness of its channel's volume
// and expression, and a ".zr1" read back gives every note this velocity.
constexpr int kZr12ReadBackVelocity = 100;

// Says, for a file of chip mode 1 or 2 that holds no velocity and the
// song's first `channels` channels, each channel with a note of another
// velocity than kZr12ReadBackVelocity, with the velocities of its notes
// (the lowest and highest), once until the song changes. The chip-mode-1
// Standard MIDI File holds its notes' velocities and says nothing.
void SayZr12VelocitiesNotHeld(CZR1Doc& doc, int channels);

// Says the program changes of channels 1 to 4 that a ZR-1 file written of
// the song does not hold: it plays each channel with the voice it starts
// with, so every later program change is left out.
void SayZr1FileProgramChanges(CZR1Doc& doc);

void InstallOutputImageBuilderSet(bool install);
