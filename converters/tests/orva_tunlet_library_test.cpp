// The built ORVA/Tunlet converter library, loaded by name from the program
// folder through the program's binding (converter type 29), as the program
// calls it: its exports, versions, results, and the golden tool SMF image
// there and back.
//
// data/golden_song.z5n: a tool SMF image as the program writes one (division
// 480, contents information, song information in UTF-8 with ES/DV/LC, a
// Tunlet text, master volume, user voices: an FM and a PCM melody voice with
// its wave and two FM drum voices; four channels of notes, controllers and
// bends, a tempo change at tick 1920 and the end at tick 3840).
#include "converters/cnv_interface.h"
#include "converters/tests/support/cnv_call_check.h"
#include "fake_app_services.h"
#include "formats/cnv_library.h"
#include "formats/orva_crc.h"
#include "formats/smf_track.h"
#include "formats/tool_smf_image.h"
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kTunletType = 29; // CnvZR5OrvaTunlet_SW
constexpr const char* kLibrary = "CnvZR5OrvaTunlet_SW";
constexpr uint8_t kFill = 0xEE;

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const Bytes& Golden()
{
    static const Bytes image = ReadFile("data/golden_song.z5n");
    return image;
}

using cnv_test::BE32;
using Result = cnv_test::CallResult;

// One conversion through CCnvLibrary.
Result Convert(int direction, const Bytes& input, uint32_t flags = 0, std::optional<uint32_t> capacity = std::nullopt)
{
    ScopedFakeServices services;
    CCnvLibrary library;
    return cnv_test::CallConverter(
        [&](CnvParam& p) { return library.Convert(&p, CNV_PARAM_SIZE, kTunletType, direction); }, input, flags,
        capacity ? *capacity : 16 * input.size() + 4096, kFill);
}

// The value of a two-letter item in the file's OPDA chunk (searched by its
// tag and a six-byte length), or an empty text.
std::string SignatureItem(const Bytes& file, const char* tag)
{
    const Bytes head = {uint8_t(tag[0]), uint8_t(tag[1]), 0x00, 0x06};
    const auto at = std::search(file.begin(), file.end(), head.begin(), head.end());
    if (file.end() - at < 10) return std::string();
    return std::string(at + 4, at + 10);
}

bool IsSignature(const std::string& text)
{
    return text.size() == 6 && text.compare(0, 4, "Qv19") == 0 && std::isxdigit(uint8_t(text[4])) &&
           std::isxdigit(uint8_t(text[5])) && !std::islower(uint8_t(text[4])) && !std::islower(uint8_t(text[5]));
}

TEST(TunletLibrary, VersionsThroughTheBinding)
{
    ScopedFakeServices services;
    CCnvLibrary library;
    EXPECT_EQ(library.GetVersion(kTunletType), 0x1941u);
    std::string text;
    library.GetVersionText(kTunletType, text);
    EXPECT_EQ(text, "1.9.4");
    std::string fileVersion;
    EXPECT_EQ(CCnvLibrary::GetFileVersionText(platform::ProgramDirectory() + "CnvZR5OrvaTunlet_SW.so", fileVersion), 1);
    EXPECT_EQ(fileVersion, "1.9.4");
}

TEST(TunletLibrary, OnlyTheEntriesAreExported)
{
    platform::DynamicLibrary library(kLibrary);
    ASSERT_TRUE(library.IsOpen());
    for (const char* name : {CNV_ENTRY_FROM, CNV_ENTRY_TO, CNV_ENTRY_VERSION, CNV_FILE_VERSION_SYMBOL})
        EXPECT_NE(library.Symbol(name), nullptr) << name;
    for (const char* name : {CNV_ENTRY_REPORT, "_ZN8orva_cnv15ConvertToTunletER8CnvParamRKNS_15COrvaChipParamsE", "_ZN8orva_cnv14CheckSignatureER11CByteStreamRKNS_15COrvaChipParamsE",
                             "_ZN8orva_cnv9CalcCrc16EmPKh"})
        EXPECT_EQ(library.Symbol(name), nullptr) << name;
}

