// The chunk family with the ZR-3 chip parameters: its MMMG format byte and
// signature, the DEVO and ZR-3 EXVO sub-chunks, VOIC with four sub-chunks at
// most, the voices a ZR-3 VOIC gives, and the ZR-3 sequence coding.
#include "converters/cnv_interface.h"
#include "converters/orva_tunlet/orva_file_chunk.h"
#include "converters/orva_tunlet/orva_sequence_chunk.h"
#include "converters/orva_tunlet/orva_signature.h"
#include "orva_song_builder.h"
#include "orva_test_helpers.h"

#include <gtest/gtest.h>

using namespace orva_cnv;
using namespace orva_test;

namespace {

using Seen = Items::Seen;

// A ZR-3 EXVO body around the voice bytes.
Bytes ExVoiceBody(const Bytes& voice)
{
    // The length counts 43 04 01, the voice and F7, so 16 voice bytes give 20. Unlike the ZR-5
    // form there are no parameters between type and voice.
    Bytes b = {0xFF, 0xF0, static_cast<uint8_t>(voice.size() + 4), 0x43, 0x04, 0x01};
    b.insert(b.end(), voice.begin(), voice.end());
    b.push_back(0xF7);
    return b;
}

// Rising values make a lost, doubled or shifted byte show up in a comparison, which a constant
// fill would not.
Bytes VoiceBytes(std::size_t n, uint8_t first = 0x20)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
    return b;
}

// Takes the chip as an argument so that one test can read the same bytes as either build.
std::unique_ptr<COrvaVoiceChunk> ParseVoic(const Bytes& body, const COrvaChipParams& chip)
{
    const Bytes chunk = Chunk("VOIC", body);
    CByteStream in(chunk.data(), static_cast<int>(chunk.size()));
    auto voice = std::make_unique<COrvaVoiceChunk>(chip);
    voice->Read(in);
    return voice;
}

// Decodes a bare sequence body, without a file around it. The voice chunk serves to resolve
// program events; the tests that pass null have none in their bodies.
std::vector<Seen> DecodeZR3(const Bytes& body, const COrvaVoiceChunk* voice, uint32_t* flags = nullptr)
{
    COrvaSequenceChunk chunk(kChipZR3);
    chunk.SetBody(body);
    Items out;
    chunk.Decode(out.list, flags, voice);
    return out.All();
}

// DEVO 17 then one EXVO: the VOIC of the examples below.
std::unique_ptr<COrvaVoiceChunk> DeviceThenFileVoice()
{
    return ParseVoic(Cat({Chunk("DEVO", {17}), Chunk("EXVO", ExVoiceBody(VoiceBytes(16)))}), kChipZR3);
}

TEST(ZR3Chunks, ExVoiceBodyRoundTripAndRefusedForms)
{
    COrvaExVoiceChunk ex(kChipZR3);
    EXPECT_EQ(ex.m_kind, kKindExVoiceZR3);
    const Bytes voice = VoiceBytes(30);
    ex.SetData(voice.data(), static_cast<uint32_t>(voice.size()));
    const Bytes written = ex.ToBytes();
    EXPECT_EQ(written, Chunk("EXVO", ExVoiceBody(voice)));

    CByteStream in(written.data(), static_cast<int>(written.size()));
    COrvaExVoiceChunk back(kChipZR3);
    back.Read(in);
    EXPECT_EQ(back.GetData(), voice);

    // None of these makes Read throw; the sub-chunk just ends up without data. Length 4 is used up
    // by 43 04 01 and F7, which leaves no room for a voice.
    const struct {
        const char* what;
        Bytes body;
    } refused[] = {
        {"the ZR-5 form", {0xFF, 0xF0, 0x0A, 0x43, 0x05, 0x01, 1, 2, 3, 0x11, 0x22, 0xF7}},
        {"another type", {0xFF, 0xF0, 0x06, 0x43, 0x04, 0x02, 0x11, 0x22, 0xF7}},
        {"no voice byte", {0xFF, 0xF0, 0x04, 0x43, 0x04, 0x01, 0xF7}},
        {"a length past the body", {0xFF, 0xF0, 0x20, 0x43, 0x04, 0x01, 0x11, 0xF7}},
        {"a cut head", {0xFF, 0xF0, 0x05, 0x43}},
    };
    for (const auto& c : refused) {
        const Bytes chunk = Chunk("EXVO", c.body);
        CByteStream r(chunk.data(), static_cast<int>(chunk.size()));
        // A new object for each case, so data from an earlier read cannot be mistaken for a result
        // of this one.
        COrvaExVoiceChunk read(kChipZR3);
        read.Read(r);
        EXPECT_FALSE(read.HasData()) << c.what;
    }
}

