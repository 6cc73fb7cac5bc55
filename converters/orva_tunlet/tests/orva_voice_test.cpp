/*
 * Checks how voice and wave sub-chunks are written, read back from a VOIC chunk, copied from a
 * list of used items, and turned into setup voices. The helpers build each sub-chunk byte by byte,
 * and the same images serve as parser input and as the expected output of the writers. ParseVoic
 * feeds most tests; ConvertVoicesToSetup then fills a fake setup whose voices are keyed by slot.
 * Reading has two outcomes for bad data: a sub-chunk with wrong contents is dropped, while one
 * that is cut short or an empty DEVO throws.
 */
#include "converters/orva_tunlet/orva_setup_voices.h"
#include "converters/orva_tunlet/orva_voice_chunks.h"
#include "fake_song_info.h"
#include "orva_test_helpers.h"

#include <gtest/gtest.h>

#include <memory>

using namespace orva_cnv;
using namespace orva_test;

namespace {

// Voice bytes of a two-operator FM voice (algorithm 0 in the second byte).
Bytes FmVoiceBytes(uint8_t fill = 0x11)
{
    Bytes b(16, fill);
    b[1] = 0x00;
    return b;
}
// The last voice byte names the wave. Below 0x80 it is matched with an EXWV id of the file; 0x83
// in a later test stands for a ROM wave.
Bytes PcmVoiceBytes(uint8_t waveByte)
{
    Bytes b(16, 0x22);
    b[15] = waveByte;
    return b;
}

// The length byte counts everything after itself: 43 05 01, the three parameters, the voice and
// the closing F7. A 16-byte voice gives 16 + 7 = 23. The field is a single byte, so a voice above
// 248 bytes would wrap here.
Bytes ExVoiceFm(uint8_t p1, uint8_t p2, uint8_t p3, const Bytes& voice)
{
    Bytes body = {0xFF, 0xF0, static_cast<uint8_t>(voice.size() + 7), 0x43, 0x05, 0x01, p1, p2, p3};
    body.insert(body.end(), voice.begin(), voice.end());
    body.push_back(0xF7);
    return Chunk("EXVO", body);
}
// The PCM form has type 02 and no third parameter, so its length is the voice plus 6: 22 for 16
// bytes.
Bytes ExVoicePcm(uint8_t p1, uint8_t p2, const Bytes& voice)
{
    Bytes body = {0xFF, 0xF0, static_cast<uint8_t>(voice.size() + 6), 0x43, 0x05, 0x02, p1, p2};
    body.insert(body.end(), voice.begin(), voice.end());
    body.push_back(0xF7);
    return Chunk("EXVO", body);
}
Bytes ExWave(uint8_t id, const Bytes& wave)
{
    // Counts 43 05 00, the id, the wave and F7. For 300 samples this is 305 = 0x0131, stored as 31
    // 01.
    const uint32_t n = static_cast<uint32_t>(wave.size() + 5);
    Bytes body = {0xFF, 0xF1, static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8), 0x43, 0x05, 0x00, id};
    body.insert(body.end(), wave.begin(), wave.end());
    body.push_back(0xF7);
    return Chunk("EXWV", body);
}

// Reading is finished before the local image goes away, and an int thrown by Read passes on to the
// calling test.
std::unique_ptr<COrvaVoiceChunk> ParseVoic(const Bytes& subChunks)
{
    const Bytes image = Chunk("VOIC", subChunks);
    CByteStream in(image.data(), static_cast<int>(image.size()));
    auto voic = std::make_unique<COrvaVoiceChunk>();
    voic->Read(in);
    return voic;
}

TEST(VoiceSubChunks, WriteFormsOfVoicesAndWaves)
{
    COrvaExVoiceChunk fm;
    fm.m_p1 = 1;
    fm.m_p2 = 5;
    fm.m_p3 = 0;
    const Bytes voice = FmVoiceBytes();
    fm.SetData(voice.data(), static_cast<uint32_t>(voice.size()));
    EXPECT_EQ(fm.ToBytes(), ExVoiceFm(1, 5, 0, voice));

    COrvaExVoiceChunk pcm;
    pcm.m_pcm = 1;
    pcm.m_p1 = 0x81;
    pcm.m_p2 = 2;
    const Bytes pcmVoice = PcmVoiceBytes(3);
    pcm.SetData(pcmVoice.data(), 16);
    EXPECT_EQ(pcm.ToBytes(), ExVoicePcm(0x81, 2, pcmVoice));

    COrvaExWaveChunk wave;
    wave.m_waveId = 3;
    const Bytes samples(300, 0x5A);
    wave.SetData(samples.data(), 300);
    const Bytes image = wave.ToBytes();
    EXPECT_EQ(image, ExWave(3, samples));
    EXPECT_EQ(image[10], (300 + 5) & 0xFF); // length low byte first
    EXPECT_EQ(image[11], (300 + 5) >> 8);
}