TEST(TunletLibrary, GoldenImageThereAndBack)
{
    ASSERT_FALSE(Golden().empty());
    const Result to = Convert(CCnvLibrary::kTo, Golden());
    ASSERT_TRUE(CNV_SUCCEEDED(to.code)) << std::hex << to.code;
    EXPECT_EQ(to.flags, 0u);
    const Bytes& file = to.output;
    ASSERT_GT(file.size(), 10u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "MMMD");
    EXPECT_EQ(BE32(file, 4), file.size() - 8);
    const uint16_t stored = static_cast<uint16_t>((file[file.size() - 2] << 8) | file.back());
    EXPECT_EQ(crc16_orva(static_cast<int>(file.size() - 2), file.data()), stored);
    EXPECT_TRUE(IsSignature(SignatureItem(file, "A0"))) << SignatureItem(file, "A0");
    EXPECT_TRUE(IsSignature(SignatureItem(file, "A2"))) << SignatureItem(file, "A2");

    const Result from = Convert(CCnvLibrary::kFrom, file);
    ASSERT_TRUE(CNV_SUCCEEDED(from.code)) << std::hex << from.code;
    EXPECT_EQ(CNV_ATSIG_STATE(from.flags), 0u);
    EXPECT_EQ((from.flags & CNV_TIMEBASE_MASK) >> CNV_TIMEBASE_SHIFT, 5u);

    // The program's parser takes the image: one track, no running status,
    // ticks of one 20 ms step.
    const Bytes& image = from.output;
    CSmfTrack track;
    ASSERT_EQ(track.Parse(image.data(), static_cast<int>(image.size())), 1);
    EXPECT_EQ(track.GetDivision(), 0);
    ASSERT_GT(track.GetEventCount(), 2);
    const CSmfEvent* first = track.GetEvent(0);
    EXPECT_EQ(Bytes(first->GetData(), first->GetData() + first->GetLength()),
              (Bytes{0xFF, 0x51, 0x03, 0x00, 0x4E, 0x20}));
    bool songInfo = false;
    for (int i = 0; i < track.GetEventCount(); ++i) {
        const CSmfEvent* e = track.GetEvent(i);
        sq::toolsmf::MakerSysEx message;
        sq::toolsmf::SongInfoBytes info;
        if (!sq::toolsmf::ParseMakerSysEx(e->GetData(), e->GetLength(), message) ||
            !sq::toolsmf::DecodeSongInfo(message, info))
            continue;
        songInfo = true;
        EXPECT_EQ(info.contentsClass, 0);
        EXPECT_EQ(info.contentsType, 0xF0);
    }
    EXPECT_TRUE(songInfo);
}

TEST(TunletLibrary, ResultCodesThroughTheBinding)
{
    const Result to = Convert(CCnvLibrary::kTo, Golden());
    ASSERT_TRUE(CNV_SUCCEEDED(to.code));
    EXPECT_EQ(Convert(CCnvLibrary::kTo, Golden(), 0, to.code - 1).code, CNV_ERR_OUTPUT_OVERFLOW);
    EXPECT_EQ(Convert(CCnvLibrary::kTo, Golden(), 0, to.code).code, to.code);

    EXPECT_EQ(Convert(CCnvLibrary::kTo, Bytes(Golden().begin(), Golden().begin() + 30)).code, CNV_ERR_FAILED);
    // One note of 19 ticks at division 480: the song lasts one step.
    const Bytes oneStep = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 12,
                           0x00, 0x90, 60, 100, 0x13, 0x90, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(Convert(CCnvLibrary::kTo, oneStep).code, CNV_ERR_TOO_SHORT);

    const Result notOrva = Convert(CCnvLibrary::kFrom, Golden(), 0xFFFFFFFFu);
    EXPECT_EQ(notOrva.code, CNV_ERR_ILLEGAL_FORMAT);
    EXPECT_EQ(notOrva.flags, 0xFF8Du);
    const Result back = Convert(CCnvLibrary::kFrom, to.output);
    ASSERT_TRUE(CNV_SUCCEEDED(back.code));
    EXPECT_EQ(Convert(CCnvLibrary::kFrom, to.output, 0, back.code - 1).code, CNV_ERR_OUTPUT_OVERFLOW);
}

TEST(TunletLibrary, CallsFromSeveralThreadsGiveTheSameFiles)
{
    platform::DynamicLibrary library(kLibrary);
    ASSERT_TRUE(library.IsOpen());
    const auto cnvTo = library.Function<CnvEntryFn>(CNV_ENTRY_TO);
    ASSERT_NE(cnvTo, nullptr);
    auto convert = [&]() {
        Bytes in = Golden();
        Bytes out(16 * in.size() + 4096);
        CnvParam p{};
        p.input = in.data();
        p.inputLength = static_cast<uint32_t>(in.size());
        p.output = out.data();
        p.outputSize = static_cast<uint32_t>(out.size());
        const uint32_t code = cnvTo(&p, CNV_PARAM_SIZE);
        return CNV_SUCCEEDED(code) ? Bytes(out.begin(), out.begin() + code) : Bytes();
    };
    const Bytes expected = convert();
    ASSERT_FALSE(expected.empty());
    std::vector<Bytes> results(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            for (int k = 0; k < 3 && results[i].size() != 1; ++k) {
                const Bytes file = convert();
                results[i] = file == expected ? file : Bytes{0};
            }
        });
    for (std::thread& t : threads) t.join();
    for (const Bytes& r : results) EXPECT_EQ(r, expected);
}

} // namespace