// For the ZR-3 the wave and the ZR-5 voice are dropped and take no place, so the two remaining
// EXVO are numbers 1 and 2. GetVoiceAt looks up by place, while GetVoiceNumber of a DEVO gives its
// stored value, 17 at place 0. Places outside the list, on either side, give null.
TEST(ZR3Chunks, VoicReadsDevoAndExvoInOrderAndSkipsWaves)
{
    const Bytes wave = Chunk("EXWV", {0xFF, 0xF1, 0x07, 0x00, 0x43, 0x05, 0x00, 0x01, 0x55, 0x66, 0xF7});
    const Bytes zr5Voice = Chunk("EXVO", Cat({{0xFF, 0xF0, 0x17, 0x43, 0x05, 0x01, 1, 2, 3}, VoiceBytes(16), {0xF7}}));
    const Bytes body = Cat({Chunk("DEVO", {17}), wave, Chunk("EXVO", ExVoiceBody(VoiceBytes(16))), zr5Voice,
                            Chunk("EXVO", ExVoiceBody(VoiceBytes(30, 0x40)))});
    auto voice = ParseVoic(body, kChipZR3);
    ASSERT_EQ(voice->GetSubChunks().size(), 3u);
    EXPECT_EQ(voice->GetNumberedCount(), 3);
    ASSERT_NE(voice->GetVoiceAt(0), nullptr);
    EXPECT_EQ(voice->GetVoiceAt(0)->m_kind, kKindDeviceVoice);
    EXPECT_EQ(voice->GetVoiceAt(0)->GetVoiceNumber(), 17);
    EXPECT_EQ(voice->GetVoiceAt(1)->GetVoiceNumber(), 1);
    EXPECT_EQ(voice->GetVoiceAt(2)->GetVoiceNumber(), 2);
    EXPECT_EQ(voice->GetVoiceAt(3), nullptr);
    EXPECT_EQ(voice->GetVoiceAt(-1), nullptr);

    // Written back: every sub-chunk kept, in order.
    EXPECT_EQ(voice->ToBytes(), Chunk("VOIC", Cat({Chunk("DEVO", {17}), Chunk("EXVO", ExVoiceBody(VoiceBytes(16))),
                                                    Chunk("EXVO", ExVoiceBody(VoiceBytes(30, 0x40)))})));

    // The ZR-5 build takes the wave and its own EXVO, not the ZR-3 form.
    auto zr5 = ParseVoic(body, kChipZR5);
    ASSERT_EQ(zr5->GetSubChunks().size(), 3u);
    EXPECT_EQ(zr5->GetSubChunks()[1]->m_kind, kKindExWave);
    EXPECT_EQ(zr5->GetSubChunks()[2]->m_kind, kKindExVoiceZR5);
}