// SetData returns the count it kept. The limits leave room for the bytes the length field also
// counts: 255 - 7 = 248 for a voice and 65535 - 5 = 65530 for a wave. Without the cut, 300 + 7
// would wrap to 51 and the length would no longer match the data.
TEST(VoiceSubChunks, CountsAreCutNeverWrapped)
{
    const Bytes many(70000, 0x01);
    COrvaExVoiceChunk voice;
    voice.m_p1 = 1;
    EXPECT_EQ(voice.SetData(many.data(), 300), 248u);
    EXPECT_EQ(voice.ToBytes()[8 + 2], 255); // L = 248 + 7

    COrvaExWaveChunk wave;
    EXPECT_EQ(wave.SetData(many.data(), 70000), 65530u);
    const Bytes image = wave.ToBytes();
    EXPECT_EQ(image[10], 0xFF);
    EXPECT_EQ(image[11], 0xFF);
    // Chunk header, the eight bytes from FF F1 to the id, the kept samples, and F7.
    EXPECT_EQ(image.size(), 8u + 8 + 65530 + 1);
}

// Six sub-chunks go in and four stay: the EXVO of unknown type and XXXX are dropped. A wave takes
// no number. The DEVO uses up place 1 but reports its own value 9, so the last voice is number 2
// and the numbered count is 3.
TEST(VoiceChunkRead, KeepsWellFormedSubChunksAndNumbersVoices)
{
    Bytes badType = ExVoiceFm(1, 6, 0, FmVoiceBytes());
    badType[8 + 5] = 0x03; // FF F0 L 43 05 03
    const auto voic = ParseVoic(Cat({ExVoiceFm(1, 5, 0, FmVoiceBytes()), badType, Chunk("XXXX", {1, 2, 3}),
                                     ExWave(2, Bytes(10, 7)), Chunk("DEVO", {9}), ExVoicePcm(1, 7, PcmVoiceBytes(2))}));
    const auto& subs = voic->GetSubChunks();
    ASSERT_EQ(subs.size(), 4u);
    EXPECT_EQ(subs[0]->m_kind, kKindExVoiceZR5);
    EXPECT_EQ(subs[0]->GetVoiceNumber(), 0);
    EXPECT_EQ(subs[1]->m_kind, kKindExWave);
    EXPECT_EQ(subs[2]->m_kind, kKindDeviceVoice);
    EXPECT_EQ(subs[2]->GetVoiceNumber(), 9);
    EXPECT_EQ(subs[3]->GetVoiceNumber(), 2); // the dropped EXVO took no number
    EXPECT_EQ(subs[3]->m_pcm, 1);
    EXPECT_EQ(voic->GetNumberedCount(), 3);

    // Written back: only EXVO and EXWV, byte for byte.
    EXPECT_EQ(voic->ToBytes(), Chunk("VOIC", Cat({ExVoiceFm(1, 5, 0, FmVoiceBytes()), ExWave(2, Bytes(10, 7)),
                                                  ExVoicePcm(1, 7, PcmVoiceBytes(2))})));
}

TEST(VoiceChunkRead, MalformedVoicesAndWavesAreDropped)
{
    // Changes only the inner length and leaves the chunk size right, so the sub-chunk itself can
    // still be read and just its contents are refused.
    auto withLength = [](Bytes chunk, uint8_t l) {
        chunk[8 + 2] = l;
        return chunk;
    };
    auto withWaveLength = [](Bytes chunk, uint16_t n) {
        chunk[8 + 2] = static_cast<uint8_t>(n);
        chunk[8 + 3] = static_cast<uint8_t>(n >> 8);
        return chunk;
    };
    Bytes fourOperatorShort = FmVoiceBytes();
    fourOperatorShort[1] = 0x04; // algorithm 4 needs 30 voice bytes
    const Bytes dropped[] = {
        withLength(ExVoiceFm(1, 1, 0, FmVoiceBytes()), 3),    // below its fixed fields
        withLength(ExVoiceFm(1, 1, 0, FmVoiceBytes()), 200),  // past its body
        withLength(ExVoicePcm(1, 1, PcmVoiceBytes(0)), 2),
        ExVoicePcm(1, 1, Bytes(10, 0)),                       // PCM block incomplete
        ExVoiceFm(1, 1, 0, fourOperatorShort),
        Chunk("EXVO", {0xFF, 0xF0}),
        withWaveLength(ExWave(1, Bytes(4, 1)), 3),             // N below 5
        withWaveLength(ExWave(1, Bytes(4, 1)), 5),             // no wave bytes
        withWaveLength(ExWave(1, Bytes(4, 1)), 0xFFFF),        // past its body
        Chunk("EXWV", {0xFF, 0xF1, 0x06}),
    };
    // Each form is parsed alone, so one that is wrongly kept cannot hide behind another; the
    // printed size tells which it was.
    for (const Bytes& sub : dropped) {
        const auto voic = ParseVoic(sub);
        EXPECT_TRUE(voic->GetSubChunks().empty()) << sub.size();
    }
    // A missing final F7 is not tested.
    Bytes noF7 = ExVoiceFm(1, 1, 0, FmVoiceBytes());
    noF7.pop_back();
    // The chunk size has to shrink with the body, from 26 to 25, or the read would run past the
    // end. The inner length stays 23 although only 22 bytes follow it, and the voice is still
    // kept.
    noF7[7] = static_cast<uint8_t>(noF7.size() - 8);
    EXPECT_EQ(ParseVoic(noF7)->GetSubChunks().size(), 1u);
}

