#pragma once
#include <cstdint>

// The parameters of the installation's default voices, from which the
// default voice files of every chip mode are made.
namespace default_voices {

// One FM operator, in the units the voice editors show:
//   ar dr sr rr sl  envelope: attack, decay, sustain and release rate, sustain
//                   level (0..15)
//   tl              total level, 0 loudest .. 63 quietest
//   mul dt          frequency multiple (0 = 1/2, 1..15), detune (0..7)
//   ws              wave select (0..31; 15, 23 and 31 are user basic waveforms)
//   fb              feedback (0..7)
//   ksl ksr         key scaling of level (0..3) and of rate (0/1)
//   vib am          vibrato and amplitude modulation switches (0/1)
struct FmOperator {
    uint8_t ar, dr, sr, rr, sl, tl, mul, dt, ws, fb, ksl, ksr, vib, am;
};

// An FM sound: four operators for the sets with four-operator voices, the
// first two of them for the two-operator ones.
//   alg4  connection of four operators (2..7)
//   alg2  connection of two operators (0: operator 1 modulates operator 2,
//         1: both sound)
//   lfo   LFO speed (0..3)
//   egt   sustained envelope of the ZR-1 and ZR-2 voices (0/1)
struct FmSound {
    uint8_t alg4, alg2, lfo, egt;
    FmOperator op[4];
};

// Eight General MIDI programs of one family, from `firstProgram` on. Every
// program takes the family's sound with its own multiple and level of
// operator 1 (which gives each program its colour).
//   range  keyboard range of the ZR-1 and ZR-2 voices (0 lowest .. 3)
struct MelodyFamily {
    const char* family;
    uint8_t firstProgram;
    uint8_t range;
    FmSound sound;
    uint8_t op1Multiple[8];
    uint8_t op1Level[8];
};

// A program of the General MIDI bank whose voice differs from its preset
// voice in operator 1's multiple and level, because the preset sounds like
// another program's.
struct ProgramVariant {
    uint8_t program;
    uint8_t op1Multiple;
    uint8_t op1Level;
};

// The drum kinds of the drum set.
enum class DrumKind {
    Kick, Snare, Rim, Clap, Tom, ClosedHat, OpenHat, Cymbal, Brush, Click,
    Bell, Hand, Shaker, Whistle, Effect, UserDrum,
};

// How one kind sounds: an FM sound, and where the set may hold PCM voices,
// a ROM wave (-1: FM only) played at `rate` Hz with its PCM envelope.
//   anchor  the drum-set note of the kind that sounds at `key` and `rate`;
//           every other note of the kind sounds as many semitones above or
//           below as it lies from the anchor (a low tom below a high one,
//           the pedal hat above the closed one), so no two notes of the set
//           sound alike
//   key     the note the FM drum sounds at (0: the drum's own note)
struct DrumSound {
    DrumKind kind;
    const char* label;
    uint8_t anchor;
    uint8_t key;
    FmSound fm;
    int8_t romWave;
    uint16_t rate;
    uint8_t pcmAr, pcmDr, pcmSr, pcmRr, pcmSl, pcmTl;
};

// A run of drum-set notes of one kind; `pcm` marks the notes that the sets
// with PCM voices play from the kind's ROM wave.
struct DrumNotes {
    uint8_t first, last;
    DrumKind kind;
    bool pcm;
};

// A user basic waveform that a melody program's operator selects in the
// sets that carry basic waveforms.
struct BasicWaveUse {
    uint8_t program;
    uint8_t op;
    uint8_t slot;
};

// The user basic waveforms: one cycle of 1024 samples, shaped by `shape`
// (0 square, 1 sawtooth, 2 pulse of a quarter period).
struct BasicWave {
    uint8_t slot;
    const char* name;
    uint8_t shape;
};

extern const MelodyFamily kMelodyFamilies[16];
extern const ProgramVariant kGeneralMidiVariants[2];
extern const DrumSound kDrumSounds[16];
extern const DrumNotes kDrumNotes[];
extern const int kDrumNotesCount;
extern const BasicWaveUse kBasicWaveUses[3];
extern const BasicWave kBasicWaves[3];

constexpr uint8_t kFirstDrumNote = 13;
constexpr uint8_t kLastDrumNote = 91;

// The banks every set holds the voices in. The preset banks (124/0 and the
// drum set's program 0) are what the program derives the device's preset
// copies from (124/10, drum program 10). A song from outside without bank
// selects lands on the General MIDI banks: a melodic channel on 124/1 with
// its own program, the drum channel on drum program 2 with its key; so these
// hold the same voices, program n being General MIDI program n.
constexpr uint8_t kMelodyMsb = 124;
constexpr uint8_t kDrumMsb = 125;
constexpr uint8_t kPresetLsb = 0;
constexpr uint8_t kGeneralMidiLsb = 1;
constexpr uint8_t kMelodyLsbs[] = {kPresetLsb, kGeneralMidiLsb};
constexpr uint8_t kDrumPrograms[] = {0, 2}; // preset, General MIDI (LSB 0)

} // namespace default_voices
