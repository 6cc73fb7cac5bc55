// Ordinary General MIDI songs (no bank selects, drums on channel 10) land on
// the installation's default voices: every voice the song uses is a named
// voice of its own, in the document and in the written ORVA/Tunlet file.
#include "app/tests/support/app_test_support.h"
#include "app/tests/support/tunlet_read_back.h"
#include "core/chunks/byte_stream.h"
#include "core/voices/gm_voice_names.h"
#include "core/tests/support/fake_app_services.h"
#include "core/tests/support/fake_gv_services.h"
#include "core/tests/support/smf_test_bytes.h"
#include "core/voices/voice_library.h"
#include "core/services/wave_services.h"
#include "core/document/zr1_doc.h"
#include "formats/document_io.h"
#include "formats/tool_smf_codec.h"
#include "formats/tool_smf_codec_factory.h"
#include "formats/zr1_voice_table.h"
#include "sound/wave_reader_services.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// An ordinary General MIDI song as a Standard MIDI File of format 1: no bank
// selects, one track per instrument family (piano, bass, strings, brass on
// channels 1 to 4, organ on channel 5) and a drum channel (10) playing kick,
// snare, closed, pedal and open hat and a crash.
struct Part {
    uint8_t channel;
    uint8_t program;
    std::vector<uint8_t> keys; // one per quarter note
};

const std::vector<Part>& Parts()
{
    static const std::vector<Part> parts = {
        {0, 0, {60, 64, 67, 72}},      // Acoustic Grand Piano
        {1, 33, {36, 36, 43, 43}},     // Electric Bass (finger)
        {2, 48, {55, 57, 59, 60}},     // String Ensemble 1
        {3, 61, {67, 65, 64, 62}},     // Brass Section
        {4, 16, {48, 52, 55, 60}},     // Drawbar Organ
        {9, 0, {36, 38, 42, 44, 46, 49}}, // kick, snare, hats, crash
    };
    return parts;
}

// The song's file: division 96, 120 quarter notes a minute; each note lasts a
// quarter note less 8 ticks.
Bytes GeneralMidiSong()
{
    constexpr uint32_t kQuarter = 96;
    std::vector<Bytes> tracks;
    tracks.push_back(smfbytes::Track({{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}, {0, {0xFF, 0x2F, 0x00}}}));
    for (const Part& part : Parts()) {
        const uint8_t on = static_cast<uint8_t>(0x90 | part.channel);
        const uint8_t off = static_cast<uint8_t>(0x80 | part.channel);
        Bytes t;
        smfbytes::PutVlq(t, 0);
        t.insert(t.end(), {static_cast<uint8_t>(0xC0 | part.channel), part.program});
        for (std::size_t i = 0; i < part.keys.size(); ++i) {
            smfbytes::PutVlq(t, i == 0 ? 0 : 8);
            t.insert(t.end(), {on, part.keys[i], 100});
            smfbytes::PutVlq(t, kQuarter - 8);
            t.insert(t.end(), {off, part.keys[i], 0});
        }
        t.insert(t.end(), {0x00, 0xFF, 0x2F, 0x00});
        tracks.push_back(std::move(t));
    }
    return smfbytes::Smf(tracks, kQuarter, 1);
}

std::string BinFolder() { return std::string(std::getenv("SONQUILL_BIN_DIR")) + "/"; }

// The songs: the fixtures of examples/, the example song and the General
// MIDI song of several families, written into the folder.
std::vector<std::string> Songs(const TempDir& dir)
{
    const std::string examples = SQ_EXAMPLES_DIR;
    const Bytes gm = GeneralMidiSong();
    WriteAll(dir.File("general_midi.mid"), std::string(gm.begin(), gm.end()));
    return {examples + "midi/programs.mid", examples + "midi/drums.mid", examples + "midi/six_channels.mid",
            examples + "midi/chord.mid",    examples + "song.mid",       dir.File("general_midi.mid")};
}

