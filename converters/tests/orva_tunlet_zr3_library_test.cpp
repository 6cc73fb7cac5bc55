// The built ZR-3 ORVA/Tunlet converter library, loaded by name through the
// program's binding (converter type 20), alone and side by side with the
// ZR-5 library (type 29) in one process.
#include "converters/cnv_interface.h"
#include "converters/tests/support/cnv_call_check.h"
#include "fake_app_services.h"
#include "formats/cnv_library.h"
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The numbers select a converter through CCnvLibrary, while the names open the same libraries
// directly, past the binding.
constexpr int kZR3Type = 20;
constexpr int kZR5Type = 29;
constexpr const char* kZR3Library = "CnvZR3OrvaTunlet_SW";
constexpr const char* kZR5Library = "CnvZR5OrvaTunlet_SW";

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A one-track tool SMF image of division 480 around the events (each with
// its delta time), ended after 480 ticks.
Bytes Image(const Bytes& events)
{
    // 83 60 is the delta 480 (3 * 128 + 96). The end-of-track event belongs to the track, so it
    // has to be added before the size is taken.
    const Bytes track = Cat({events, {0x83, 0x60, 0xFF, 0x2F, 0x00}});
    Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(track.size() >> shift));
    return Cat({b, track});
}

// A note of 240 ticks.
Bytes Note(int channel, int key)
{
    const uint8_t status = static_cast<uint8_t>(0x90 | channel);
    // 81 70 is the delta 240 (1 * 128 + 112). The second message repeats the note-on with velocity
    // 0, which ends the note.
    return {0x00, status, static_cast<uint8_t>(key), 100, 0x81, 0x70, status, static_cast<uint8_t>(key), 0};
}

// A ZR-3 voice definition of a four-operator FM voice: 31 bytes packed
// 8-to-7 (all below 0x80, so each group's top-bit byte is 0).
Bytes FmVoiceDefinition(uint8_t msb, uint8_t lsb, uint8_t program)
{
    Bytes data(31);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0x10 + i);
    data[0] = 0;
    data[2] = 0x04;
    Bytes packed;
    // Each group of up to seven bytes gets one byte in front for the top bits, so 31 bytes make
    // five groups and 36 packed bytes.
    for (std::size_t i = 0; i < data.size(); i += 7) {
        packed.push_back(0);
        for (std::size_t k = i; k < std::min(i + 7, data.size()); ++k) packed.push_back(data[k]);
    }
    Bytes body = Cat({{0x43, 0x79, 0x06, 0x7F, 0x01, msb, lsb, program, 0x00, 0x00}, packed, {0xF7}});
    // A single length byte works only below 128; here the body has 10 + 36 + 1 = 47 bytes. Longer
    // voice data would need a longer length field.
    return Cat({{0x00, 0xF0, static_cast<uint8_t>(body.size())}, body});
}

// Carries a second system-exclusive message besides the voice definition, whose value 20 is also
// the program channel 1 selects. Channel 0 picks the defined voice through bank 7C/1 and program
// 3. The static image is built once and outlives its callers, so they may keep references to it.
const Bytes& DeclaredSong()
{
    static const Bytes image = Image(Cat({
        FmVoiceDefinition(0x7C, 1, 3),
        {0x00, 0xF0, 0x0E, 0x43, 0x79, 0x06, 0x7F, 0x20, 0x7C, 1, 3, 0, 0, 0, 20, 0, 0xF7},
        {0x00, 0xB0, 0x00, 0x7C, 0x00, 0xB0, 0x20, 0x01, 0x00, 0xC0, 0x03},
        Note(0, 60),
        {0x00, 0xC1, 20},
        Note(1, 64),
    }));
    return image;
}

// Has the voice definition but not the second message of DeclaredSong, so the voices have to come
// from what the channels select. Channel 0 uses program 16, channel 1 the defined voice and
// channel 2 a program in bank 7D; the expected VOIC entries follow that order.
const Bytes& CollectedSong()
{
    static const Bytes image = Image(Cat({
        FmVoiceDefinition(0x7C, 1, 3),
        {0x00, 0xC0, 0x10},
        Note(0, 60),
        {0x00, 0xB1, 0x00, 0x7C, 0x00, 0xB1, 0x20, 0x01, 0x00, 0xC1, 0x03},
        Note(1, 64),
        {0x00, 0xB2, 0x00, 0x7D, 0x00, 0xC2, 0x02},
        Note(2, 40),
    }));
    return image;
}

using cnv_test::BE32;
using Result = cnv_test::CallResult;

// Takes the binding from the caller so that several conversions can run through one loaded
// library. The flags start at 0, and the room of 16 times the input plus 4096 bytes leaves
// overflow out of these tests.
Result Convert(CCnvLibrary& library, int type, int direction, const Bytes& input)
{
    return cnv_test::CallConverter([&](CnvParam& p) { return library.Convert(&p, CNV_PARAM_SIZE, type, direction); },
                                   input, 0, 16 * input.size() + 4096);
}

