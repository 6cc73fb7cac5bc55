#pragma once
// The ZR-1 song image (the ".zr1" file's content and the evaluation board's
// upload in chip mode ZR-1): built from the song's ZR-1 ORVA image by
// COrvaImportHost. Byte layout: docs/formats/zr1-song-image.md.
#include <string>
#include <vector>

#include "formats/orva_reader_host.h"

class CByteStream;
class CFmVoiceBank;
class CZR1Doc;

// Offsets of the image.
constexpr int kZr1ImageVoiceFrames = 2;   // 8 bytes per chip channel 0..7
constexpr int kZr1ImageAssignment = 66;   // 0x32 0x10
constexpr int kZr1ImageTempo = 69;        // tempo code (after a zero byte)
constexpr int kZr1ImageWords = 84;        // the event words

// The part mark of a control-bar section: 1..7 give "PI", "PE", "PA", "PB",
// "PS", "PK", "PR"; "Overall" (0) and other values none (null).
const char* Zr1PartMarkForSection(int section);

// The reason text of a run's result: empty for 0; 1 "There are some notes
// exist out of range."; -8 "Note Range Error( Over 3 Octave )"; -1 "Convert
// Error"; any other "File Format Error".
std::string Zr1ImageReasonText(int result);

// Compiles a ZR-1 ORVA image into the ZR-1 song image in the empty output:
// reader A in the FMM mode of the main frame, else reader B with the part
// mark of the control bar's section. Returns 1 only for a complete image
// without dropped notes; otherwise 0 with the reason text set (the caller
// reports it and does not use the output); a note outside its voice's
// octaves is first reported here with its channel, note and time: the
// time of the note in `song`, the song the ORVA image was built of, when
// given, else the image's own. -108 is thrown when the readers cannot be
// made. `outcomes`, when given, receives what the image made of each note
// of the ORVA image: struck, not struck (another note of its channel
// followed within its step, or it ended there) or tied to the sounding note
// of its key.
int CompileZr1SongImage(CByteStream& orvaImage, CFmVoiceBank& bank0, CFmVoiceBank& bank1, CByteStream& output,
                        std::string& reason, std::vector<COrvaNoteOutcome>* outcomes = nullptr,
                        const CZR1Doc* song = nullptr);

// The time in ms between the chip steps on which the image starts notes, at
// the image's tempo code (two steps of the chip).
double Zr1NoteStepMs(int tempoCode);
