/*
 * Turns the parameter table into eight voice files in memory and then writes them to a folder.
 * BuildFiles installs the wave services first, because PCM drums need the decoded length of their
 * ROM waves, and then builds six voice sets, the ZR-2 list and the ZR-1 table. The sets fill
 * CVoiceItem objects and check each one before storing it, while the two older formats take the
 * same table entries through their own narrower encodings. A failure stops the run with its reason
 * in the error string, before the folder is touched if it happens while building.
 */
#include "tools/default_voice_gen/default_voice_files.h"

#include "tools/default_voice_gen/default_voice_table.h"

#include "core/chunks/byte_stream.h"
#include "core/voices/gm_voice_names.h"
#include "core/chunks/named_block.h"
#include "core/voices/pcm_voice_validator.h"
#include "core/voices/rom_waves.h"
#include "core/voices/voice_item.h"
#include "core/voices/voice_set.h"
#include "core/services/wave_services.h"
#include "core/voices/zr2_fm_voice.h"
#include "platform/atomic_file.h"
#include "sound/wave_reader_services.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace default_voices {
namespace {

constexpr unsigned kZr2DrumBank = 128;  // file bank 10
constexpr int kBasicWaveSamples = 1024;

// The sound-file reader the PCM checks decode ROM waves with, for as long as
// the files are being built.
class ScopedWaveServices {
public:
    // The previous services are bound before the new ones are installed, so the destructor can put
    // them back while m_services still exists. Nested scopes have to end in reverse order.
    ScopedWaveServices() : m_previous(WaveServices()) { InstallWaveServices(&m_services); }
    ~ScopedWaveServices() { InstallWaveServices(&m_previous); }
    ScopedWaveServices(const ScopedWaveServices&) = delete;
    ScopedWaveServices& operator=(const ScopedWaveServices&) = delete;

private:
    IWaveServices& m_previous;
    CWaveReaderServices m_services;
};

// A kind without an entry gets the first sound of the table, so the caller always has a valid
// reference.
const DrumSound& SoundOf(DrumKind kind)
{
    for (const DrumSound& s : kDrumSounds)
        if (s.kind == kind) return s;
    return kDrumSounds[0];
}

// A family covers eight programs: one starting at 24 answers for 24..31. A program outside the
// families gives null, which MelodyVoice reports as an error.
const MelodyFamily* FamilyOf(unsigned program)
{
    for (const MelodyFamily& family : kMelodyFamilies)
        if (program >= family.firstProgram && program < family.firstProgram + 8u) return &family;
    return nullptr;
}

// The first run that contains the note wins, so the order of the table matters if runs overlap.
const DrumNotes* NotesOf(unsigned note)
{
    for (int i = 0; i < kDrumNotesCount; ++i)
        if (note >= kDrumNotes[i].first && note <= kDrumNotes[i].last) return &kDrumNotes[i];
    return nullptr;
}

// The note a drum's FM sound plays at: the kind's key moved by the note's
// distance from the kind's anchor, or the drum's own note.
unsigned DrumKey(const DrumSound& sound, unsigned note)
{
    if (!sound.key) return note;
    // With key 60 and anchor 45, note 47 sounds at 62. The signed casts let a note below its
    // anchor give a negative distance, and the clamp keeps the result a valid key.
    return static_cast<unsigned>(std::clamp(int{sound.key} + int(note) - int{sound.anchor}, 0, 127));
}

// The rate a drum's ROM wave plays at: the kind's rate moved in pitch by the
// note's distance from the kind's anchor.
uint16_t DrumRate(const DrumSound& sound, unsigned note)
{
    // Twelve semitones double the rate: 8000 Hz at anchor 38 becomes 16000 Hz at note 50. The
    // table's rates and anchors must keep the result within 16 bits.
    const double semitones = int(note) - int{sound.anchor};
    return static_cast<uint16_t>(std::lround(sound.rate * std::exp2(semitones / 12.0)));
}

std::string DrumName(unsigned note)
{
    const CGMVoiceNames names;
    // Notes outside 24..84 get a numbered name instead, such as "Syn Drum 91", which fits the 16
    // characters of the buffer.
    if (note >= 24 && note <= 84) return names.GetDrumName(kDrumMsb, 0, 0, static_cast<int>(note));
    char text[17];
    std::snprintf(text, sizeof text, "Syn Drum %u", note);
    return text;
}

// Samples of a ROM wave: it is 4-bit ADPCM, decoded by the sound-file reader.
uint32_t RomWaveSamples(unsigned waveId)
{
    const RomWaveResource rom = FindRomWaveResource(CPcmVoiceValidator::RomWaveResourceId(waveId));
    // A result of 0 stands for a missing or undecodable wave; DrumVoice turns it into an error.
    if (!rom.data) return 0;
    std::unique_ptr<IWaveFileReader> reader = WaveServices().CreateWaveFileReader();
    if (!reader) return 0;
    reader->SetSourceImage(rom.data, rom.size, 0);
    if (!reader->ConvertSourceImage()) return 0;
    // The channel size is in bytes and a decoded sample takes two. A wave of 470 bytes holds 940
    // four-bit codes, which decode to 1880 bytes and give 940 here.
    return reader->GetChannelSize(0) / 2;
}

// Overwrites the multiple, level and wave select of the operators it covers, so a caller's own
// values for them must be set afterwards. With two operators, operators 3 and 4 of the voice are
// left as they were.
void ApplyFm(CVoiceItem& v, const FmSound& sound, bool fourOperators)
{
    v.SetKind(0);
    v.SetAlgorithm(fourOperators ? sound.alg4 : sound.alg2);
    v.SetLfo(sound.lfo);
    const int ops = fourOperators ? 4 : 2;
    for (int op = 1; op <= ops; ++op) {
        // The voice numbers its operators from 1, the table from 0.
        const FmOperator& o = sound.op[op - 1];
        v.SetAttackRate(op, o.ar);
        v.SetDecayRate(op, o.dr);
        v.SetSustainRate(op, o.sr);
        v.SetReleaseRate(op, o.rr);
        v.SetSustainLevel(op, o.sl);
        v.SetTotalLevel(op, o.tl);
        v.SetMultiple(op, o.mul);
        v.SetDetune(op, o.dt);
        v.SetWaveSelect(op, o.ws);
        v.SetFeedback(op, o.fb);
        v.SetKeyScaleLevel(op, o.ksl);
        v.SetKeyScaleRate(op, o.ksr);
        v.SetVibratoEnable(op, o.vib);
        v.SetAmEnable(op, o.am);
    }
}

// Runs on a finished voice, since the PCM check looks at the voice as a whole. FM voices get the
// type code test alone.
bool CheckVoice(const CVoiceItem& v, std::string& error)
{
    if (!v.IsTypeCodeValid()) {
        error = std::string("type code of ") + v.GetName();
        return false;
    }
    if (v.GetKind() == 1) {
        CPcmVoiceValidator validator;
        if (!validator.Validate(v)) {
            error = std::string("PCM check of ") + v.GetName() + " (" + std::to_string(validator.GetError()) + ")";
            return false;
        }
    }
    return true;
}

std::vector<uint8_t> BasicWaveBytes(uint8_t shape)
{
    std::vector<uint8_t> bytes(2 * kBasicWaveSamples);
    for (int i = 0; i < kBasicWaveSamples; ++i) {
        int v;
        switch (shape) {
        case 0: v = i < kBasicWaveSamples / 2 ? 24000 : -24000; break;
        // Dividing by 1023 rather than 1024 makes the ramp end exactly on its peak: sample 0 is
        // -24000 and sample 1023 is 24000.
        case 1: v = i * 48000 / (kBasicWaveSamples - 1) - 24000; break;
        // Other shape values also end up here: 256 samples high, then 768 low.
        default: v = i < kBasicWaveSamples / 4 ? 24000 : -24000; break;
        }
        // Stored high byte first: -24000 is 0xA240 in two's complement and becomes A2 40.
        const uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(v));
        bytes[2 * i] = static_cast<uint8_t>(u >> 8);
        bytes[2 * i + 1] = static_cast<uint8_t>(u);
    }
    return bytes;
}