// Searches the raw bytes for the first match and does not walk the chunks. Callers must check for
// npos before they add to the offset.
std::size_t Find(const Bytes& b, const char* text)
{
    const auto at = std::search(b.begin(), b.end(), text, text + std::strlen(text));
    return at == b.end() ? std::string::npos : static_cast<std::size_t>(at - b.begin());
}

uint8_t FormatByte(const Bytes& file)
{
    const std::size_t at = Find(file, "MMMG");
    // The byte after the four-letter tag and its four-byte size is the first of the chunk's body.
    // 0xEE stands for a missing chunk and equals neither 1 nor 2, the values the tests expect.
    return at != std::string::npos && at + 8 < file.size() ? file[at + 8] : 0xEE;
}

// The sub-chunks of the file's VOIC: "DEVO n", or "EXVO" with the byte count
// of its voice data after FF F0 L 43 04 01.
std::vector<std::string> VoicOf(const Bytes& file)
{
    std::vector<std::string> out;
    const std::size_t at = Find(file, "VOIC");
    if (at == std::string::npos || at + 8 > file.size()) return out;
    // The end is cut to the file size, so a VOIC size that is too large cannot lead the loop
    // outside the buffer.
    const std::size_t end = std::min<std::size_t>(file.size(), at + 8 + BE32(file, at + 4));
    std::size_t pos = at + 8;
    while (pos + 8 <= end) {
        const std::string id(file.begin() + pos, file.begin() + pos + 4);
        const uint32_t size = BE32(file, pos + 4);
        // The loop condition guarantees pos + 8 <= end, so the subtraction cannot wrap. A
        // sub-chunk reaching past the end stops the walk and is left out.
        if (size > end - pos - 8) break;
        const Bytes body(file.begin() + pos + 8, file.begin() + pos + 8 + size);
        if (id == "DEVO" && size == 1) {
            out.push_back("DEVO " + std::to_string(body[0]));
        } else if (id == "EXVO" && size > 7 && body[0] == 0xFF && body[1] == 0xF0 && body[3] == 0x43 &&
                   body[4] == 0x04 && body[5] == 0x01 && body[2] + 2u == size - 1) {
            // L counts all bytes after itself. For a sub-chunk of 37 bytes L is 34, and taking off
            // the six leading bytes and one closing byte leaves the 30 that the tests expect.
            out.push_back("EXVO " + std::to_string(size - 7));
        } else {
            // Unknown or oddly built sub-chunks still get an entry, so they make the comparison
            // fail visibly instead of vanishing.
            out.push_back(id + " ?");
        }
        pos += 8 + size;
    }
    return out;
}

TEST(TunletZR3Library, VersionsAndEntries)
{
    ScopedFakeServices services;
    CCnvLibrary library;
    EXPECT_EQ(library.GetVersion(kZR3Type), 0x3221u);
    std::string text;
    library.GetVersionText(kZR3Type, text);
    // The text shows the first three hexadecimal digits of 0x3221; the last digit appears only in
    // the number.
    EXPECT_EQ(text, "3.2.2");
    std::string fileVersion;
    EXPECT_EQ(CCnvLibrary::GetFileVersionText(platform::ProgramDirectory() + "CnvZR3OrvaTunlet_SW.so", fileVersion), 1);
    EXPECT_EQ(fileVersion, "3.2.2");

    platform::DynamicLibrary handle(kZR3Library);
    ASSERT_TRUE(handle.IsOpen());
    for (const char* name : {CNV_ENTRY_FROM, CNV_ENTRY_TO, CNV_ENTRY_VERSION, CNV_FILE_VERSION_SYMBOL})
        EXPECT_NE(handle.Symbol(name), nullptr) << name;
    // No report entry, and nothing of the library's insides.
    EXPECT_EQ(handle.Symbol(CNV_ENTRY_REPORT), nullptr);
    EXPECT_EQ(handle.Symbol("_ZN8orva_cnv9CalcCrc16EmPKh"), nullptr);
}

