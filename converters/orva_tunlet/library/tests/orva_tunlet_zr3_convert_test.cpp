// Both conversions with the ZR-3 chip in process: songs with declared and
// collected voices to ".tnf" and back, and the files of the other build.
#include "converters/cnv_interface.h"
#include "converters/orva_tunlet/library/orva_tunlet_convert.h"
#include "converters/orva_tunlet/orva_chip.h"
#include "converters/orva_tunlet/orva_file_chunk.h"
#include "library_test_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace orva_cnv;
using namespace library_test;
using song_test::Cat;
using song_test::Contains;
using song_test::Image;
using song_test::Maker;
using song_test::Pack;
using song_test::Text;

namespace {

struct Result {
    uint32_t code = 0;
    uint32_t flags = 0;
    Bytes output;
};

constexpr uint8_t kFill = 0xEE;

Result Convert(bool to, const Bytes& input, const COrvaChipParams& chip, uint32_t capacity = 0)
{
    Bytes in = input;
    // A capacity of 0 means none given and selects the roomy default. Filling with kFill lets a
    // failed call be checked for stray writes.
    Bytes out(capacity ? capacity : 16 * input.size() + 4096, kFill);
    CnvParam p{};
    p.input = in.data();
    p.inputLength = static_cast<uint32_t>(in.size());
    p.output = out.data();
    p.outputSize = static_cast<uint32_t>(out.size());
    Result r;
    r.code = to ? ConvertToTunlet(p, chip) : ConvertFromTunlet(p, chip);
    r.flags = p.flags;
    // A success code doubles as the number of bytes written. After a failure, `outputSize` has to
    // be unchanged and the whole buffer still 0xEE, so that even a partial write is caught.
    if (CNV_SUCCEEDED(r.code)) {
        r.output.assign(out.begin(), out.begin() + r.code);
    } else {
        EXPECT_EQ(p.outputSize, out.size());
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == kFill; }));
    }
    return r;
}

Bytes Event(uint32_t delta, const Bytes& bytes)
{
    return Cat({song_test::Vlq(delta), bytes});
}

// The release is a note-on with velocity 0, `length` ticks after the start, so notes built in a
// row with delta 0 follow one another without overlap.
Bytes NoteOnOff(uint32_t delta, int channel, int key, uint32_t length)
{
    const uint8_t status = static_cast<uint8_t>(0x90 | channel);
    return Cat({Event(delta, {status, static_cast<uint8_t>(key), 100}), Event(length, {status, static_cast<uint8_t>(key), 0})});
}

// A four-operator FM block and its ZR-3 voice definition.
Bytes FmBlock()
{
    // The bytes count up from 0x10, so a shifted byte shows; the last, at index 30, is 0x2E. Byte
    // 2 selects algorithm 4 and with it four operators.
    Bytes block(31);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(0x10 + i);
    block[0] = 0;
    block[2] = 0x04;
    return block;
}

Bytes VoiceDefinition(uint8_t msb, uint8_t lsb, uint8_t program)
{
    return Maker(0x06, 0x7F, 0x01, {msb, lsb, program, 0x00, 0x00}, FmBlock());
}

// The VOIC sub-chunks of a file: "DEVO n" or "EXVO <voice byte count>".
std::vector<std::string> VoicOf(const Bytes& file, const COrvaChipParams& chip)
{
    CByteStream in(file.data(), static_cast<int>(file.size()));
    COrvaFileChunk parsed(chip);
    parsed.Parse(in, nullptr);
    std::vector<std::string> out;
    // A file without a voice chunk gives an empty list. Otherwise the file's order is kept, as the
    // tests check it, and sub-chunks of another type are left out.
    if (!parsed.GetTunlet() || !parsed.GetTunlet()->GetVoice()) return out;
    for (const auto& sub : parsed.GetTunlet()->GetVoice()->GetSubChunks()) {
        if (const auto* devo = dynamic_cast<const COrvaDeviceVoiceChunk*>(sub.get()))
            out.push_back("DEVO " + std::to_string(devo->m_value));
        else if (const auto* ex = dynamic_cast<const COrvaExVoiceChunk*>(sub.get()))
            out.push_back("EXVO " + std::to_string(ex->GetData().size()));
    }
    return out;
}

uint8_t FormatByte(const Bytes& file)
{
    const auto at = std::search(file.begin(), file.end(), std::begin("MMMG"), std::begin("MMMG") + 4);
    // Skips the 4 identifier and 4 size bytes. 0xEE stands for no MMMG or one without payload, and
    // matches neither 1 nor 2, the values of the two builds.
    return file.end() - at > 8 ? at[8] : 0xEE;
}