// What a ZR-3 or ZR-5 set contains. BuildFiles fills it by position, so reordering these fields
// silently changes the sets.
struct SetShape {
    bool fourOperators;  // the "16" sets
    bool pcm;            // ROM-wave drums
    bool basicWaves;     // user basic waveforms
};

// The melody voice of a General MIDI program, for the preset bank or the
// General MIDI bank.
bool MelodyVoice(unsigned program, bool generalMidi, const SetShape& shape, CVoiceItem& v, std::string& error)
{
    const CGMVoiceNames names;
    const MelodyFamily* family = FamilyOf(program);
    if (!family) {
        error = "program " + std::to_string(program) + " has no family";
        return false;
    }
    const unsigned i = program - family->firstProgram;
    v.SetName(names.GetMelodyName(kMelodyMsb, 0, static_cast<int>(program)));
    ApplyFm(v, family->sound, shape.fourOperators);
    // The program's own values replace the family's for operator 1, and a General MIDI variant may
    // replace them once more below. This order decides which value wins.
    v.SetMultiple(1, family->op1Multiple[i]);
    v.SetTotalLevel(1, family->op1Level[i]);
    for (const ProgramVariant& variant : kGeneralMidiVariants) {
        if (!generalMidi || variant.program != program) continue;
        v.SetMultiple(1, variant.op1Multiple);
        v.SetTotalLevel(1, variant.op1Level);
    }
    // Comes after ApplyFm, which would otherwise put the family's wave select back.
    if (shape.basicWaves)
        for (const BasicWaveUse& use : kBasicWaveUses)
            if (use.program == program) v.SetWaveSelect(use.op, use.slot);
    return CheckVoice(v, error);
}

