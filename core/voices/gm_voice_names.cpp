/*
 * Answers each lookup from constant tables and literals, so the returned pointers stay valid for
 * the whole run. Both drum methods sort the note with the same range tests into preset, user or
 * neither before they choose a text. Only the operator text of a user drum note depends on more
 * than the arguments: it asks the application services on every call, so its answer can change
 * when their state does.
 */
#include "core/voices/gm_voice_names.h"

#include "core/services/app_services.h"
#include "core/services/modes.h"

namespace {

const char* const kMelodyNames[128] = {
    "GrandPno", "BritePno", "E.GrandP", "HnkyTonk", "E.Piano1", "E.Piano2", "Harpsi.", "Clavi.",
    "Celesta", "Glocken", "MusicBox", "Vibes", "Marimba", "Xylophon", "TubulBel", "Dulcimer",
    "DrawOrgn", "PercOrgn", "RockOrgn", "ChrchOrg", "ReedOrgn", "Acordion", "Harmnica", "TangoAcd",
    "NylonGtr", "SteelGtr", "Jazz Gtr", "CleanGtr", "Mute.Gtr", "Ovrdrive", "Dist.Gtr", "GtrHarmo",
    "Aco.Bass", "FngrBass", "PickBass", "Fretless", "SlapBas1", "SlapBas2", "SynBass1", "SynBass2",
    "Violin", "Viola", "Cello", "ContraBs", "Trem.Str", "Pizz.Str", "Harp", "Timpani",
    "Strings1", "Strings2", "Syn.Str1", "Syn.Str2", "ChoirAah", "VoiceOoh", "SynVoice", "Orch.Hit",
    "Trumpet", "Trombone", "Tuba", "Mute.Trp", "Fr.Horn", "BrasSect", "SynBras1", "SynBras2",
    "SprnoSax", "Alto Sax", "TenorSax", "Bari.Sax", "Oboe", "Eng.Horn", "Bassoon", "Clarinet",
    "Piccolo", "Flute", "Recorder", "PanFlute", "Bottle", "Shakhchi", "Whistle", "Ocarina",
    "SquareLd", "Saw.Lead", "CaliopLd", "ChiffLd", "CharanLd", "Voice Ld", "Fifth Ld", "Bass &Ld",
    "NewAgePd", "Warm Pad", "PolySyPd", "ChoirPad", "BowedPad", "MetalPad", "Halo Pad", "SweepPad",
    "Rain", "SoundTrk", "Crystal", "Atmosphr", "Bright", "Goblins", "Echoes", "Sci-Fi",
    "Sitar", "Banjo", "Shamisen", "Koto", "Kalimba", "Bagpipe", "Fiddle", "Shanai",
    "TnklBell", "Agogo", "SteelDrm", "WoodBlok", "TaikoDrm", "MelodTom", "Syn.Drum", "RevCymbl",
    "FretNoiz", "BrthNoiz", "Seashore", "Tweet", "Telphone", "Helicptr", "Applause", "Gunshot",
};

// Both limits are inclusive and also size the name table: 84 - 24 + 1 = 61 entries. A change to
// either limit must move the names with it, since note 36 finds entry 12, "Bass Drum H".
constexpr int kFirstDrumNote = 24;
constexpr int kLastDrumNote = 84;

const char* const kDrumNames[kLastDrumNote - kFirstDrumNote + 1] = {
    "Seq Click H", "Brush Tap", "Brush Swirl", "Brush Slap", "Brush Tap Swirl",
    "Snare Roll", "Castanet", "Snare L", "Sticks", "Bass Drum L",
    "Open Rim Shot", "Bass Drum M", "Bass Drum H", "Closed Rim Shot", "Snare M",
    "Hand Clap", "Snare H", "Floor Tom L", "Hi-Hat Closed", "Floor Tom H",
    "Hi-Hat Pedal", "Low Tom", "Hi-Hat Open", "Mid Tom L", "Mid Tom H",
    "Crash Cymbal 1", "High Tom", "Ride Cymbal 1", "Chinese Cymbal", "Ride Cymbal Cup",
    "Tambourine", "Splash Cymbal", "Cowbell", "Crash Cymbal 2", "Vibraslap",
    "Ride Cymbal 2", "Bongo H", "Bongo L", "Conga H Mute", "Conga H Open",
    "Conga L", "Timbale H", "Timbale L", "Agogo H", "Agogo L",
    "Cabasa", "Maracas", "Samba Whistle H", "Samba Whistle L", "Guiro Short",
    "Guiro Long", "Claves", "Wood Block H", "Wood Block L", "Cuica Mute",
    "Cuica Open", "Triangle Mute", "Triangle Open", "Shaker", "Jingle Bells",
    "Bell Tree",
};

bool IsPresetDrumNote(int note) { return note >= kFirstDrumNote && note <= kLastDrumNote; }
// These ranges adjoin the preset range without overlapping it, so a note is never both preset and
// user.
bool IsUserDrumNote(int note) { return (note >= 13 && note <= 23) || (note >= 85 && note <= 91); }

// The preset drums made from PCM; every other preset drum is two-operator FM.
bool IsPcmDrumNote(int note)
{
    // False means FM only for a preset note; note 90 also gives false, so the caller must test the
    // preset range first.
    switch (note) {
    case 31: case 33: case 35: case 36: case 38: case 55: case 57: case 59: return true;
    default: return note >= 40 && note <= 51;
    }
}

} // namespace

const char* CGMVoiceNames::GetMelodyName(int, int, int program) const
{
    return program >= 0 && program < 128 ? kMelodyNames[program] : nullptr;
}

const char* CGMVoiceNames::GetDrumName(int, int, int, int note) const
{
    // The range test comes before the subtraction and keeps the index within 0 to 60.
    if (IsPresetDrumNote(note)) return kDrumNames[note - kFirstDrumNote];
    if (IsUserDrumNote(note)) return "Drum";
    return nullptr;
}

const char* CGMVoiceNames::GetMelodyOperatorText(int, int, int) const
{
    return "F2";
}

const char* CGMVoiceNames::GetOperatorText(int, int, int, int note) const
{
    if (IsPresetDrumNote(note)) return IsPcmDrumNote(note) ? "P" : "F2";
    // Notes that are neither preset nor user leave here, before the application services are
    // asked.
    if (!IsUserDrumNote(note)) return nullptr;

    IAppServices& app = App();
    const ContentsClass contentsClass = app.GetContentsClass();
    // For contents classes other than these two, neither the maker nor the setting plays a part.
    if (contentsClass != contents::kClass1 && contentsClass != contents::kClass7) return "F2";
    // Only makers 1, 2 and 5 consult the setting. With class 1 and maker 2, setting 0 gives "F4"
    // and setting 1 gives "F2"; with maker 4 the answer is "F2" whatever the setting holds.
    switch (app.GetMakerID()) {
    case 1:
    case 2:
    case 5:
        switch (app.GetProfileInt("Setting", "ZR-3_ModeSetting", 0)) {
        case 0: return "F4";
        case 1:
        case 2: return "F2";
        default: return nullptr;
        }
    case 4:
    case 6:
    case 7:
    case 8: return "F2";
    default: return nullptr; // maker 3, and makers outside 1..8
    }
}
