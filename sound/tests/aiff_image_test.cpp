/*
 * Builds small AIFF images in memory, runs them through CAiffImage and compares the output bytes,
 * loop points, playback rate and result codes with values worked out apart from it. The Reader
 * helper owns an input image, an output buffer and a loop record, and attaches them to the object
 * under test. Images come from chunk builders, so a test can forge one size or count and leave the
 * rest intact. Several tests feed a written image to a second Reader, checking the writing and
 * reading halves against each other. Expected ADPCM comes from the codec run over the whole wave
 * at once.
 */
#include "sound/adpcm.h"
#include "sound/aiff_image.h"

#include "support/aiff_test_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <limits>
#include <string>
#include <vector>

using namespace aiff_test;

namespace {

struct Marker {
    uint16_t id;
    uint32_t position;
    std::string name;
};

// Builds the body of a MARK chunk. A claimedCount of 0 or more replaces the true number of markers
// in the count field, so a test can announce more markers than follow.
Bytes MarkBody(const std::vector<Marker>& markers, int claimedCount = -1)
{
    Bytes b;
    PutU16(b, static_cast<uint32_t>(claimedCount >= 0 ? claimedCount : static_cast<int>(markers.size())));
    for (const Marker& m : markers) {
        PutU16(b, m.id);
        PutU32(b, m.position);
        b.push_back(static_cast<uint8_t>(m.name.size()));
        b.insert(b.end(), m.name.begin(), m.name.end());
        // For example, "big loop" takes 1 + 8 bytes and needs a pad byte, while a 17-letter name
        // takes 18 and needs none.
        if (m.name.size() % 2 == 0)
            b.push_back(0);  // count byte and text take an even number of bytes
    }
    return b;
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes InstBody(uint8_t baseNote)
{
    // The length matters as well as the note: the parser turns down an INST chunk of 18 bytes.
    Bytes b(20, 0);
    b[0] = baseNote;
    b[1] = 0x55;  // the bytes after the note are skipped
    return b;
}

// Builds a mono 16-bit image with a true frame count. The extra chunks go between COMM and SSND,
// so the parser meets them before the sound.
Bytes Mono16(const std::vector<int16_t>& samples, double rate = 8000, const std::vector<Bytes>& extra = {})
{
    std::vector<Bytes> chunks = {Chunk("COMM", Comm(1, static_cast<uint32_t>(samples.size()), 16, Extended(rate)))};
    chunks.insert(chunks.end(), extra.begin(), extra.end());
    chunks.push_back(Chunk("SSND", Ssnd(Samples16(samples))));
    return Form(chunks);
}

// An attached image with its own output buffer of six times the input.
struct Reader {
    // A room of 0 selects the default size, so a buffer of no bytes cannot be asked for this way.
    // The 0xCC filling shows which bytes were left untouched.
    explicit Reader(const Bytes& bytes, size_t room = 0)
        : image(bytes), out(room ? room : 6 * bytes.size() + 64, 0xCC)
    {
        // The attached pointers lead into this Reader's own members, so a copied or moved Reader
        // would hold an object still tied to the old one.
        aiff.Attach(image.data(), static_cast<uint32_t>(image.size()), out.data(), static_cast<int32_t>(out.size()),
                    &loop);
    }
    // Zero and the negative error codes give an empty result. A positive size must not exceed the
    // buffer, which matters for writers that report more than they stored.
    Bytes Result(int32_t size) const { return size > 0 ? Bytes(out.begin(), out.begin() + size) : Bytes(); }

    Bytes image;
    Bytes out;
    AiffLoopRecord loop;
    CAiffImage aiff;
};

Bytes Encode(const std::vector<int16_t>& samples)
{
    Bytes codes((samples.size() + 1) / 2);
    CAdpcmCodec codec;
    codec.Reset();
    codec.Encode(samples.data(), codes.data(), static_cast<int>(samples.size()));
    return codes;
}

} // namespace

TEST(AiffImage, ExtendedRateFieldBothWays)
{
    struct Case {
        double value;
        Bytes bytes;
    };
    // The field is a sign bit, a 15-bit exponent biased by 16383 and a 64-bit mantissa with its
    // leading 1 written out. 8000 is 1.953125 x 2^12, so the exponent is 16395 = 0x400B, and
    // 0x1F40 shifted up until its top bit is set starts with FA.
    const Case cases[] = {
        {8000, {0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0}},
        {22050, {0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
        {44100, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
        {0, Bytes(10, 0)},
        {1, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
        {-2, {0xC0, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        uint8_t out[10];
        DoubleToExtended(c.value, out);
        EXPECT_EQ(Bytes(out, out + 10), c.bytes) << c.value;
        EXPECT_EQ(ExtendedToDouble(c.bytes.data()), c.value);
    }
    // Fractions use the low mantissa word and come back exactly.
    for (double v : {22050.7, 1.0 / 3.0, 48000.125, 1e-300, 1e300}) {
        uint8_t out[10];
        DoubleToExtended(v, out);
        // Exact comparison is right here: the 53 significant bits of a double fit in the 64-bit
        // mantissa, and the exponent range is wider too.
        EXPECT_EQ(ExtendedToDouble(out), v);
    }
    // What the format cannot hold becomes the infinity pattern.
    for (double v : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        uint8_t out[10];
        DoubleToExtended(v, out);
        EXPECT_EQ(Bytes(out, out + 10), Bytes({0x7F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}));
        // NaN shares this pattern, so it comes back as infinity and not as NaN.
        EXPECT_TRUE(std::isinf(ExtendedToDouble(out)));
    }
}

TEST(AiffImage, WritesAdpcmAsAMono16BitImage)
{
    Bytes adpcm(1000);
    // 37 is odd, so the first 256 bytes already take every value and every pair of codes occurs.
    for (size_t i = 0; i < adpcm.size(); ++i)
        adpcm[i] = static_cast<uint8_t>(i * 37);
    Reader r(adpcm);
    // 1000 bytes hold 2000 codes, which become 4000 bytes of samples behind a 54-byte header: 12
    // for FORM and its type, 26 for COMM, 16 for the start of SSND.
    ASSERT_EQ(r.aiff.AdpcmToAiff(8000.0), 4054);
    const Bytes header(r.out.begin(), r.out.begin() + 54);
    // The sizes leave out the 8 bytes of their own chunk header: FORM says 0x0FCE = 4046 = 4054 -
    // 8, and SSND says 0x0FA8 = 4008, the samples plus its 8 bytes of offset and block size. The
    // frame count is 0x07D0 = 2000.
    Bytes expected = {'F', 'O', 'R', 'M', 0, 0, 0x0F, 0xCE, 'A', 'I', 'F', 'F', 'C', 'O', 'M', 'M', 0, 0, 0, 18,
                      0, 1, 0, 0, 0x07, 0xD0, 0, 16, 0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0,
                      'S', 'S', 'N', 'D', 0, 0, 0x0F, 0xA8, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(header, expected);

    // The samples are the decoded codes, big-endian.
    std::vector<int16_t> decoded(2000);
    AdpcmDecode(adpcm.data(), decoded.data(), 1000);
    EXPECT_EQ(r.Result(4054), Bytes(Mono16(decoded)));
    EXPECT_EQ(r.out[4054], 0xCC);  // nothing beyond

    // Read back: one channel of 16 bits, re-coded with the default loop.
    Reader back(r.Result(4054));
    EXPECT_EQ(back.aiff.GetFormatFlags(), 1u);
    EXPECT_EQ(back.aiff.MonoToAdpcm(), 1000);
    // Without markers both loop points take the number of samples, so the loop is empty and lies
    // at the end.
    EXPECT_EQ(back.loop.loopStart, 2000u);
    EXPECT_EQ(back.loop.loopEnd, 2000u);
    EXPECT_EQ(back.aiff.GetPlaybackRate(), 8000);

    // Other rates change only the rate field.
    const Bytes rate22050 = {0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    const Bytes rate44100 = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    for (const auto& [rate, bytes] : {std::pair<double, Bytes>{22050, rate22050}, std::pair<double, Bytes>{44100, rate44100}}) {
        Reader other(adpcm);
        ASSERT_EQ(other.aiff.AdpcmToAiff(rate), 4054);
        // The rate starts at byte 28: 12 bytes of FORM, 8 of chunk header, then channels (2),
        // frames (4) and bits (2).
        EXPECT_EQ(Bytes(other.out.begin() + 28, other.out.begin() + 38), bytes) << rate;
        EXPECT_TRUE(std::equal(other.out.begin() + 38, other.out.begin() + 4054, r.out.begin() + 38)) << rate;
    }
}

TEST(AiffImage, WritersOfRawDataAndOtherSources)
{
    const Bytes pcm8 = {0x00, 0x7F, 0x80, 0xFF, 0x12};
    {
        Reader r(pcm8);
        ASSERT_EQ(r.aiff.Pcm8ToRaw16(), 10);
        // An 8-bit sample becomes the high byte of the 16-bit one, with a low byte of zero.
        EXPECT_EQ(r.Result(10), Bytes({0x00, 0, 0x7F, 0, 0x80, 0, 0xFF, 0, 0x12, 0}));
    }
    {
        Reader r(pcm8);
        ASSERT_EQ(r.aiff.Pcm8ToAiff(22050), 54 + 10);
        Reader back(r.Result(64));
        EXPECT_EQ(back.aiff.GetFormatFlags(), 1u);
        // Going back to 8 bits keeps the high byte, so the round trip returns the input unchanged.
        ASSERT_EQ(back.aiff.MonoTo8Bit(false), 5);
        EXPECT_EQ(back.Result(5), pcm8);
        EXPECT_EQ(back.aiff.GetPlaybackRate(), 22050);
    }
    {
        const Bytes pcm16 = {0x12, 0x34, 0x80, 0x00, 0x7F};  // the odd byte is no sample
        Reader r(pcm16);
        ASSERT_EQ(r.aiff.Pcm16ToAiff(44100), 54 + 4);
        Reader back(r.Result(58));
        ASSERT_EQ(back.aiff.CopyMono16(), 4);
        EXPECT_EQ(back.Result(4), Bytes({0x12, 0x34, 0x80, 0x00}));
        EXPECT_EQ(back.aiff.GetFrames(), 2u);
    }
    {
        Reader r(Bytes{0x77, 0x17});
        ASSERT_EQ(r.aiff.AdpcmToRaw16(), 8);
        std::vector<int16_t> s(4);
        const uint8_t codes[2] = {0x77, 0x17};
        AdpcmDecode(codes, s.data(), 2);
        EXPECT_EQ(r.Result(8), Samples16(s));
    }
    // A full output stops the writing; the size is still the whole result.
    {
        Reader r(Bytes(100, 0x11), 60);
        // The return value is 54 + 400 although only 60 bytes have room, so a caller must compare
        // it with the buffer size before using the output. The reading conversions differ: they
        // answer -1 when the result does not fit.
        EXPECT_EQ(r.aiff.AdpcmToAiff(8000), 454);
        EXPECT_EQ(r.out.size(), 60u);
    }
}

TEST(AiffImage, ParseRefusesBrokenLayouts)
{
    const Bytes comm = Chunk("COMM", Comm(1, 4, 16, Extended(8000)));
    const Bytes ssnd = Chunk("SSND", Ssnd(Samples16({1, 2, 3, 4})));
    Bytes notForm = Form({comm, ssnd});
    notForm[0] = 'X';
    Bytes notAiff = Form({comm, ssnd});
    // Byte 11 is the last letter of the form type, so AIFF turns into AIFC, which is refused.
    notAiff[11] = 'C';
    Bytes cutMark = Form({comm, Chunk("MARK", MarkBody({{1, 2, "end loop"}})), ssnd});
    // Takes off the sound and the last 6 bytes of MARK. The chunk still states its full size, so
    // it runs past the end of the image.
    cutMark.resize(cutMark.size() - ssnd.size() - 6);
    struct Case {
        const char* what;
        Bytes image;
        int result;
    };
    // The two refusals differ in kind: -1 is for a layout the reader does not take, or a missing
    // part, and -2 for an image that ends before the sizes in it say it should.
    const Case cases[] = {
        {"plain", Form({comm, ssnd}), 0},
        {"not FORM", notForm, -1},
        {"not AIFF", notAiff, -1},
        {"COMM of 20 bytes", Form({Chunk("COMM", Concat(Comm(1, 4, 16, Extended(8000)), Bytes(2, 0))), ssnd}), -1},
        {"INST of 18 bytes", Form({comm, Chunk("INST", Bytes(18, 60)), ssnd}), -1},
        {"SSND offset 4", Form({comm, Chunk("SSND", Ssnd(Samples16({1, 2}), 4))}), -1},
        {"no SSND", Form({comm}), -1},
        {"empty", Bytes(), -2},
        {"FORM header only", Bytes({'F', 'O', 'R', 'M', 0, 0, 0, 4}), -2},
        {"form size claims more", Form({comm, ssnd}, 4 + 26 + 24 + 40), -2},
        {"chunk past the end", Form({comm, Chunk("SSND", Ssnd(Samples16({1, 2})), 1000)}), -2},
        {"SSND without its header", Form({comm, Chunk("SSND", Bytes(4, 0))}), -2},
        {"MARK past the end", cutMark, -2},
    };
    // A refusal is the parse result alone: the reader prints nothing.
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        Reader r(c.image);
        EXPECT_EQ(r.aiff.Parse(), c.result) << c.what;
        // The conversion is called after a parse and must give the same refusal code; for the good
        // image, 4 samples pack into 2 bytes.
        EXPECT_EQ(r.aiff.MonoToAdpcm(), c.result == 0 ? 4 / 2 : c.result) << c.what;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(AiffImage, FormatFlags)
{
    Bytes broken = Image16({1, 2}, 1, 8000);
    // The cut falls inside the sound data, after a complete COMM, which is why the expected flags
    // still carry the 16-bit mark beside the error bit.
    broken.resize(broken.size() - 3);
    struct Case {
        const char* what;
        Bytes image;
        uint32_t flags;
    };
    // Bit 0 marks 16-bit samples, bit 1 stereo, and the top bit an image that cannot be used. What
    // COMM did tell stays in the low bits: three channels of 16 bits give 0x80000001, and 24-bit
    // stereo gives 0x80000002.
    const Case cases[] = {
        {"mono 8", Form({Chunk("COMM", Comm(1, 2, 8, Extended(8000))), Chunk("SSND", Ssnd({1, 2}))}), 0},
        {"mono 16", Image16({1, 2}, 1, 8000), 1},
        {"stereo 8", Form({Chunk("COMM", Comm(2, 1, 8, Extended(8000))), Chunk("SSND", Ssnd({1, 2}))}), 2},
        {"stereo 16", Image16({1, 2}, 2, 8000), 3},
        {"three channels", Image16({1, 2, 3}, 3, 8000), 0x80000001u},
        {"24-bit stereo", Form({Chunk("COMM", Comm(2, 1, 24, Extended(8000))), Chunk("SSND", Ssnd(Bytes(6)))}),
         0x80000002u},
        {"cut short", broken, 0x80000001u},
        {"no COMM", Form({Chunk("SSND", Ssnd({1, 2}))}), 0x80000000u},
    };
    for (const Case& c : cases) {
        Reader r(c.image);
        uint8_t first = 0;
        // One byte is read before the flags are asked for and one after, because working out the
        // flags parses the image and must put the read position back.
        ASSERT_TRUE(r.aiff.ReadByte(first));
        EXPECT_EQ(r.aiff.GetFormatFlags(), c.flags) << c.what;
        uint8_t second = 0;
        ASSERT_TRUE(r.aiff.ReadByte(second));  // the cursor stayed after the first byte
        EXPECT_EQ(second, c.image[1]) << c.what;
    }
}

TEST(AiffImage, PlaybackRateFromTheInstrumentNote)
{
    struct Case {
        double rate;
        int note;  // -1: no INST chunk
        int64_t playback;
    };
    // Note 60 leaves the rate as it is, and each 12 notes above it halve the rate: 72 turns 22050
    // into 11025, and 48 doubles it to 44100. The result is 64 bits wide so that the whole
    // unsigned 32-bit range fits beside -1. A rate of 0.9 truncates to 0, which is refused like a
    // negative one.
    const Case cases[] = {
        {22050, -1, 22050},
        {22050.9, -1, 22050},  // truncated
        {22050, 72, 11025},
        {22050, 48, 44100},
        {8000, 60, 8000},
        {std::ldexp(1.0, 31), 48, -1},  // 2^32: beyond 32 bits
        {4294967295.0, 60, 4294967295},
        {std::ldexp(1.0, 40), -1, -1},
        {std::numeric_limits<double>::infinity(), 60, -1},
        {0.9, 60, -1},
        {-8000, 60, -1},
    };
    for (const Case& c : cases) {
        std::vector<Bytes> extra;
        if (c.note >= 0)
            extra.push_back(Chunk("INST", InstBody(static_cast<uint8_t>(c.note))));
        Bytes rate(10);
        DoubleToExtended(c.rate, rate.data());
        std::vector<Bytes> chunks = {Chunk("COMM", Comm(1, 2, 16, rate))};
        chunks.insert(chunks.end(), extra.begin(), extra.end());
        chunks.push_back(Chunk("SSND", Ssnd(Samples16({1, 2}))));
        Reader r(Form(chunks));
        // An unusable rate does not fail the parse; it shows only when the playback rate is asked
        // for.
        ASSERT_EQ(r.aiff.Parse(), 0) << c.rate;
        EXPECT_EQ(r.aiff.GetPlaybackRate(), c.playback) << c.rate << " note " << c.note;
    }
}

TEST(AiffImage, LoopPointsFromMarkers)
{
    const std::string longName(30, 'x');
    struct Case {
        const char* what;
        std::vector<Marker> markers;
        uint32_t start;
        uint32_t end;
    };
    // Only the first 8 letters of a name count, and their case matters. When no name matches, both
    // points take the default, here the 8 frames. Once one matches, the default is dropped, and a
    // point without a marker is 0, as in the last case.
    const Case cases[] = {
        {"big loop and end loop", {{1, 3, "big loop"}, {2, 7, "end loop"}}, 3, 7},
        {"beg loop, names longer than 8", {{1, 2, "beg loop start"}, {2, 6, "end loop!"}}, 2, 6},
        {"Loop changes nothing", {{1, 5, "Loop"}}, 8, 8},
        {"short and other-case names never match", {{1, 5, "end"}, {2, 6, "END LOOP"}}, 8, 8},
        {"a long name is skipped whole", {{1, 1, longName}, {2, 4, "end loop"}, {3, 2, "big loop"}}, 2, 4},
        {"a later marker overrides", {{1, 1, "end loop"}, {2, 5, "end loop"}}, 0, 5},
    };
    const std::vector<int16_t> samples = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const Case& c : cases) {
        Reader r(Mono16(samples, 8000, {Chunk("MARK", MarkBody(c.markers))}));
        ASSERT_EQ(r.aiff.CopyMono8(), -1) << c.what;  // not 8-bit
        ASSERT_EQ(r.aiff.MonoTo8Bit(false), 8) << c.what;
        EXPECT_EQ(r.loop.loopStart, c.start) << c.what;
        EXPECT_EQ(r.loop.loopEnd, c.end) << c.what;
    }
}

TEST(AiffImage, MarkersStayInsideTheirChunk)
{
    // The count claims five markers but the body holds one; the reading goes
    // on after the body, where INST halves the rate.
    const Bytes mark = Chunk("MARK", MarkBody({{1, 4, "end loop"}}, 5));
    Reader r(Mono16({1, 2, 3, 4}, 22050, {mark, Chunk("INST", InstBody(72))}));
    ASSERT_EQ(r.aiff.MonoToAdpcm(), 2);
    // The one real marker sets the end, so the start is 0 and not the default of 4.
    EXPECT_EQ(r.loop.loopStart, 0u);
    EXPECT_EQ(r.loop.loopEnd, 4u);
    EXPECT_EQ(r.aiff.GetPlaybackRate(), 11025);

    // A name that runs past the body ends the list there.
    Bytes cut = MarkBody({{1, 2, "big loop"}, {2, 9, "end loop and more"}});
    // The second name claims 17 letters, but 11 remain. Those still begin with "end loop", yet the
    // marker is dropped whole, so the end stays 0 below. The chunk itself is well formed, since
    // its size is taken after the cut, and INST behind it is still found and doubles the rate.
    cut.resize(cut.size() - 6);
    Reader r2(Mono16({1, 2, 3, 4}, 8000, {Chunk("MARK", cut), Chunk("INST", InstBody(48))}));
    ASSERT_EQ(r2.aiff.MonoToAdpcm(), 2);
    EXPECT_EQ(r2.loop.loopStart, 2u);
    EXPECT_EQ(r2.loop.loopEnd, 0u);
    EXPECT_EQ(r2.aiff.GetPlaybackRate(), 16000);
}

TEST(AiffImage, OddEightBitSoundFollowedByMarkers)
{
    // 5 frames: the SSND body is odd, a pad byte follows, then MARK.
    const Bytes samples = {0x01, 0x7F, 0x80, 0xFF, 0x10};
    // The markers come after the sound here, so the parser has to go on past SSND. Its body is 8 +
    // 5 = 13 bytes; without stepping over the pad byte the next chunk header would be read one
    // byte early.
    const Bytes image = Form({Chunk("COMM", Comm(1, 5, 8, Extended(11025))), Chunk("SSND", Ssnd(samples)),
                              Chunk("MARK", MarkBody({{1, 1, "beg loop"}, {2, 4, "end loop"}}))});
    Reader r(image);
    ASSERT_EQ(r.aiff.CopyMono8(), 5);
    EXPECT_EQ(r.Result(5), samples);
    EXPECT_EQ(r.loop.loopStart, 1u);
    EXPECT_EQ(r.loop.loopEnd, 4u);
    EXPECT_EQ(r.aiff.GetPlaybackRate(), 11025);
}

TEST(AiffImage, ForgedFrameCountIsCutToTheSoundData)
{
    // COMM claims a million frames; SSND holds six samples.
    const Bytes mono = Form({Chunk("COMM", Comm(1, 1000000, 16, Extended(8000))),
                             Chunk("SSND", Ssnd(Samples16({100, 200, 300, 400, 500, 600})))});
    Reader r(mono);
    EXPECT_EQ(r.aiff.CopyMono16(), 12);
    // A second conversion on the same Reader starts over from the beginning of the image and gives
    // its full result again.
    EXPECT_EQ(r.aiff.MonoToAdpcm(), 3);
    EXPECT_EQ(r.aiff.GetFrames(), 6u);

    // The claimed frames at 2 bytes each would not even fit in 32 bits. The data hold 5 bytes, so
    // 2 frames remain and the odd byte is dropped.
    const Bytes stereo = Form({Chunk("COMM", Comm(2, 0xFFFFFFFFu, 8, Extended(8000))),
                               Chunk("SSND", Ssnd({1, 2, 3, 4, 5}))});  // 2 whole frames
    Reader s(stereo);
    EXPECT_EQ(s.aiff.CopyStereo8(), 4);
    EXPECT_EQ(s.Result(4), Bytes({1, 2, 3, 4}));
}

TEST(AiffImage, ReadingConversions)
{
    const std::vector<int16_t> left = {0x1234, -2, 0x7F00, 1000, -3000};
    const std::vector<int16_t> right = {0x0100, 0x4000, -32768, 50, 7};
    std::vector<int16_t> interleaved;
    for (size_t i = 0; i < left.size(); ++i) {
        interleaved.push_back(left[i]);
        interleaved.push_back(right[i]);
    }
    const Bytes stereo16 = Image16(interleaved, 2, 8000);
    const Bytes mono16 = Image16(left, 1, 8000);
    const Bytes stereo8 = Form({Chunk("COMM", Comm(2, 3, 8, Extended(8000))), Chunk("SSND", Ssnd({1, 2, 3, 4, 5, 6}))});
    const Bytes mono8 = Form({Chunk("COMM", Comm(1, 3, 8, Extended(8000))), Chunk("SSND", Ssnd({9, 8, 7}))});

    const Bytes leftCodes = Encode(left);
    const Bytes rightCodes = Encode(right);
    Bytes bothCodes;
    for (size_t i = 0; i < left.size(); ++i) {
        const int shift = (i & 1) ? 4 : 0;
        // Each frame gives one byte, left code low and right code high, so 5 frames take 5 bytes
        // where a single channel packs into 3. In the second frame left has code B and right has
        // 7, which makes 0x7B.
        bothCodes.push_back(static_cast<uint8_t>(((leftCodes[i / 2] >> shift) & 0x0F) |
                                                 (((rightCodes[i / 2] >> shift) & 0x0F) << 4)));
    }

    struct Case {
        const char* what;
        // A reference, because the loop below compares addresses to tell a case's own image from
        // the other three; a copy here would make the case expect its own layout to be refused.
        const Bytes& image;
        int32_t (*convert)(CAiffImage&);
        Bytes out;
        // The default depends on the conversion. For 5 mono frames it is 6 for ADPCM, whose 3
        // bytes decode to 6 samples, 10 for the 16-bit copy, which counts bytes, and 5 for 8-bit
        // output. The stereo conversions leave 0.
        uint32_t loop;  // both loop points afterwards
    };
    // The 8-bit results are the high bytes, cut and not rounded: 1000 is 0x03E8 and gives 03, -2
    // is 0xFFFE and gives FF. The offset form adds 0x80, so FF becomes 7F.
    const Case cases[] = {
        {"MonoToAdpcm", mono16, [](CAiffImage& a) { return a.MonoToAdpcm(); }, leftCodes, 6},
        {"StereoChannelToAdpcm 0", stereo16, [](CAiffImage& a) { return a.StereoChannelToAdpcm(0); }, leftCodes, 0},
        {"StereoChannelToAdpcm 1", stereo16, [](CAiffImage& a) { return a.StereoChannelToAdpcm(1); }, rightCodes, 0},
        {"StereoToAdpcm", stereo16, [](CAiffImage& a) { return a.StereoToAdpcm(); }, bothCodes, 0},
        {"CopyMono16", mono16, [](CAiffImage& a) { return a.CopyMono16(); }, Samples16(left), 10},
        {"MonoTo8Bit", mono16, [](CAiffImage& a) { return a.MonoTo8Bit(false); }, {0x12, 0xFF, 0x7F, 0x03, 0xF4}, 5},
        {"MonoTo8Bit offset", mono16, [](CAiffImage& a) { return a.MonoTo8Bit(true); },
         {0x92, 0x7F, 0xFF, 0x83, 0x74}, 5},
        {"StereoChannelTo8Bit 1", stereo16, [](CAiffImage& a) { return a.StereoChannelTo8Bit(1); },
         {0x01, 0x40, 0x80, 0x00, 0x00}, 0},
        {"StereoTo8Bit", stereo16, [](CAiffImage& a) { return a.StereoTo8Bit(); },
         {0x12, 0x01, 0xFF, 0x40, 0x7F, 0x80, 0x03, 0x00, 0xF4, 0x00}, 0},
        {"CopyMono8", mono8, [](CAiffImage& a) { return a.CopyMono8(); }, {9, 8, 7}, 3},
        {"StereoChannel8Bit 0", stereo8, [](CAiffImage& a) { return a.StereoChannel8Bit(0); }, {1, 3, 5}, 0},
        {"StereoChannel8Bit 1", stereo8, [](CAiffImage& a) { return a.StereoChannel8Bit(1); }, {2, 4, 6}, 0},
        {"CopyStereo8", stereo8, [](CAiffImage& a) { return a.CopyStereo8(); }, {1, 2, 3, 4, 5, 6}, 0},
    };
    for (const Case& c : cases) {
        Reader r(c.image);
        const int32_t size = c.convert(r.aiff);
        ASSERT_EQ(size, static_cast<int32_t>(c.out.size())) << c.what;
        EXPECT_EQ(r.Result(size), c.out) << c.what;
        EXPECT_EQ(r.loop.loopStart, c.loop) << c.what;
        EXPECT_EQ(r.loop.loopEnd, c.loop) << c.what;

        // Every other layout is refused rather than read with the wrong
        // frame size.
        for (const Bytes* other : {&mono16, &stereo16, &mono8, &stereo8}) {
            if (other == &c.image)
                continue;
            Reader wrong(*other);
            EXPECT_EQ(c.convert(wrong.aiff), -1) << c.what;
        }
        // So is an output that cannot hold the result.
        Reader tight(c.image, c.out.size() - 1);
        // The smallest expected result is 3 bytes, so the reduced room is at least 2 and never the
        // 0 that would select the default size.
        EXPECT_EQ(c.convert(tight.aiff), -1) << c.what;
    }
    Reader r(stereo16);
    // Channels are numbered 0 and 1; another index is refused even though the image itself is
    // good.
    EXPECT_EQ(r.aiff.StereoChannelToAdpcm(2), -1);
}

TEST(AiffImage, AdpcmAcrossManyBlocks)
{
    // The codec works through the samples block by block: across the
    // blocks' edges its state must carry on as over the whole wave at once,
    // for an odd frame count too.
    std::vector<int16_t> left, right, interleaved;
    uint32_t seed = 11;
    for (int i = 0; i < 9001; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The tone reaches 12000 and the noise adds at most 4096, so the sum stays inside 16 bits.
        left.push_back(static_cast<int16_t>(12000 * std::sin(i * 0.05) + static_cast<int16_t>(seed >> 16) / 8));
        right.push_back(static_cast<int16_t>(seed >> 16));
        interleaved.push_back(left.back());
        interleaved.push_back(right.back());
    }
    const Bytes leftCodes = Encode(left);
    const Bytes rightCodes = Encode(right);
    Bytes bothCodes;
    for (size_t i = 0; i < left.size(); ++i) {
        const int shift = (i & 1) ? 4 : 0;
        bothCodes.push_back(static_cast<uint8_t>(((leftCodes[i / 2] >> shift) & 0x0F) |
                                                 (((rightCodes[i / 2] >> shift) & 0x0F) << 4)));
    }
    Reader mono(Mono16(left));
    // 9001 frames pack into 4501 bytes, the last holding a single code.
    ASSERT_EQ(mono.aiff.MonoToAdpcm(), static_cast<int32_t>(leftCodes.size()));
    EXPECT_EQ(mono.Result(static_cast<int32_t>(leftCodes.size())), leftCodes);
    const Bytes stereo = Image16(interleaved, 2, 8000);
    Reader one(stereo);
    ASSERT_EQ(one.aiff.StereoChannelToAdpcm(1), static_cast<int32_t>(rightCodes.size()));
    EXPECT_EQ(one.Result(static_cast<int32_t>(rightCodes.size())), rightCodes);
    Reader both(stereo);
    ASSERT_EQ(both.aiff.StereoToAdpcm(), static_cast<int32_t>(bothCodes.size()));
    EXPECT_EQ(both.Result(static_cast<int32_t>(bothCodes.size())), bothCodes);

    // And back: the decoder's state carries on across its blocks.
    std::vector<int16_t> decoded(2 * leftCodes.size());
    AdpcmDecode(leftCodes.data(), decoded.data(), static_cast<int>(leftCodes.size()));
    Reader raw(leftCodes);
    // Each code byte gives two samples of two bytes, so 4501 bytes become 18004, including the
    // sample decoded from the padding nibble.
    ASSERT_EQ(raw.aiff.AdpcmToRaw16(), static_cast<int32_t>(4 * leftCodes.size()));
    EXPECT_EQ(raw.Result(static_cast<int32_t>(4 * leftCodes.size())), Samples16(decoded));
}