// In turn: a DEVO without its value byte, an EXVO that claims 9 bytes but has 1, and a header of
// two bytes. All three end the read with -48 instead of being skipped.
TEST(VoiceChunkRead, EmptyDeviceVoiceOrShortSubChunkFails)
{
    for (const Bytes& subs : {Chunk("DEVO", {}), Bytes{'E', 'X', 'V', 'O', 0, 0, 0, 9, 1}, Bytes{'E', 'X'}}) {
        try {
            ParseVoic(subs);
            ADD_FAILURE();
        } catch (int code) {
            EXPECT_EQ(code, -48);
        }
    }
}

// The list takes raw pointers while owned keeps the objects alive, in the same order. One wave, 20
// voices and 3 waves go in; the result is the first wave and 16 voices. Waves do not use up the
// voice limit, but those standing after the sixteenth voice are not reached.
TEST(VoiceChunkBuild, SixteenVoicesAtMostWavesDoNotCount)
{
    COrvaVoiceSubChunkList used;
    std::vector<std::unique_ptr<COrvaVoiceSubChunk>> owned;
    const Bytes voice = FmVoiceBytes();
    auto addWave = [&](uint8_t id) {
        auto w = std::make_unique<COrvaExWaveChunk>();
        w->m_waveId = id;
        w->SetData(voice.data(), 4);
        // The pointer is taken before the move below empties w.
        used.AddItem(w.get());
        owned.push_back(std::move(w));
    };
    addWave(0); // a wave before the voices is kept
    for (int i = 0; i < 20; ++i) {
        auto v = std::make_unique<COrvaExVoiceChunk>();
        v->m_p1 = 1;
        v->m_p2 = static_cast<uint8_t>(i);
        v->m_p3 = 0;
        v->SetData(voice.data(), 16);
        used.AddItem(v.get());
        owned.push_back(std::move(v));
    }
    for (uint8_t id = 1; id <= 3; ++id) addWave(id);

    COrvaVoiceChunk voic(used);
    ASSERT_EQ(voic.GetSubChunks().size(), 17u);
    EXPECT_EQ(voic.GetSubChunks()[0]->m_kind, kKindExWave);
    for (std::size_t i = 1; i < 17; ++i) EXPECT_EQ(voic.GetSubChunks()[i]->m_kind, kKindExVoiceZR5);
    EXPECT_EQ(used.GetCount(), 24); // the caller's items stay

    // The copies write what their sources write.
    Bytes expected;
    for (int i = 0; i < 17; ++i) {
        const Bytes b = owned[static_cast<std::size_t>(i)]->ToBytes();
        expected.insert(expected.end(), b.begin(), b.end());
    }
    EXPECT_EQ(voic.ToBytes(), Chunk("VOIC", expected));
}