// Unlike the ZR-5 limit, which counts voices and passes over waves, the limit of four here counts
// DEVO and EXVO alike. The sources alternate as DEVO 10, EXVO, DEVO 12, EXVO, DEVO 14, and the
// last is left out.
TEST(ZR3Chunks, VoicFromTheUsedListTakesFourSubChunksOfAnyKind)
{
    std::vector<std::unique_ptr<COrvaVoiceSubChunk>> sources;
    COrvaVoiceSubChunkList list;
    for (int i = 0; i < 5; ++i) {
        if (i % 2 == 0) {
            auto devo = std::make_unique<COrvaDeviceVoiceChunk>();
            devo->m_value = static_cast<uint8_t>(10 + i);
            sources.push_back(std::move(devo));
        } else {
            auto ex = std::make_unique<COrvaExVoiceChunk>(kChipZR3);
            const Bytes voice = VoiceBytes(16, static_cast<uint8_t>(i));
            ex->SetData(voice.data(), 16);
            sources.push_back(std::move(ex));
        }
        // The list gets the address of the object itself, which stays put when the sources vector
        // grows.
        list.AddItem(sources.back().get());
    }
    COrvaVoiceChunk voice(list, kChipZR3);
    ASSERT_EQ(voice.GetSubChunks().size(), 4u);
    EXPECT_EQ(voice.ToBytes(),
              Chunk("VOIC", Cat({Chunk("DEVO", {10}), Chunk("EXVO", ExVoiceBody(VoiceBytes(16, 1))), Chunk("DEVO", {12}),
                                 Chunk("EXVO", ExVoiceBody(VoiceBytes(16, 3)))})));
    EXPECT_EQ(COrvaDeviceVoiceChunk().m_value, 255);
}

// The DEVO at place 0 gives no setup voice but still counts, so the two file voices get slots 1
// and 2. Slot and program are both the place in VOIC. The decoder selects file voices by bank 124,
// 1 and the same place, so the two sides have to change together.
TEST(ZR3Chunks, VoicGivesTheFileVoicesTheirPlaceAsSlotAndProgram)
{
    const Bytes body = Cat({Chunk("DEVO", {40}), Chunk("EXVO", ExVoiceBody(VoiceBytes(16))),
                            Chunk("EXVO", ExVoiceBody(VoiceBytes(30, 0x40)))});
    auto voice = ParseVoic(body, kChipZR3);
    CFakeSetupVoices setup;
    ConvertVoicesToSetup(*voice, setup);
    ASSERT_EQ(setup.voices.size(), 2u);
    for (int slot : {1, 2}) {
        // Tested before the access below, since indexing a map would insert an empty voice and
        // blur which slot was missing.
        ASSERT_TRUE(setup.voices.count(slot)) << slot;
        const COrvaSetupVoice& v = setup.voices[slot];
        EXPECT_EQ(v.bankMsb, 124);
        EXPECT_EQ(v.bankLsb, 1);
        EXPECT_EQ(v.program, slot);
        EXPECT_EQ(v.note, 0);
        EXPECT_EQ(v.kind, 0);
        EXPECT_TRUE(v.clearKeyOff);
    }
    EXPECT_EQ(setup.voices[1].fmParams, Cat({{0x00}, VoiceBytes(16)}));
    EXPECT_EQ(setup.voices[2].fmParams, Cat({{0x00}, VoiceBytes(30, 0x40)}));
}

// Each chip writes a file, and the other must refuse it. The format byte, the first of the MMMG
// body, differs between the builds; the 20 after it is common to both.
TEST(ZR3Chunks, FilesOfEachBuildAreRefusedByTheOther)
{
    SongParts song;
    song.events.Note(0, 0, 60, 100, 10);
    song.events.EndOfTrack(20);
    for (const COrvaChipParams* chip : {&kChipZR3, &kChipZR5}) {
        auto file = BuildFile(song, *chip);
        CByteStream out;
        WriteSignedFile(*file, song.info, out);
        const Bytes bytes = ImageOf(out);
        const std::size_t mmmg = Find(bytes, Text("MMMG"));
        ASSERT_NE(mmmg, std::string::npos);
        EXPECT_EQ(bytes[mmmg + 8], chip->formatByte);
        EXPECT_EQ(bytes[mmmg + 9], 20);

        const COrvaChipParams& other = chip == &kChipZR3 ? kChipZR5 : kChipZR3;
        CByteStream own(bytes.data(), static_cast<int>(bytes.size()));
        // The writing build has to accept the file first, which shows that the refusal below comes
        // from the chip and not from a damaged file.
        COrvaFileChunk same(*chip);
        EXPECT_NO_THROW(same.Parse(own, nullptr));
        CByteStream in(bytes.data(), static_cast<int>(bytes.size()));
        COrvaFileChunk parsed(other);
        try {
            parsed.Parse(in, nullptr);
            ADD_FAILURE() << "parsed by the other build";
        } catch (int code) {
            EXPECT_EQ(code, kErrRejected);
        }
    }
}

