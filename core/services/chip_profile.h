#pragma once

// What a chip mode and a contents class mean to the program, in one place:
// a table row per chip mode (`chip::Profile`) and per contents class
// (`contents::ClassProfile`). Code that used to choose by the mode's number
// asks the row instead, or switches on the row's named kinds; the numbers
// themselves appear only in core/services/modes.h, and the types there keep
// it so (the tables name the modes and classes).

#include "core/services/modes.h"

#include <cstdint>

namespace chip {

// How a chip mode's songs are kept: written in process as a ZR-1 or a
// ZR-2 song, or through the converter libraries (ZR-3, ZR-5).
enum class SongPath { kNone, kZr1, kZr2, kConverter };

// The voice files of a chip mode, for its default voices at start-up and
// for Voice Open: the ZR-1 voice table ("DefaultVoice.dat", ".zre"), the
// ZR-2 FM voice list ("DefZR2FM.vzr"), or the voice sets of the chip family
// ("DefZR3…", "DefZR5…", ".vz3", ".vz5").
enum class VoiceFiles { kNone, kZr1Table, kZr2List, kVoiceSet };

// How the device RAM of a song counts a PCM voice's wave in the contents
// classes that save ORVA files (2, 3, 5 and 8): once per voice that plays it
// (ZR-3 handsets keep a copy per voice), once per wave, or not at all (the
// wave is no part of the song's RAM). The other classes count each wave once.
enum class OrvaWaveRam { kNotCounted, kPerWave, kPerVoice };

struct Profile {
    ChipMode mode;               // chip::kZr1 … chip::kZr5; none for a value that is no chip mode
    SongPath songs = SongPath::kNone;
    VoiceFiles voices = VoiceFiles::kNone;
    // Its voice sets are ".vz5" files ("DefZR5…"; a ".vz3" one is read into
    // them too); else ".vz3" files ("DefZR3…").
    bool vz5VoiceSets = false;
    // The document's counts (`CZR1Doc::SetChipMode`).
    int channels = 0;            // MIDI channels a song holds
    int voiceSlots = 0;          // voice-assign-map entries a song of the mode uses
    int basicWaveSlots = 0;      // basic waveform slots
    int usableChannels = 0;      // channels a song of the mode plays
    int setupVoices = 0;         // setup-block rows
    int loadChannelMask = 0;     // channels a load keeps
    // The channel condition byte of a new song's contents information; 0
    // leaves the record's own.
    int channelCondition = 0;
    // Device RAM for a song's voices and waves, in bytes
    // (`CZR1Doc::GetRamLimit`): the song's, one Tunlet part's (contents
    // class 4), and that of maker 2's handsets of contents classes 1 and 7.
    // A value that is no chip mode has 8192 throughout.
    int ramBytes = 8192;
    int tunletPartRamBytes = 8192;
    int maker2RamBytes = 8192;
    OrvaWaveRam orvaWaveRam = OrvaWaveRam::kNotCounted;
    // The highest stream-PCM data rate, in bytes a second, that the handsets
    // of contents classes 2, 3 and 8 play (`GetStmRateLimit`); 0xFFFFFFFF:
    // no limit.
    uint32_t streamPcmRateLimit = 0xFFFFFFFF;
    bool sixteenChannelMixer = false; // the mixer of 16 channels (else the ZR-1 mixer)
    // Converter types (cnvtype::…) of the mode, -1 where the mode has none.
    int smfConverter = -1;       // SMF import, reload, export and play output
    int orvaConverter = -1;      // ORVA save of the classes without one of their own
    int tunletConverter = -1;    // ORVA/Tunlet save and play (contents class 4)
    int class5Converter = -1;    // ORVA save of contents class 5
    int hardwareConverter = -1;  // hardware song image
    // Its entry in the AT Mode boxes (the preference bar's and the Preference
    // dialog's), counted from 0 in the order the boxes list the modes, and
    // the strings of its text there, the second in contents class 4, which
    // names the modes by their handset lines; -1 and 0: the boxes do not
    // offer the mode.
    int atModeEntry = -1;
    int atModeTextId = 0;
    int tunletAtModeTextId = 0;
    // The flag the song checker is asked to check the sequence for the mode
    // with (added to the check's flags); 0: the checker has none.
    uint32_t songCheckerSequenceFlag = 0;

    bool IsKnown() const { return mode != ChipMode(); }
    bool WritesInProcess() const { return songs == SongPath::kZr1 || songs == SongPath::kZr2; }
    bool UsesConverters() const { return songs == SongPath::kConverter; }
};

// The row of a chip mode; a value that is no chip mode gets the empty row
// (mode none, nothing known, no converters).
const Profile& ProfileOf(ChipMode mode);

// The channels a song of the mode plays, as the windows show them; all 16
// MIDI channels for a value that is no chip mode.
int UsableChannelsOf(ChipMode mode);

// The chip mode of an entry of the AT Mode boxes (Profile::atModeEntry);
// none when no mode has it, so the entries are those from 0 up to the first
// that has none.
ChipMode ModeOfAtModeEntry(int entry);

} // namespace chip

namespace contents {

// The kind of file a contents class saves its songs as.
enum class OutputKind { kOrva, kTunlet, kMelody };

struct ClassProfile {
    ContentsClass contentsClass; // contents::kClass1 … kClass9; none for a value that is none of them
    OutputKind output = OutputKind::kOrva; // ".mmf", ".tnf" or ".mld"
    // The ORVA save of the class: the save dialog's ORVA panel, the log entry
    // "ORVA saved" and the failure message of an illegal stream.
    bool orvaSave = false;
    // The ORVA panel's Compress and DVX choices count for this class.
    bool orvaPanelOptions = false;
    // Sequence step of a save, in ms, before the panel changes it.
    int saveTimebaseMs = 20;

    bool IsKnown() const { return contentsClass != ContentsClass(); }
};

// The row of a contents class; a value outside 1 to 9 gets the empty row.
const ClassProfile& ClassProfileOf(ContentsClass contentsClass);

} // namespace contents
