// The program changes whose voice a Tunlet file plays otherwise than the
// image selects, as the conversion reports them for the program to name
// (GetZRxVoiceChanges), in the ZR-3 and the ZR-5 conversion: a melody bank
// LSB above 10 plays as LSB 0, the melody bank's LSB 10 as LSB 1, a drum
// set's LSB as 0 and a drum set above 9 as set 2; banks 122 and 123 are 124
// and 125, which is not named. (What the files play is judged by the
// program's tests, with a reader of their own.)
#include "converters/cnv_interface.h"
#include "converters/orva_tunlet/library/orva_tunlet_convert.h"
#include "converters/orva_tunlet/orva_chip.h"
#include "library_test_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using namespace orva_cnv;
using song_test::Cat;
using song_test::Image;

namespace {

using Bytes = song_test::Bytes;

Bytes Event(uint32_t delta, const Bytes& bytes)
{
    return Cat({song_test::Vlq(delta), bytes});
}

Bytes Note(uint32_t delta, int channel, int key)
{
    const uint8_t status = static_cast<uint8_t>(0x90 | channel);
    return Cat({Event(delta, {status, static_cast<uint8_t>(key), 100}), Event(100, {status, static_cast<uint8_t>(key), 0})});
}

// Channel 1: bank 124, LSB 12, program 5, a note; at tick 580 LSB 11 and
// program 5, a note. Channel 2: drum set 11 of bank 125, LSB 3, a drum
// note. Channel 3: bank 122 (124), LSB 10, program 7, a note. Channel 4:
// drum set 3 of bank 123 (125), a drum note, which the file plays as the
// song selects it. (Four voices, as many as a ZR-3 file holds.)
const Bytes kSong = Image({Cat({
    Event(0, {0xB0, 0x00, 124}),
    Event(0, {0xB0, 0x20, 12}),
    Event(0, {0xC0, 5}),
    Event(0, {0xB1, 0x00, 125}),
    Event(0, {0xB1, 0x20, 3}),
    Event(0, {0xC1, 11}),
    Event(0, {0xB2, 0x00, 122}),
    Event(0, {0xB2, 0x20, 10}),
    Event(0, {0xC2, 7}),
    Event(0, {0xB3, 0x00, 123}),
    Event(0, {0xC3, 3}),
    Note(0, 0, 60),
    Note(0, 1, 38),
    Note(0, 2, 64),
    Note(0, 3, 40),
    Event(180, {0xB0, 0x20, 11}),
    Event(0, {0xC0, 5}),
    Note(0, 0, 62),
    Event(480, {0xFF, 0x2F, 0x00}),
})});

uint32_t ConvertTo(const Bytes& image, const COrvaChipParams& chip, Bytes& file)
{
    Bytes in = image;
    file.assign(16 * image.size() + 4096, 0);
    CnvParam p{};
    p.input = in.data();
    p.inputLength = static_cast<uint32_t>(in.size());
    p.output = file.data();
    p.outputSize = static_cast<uint32_t>(file.size());
    const uint32_t code = ConvertToTunlet(p, chip);
    file.resize(CNV_SUCCEEDED(code) ? code : 0);
    return code;
}

using Change = std::tuple<uint32_t, int, int, int, int, int, int, int>;

std::vector<Change> Report()
{
    std::vector<CnvVoiceChange> records(TunletVoiceChanges(nullptr, 0));
    EXPECT_EQ(TunletVoiceChanges(records.data(), static_cast<uint32_t>(records.size())), records.size());
    std::vector<Change> out;
    for (const CnvVoiceChange& c : records)
        out.emplace_back(c.tick, c.channel, c.songMsb, c.songLsb, c.songProgram, c.msb, c.lsb, c.program);
    return out;
}

} // namespace

TEST(TunletVoiceChangeReport, EveryProgramChangeWhoseVoiceTheFileChangesIsReportedWithWhatPlays)
{
    const std::vector<Change> expected = {
        {0, 0, 124, 12, 5, 124, 0, 5},
        {0, 1, 125, 3, 11, 125, 0, 2},
        {0, 2, 124, 10, 7, 124, 1, 7},
        {580, 0, 124, 11, 5, 124, 0, 5},
    };
    for (const COrvaChipParams* chip : {&kChipZR3, &kChipZR5}) {
        SCOPED_TRACE(chip->generation);
        Bytes file;
        ASSERT_TRUE(CNV_SUCCEEDED(ConvertTo(kSong, *chip, file)));
        EXPECT_EQ(Report(), expected);

        // Any other call leaves no report: a read back.
        Bytes back(64 * file.size() + 4096, 0);
        CnvParam p{};
        p.input = file.data();
        p.inputLength = static_cast<uint32_t>(file.size());
        p.output = back.data();
        p.outputSize = static_cast<uint32_t>(back.size());
        ASSERT_TRUE(CNV_SUCCEEDED(ConvertFromTunlet(p, *chip)));
        EXPECT_TRUE(Report().empty());

        // A conversion that fails leaves none either.
        ASSERT_TRUE(CNV_SUCCEEDED(ConvertTo(kSong, *chip, file)));
        ASSERT_FALSE(Report().empty());
        Bytes cut(kSong.begin(), kSong.begin() + 10);
        EXPECT_FALSE(CNV_SUCCEEDED(ConvertTo(cut, *chip, file)));
        EXPECT_TRUE(Report().empty());
    }
}
