#include "core/voices/voice_list_conversion.h"

#include "core/voices/voice_item.h"
#include "core/voices/voice_set.h"
#include "core/voices/zr2_fm_voice.h"

#include <array>
#include <vector>

void ConvertZr2Voice(const CZR2FmVoice& from, CVoiceItem& to)
{
    to.Reset();
    to.SetName(from.GetName().c_str());
    to.SetAlgorithm(from.GetALG());
    to.SetLfo(from.GetLFO());
    to.SetBasicOctave(from.GetBO());
    to.SetFeedback(1, from.GetFB());
    for (int op = 1; op <= 4; ++op) {
        to.SetMultiple(op, from.GetOpMULTI(op));
        to.SetVibratoEnable(op, from.GetOpVIB(op));
        to.SetKeyScaleRate(op, from.GetOpKSR(op));
        to.SetDecayRate(op, from.GetOpDR(op));
        to.SetAttackRate(op, from.GetOpAR(op));
        to.SetSustainLevel(op, from.GetOpSL(op));
        to.SetTotalLevel(op, from.GetOpTL(op));
        to.SetKeyScaleLevel(op, from.GetOpKSL(op));
        to.SetVibratoDepth(op, from.GetOpDVB(op));
        to.SetAmDepth(op, from.GetOpDAM(op));
        to.SetAmEnable(op, from.GetOpAM(op));
        to.SetWaveSelect(op, from.GetOpWS(op));
        to.SetSustain(op, 0);
        // A sustained ZR-2 operator releases slowly; the ZR-2 envelope type
        // decides whether the release rate also sustains.
        to.SetReleaseRate(op, from.GetOpSUS(op) == 1 ? 4 : from.GetOpRR(op));
        if (from.GetOpEGT(op) == 1) to.SetSustainRate(op, 0);
        else to.SetSustainRate(op, from.GetOpRR(op));
    }
}

void ConvertZr2VoiceList(const CZR2FmVoiceList& list, CVoiceSet& set)
{
    set.Reset(0);
    const CZR2FmVoice empty;
    CVoiceItem item;
    // Each bank is looked up whole: one walk of the list for all, one of the
    // set a bank, as SetVoiceKey would find each key.
    const std::vector<const CZR2FmVoice*> voices = list.FindAll();
    const unsigned melodyNote = 0;
    for (unsigned bank = 0; bank <= 9; ++bank) {
        // In bank 0x7C the note does not count: a key is its program.
        const std::array<CVoiceItem*, 128> found = set.FindPrograms(0x7C, bank);
        for (unsigned program = 0; program <= 127; ++program) {
            const CZR2FmVoice* voice = voices[bank * 128 + program];
            ConvertZr2Voice(voice ? *voice : empty, item);
            set.PutVoice(found[program], item, 0x7C, bank, program, &melodyNote);
        }
    }
    for (unsigned drumSet = 128; drumSet <= 137; ++drumSet) {
        std::array<CVoiceItem*, 128> found = set.FindNotes(0x7D, 0, drumSet - 128);
        for (unsigned key = 13; key <= 91; ++key) {
            const CZR2FmVoice* voice = voices[drumSet * 128 + key];
            const CZR2FmVoice& from = voice ? *voice : empty;
            ConvertZr2Voice(from, item);
            item.SetDrumKey(from.GetDrumKey());
            for (int op = 1; op <= 4; ++op) item.SetKeyOff(op, 1);
            found[key] = set.PutVoice(found[key], item, 0x7D, 0, drumSet - 128, &key);
        }
    }
}