// P1 of 1 makes a melody voice with P2 as its program. For drums the expected values fit note = P2
// + 34 and program = (P1 & 0x7F) + 1: 0x81 and 2 give program 2, note 36. P3 becomes the drum key.
// The FM parameters are the voice bytes behind one zero byte, hence 31 for a voice of 30.
TEST(VoicesToSetup, MelodyAndDrumVoices)
{
    Bytes fourOp(30, 0x33);
    fourOp[1] = 0x05;
    const auto voic = ParseVoic(Cat({ExVoiceFm(1, 5, 0, FmVoiceBytes()), ExVoiceFm(0x81, 2, 36, FmVoiceBytes()),
                                     ExVoiceFm(0x02, 2, 40, fourOp)}));
    CFakeSetupVoices setup;
    ConvertVoicesToSetup(*voic, setup);
    ASSERT_EQ(setup.voices.size(), 3u);
    const COrvaSetupVoice& melody = setup.voices[0];
    EXPECT_EQ(melody.bankMsb, 124);
    EXPECT_EQ(melody.bankLsb, 1);
    EXPECT_EQ(melody.program, 5);
    EXPECT_EQ(melody.note, 0);
    EXPECT_EQ(melody.kind, 0);
    EXPECT_EQ(melody.fmParams, Cat({{0x00}, FmVoiceBytes()}));
    EXPECT_EQ(melody.drumKey, 0);

    const COrvaSetupVoice& drum1 = setup.voices[1];
    const COrvaSetupVoice& drum2 = setup.voices[2];
    EXPECT_EQ(drum1.bankMsb, 125);
    EXPECT_EQ(drum1.bankLsb, 0);
    EXPECT_EQ(drum1.note, 36);
    EXPECT_EQ(drum1.program, 2);
    EXPECT_EQ(drum1.drumKey, 36);
    EXPECT_EQ(drum2.note, 36);
    EXPECT_EQ(drum2.program, 3); // any P1 other than 1 is a drum voice
    EXPECT_EQ(drum2.fmParams.size(), 31u);
}

// Conversion goes through the sub-chunks once, in file order. Waves take no number, so the four
// PCM voices land in slots 0 to 3.
TEST(VoicesToSetup, WavesHelpOnlyLaterPcmVoices)
{
    const Bytes samples(40, 0x6B);
    const auto voic = ParseVoic(Cat({ExWave(3, samples), ExVoicePcm(1, 0, PcmVoiceBytes(3)),
                                     ExVoicePcm(1, 1, PcmVoiceBytes(4)), ExWave(4, samples),
                                     ExVoicePcm(1, 2, PcmVoiceBytes(0x83)), ExWave(3, Bytes(5, 1)),
                                     ExVoicePcm(1, 3, PcmVoiceBytes(3))}));
    CFakeSetupVoices setup;
    ConvertVoicesToSetup(*voic, setup);
    ASSERT_EQ(setup.voices.size(), 4u);
    EXPECT_EQ(setup.voices[0].kind, 1);
    EXPECT_EQ(setup.voices[0].pcmParams, PcmVoiceBytes(3));
    EXPECT_TRUE(setup.voices[0].hasWave);
    EXPECT_EQ(setup.voices[0].waveNo, 3);
    EXPECT_EQ(setup.voices[0].waveData, samples);
    EXPECT_FALSE(setup.voices[1].hasWave); // its wave comes after it
    EXPECT_FALSE(setup.voices[2].hasWave); // a ROM wave
    EXPECT_EQ(setup.voices[3].waveData, samples); // the first EXWV of an id counts
}

// Wave ids 16 and 0x7F have no slot, so the voice asking for wave 16 is set up without one. Drum
// keys stop at P2 = 47, which gives note 81; 48 and 200 give no voice.
TEST(VoicesToSetup, IdsAndKeysWithoutASlotAreIgnored)
{
    const auto voic = ParseVoic(Cat({ExWave(16, Bytes(8, 1)), ExWave(0x7F, Bytes(8, 1)),
                                     ExVoicePcm(1, 0, PcmVoiceBytes(16)), ExVoiceFm(0x81, 48, 0, FmVoiceBytes()),
                                     ExVoiceFm(0x81, 200, 0, FmVoiceBytes()), ExVoiceFm(0x81, 47, 0, FmVoiceBytes())}));
    CFakeSetupVoices setup;
    ConvertVoicesToSetup(*voic, setup);
    ASSERT_EQ(setup.voices.size(), 2u);
    EXPECT_FALSE(setup.voices[0].hasWave);
    // Skipped voices leave their slot empty and later ones do not move up: P2 = 47 is the fourth
    // voice and stays in slot 3.
    EXPECT_EQ(setup.voices.count(1), 0u);
    EXPECT_EQ(setup.voices[3].note, 81);
    EXPECT_EQ(setup.voices[3].program, 2);
}

// The limit of sixteen applies when building from a used list, not when reading, so all 130 voices
// reach the conversion. Numbers 128 and 129 are left out and do not overwrite earlier slots.
TEST(VoicesToSetup, NoMoreVoicesThanSetupSlots)
{
    Bytes subs;
    for (int i = 0; i < 130; ++i) {
        const Bytes v = ExVoiceFm(1, static_cast<uint8_t>(i), 0, FmVoiceBytes());
        subs.insert(subs.end(), v.begin(), v.end());
    }
    CFakeSetupVoices setup;
    ConvertVoicesToSetup(*ParseVoic(subs), setup);
    EXPECT_EQ(setup.voices.size(), 128u);
    EXPECT_EQ(setup.voices.rbegin()->first, 127);
}

} // namespace