// The drum voice of a note of the drum set (13..91).
bool DrumVoice(unsigned note, const SetShape& shape, CVoiceItem& v, std::string& error)
{
    const DrumNotes* notes = NotesOf(note);
    if (!notes) {
        error = "drum note " + std::to_string(note) + " has no kind";
        return false;
    }
    const DrumSound& sound = SoundOf(notes->kind);
    v.SetName(DrumName(note).c_str());
    // A PCM voice needs all three: a set that allows PCM, a note marked for it and a kind that has
    // a ROM wave. Otherwise the drum falls back to FM.
    if (shape.pcm && notes->pcm && sound.romWave >= 0) {
        const uint32_t samples = RomWaveSamples(static_cast<unsigned>(sound.romWave));
        // Also keeps samples - 1 below from wrapping around at 0.
        if (samples < 2) {
            error = "ROM wave " + std::to_string(sound.romWave) + " cannot be decoded";
            return false;
        }
        v.SetKind(1);
        v.SetRomWave(1);
        v.SetWaveId(static_cast<unsigned>(sound.romWave));
        v.SetSamplingRate(DrumRate(sound, note));
        v.SetPcmAttackRate(sound.pcmAr);
        v.SetPcmDecayRate(sound.pcmDr);
        v.SetPcmSustainRate(sound.pcmSr);
        v.SetPcmReleaseRate(sound.pcmRr);
        v.SetPcmSustainLevel(sound.pcmSl);
        v.SetPcmTotalLevel(sound.pcmTl);
        v.SetPcmVibratoEnable(0);
        // Played once to the wave's last sample.
        v.SetLoopPoint(samples - 1);
        // Positions count from 0, so 940 samples give 939.
        v.SetEndPoint(samples - 1);
    } else {
        // Even in the four-operator sets, drums other than UserDrum stay with two operators.
        ApplyFm(v, sound.fm, shape.fourOperators && notes->kind == DrumKind::UserDrum);
        v.SetDrumKey(DrumKey(sound, note));
    }
    return CheckVoice(v, error);
}

bool FillVoiceSet(CVoiceSet& set, const SetShape& shape, std::string& error)
{
    set.Reset(0);
    for (const uint8_t lsb : kMelodyLsbs) {
        for (unsigned program = 0; program < 128; ++program) {
            CVoiceItem v;
            // Built separately for each bank, because the General MIDI variants make some voices
            // differ between them.
            if (!MelodyVoice(program, lsb == kGeneralMidiLsb, shape, v, error)) return false;
            set.SetVoiceKey(kMelodyMsb, lsb, program, 0, v);
        }
    }

    // Indexed directly by note, so the entries below the first drum note stay unused. Each drum is
    // built once and then stored under both drum programs, which saves decoding its ROM wave
    // twice.
    CVoiceItem drums[kLastDrumNote + 1];
    for (unsigned note = kFirstDrumNote; note <= kLastDrumNote; ++note)
        if (!DrumVoice(note, shape, drums[note], error)) return false;
    for (const uint8_t program : kDrumPrograms)
        for (unsigned note = kFirstDrumNote; note <= kLastDrumNote; ++note)
            set.SetVoiceKey(kDrumMsb, 0, program, note, drums[note]);

    if (shape.basicWaves) {
        for (const BasicWave& wave : kBasicWaves) {
            const std::vector<uint8_t> bytes = BasicWaveBytes(wave.shape);
            CNamedBlock block;
            block.SetName(wave.name);
            if (!block.SetData(bytes.data(), static_cast<unsigned>(bytes.size()))) {
                error = "basic waveform memory";
                return false;
            }
            set.SetBasicWave(wave.slot, &block);
        }
    }
    return true;
}