TEST(ZR3Chunks, SignatureOfTheZR3Build)
{
    EXPECT_EQ(GetSigPrefix(kChipZR3), "Q932");
    EXPECT_EQ(GetSigPrefix(kChipZR3), "Q932"); // the same however often
    EXPECT_EQ(GetSigVersion(kChipZR3), 32);

    SongParts song;
    song.events.Note(0, 0, 60, 100, 10);
    song.events.EndOfTrack(20);
    auto file = BuildFile(song, kChipZR3);
    CByteStream out;
    WriteSignedFile(*file, song.info, out);
    Bytes bytes = ImageOf(out);
    CByteStream in(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_EQ(CheckSignature(in, kChipZR3).state, 0);
    EXPECT_EQ(song.info.signature[0].substr(0, 4), "Q932");

    // Texts written unsigned, as other tools leave them.
    const struct {
        // Each text has the full six characters. Q932 beside Q931 fails as another tool although
        // the letters fit, since the two items disagree. Versions 15 and 31 are both lower, but
        // only 15 asks for unescape. With Q932 in both the version matches, so the digits are
        // compared, and 00 is refused.
        const char* a0;
        const char* a2;
        int state;
        bool unescape;
    } cases[] = {
        {"Qv1900", "Qv1900", CNV_ATSIG_OTHER_TOOL, false},
        {"Q93200", "Q93100", CNV_ATSIG_OTHER_TOOL, false},
        {"Q91500", "Q91500", CNV_ATSIG_LOWER_VERSION, true},
        {"Q93100", "Q93100", CNV_ATSIG_LOWER_VERSION, false},
        {"Q94000", "Q94000", CNV_ATSIG_UPPER_VERSION, false},
        {"Q93200", "Q93200", CNV_ATSIG_ILLEGAL_MAGIC, false},
    };
    for (const auto& c : cases) {
        song.info.signature[0] = c.a0;
        song.info.signature[2] = c.a2;
        // Writes the contents info and the file directly. WriteSignedFile would put real signature
        // texts in place of the ones under test.
        auto unsigned_ = BuildFile(song, kChipZR3);
        unsigned_->WriteContentsInfo(song.info);
        CByteStream image;
        unsigned_->Write(image);
        CByteStream reader(image.GetData(), image.GetSize());
        const COrvaSigCheck check = CheckSignature(reader, kChipZR3);
        EXPECT_EQ(check.state, c.state) << c.a0 << " " << c.a2;
        EXPECT_EQ(check.unescape, c.unescape) << c.a0;
    }
}

// The bank select and the velocity 80 leave no trace in the body. Modulation 100 on channel 1
// becomes 0x6C: 0x40 for the channel, 0x20 for the event, 12 for the code. The controllers 101,
// 100 and 6 merge into one message holding channel 1 and range 12. The end at tick 20 is reached
// in two steps: from tick 3 by 7 to tick 10, where the note ends, then by 10.
TEST(ZR3Sequence, EncodesWithoutVelocityOrBankAndWithTheRangeMessage)
{
    Items items;
    items.Add(0, {0xB0, 0x00, 0x01});
    items.Note(0, 0, 60, 80, 10);
    items.Add(2, {0xB1, 0x01, 100});
    items.Add(3, {0xB1, 101, 0});
    items.Add(3, {0xB1, 100, 0});
    items.Add(3, {0xB1, 6, 12});
    items.Add(3, {0xE1, 0x00, 0x40});
    items.EndOfTrack(20);
    auto chunk = COrvaSequenceChunk::Encode(items.list, kChipZR3);
    EXPECT_EQ(chunk->GetBody(), (Bytes{0x00, 0x1C, 0x0A,                                            // note, no velocity
                                       0x02, 0x00, 0x6C,                                            // modulation 100: code 12
                                       0x01, 0xFF, 0xF0, 0x06, 0x43, 0x04, 0x02, 0x01, 0x0C, 0xF7,  // range 12
                                       0x00, 0x00, 0x74, 0x40,                                      // bend
                                       0x07, 0xFF, 0x00, 0x0A, 0xFF, 0x00}));
    EXPECT_EQ(chunk->GetLength(), 20u);

    // Read back: velocity 100, the table value 96, the three range items.
    EXPECT_EQ(DecodeZR3(chunk->GetBody(), nullptr),
              (std::vector<Seen>{{0, {0x90, 60, 100}, 10},
                                 {2, {0xB1, 0x01, 96}, 2},
                                 {3, {0xB1, 0x65, 0x00}, 3},
                                 {3, {0xB1, 0x64, 0x00}, 3},
                                 {3, {0xB1, 0x06, 12}, 3},
                                 {3, {0xE1, 0x00, 0x40}, 3},
                                 {20, {0xFF, 0x2F, 0x00}, 20}}));
}

// The pairs sit on both sides of the steps: 79 gives 10 and 80 gives 11, 111 gives 12 and 112
// gives 13. Values are rounded down, so 126 is still 13 and only 127 reaches 14.
TEST(ZR3Sequence, ModulationCodesTheTableValueAtOrBelow)
{
    const struct {
        uint8_t value;
        uint8_t code;
    } cases[] = {{0, 1}, {7, 1}, {8, 2}, {79, 10}, {80, 11}, {95, 11}, {96, 12}, {111, 12}, {112, 13}, {126, 13}, {127, 14}};
    for (const auto& c : cases) {
        Items items;
        items.Add(0, {0xB0, 0x01, c.value});
        auto chunk = COrvaSequenceChunk::Encode(items.list, kChipZR3);
        // Stops the test before index 2 is read from a shorter body.
        ASSERT_GE(chunk->GetBody().size(), 3u);
        // Channel 0 adds no bits to the event byte, so value 111 must give 0x2C.
        EXPECT_EQ(chunk->GetBody()[2], 0x20 | c.code) << int(c.value);
    }
}

// The number in a program event is a place in VOIC, not a program. Place 1 is the file voice and
// gives bank 124, 1 with program 1. Place 0 is the DEVO and gives bank 124, 10 with its value 17.
// Place 2 does not exist, so no bank is sent and the program is 0.
TEST(ZR3Sequence, ProgramsNameTheirVoicSubChunk)
{
    auto voice = DeviceThenFileVoice();
    // Program events on channel 2: 1, 0, then 2 (no such sub-chunk).
    const Bytes body = {0x00, 0x00, 0xB0, 0x01, 0x01, 0x00, 0xB0, 0x00, 0x01, 0x00, 0xB0, 0x02, 0x00, 0xFF, 0x00};
    EXPECT_EQ(DecodeZR3(body, voice.get()), (std::vector<Seen>{{0, {0xB2, 0x00, 0x7C}, 0},
                                                              {0, {0xB2, 0x20, 0x01}, 0},
                                                              {0, {0xC2, 0x01}, 0},
                                                              {1, {0xB2, 0x00, 0x7C}, 1},
                                                              {1, {0xB2, 0x20, 0x0A}, 1},
                                                              {1, {0xC2, 0x11}, 1},
                                                              {2, {0xC2, 0x00}, 2},
                                                              {2, {0xFF, 0x2F, 0x00}, 2}}));
}

TEST(ZR3Sequence, ClassVelocityAndRangeEventsArePassedOverWithTheirByte)
{
    // 0x31 on a drum class, 0x35 and 0x36, then a note: no bank, no range,
    // no key shift, velocity 100.
    const Bytes body = {0x00, 0x00, 0x31, 0x81, 0x00, 0x00, 0x35, 0x05, 0x00, 0x00, 0x36, 0x40, 0x00, 0x1C, 0x0A};
    EXPECT_EQ(DecodeZR3(body, nullptr), (std::vector<Seen>{{0, {0x90, 60, 100}, 10}}));
}

// The length byte decides where a message ends, whatever its contents. The same note follows each
// message, so a skip that is off by one byte would lose or change it.
TEST(ZR3Sequence, RangeMessagesOfOtherChannelsAndOtherMessagesArePassedOverWhole)
{
    const struct {
        const char* what;
        Bytes body;
        std::vector<Seen> seen;
    } cases[] = {
        // Channel 5: the bytes after it are no events.
        {"channel above 3", {0x00, 0xFF, 0xF0, 0x06, 0x43, 0x04, 0x02, 0x05, 0x0C, 0xF7, 0x00, 0x1C, 0x0A},
         {{0, {0x90, 60, 100}, 10}}},
        {"extra bytes before F7", {0x00, 0xFF, 0xF0, 0x07, 0x43, 0x04, 0x02, 0x03, 0x02, 0x1C, 0xF7, 0x00, 0x1C, 0x0A},
         {{0, {0xB3, 0x65, 0x00}, 0}, {0, {0xB3, 0x64, 0x00}, 0}, {0, {0xB3, 0x06, 0x02}, 0}, {0, {0x90, 60, 100}, 10}}},
        {"another message", {0x00, 0xFF, 0xF0, 0x05, 0x43, 0x04, 0x03, 0x01, 0xF7, 0x00, 0x1C, 0x0A},
         {{0, {0x90, 60, 100}, 10}}},
        {"a cut range message", {0x00, 0xFF, 0xF0, 0x04, 0x43, 0x04, 0x02, 0xF7, 0x00, 0x1C, 0x0A},
         {{0, {0x90, 60, 100}, 10}}},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeZR3(c.body, nullptr), c.seen) << c.what;

    // A message without its F7 runs past the end.
    COrvaSequenceChunk cut(kChipZR3);
    // Length 6 is announced, but only five bytes follow.
    cut.SetBody({0x00, 0xFF, 0xF0, 0x06, 0x43, 0x04, 0x02, 0x01, 0x0C});
    Items out;
    EXPECT_THROW(cut.Decode(out.list, nullptr, nullptr), int);
}

// The sequence is encoded the same way both times; the only difference is whether the tunlet has a
// VOIC. Without it the list stays empty, without even the end of track. With it, program 0 names
// the DEVO, so bank 124, 10 and program 17 come before the note.
TEST(ZR3Sequence, TheFileDecodesItsSequenceOnlyWithVoic)
{
    SongParts song;
    song.events.Add(0, {0xC0, 0x00});
    song.events.Note(0, 0, 60, 100, 10);
    song.events.EndOfTrack(20);
    auto withSequence = [&](std::unique_ptr<COrvaFileChunk> file, bool voic) {
        auto tunlet = std::make_unique<COrvaTunletChunk>(kChipZR3);
        if (voic) tunlet->SetVoice(DeviceThenFileVoice());
        tunlet->SetSequence(COrvaSequenceChunk::Encode(song.events.list, kChipZR3));
        file->SetTunlet(std::move(tunlet));
        CByteStream out;
        WriteSignedFile(*file, song.info, out);
        // Decoding starts from the written bytes, not from the objects built above, so the missing
        // VOIC is seen as a reader of the file would see it.
        const Bytes bytes = ImageOf(out);
        CByteStream in(bytes.data(), static_cast<int>(bytes.size()));
        COrvaFileChunk parsed(kChipZR3);
        parsed.Parse(in, nullptr);
        Items items;
        parsed.DecodeSequence(items.list, nullptr);
        return items.All();
    };
    EXPECT_TRUE(withSequence(std::make_unique<COrvaFileChunk>(kChipZR3), false).empty());
    EXPECT_EQ(withSequence(std::make_unique<COrvaFileChunk>(kChipZR3), true),
              (std::vector<Seen>{{0, {0xB0, 0x00, 0x7C}, 0},
                                 {0, {0xB0, 0x20, 0x0A}, 0},
                                 {0, {0xC0, 0x11}, 0},
                                 {0, {0x90, 60, 100}, 10},
                                 {20, {0xFF, 0x2F, 0x00}, 20}}));
}

} // namespace
