#include "core/voices/voice_list_conversion.h"

#include "core/voices/voice_item.h"
#include "core/voices/voice_set.h"
#include "core/voices/zr2_fm_voice.h"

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
    for (unsigned bank = 0; bank <= 9; ++bank) {
        for (unsigned program = 0; program <= 127; ++program) {
            const CZR2FmVoice* voice = list.Find(bank, program);
            ConvertZr2Voice(voice ? *voice : empty, item);
            set.SetVoiceKey(0x7C, bank, program, 0, item);
        }
    }
    for (unsigned drumSet = 128; drumSet <= 137; ++drumSet) {
        for (unsigned key = 13; key <= 91; ++key) {
            const CZR2FmVoice* voice = list.Find(drumSet, key);
            const CZR2FmVoice& from = voice ? *voice : empty;
            ConvertZr2Voice(from, item);
            item.SetDrumKey(from.GetDrumKey());
            for (int op = 1; op <= 4; ++op) item.SetKeyOff(op, 1);
            set.SetVoiceKey(0x7D, 0, drumSet - 128, key, item);
        }
    }
}