// Takes seven bits from a byte, most significant first, while the top bit says that more follow:
// 83 60 gives 3 * 128 + 96 = 480. `at` is left behind the last byte read.
uint32_t ReadQuantity(const Bytes& b, std::size_t& at)
{
    uint32_t value = 0;
    while (at < b.size()) {
        const uint8_t byte = b[at++];
        value = (value << 7) | (byte & 0x7F);
        if (!(byte & 0x80)) break;
    }
    return value;
}

// The program changes and bank selects of an image as written (the images
// of CnvFrom have one track and no running status).
std::vector<Bytes> VoiceEvents(const Bytes& image)
{
    std::vector<Bytes> out;
    // Starts behind the 14-byte MThd chunk and the 8-byte track header, at the first delta time.
    std::size_t at = 22;
    while (at < image.size()) {
        ReadQuantity(image, at);
        if (at >= image.size()) break;
        const uint8_t status = image[at];
        if (status == 0xFF) {
            at += 2;
            // ReadQuantity first moves `at` past the length bytes, and the addition then skips the
            // payload.
            at += ReadQuantity(image, at);
        } else if (status == 0xF0) {
            ++at;
            at += ReadQuantity(image, at);
        } else {
            // Program change and channel pressure have one data byte, the other channel messages
            // two. This relies on a status byte in front of each event.
            const std::size_t size = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
            if (at + size > image.size()) break;
            const Bytes event(image.begin() + at, image.begin() + at + size);
            at += size;
            const uint8_t kind = status & 0xF0;
            if (kind == 0xC0 || (kind == 0xB0 && (event[1] == 0 || event[1] == 32))) out.push_back(event);
        }
    }
    return out;
}

// After the voice definition, the exclusive message lists three groups of four bytes that match
// the voices the channels use: program 5, bank 7C/1 program 3, and bank 7D program 2 with key 40.
// Its length 0x12 counts the 18 bytes after it, F7 included.
const Bytes kDeclaredSong = Image({Cat({
    Event(0, VoiceDefinition(0x7C, 1, 3)),
    Event(0, {0xF0, 0x12, 0x43, 0x79, 0x06, 0x7F, 0x20, 0, 0, 5, 0, 0x7C, 1, 3, 0, 0x7D, 0, 2, 40, 0xF7}),
    Event(0, {0xC0, 0x05}),
    NoteOnOff(0, 0, 60, 240),
    Event(0, {0xB1, 0x00, 0x7C}),
    Event(0, {0xB1, 0x20, 0x01}),
    Event(0, {0xC1, 0x03}),
    NoteOnOff(0, 1, 64, 240),
    Event(0, {0xB2, 0x00, 0x7D}),
    Event(0, {0xC2, 0x02}),
    NoteOnOff(0, 2, 40, 240),
    Event(480, {0xFF, 0x2F, 0x00}),
})});

// There is no list of voices here, so the conversion has to gather them from the channels, in the
// order channels 0, 1 and 3 first use them.
const Bytes kCollectedSong = Image({Cat({
    Event(0, VoiceDefinition(0x7C, 1, 3)),
    Event(0, {0xB0, 0x00, 0x7C}),
    Event(0, {0xB0, 0x20, 0x01}),
    Event(0, {0xC0, 0x03}),
    NoteOnOff(0, 0, 60, 240),
    Event(0, {0xC1, 0x10}),
    NoteOnOff(0, 1, 64, 240),
    Event(0, {0xB3, 0x00, 0x7D}),
    Event(0, {0xC3, 0x02}),
    NoteOnOff(0, 3, 40, 240),
    Event(480, {0xFF, 0x2F, 0x00}),
})});

