#pragma once

// Short display names of the preset voices: an abbreviation for each of the
// 128 General MIDI melody programs, a name for each note of the preset drum
// set, and the operator text that tells how a preset voice is made ("F2"
// two-operator FM, "F4" four-operator FM, "P" PCM). Every lookup takes the
// bank select MSB and LSB and the program as callers hold them; only the
// program (melody) or the note (drums) chooses the entry. The texts are
// constants: nothing is ever freed.
class CGMVoiceNames {
public:
    CGMVoiceNames() = default;
    virtual ~CGMVoiceNames() = default;

    // The melody name of programs 0..127; null for any other program.
    const char* GetMelodyName(int bankMsb, int bankLsb, int program) const;
    // Notes 24..84: the drum name; the user drum notes 13..23 and 85..91:
    // "Drum"; any other note: null.
    const char* GetDrumName(int bankMsb, int bankLsb, int program, int note) const;
    // "F2" for every program (a preset voice without drum note).
    const char* GetMelodyOperatorText(int bankMsb, int bankLsb, int program) const;
    // The operator text of a preset drum voice. The user drum notes depend on
    // the installation's contents class, maker and "ZR-3_ModeSetting"; null
    // where the voice has no operator text.
    const char* GetOperatorText(int bankMsb, int bankLsb, int program, int note) const;
};