bool BuildVoiceSetFile(const SetShape& shape, bool zr5, VoiceFile& file, std::string& error)
{
    // The file's name must already be set, as the error text uses it. An empty stream counts as a
    // failure even if the writer reports success.
    CVoiceSet set;
    if (!FillVoiceSet(set, shape, error)) return false;
    CByteStream out;
    // These are the installation's voices, not user voices: every voice goes.
    const int written = zr5 ? set.WriteVz5(out, 1, 0) : set.WriteVz3(out, 1, nullptr);
    if (!written || out.GetSize() == 0) {
        error = "writing " + file.name;
        return false;
    }
    file.bytes.assign(out.GetData(), out.GetData() + out.GetSize());
    return true;
}

// ---- ZR-2 ----

void ApplyZr2(CZR2FmVoice& z, const FmSound& sound, unsigned range)
{
    z.SetLFO(sound.lfo);
    // Feedback exists once per voice here and comes from operator 1; the values of the other
    // operators are dropped.
    z.SetFB(sound.op[0].fb);
    z.SetALG(sound.alg2);
    z.SetBO(range);
    for (int k = 1; k <= 2; ++k) {
        const FmOperator& o = sound.op[k - 1];
        z.SetOpMULTI(k, o.mul);
        z.SetOpVIB(k, o.vib);
        z.SetOpEGT(k, sound.egt);
        z.SetOpSUS(k, 0);
        z.SetOpKSR(k, o.ksr);
        z.SetOpRR(k, o.rr);
        z.SetOpDR(k, o.dr);
        z.SetOpAR(k, o.ar);
        z.SetOpSL(k, o.sl);
        z.SetOpTL(k, o.tl);
        z.SetOpKSL(k, o.ksl);
        z.SetOpAM(k, o.am);
        // Wave selects from 8 up, the user waveforms among them, fall back to wave 0: 7 stays 7,
        // 15 becomes 0.
        z.SetOpWS(k, o.ws < 8 ? o.ws : 0);
    }
}

bool BuildZr2File(VoiceFile& file, std::string& error)
{
    const CGMVoiceNames names;
    CZR2FmVoiceList list;
    for (const MelodyFamily& family : kMelodyFamilies) {
        for (unsigned i = 0; i < 8; ++i) {
            const unsigned program = family.firstProgram + i;
            CZR2FmVoice z;
            z.SetNameText(names.GetMelodyName(kMelodyMsb, 0, static_cast<int>(program)));
            ApplyZr2(z, family.sound, family.range);
            // Has to follow ApplyZr2, which writes the family's values for operator 1.
            z.SetOpMULTI(1, family.op1Multiple[i]);
            z.SetOpTL(1, family.op1Level[i]);
            list.SetVoice(0, program, z);
        }
    }
    for (unsigned note = kFirstDrumNote; note <= kLastDrumNote; ++note) {
        const DrumNotes* notes = NotesOf(note);
        // BuildFiles makes the voice sets first, and they fail on a note without a kind, so in
        // that sequence this skip is not reached.
        if (!notes) continue;
        const DrumSound& sound = SoundOf(notes->kind);
        CZR2FmVoice z;
        z.SetNameText(DrumName(note).c_str());
        ApplyZr2(z, sound.fm, 1);
        z.SetDrumKey(DrumKey(sound, note));
        // Drums go into a bank of their own, with the note in the place of the program number.
        list.SetVoice(kZr2DrumBank, note, z);
    }
    CByteStream out;
    if (!list.BuildFmBlock(out) || out.GetSize() == 0) {
        error = "writing " + file.name;
        return false;
    }
    file.bytes.assign(out.GetData(), out.GetData() + out.GetSize());
    return true;
}

// ---- ZR-1 ----

// A ZR-1 operator word: MULTI 31-29, VIB 28, EGT 27, SUS 26, RR 25-22,
// DR 21-18, AR 17-14, SL 13-10, TL 9-4, WAVE 3, FL 2-0.
uint32_t Zr1Word(const FmOperator& o, unsigned multiple, unsigned egt, unsigned feedback)
{
    const unsigned ar = o.ar ? o.ar : 1;  // 0 would never sound
    // The masks wrap rather than limit, so a multiple of 8 would turn into 0; callers cap it
    // first. SUS stays 0, and waves other than 1 use WAVE 0. Example: multiple 1, EGT 1, RR 5, DR
    // 4, AR 15, SL 2, TL 20, feedback 3 and the rest 0 give 0x2953C943.
    return (multiple & 7u) << 29 | (o.vib & 1u) << 28 | (egt & 1u) << 27 | (o.rr & 15u) << 22
           | (o.dr & 15u) << 18 | (ar & 15u) << 14 | (o.sl & 15u) << 10 | (o.tl & 63u) << 4
           | (o.ws == 1 ? 1u : 0u) << 3 | (feedback & 7u);
}