TEST(ZR3Convert, DeclaredVoicesThereAndBack)
{
    const Result to = Convert(true, kDeclaredSong, kChipZR3);
    ASSERT_TRUE(CNV_SUCCEEDED(to.code)) << std::hex << to.code;
    EXPECT_EQ(FormatByte(to.output), 1);
    EXPECT_EQ(VoicOf(to.output, kChipZR3), (std::vector<std::string>{"DEVO 5", "EXVO 30", "DEVO 115"}));
    EXPECT_TRUE(Contains(to.output, Cat({Text("A0"), {0x00, 0x06}, Text("Q932")})));

    const Result from = Convert(false, to.output, kChipZR3);
    ASSERT_TRUE(CNV_SUCCEEDED(from.code)) << std::hex << from.code;
    EXPECT_EQ(CNV_ATSIG_STATE(from.flags), 0u);
    EXPECT_EQ(from.flags & CNV_TIMEBASE_MASK, 0x50u);
    // A voice carried in the file returns in bank 7C/01 with its position in VOIC as the program:
    // the EXVO stands at position 1, counted from 0, so the song's program 3 becomes 1. Device
    // voices return in bank 7C/0A with the DEVO number as the program, 5 and 0x73 = 115.
    EXPECT_EQ(VoiceEvents(from.output), (std::vector<Bytes>{{0xB0, 0x00, 0x7C},
                                                           {0xB0, 0x20, 0x0A},
                                                           {0xC0, 0x05},
                                                           {0xB1, 0x00, 0x7C},
                                                           {0xB1, 0x20, 0x01},
                                                           {0xC1, 0x01},
                                                           {0xB2, 0x00, 0x7C},
                                                           {0xB2, 0x20, 0x0A},
                                                           {0xC2, 0x73}}));
    // The file's voice comes back as the voice of bank 124/1, program 1.
    EXPECT_TRUE(Contains(from.output, {0x43, 0x79, 0x06, 0x7F, 0x01, 0x7C, 0x01, 0x01, 0x00, 0x00}));
    CCnvSong back(kChipZR3);
    ASSERT_EQ(song_test::ReadImage(back, from.output), 1);
    const CVoiceItem* voice = back.m_setupData.GetVoice(0);
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->GetProgram(), 1u);
    EXPECT_EQ(voice->GetKind(), 0u);
    EXPECT_EQ(voice->GetOperatorCount(), 4);
    EXPECT_EQ(voice->GetFmParams()[30], FmBlock()[30]);
    // Notes come back at one velocity; the drum note at the device drum pitch.
    std::vector<Bytes> notes;
    for (const auto& v : song_test::Items(back.mMidiList))
        if ((v.bytes[0] & 0xF0) == 0x90) notes.push_back(v.bytes);
    // The drum note went in with key 40 on channel 2 and comes back as key 60.
    EXPECT_EQ(notes, (std::vector<Bytes>{{0x90, 60, 100}, {0x91, 64, 100}, {0x92, 60, 100}}));
}

TEST(ZR3Convert, CollectedVoices)
{
    const Result to = Convert(true, kCollectedSong, kChipZR3);
    ASSERT_TRUE(CNV_SUCCEEDED(to.code)) << std::hex << to.code;
    EXPECT_EQ(FormatByte(to.output), 1);
    EXPECT_EQ(VoicOf(to.output, kChipZR3), (std::vector<std::string>{"EXVO 30", "DEVO 16", "DEVO 115"}));
    const Result from = Convert(false, to.output, kChipZR3);
    ASSERT_TRUE(CNV_SUCCEEDED(from.code)) << std::hex << from.code;
    // Here the EXVO stands first in VOIC, so channel 0 gets program 0 in place of 3. DEVO 16
    // returns as program 0x10 and DEVO 115 as 0x73.
    EXPECT_EQ(VoiceEvents(from.output), (std::vector<Bytes>{{0xB0, 0x00, 0x7C},
                                                           {0xB0, 0x20, 0x01},
                                                           {0xC0, 0x00},
                                                           {0xB1, 0x00, 0x7C},
                                                           {0xB1, 0x20, 0x0A},
                                                           {0xC1, 0x10},
                                                           {0xB3, 0x00, 0x7C},
                                                           {0xB3, 0x20, 0x0A},
                                                           {0xC3, 0x73}}));
}

TEST(ZR3Convert, EachBuildRefusesTheOthersFile)
{
    // The same song goes through both builds, so the chip is the one thing that differs between
    // the two files.
    const Result zr3 = Convert(true, kCollectedSong, kChipZR3);
    const Result zr5 = Convert(true, kCollectedSong, kChipZR5);
    ASSERT_TRUE(CNV_SUCCEEDED(zr3.code) && CNV_SUCCEEDED(zr5.code));
    EXPECT_EQ(FormatByte(zr5.output), 2);
    EXPECT_EQ(Convert(false, zr5.output, kChipZR3).code, CNV_ERR_FAILED);
    EXPECT_EQ(Convert(false, zr3.output, kChipZR5).code, CNV_ERR_FAILED);
}

TEST(ZR3Convert, ResultCodes)
{
    const Result to = Convert(true, kCollectedSong, kChipZR3);
    ASSERT_TRUE(CNV_SUCCEEDED(to.code));
    // The success code is the exact file size, so one byte less has to overflow and that size has
    // to be enough.
    EXPECT_EQ(Convert(true, kCollectedSong, kChipZR3, to.code - 1).code, CNV_ERR_OUTPUT_OVERFLOW);
    EXPECT_EQ(Convert(true, kCollectedSong, kChipZR3, to.code).code, to.code);
    // One note of 19 ticks at division 480: the song lasts one step.
    const Bytes oneStep = Image({Cat({NoteOnOff(0, 0, 60, 19), Event(0, {0xFF, 0x2F, 0x00})})});
    EXPECT_EQ(Convert(true, oneStep, kChipZR3).code, CNV_ERR_TOO_SHORT);
    // The song image begins with MThd, not MMMD, so the way back refuses it as a format.
    EXPECT_EQ(Convert(false, kCollectedSong, kChipZR3).code, CNV_ERR_ILLEGAL_FORMAT);
}

} // namespace