TEST(TunletZR3Library, DeclaredAndCollectedVoices)
{
    ScopedFakeServices services;
    CCnvLibrary library;
    const struct {
        const char* what;
        // A reference is enough here because both songs are function-local statics.
        const Bytes& image;
        std::vector<std::string> voic;
    } songs[] = {
        {"declared", DeclaredSong(), {"EXVO 30", "DEVO 20"}},
        {"collected", CollectedSong(), {"DEVO 16", "EXVO 30", "DEVO 115"}},
    };
    for (const auto& song : songs) {
        const Result to = Convert(library, kZR3Type, CCnvLibrary::kTo, song.image);
        ASSERT_TRUE(CNV_SUCCEEDED(to.code)) << song.what << std::hex << " " << to.code;
        EXPECT_EQ(FormatByte(to.output), 1) << song.what;
        EXPECT_EQ(VoicOf(to.output), song.voic) << song.what;
        const std::size_t a0 = Find(to.output, "A0");
        ASSERT_NE(a0, std::string::npos);
        // The item's text starts four bytes after the tag's first letter, behind two bytes of
        // length. Only its first four characters are compared.
        EXPECT_EQ(std::string(to.output.begin() + a0 + 4, to.output.begin() + a0 + 8), "Q932") << song.what;

        const Result back = Convert(library, kZR3Type, CCnvLibrary::kFrom, to.output);
        ASSERT_TRUE(CNV_SUCCEEDED(back.code)) << song.what << std::hex << " " << back.code;
        EXPECT_EQ(CNV_ATSIG_STATE(back.flags), 0u) << song.what;
        // Offset 0 is required: the image must begin with the header, not merely contain one.
        EXPECT_EQ(Find(back.output, "MThd"), 0u);
    }
}

TEST(TunletZR3Library, BothLibrariesSideBySide)
{
    ScopedFakeServices services;
    // Each binding holds the library it loaded last: both stay loaded.
    CCnvLibrary zr3;
    CCnvLibrary zr5;
    // The same song goes through both libraries, so differences in format byte and voice chunks
    // come from the converters and not from the input.
    const Result zr3File = Convert(zr3, kZR3Type, CCnvLibrary::kTo, CollectedSong());
    const Result zr5File = Convert(zr5, kZR5Type, CCnvLibrary::kTo, CollectedSong());
    ASSERT_TRUE(CNV_SUCCEEDED(zr3File.code)) << std::hex << zr3File.code;
    ASSERT_TRUE(CNV_SUCCEEDED(zr5File.code)) << std::hex << zr5File.code;
    EXPECT_EQ(FormatByte(zr3File.output), 1);
    EXPECT_EQ(FormatByte(zr5File.output), 2);
    EXPECT_NE(Find(zr3File.output, "DEVO"), std::string::npos);
    EXPECT_EQ(Find(zr5File.output, "DEVO"), std::string::npos);

    // Each refuses the other's file, each takes its own.
    EXPECT_EQ(Convert(zr3, kZR3Type, CCnvLibrary::kFrom, zr5File.output).code, CNV_ERR_FAILED);
    EXPECT_EQ(Convert(zr5, kZR5Type, CCnvLibrary::kFrom, zr3File.output).code, CNV_ERR_FAILED);
    EXPECT_TRUE(CNV_SUCCEEDED(Convert(zr3, kZR3Type, CCnvLibrary::kFrom, zr3File.output).code));
    EXPECT_TRUE(CNV_SUCCEEDED(Convert(zr5, kZR5Type, CCnvLibrary::kFrom, zr5File.output).code));

    // Loaded together, each entry is its own library's and none is global.
    platform::DynamicLibrary a(kZR3Library);
    platform::DynamicLibrary b(kZR5Library);
    ASSERT_TRUE(a.IsOpen() && b.IsOpen());
    // Both lookups use the same name, so different version numbers show that each handle resolves
    // to its own library.
    const auto versionA = a.Function<CnvVersionFn>(CNV_ENTRY_VERSION);
    const auto versionB = b.Function<CnvVersionFn>(CNV_ENTRY_VERSION);
    ASSERT_TRUE(versionA && versionB);
    EXPECT_EQ(versionA(), 0x3221u);
    EXPECT_EQ(versionB(), 0x1941u);
    for (const char* name : {CNV_ENTRY_FROM, CNV_ENTRY_TO, CNV_ENTRY_VERSION}) {
        Dl_info infoA{};
        Dl_info infoB{};
        // dladdr gives the file that holds an address and returns 0 when it finds none. The
        // assertion has to come first, because dli_fname would still be null and must not reach
        // std::string.
        ASSERT_NE(dladdr(a.Symbol(name), &infoA), 0) << name;
        ASSERT_NE(dladdr(b.Symbol(name), &infoB), 0) << name;
        EXPECT_NE(std::string(infoA.dli_fname).find(kZR3Library), std::string::npos) << name;
        EXPECT_NE(std::string(infoB.dli_fname).find(kZR5Library), std::string::npos) << name;
        // RTLD_DEFAULT searches the global scope. A hit would mean that an entry had become
        // visible to the whole process, where equal names from the two libraries could be mixed
        // up.
        EXPECT_EQ(dlsym(RTLD_DEFAULT, name), nullptr) << name;
    }

    // Interleaved calls keep giving each library's own files.
    EXPECT_EQ(Convert(zr5, kZR5Type, CCnvLibrary::kTo, CollectedSong()).output, zr5File.output);
    EXPECT_EQ(Convert(zr3, kZR3Type, CCnvLibrary::kTo, CollectedSong()).output, zr3File.output);
}

} // namespace