void PutWord(std::vector<uint8_t>& out, uint32_t word)
{
    // High byte first whatever the host's byte order: 0x2953C943 is appended as 29 53 C9 43.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(word >> shift));
}

// Each program takes a fixed record of 32 bytes: 2 for bank and program, 17 for the name, two
// words of 4, 4 key range multiples and a final byte. The 128 programs make 4096 bytes.
void BuildZr1File(VoiceFile& file)
{
    const CGMVoiceNames names;
    file.bytes.clear();
    for (const MelodyFamily& family : kMelodyFamilies) {
        for (unsigned i = 0; i < 8; ++i) {
            const unsigned program = family.firstProgram + i;
            const FmSound& sound = family.sound;
            // The multiple has three bits in the word, so higher ones are held at 7.
            const unsigned m = family.op1Multiple[i] > 7 ? 7 : family.op1Multiple[i];
            const unsigned c = sound.op[1].mul > 7 ? 7 : sound.op[1].mul;
            // A copy, because the program's own level replaces the family's and the table is
            // constant.
            FmOperator modulator = sound.op[0];
            modulator.tl = family.op1Level[i];

            file.bytes.push_back(0);  // bank byte
            file.bytes.push_back(static_cast<uint8_t>(program));
            char name[17] = {};
            // Copies at most 16 characters into a zeroed array of 17, so the name is always
            // terminated and shorter ones are padded with zeros to the fixed width.
            std::strncpy(name, names.GetMelodyName(kMelodyMsb, 0, static_cast<int>(program)), 16);
            file.bytes.insert(file.bytes.end(), name, name + 17);
            PutWord(file.bytes, Zr1Word(modulator, m, sound.egt, modulator.fb));
            PutWord(file.bytes, Zr1Word(sound.op[1], c, sound.egt, 0));
            // The same multiples in all four key ranges, all of them on.
            for (int r = 0; r < 4; ++r) file.bytes.push_back(static_cast<uint8_t>(m << 4 | c));
            // The high four bits switch the key ranges on, and the low two hold the keyboard
            // range: range 2 gives 0xF2.
            file.bytes.push_back(static_cast<uint8_t>(0xF0 | (family.range & 3)));
        }
    }
}

} // namespace

bool BuildFiles(std::vector<VoiceFile>& files, std::string& error)
{
    // Must outlive the set builds below, which reach the reader through WaveServices().
    ScopedWaveServices waves;
    files.clear();
    struct SetFile {
        const char* name;
        bool zr5;
        SetShape shape;
    };
    const SetFile sets[] = {
        {"DefZR3_16.vz3", false, {true, true, true}},
        {"DefZR3_32.vz3", false, {false, true, true}},
        {"DefZR3P_16.vz3", false, {true, false, false}},
        {"DefZR3P_32.vz3", false, {false, false, false}},
        {"DefZR5_16.vz5", true, {true, true, true}},
        {"DefZR5_32.vz5", true, {false, true, true}},
    };
    for (const SetFile& s : sets) {
        VoiceFile file{s.name, {}};
        // On failure the list keeps the files finished so far, so callers should use it only after
        // true.
        if (!BuildVoiceSetFile(s.shape, s.zr5, file, error)) return false;
        files.push_back(std::move(file));
    }
    VoiceFile zr2{"DefZR2FM.vzr", {}};
    if (!BuildZr2File(zr2, error)) return false;
    files.push_back(std::move(zr2));
    VoiceFile zr1{"DefaultVoice.dat", {}};
    BuildZr1File(zr1);
    files.push_back(std::move(zr1));
    return true;
}

bool WriteFiles(const std::string& folder, std::string& error)
{
    std::vector<VoiceFile> files;
    if (!BuildFiles(files, error)) return false;
    std::error_code ec;
    // With the error code this call does not throw for a folder it cannot create; the writes below
    // then report the problem.
    std::filesystem::create_directories(folder, ec);
    for (const VoiceFile& file : files) {
        const std::string target = (std::filesystem::path(folder) / file.name).string();
        // Each file is replaced as a whole, but the group is not: if a later one fails, those
        // already written stay.
        if (!platform::WriteFileAtomically(target, file.bytes.data(), file.bytes.size())) {
            error = "cannot write " + file.name + " into " + folder;
            return false;
        }
    }
    return true;
}

} // namespace default_voices