// What a voice sounds like: its kind and the blocks its kind uses.
Bytes Sound(const CVoiceItem& v)
{
    Bytes sound = {static_cast<uint8_t>(v.GetKind()), static_cast<uint8_t>(v.IsAL())};
    const uint8_t* block = v.GetKind() == 1 ? v.GetPcmParams() : v.GetFmParams();
    const int size = v.GetKind() == 1 ? v.GetPcmParamsSize() : v.GetFmParamsMaxSize();
    sound.insert(sound.end(), block, block + size);
    if (v.IsAL()) sound.insert(sound.end(), v.GetAlParams(), v.GetAlParams() + v.GetAlParamsSize());
    return sound;
}

// The name a General MIDI voice of the user banks carries.
std::string GeneralMidiName(unsigned msb, unsigned program, unsigned key)
{
    const CGMVoiceNames names;
    if (msb == 124) return names.GetMelodyName(0, 0, static_cast<int>(program));
    if (key >= 24 && key <= 84) return names.GetDrumName(0, 0, 0, static_cast<int>(key));
    return "Syn Drum " + std::to_string(key);
}

// The application's side of a load: the installation of one chip mode and
// contents class with the voice library read from the program folder, the
// real tool SMF codec and the converter libraries.
struct Installation {
    ScopedFakeServices services;
    ScopedFakeGvServices gv;
    CWaveReaderServices waves;
    CVoiceLibrary library;

    Installation(ChipMode zrMode, ContentsClass contentsClass)
    {
        services.app.zrMode = zrMode;
        services.app.contentsClass = contentsClass;
        services.app.makerId = 1;
        services.app.appFolder = BinFolder();
        services.app.voiceLibrary = &library;
        InstallWaveServices(&waves);
        InstallToolSmfCodecFactory(true);
        InstallDocumentIo();
        if (zrMode == chip::kZr1) {
            EXPECT_EQ(LoadStartupZr1Voices(library, BinFolder()), 0);
        }
        EXPECT_EQ(library.LoadDefaultVoices(), 1);
    }
    ~Installation()
    {
        RemoveDocumentIo();
        InstallToolSmfCodecFactory(false);
        InstallWaveServices(nullptr);
    }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;
};

} // namespace

// The voice assign map of an imported song: every entry the song uses holds
// the General MIDI voice of its bank, program and key, by name and by a
// sound of its own. Chip modes 3 and 5 in a class with PCM drums (2) and in
// the FM-only read of class 4; chip modes 1 and 2 take their own voices.
TEST(GeneralMidiVoices, AnImportedSongsEntriesAreNamedVoicesOfTheirOwn)
{
    TempDir dir;
    const std::vector<std::string> songs = Songs(dir);
    for (const auto& [mode, contentsClass] :
         {std::pair{chip::kZr3, contents::kClass2}, {chip::kZr3, contents::kClass4}, {chip::kZr5, contents::kClass2},
          {chip::kZr5, contents::kClass4}, {chip::kZr2, contents::kClass9}, {chip::kZr1, contents::kClass9}}) {
        Installation installation(mode, contentsClass);
        for (const std::string& song : songs) {
            const std::string where = song + " mode " + std::to_string(chip::NumberOf(mode)) + " class " + std::to_string(contents::NumberOf(contentsClass));
            CZR1Doc doc;
            doc.SetChipMode(mode);
            ASSERT_EQ(doc.OnOpenDocument(song), 1) << where;
            const CVoiceAssignMap& map = doc.GetVoiceAssignMap();
            const CGMVoiceNames names;
            std::set<std::tuple<int, int, int, int>> voices;
            std::set<Bytes> sounds;
            for (int i = 0; i < CVoiceAssignMap::kEntries; ++i) {
                if (map.IsFree(i)) continue;
                const unsigned msb = map.GetBankMSB(i), lsb = map.GetBankLSB(i), program = map.GetProgram(i);
                const unsigned key = map.GetDrumKey(i);
                const std::string entry = where + " entry " + std::to_string(i);
                if (mode == chip::kZr1) {
                    const uint8_t* record = map.GetZr1VoicePtr(i);
                    EXPECT_STREQ(reinterpret_cast<const char*>(record), names.GetMelodyName(0, 0, int(program)))
                        << entry;
                    sounds.insert(Bytes(record + CFmVoiceBank::kParamOffset,
                                        record + CFmVoiceBank::kParamOffset + CFmVoiceBank::kParamSize));
                } else if (mode == chip::kZr2) {
                    const CZR2FmVoice* voice = map.GetZr2VoicePtr(i);
                    EXPECT_FALSE(voice->IsEmpty()) << entry;
                    EXPECT_EQ(voice->GetName(), names.GetMelodyName(0, 0, int(program))) << entry;
                    CZR2FmVoice unnamed = *voice;
                    unnamed.SetNameText("");
                    CByteStream bytes;
                    CZR2FmVoiceList list;
                    list.SetVoice(0, 0, unnamed);
                    list.BuildFmBlock(bytes);
                    sounds.insert(Bytes(bytes.GetData(), bytes.GetData() + bytes.GetSize()));
                } else {
                    const CVoiceItem& voice = *map.GetVoiceItem(i);
                    EXPECT_STRNE(voice.GetName(), "ToolDefaultVoice") << entry;
                    // The banks a song without bank selects lands on.
                    EXPECT_TRUE((msb == 124 && lsb == 1) || (msb == 125 && lsb == 0 && program == 2)) << entry;
                    EXPECT_EQ(voice.GetName(), GeneralMidiName(msb, program, key)) << entry;
                    sounds.insert(Sound(voice));
                }
                voices.insert({int(msb), int(lsb), int(program), int(key)});
            }
            EXPECT_FALSE(voices.empty()) << where;
            EXPECT_EQ(sounds.size(), voices.size()) << where;
        }
    }
}

// The written ".tnf" read back through the converter library: as many
// different voice records as the song has voices, none of them the sound
// of the placeholder voice.
TEST(GeneralMidiVoices, TheTunletFileHoldsAVoiceRecordPerVoice)
{
    TempDir dir;
    const std::string examples = SQ_EXAMPLES_DIR;
    const std::vector<std::string> songs = Songs(dir);
    const Bytes placeholder = Sound(CVoiceItem());
    for (const ChipMode mode : {chip::kZr3, chip::kZr5}) {
        std::filesystem::create_directories(dir.File("config/Sonquill"));
        WriteAll(dir.File("config/Sonquill/Tavrin.ini"),
                 "[Setting]\nATMode=" + std::to_string(chip::NumberOf(mode)) + "\nOutputType=1\n");
        for (const std::string& song : songs) {
            const std::string where = song + " mode " + std::to_string(chip::NumberOf(mode));
            std::filesystem::remove(dir.File("song.tnf"));
            const ProgramRun run = RunProgramIn(dir,
                                                "env -u XDG_RUNTIME_DIR SONQUILL_INI='" + examples +
                                                    "ZR5_AT.ini' XDG_CONFIG_HOME='" + dir.File("config") + "'",
                                                BinFolder() + "sonquill", {song, "OUTPUT:" + dir.File("song.tnf")});
            ASSERT_EQ(run.status, 0) << where << "\n" << run.err;
            CToolSmfCodec codec;
            ASSERT_TRUE(DecodeTunlet(dir.File("song.tnf"), mode, codec)) << where;
            std::set<std::tuple<int, int, int, int>> voices;
            std::set<Bytes> sounds;
            for (int slot = 0; slot < CSetupData::kVoices; ++slot) {
                const CVoiceItem* v = codec.GetSetupData().GetVoice(slot);
                if (!v) continue;
                voices.insert({int(v->GetBankMSB()), int(v->GetBankLSB()), int(v->GetProgram()), int(v->GetNote())});
                sounds.insert(Sound(*v));
                EXPECT_NE(Sound(*v), placeholder) << where << " slot " << slot;
            }
            EXPECT_FALSE(voices.empty()) << where;
            EXPECT_EQ(sounds.size(), voices.size()) << where;
        }
    }
}
