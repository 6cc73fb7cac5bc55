/*
 * Exercises CVoiceItem, a voice held as one packed byte image (header, FM, PCM and AL blocks back
 * to back) plus an optional separately sized wave record. A table of field positions drives one
 * generic bit-level test, while the remaining tests build voices by hand or from raw byte buffers
 * and check what the setters normalise, clamp, cut or drop. The helpers read and write the whole
 * image through the header pointer, so they depend on the blocks being contiguous, which the first
 * test pins down. Wave tests feed in records whose length field may disagree with the bytes
 * supplied. The last tests cover assignment, bank classification and the different notions of
 * equality between voices.
 */
#include "core/voices/voice_item.h"
#include "fake_app_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using V = CVoiceItem;
// Block starts inside the image: 24, 55 and 71, as the first test checks. The field table adds
// small relative offsets to these, so moving a block shifts its rows with it.
constexpr uint32_t F = V::kFmOffset, P = V::kPcmOffset, A = V::kAlOffset;

// Offset of byte b of FM operator op inside the packed image.
constexpr uint32_t Op(int op, int b) { return F + 3 + 7 * (op - 1) + b; }

// One row of the field table: where the bits sit, and type-erased accessors, so that a single loop
// can check fields of different widths and blocks.
struct Field {
    std::string name;
    uint32_t offset;  // absolute byte in the packed image
    uint8_t mask0;    // bits of the field in that byte
    // Zero means the field ends in its first byte. Any other value makes the test look at offset +
    // 1 as well.
    uint8_t mask1;    // and in the next byte (split and 16-bit fields)
    // Must equal the value whose set bits are exactly mask0 and mask1 taken together. For example,
    // masks 0x07 and 0x7F hold 3 + 7 bits, so the maximum is 1023.
    unsigned max;     // all bits of the field set
    // The setters return an int, and the table test expects 1 from each of them.
    std::function<int(V&, unsigned)> set;
    std::function<unsigned(const V&)> get;
};

// The lambdas capture nothing, so a row stays valid after the table is copied or returned. The
// member names are pasted in as written, which lets one macro serve getters with irregular names
// such as IsAlNoise.
#define FIELD(name, off, m0, m1, max, setter, getter) \
    Field{name, off, m0, m1, max, [](V& v, unsigned x) { return v.setter(x); }, [](const V& v) { return v.getter(); }}
// The lambdas use op without capturing it, which works only while op is a compile-time constant at
// the place of expansion. Operator fields never cross a byte, hence the fixed zero for the second
// mask.
#define OPFIELD(op, name, b, m0, max, setter, getter)                                              \
    Field{std::string(name) + " op" #op, Op(op, b), m0, 0, max,                                    \
          [](V& v, unsigned x) { return v.setter(op, x); }, [](const V& v) { return v.getter(op); }}

// Builds the full table: the header and block fields are listed once, then the operator rows are
// appended four times. A new field needs a row here to be covered by the table test. Its masks
// must not include bits of a neighbouring field, because the test compares the entire image.
std::vector<Field> Fields()
{
    std::vector<Field> f = {
        FIELD("voice no", 0, 0xFF, 0xFF, 0xFFFF, SetVoiceNo, GetVoiceNo),
        FIELD("voice no high", 0, 0xFF, 0, 0xFF, SetVoiceNoHigh, GetVoiceNoHigh),
        FIELD("voice no low", 1, 0xFF, 0, 0xFF, SetVoiceNoLow, GetVoiceNoLow),
        FIELD("type code", 2, 0xFF, 0, 0xFF, SetTypeCode, GetTypeCode),
        FIELD("bank msb", 3, 0x7F, 0, 127, SetBankMSB, GetBankMSB),
        FIELD("bank lsb", 4, 0x7F, 0, 127, SetBankLSB, GetBankLSB),
        FIELD("program", 5, 0x7F, 0, 127, SetProgram, GetProgram),
        FIELD("note", 6, 0x7F, 0, 127, SetNote, GetNote),
        FIELD("drum key", F + 0, 0x7F, 0, 127, SetDrumKey, GetDrumKey),
        FIELD("panpot", F + 1, 0xF8, 0, 31, SetPanpot, GetPanpot),
        FIELD("lfo", F + 2, 0xC0, 0, 3, SetLfo, GetLfo),
        FIELD("pe", F + 2, 0x20, 0, 1, SetPitchEnvelope, GetPitchEnvelope),
        FIELD("alg", F + 2, 0x07, 0, 7, SetAlgorithm, GetAlgorithm),
        FIELD("fs", P + 0, 0xFF, 0xFF, 0xFFFF, SetSamplingRate, GetSamplingRate),
        FIELD("pcm panpot", P + 2, 0xF8, 0, 31, SetPcmPanpot, GetPcmPanpot),
        FIELD("pcm pe", P + 2, 0x01, 0, 1, SetPcmPitchEnvelope, GetPcmPitchEnvelope),
        FIELD("pcm lfo", P + 3, 0xC0, 0, 3, SetPcmLfo, GetPcmLfo),
        FIELD("wave format", P + 3, 0x03, 0, 3, SetWaveFormat, GetWaveFormat),
        FIELD("pcm sr", P + 4, 0xF0, 0, 15, SetPcmSustainRate, GetPcmSustainRate),
        FIELD("pcm xof", P + 4, 0x08, 0, 1, SetPcmKeyOff, GetPcmKeyOff),
        FIELD("pcm erb", P + 4, 0x04, 0, 1, SetPcmEgReset, GetPcmEgReset),
        FIELD("pcm sus", P + 4, 0x02, 0, 1, SetPcmSustain, GetPcmSustain),
        FIELD("pcm rr", P + 5, 0xF0, 0, 15, SetPcmReleaseRate, GetPcmReleaseRate),
        FIELD("pcm dr", P + 5, 0x0F, 0, 15, SetPcmDecayRate, GetPcmDecayRate),
        FIELD("pcm ar", P + 6, 0xF0, 0, 15, SetPcmAttackRate, GetPcmAttackRate),
        FIELD("pcm sl", P + 6, 0x0F, 0, 15, SetPcmSustainLevel, GetPcmSustainLevel),
        FIELD("pcm tl", P + 7, 0xFC, 0, 63, SetPcmTotalLevel, GetPcmTotalLevel),
        FIELD("pcm dam", P + 8, 0x60, 0, 3, SetPcmAmDepth, GetPcmAmDepth),
        FIELD("pcm eam", P + 8, 0x10, 0, 1, SetPcmAmEnable, GetPcmAmEnable),
        FIELD("pcm dvb", P + 8, 0x06, 0, 3, SetPcmVibratoDepth, GetPcmVibratoDepth),
        FIELD("pcm evb", P + 8, 0x01, 0, 1, SetPcmVibratoEnable, GetPcmVibratoEnable),
        FIELD("start offset", P + 9, 0xFF, 0xFF, 0xFFFF, SetStartOffset, GetStartOffset),
        FIELD("loop point", P + 11, 0xFF, 0xFF, 0xFFFF, SetLoopPoint, GetLoopPoint),
        FIELD("end point", P + 13, 0xFF, 0xFF, 0xFFFF, SetEndPoint, GetEndPoint),
        FIELD("rm", P + 15, 0x80, 0, 1, SetRomWave, GetRomWave),
        FIELD("wave id", P + 15, 0x7F, 0, 127, SetWaveId, GetWaveId),
        FIELD("al source", A + 0, 0x18, 0, 3, SetAlSourceType, GetAlSourceType),
        FIELD("al noise", A + 0, 0x02, 0, 1, SetAlNoise, IsAlNoise),
        FIELD("res", A + 1, 0x1F, 0, 31, SetAlResonance, GetAlResonance),
        FIELD("fc0", A + 2, 0x3F, 0x7F, 8191, SetAlCutoff0, GetAlCutoff0),
        FIELD("fc1", A + 4, 0x3F, 0x7F, 8191, SetAlCutoff1, GetAlCutoff1),
        FIELD("fc2", A + 6, 0x3F, 0x7F, 8191, SetAlCutoff2, GetAlCutoff2),
        FIELD("fc3", A + 8, 0x3F, 0x7F, 8191, SetAlCutoff3, GetAlCutoff3),
        FIELD("fc4", A + 10, 0x3F, 0x7F, 8191, SetAlCutoff4, GetAlCutoff4),
        FIELD("far", A + 12, 0x1F, 0, 31, SetAlFilterAttackRate, GetAlFilterAttackRate),
        FIELD("fdr", A + 13, 0x1F, 0, 31, SetAlFilterDecayRate, GetAlFilterDecayRate),
        FIELD("fsr", A + 14, 0x1F, 0, 31, SetAlFilterSustainRate, GetAlFilterSustainRate),
        FIELD("frr", A + 15, 0x1F, 0, 31, SetAlFilterReleaseRate, GetAlFilterReleaseRate),
        FIELD("lfo depth", A + 16, 0x70, 0, 7, SetAlLfoDepth, GetAlLfoDepth),
        FIELD("lfo mode", A + 16, 0x08, 0, 1, SetAlLfoMode, GetAlLfoMode),
        FIELD("lfo freq", A + 16, 0x07, 0, 7, SetAlLfoFreq, GetAlLfoFreq),
        FIELD("fix on 1", A + 17, 0x40, 0, 1, SetAlFixedFreqOn1, GetAlFixedFreqOn1),
        FIELD("fix on 2", A + 19, 0x40, 0, 1, SetAlFixedFreqOn2, GetAlFixedFreqOn2),
        FIELD("fix on 3", A + 21, 0x40, 0, 1, SetAlFixedFreqOn3, GetAlFixedFreqOn3),
        FIELD("fix on 4", A + 23, 0x40, 0, 1, SetAlFixedFreqOn4, GetAlFixedFreqOn4),
        FIELD("fix block 1", A + 17, 0x38, 0, 7, SetAlFixedBlock1, GetAlFixedBlock1),
        FIELD("fix block 2", A + 19, 0x38, 0, 7, SetAlFixedBlock2, GetAlFixedBlock2),
        FIELD("fix block 3", A + 21, 0x38, 0, 7, SetAlFixedBlock3, GetAlFixedBlock3),
        FIELD("fix block 4", A + 23, 0x38, 0, 7, SetAlFixedBlock4, GetAlFixedBlock4),
        FIELD("fnum 1", A + 17, 0x07, 0x7F, 1023, SetAlFixedFnum1, GetAlFixedFnum1),
        FIELD("fnum 2", A + 19, 0x07, 0x7F, 1023, SetAlFixedFnum2, GetAlFixedFnum2),
        FIELD("fnum 3", A + 21, 0x07, 0x7F, 1023, SetAlFixedFnum3, GetAlFixedFnum3),
        FIELD("fnum 4", A + 23, 0x07, 0x7F, 1023, SetAlFixedFnum4, GetAlFixedFnum4),
        FIELD("lfo reset", A + 25, 0x40, 0, 1, SetAlLfoReset, GetAlLfoReset),
        FIELD("key follow", A + 26, 0x01, 0, 1, SetAlKeyFollow, GetAlKeyFollow),
    };
    // Generic over a tag type rather than an int parameter, because a function parameter is not a
    // constant expression and the captureless lambdas inside OPFIELD need one.
    auto ops = [&f](auto opTag) {
        constexpr int op = decltype(opTag)::value;
        std::vector<Field> o = {
            OPFIELD(op, "sr", 0, 0xF0, 15, SetSustainRate, GetSustainRate),
            OPFIELD(op, "xof", 0, 0x08, 1, SetKeyOff, GetKeyOff),
            OPFIELD(op, "erb", 0, 0x04, 1, SetEgReset, GetEgReset),
            OPFIELD(op, "sus", 0, 0x02, 1, SetSustain, GetSustain),
            OPFIELD(op, "ksr", 0, 0x01, 1, SetKeyScaleRate, GetKeyScaleRate),
            OPFIELD(op, "rr", 1, 0xF0, 15, SetReleaseRate, GetReleaseRate),
            OPFIELD(op, "dr", 1, 0x0F, 15, SetDecayRate, GetDecayRate),
            OPFIELD(op, "ar", 2, 0xF0, 15, SetAttackRate, GetAttackRate),
            OPFIELD(op, "sl", 2, 0x0F, 15, SetSustainLevel, GetSustainLevel),
            OPFIELD(op, "tl", 3, 0xFC, 63, SetTotalLevel, GetTotalLevel),
            OPFIELD(op, "ksl", 3, 0x03, 3, SetKeyScaleLevel, GetKeyScaleLevel),
            OPFIELD(op, "dam", 4, 0x60, 3, SetAmDepth, GetAmDepth),
            OPFIELD(op, "eam", 4, 0x10, 1, SetAmEnable, GetAmEnable),
            OPFIELD(op, "dvb", 4, 0x06, 3, SetVibratoDepth, GetVibratoDepth),
            OPFIELD(op, "evb", 4, 0x01, 1, SetVibratoEnable, GetVibratoEnable),
            OPFIELD(op, "multi", 5, 0xF0, 15, SetMultiple, GetMultiple),
            OPFIELD(op, "dt", 5, 0x07, 7, SetDetune, GetDetune),
            OPFIELD(op, "ws", 6, 0xF8, 31, SetWaveSelect, GetWaveSelect),
            OPFIELD(op, "fb", 6, 0x07, 7, SetFeedback, GetFeedback),
        };
        f.insert(f.end(), o.begin(), o.end());
    };
    ops(std::integral_constant<int, 1>{});
    ops(std::integral_constant<int, 2>{});
    ops(std::integral_constant<int, 3>{});
    ops(std::integral_constant<int, 4>{});
    return f;
}

// Overwrites all four blocks in one go, starting from the header pointer. The wave record is not
// part of the image and is left alone. Normalising setters are bypassed, so the voice may hold
// combinations those setters would not produce.
void Fill(V& v, uint8_t byte)
{
    std::memset(v.GetHeader(), byte, V::kImageSize);
}

// Takes a snapshot by value, so later edits to the voice do not change it.
std::vector<uint8_t> Image(const V& v)
{
    return std::vector<uint8_t>(v.GetHeader(), v.GetHeader() + V::kImageSize);
}

// Makes a wave record: number, big-endian length, format byte, 16-byte name field and samples from
// byte 20. The length field is passed apart from the real sample count so that tests can make them
// disagree. A consistent record uses 17 + sampleBytes, since the length counts the format byte,
// the name and the samples but not the first three bytes.
std::vector<uint8_t> Record(unsigned lengthField, uint32_t sampleBytes, uint8_t format = 0)
{
    std::vector<uint8_t> r(20 + sampleBytes);
    r[0] = 5;
    r[1] = static_cast<uint8_t>(lengthField >> 8);
    r[2] = static_cast<uint8_t>(lengthField);
    r[3] = format;
    std::memcpy(&r[4], "wave", 4);
    // Neighbouring samples differ (1, 8, 15, ...), so a copy that is shifted by a byte fails the
    // comparison.
    for (uint32_t i = 0; i < sampleBytes; ++i) r[20 + i] = static_cast<uint8_t>(i * 7 + 1);
    return r;
}

} // namespace

// The offsets add up without gaps: 24 + 31 = 55, 55 + 16 = 71 and 71 + 27 = 98. Every whole-image
// helper here relies on that.
TEST(VoiceItem, BlocksAreContiguousAtTheirOffsets)
{
    V v;
    EXPECT_EQ(V::GetHeaderSize(), 24u);
    EXPECT_EQ(v.GetFmParams() - v.GetHeader(), 24);
    EXPECT_EQ(v.GetPcmParams() - v.GetHeader(), 55);
    EXPECT_EQ(v.GetAlParams() - v.GetHeader(), 71);
    EXPECT_EQ(V::kImageSize, 98u);
    EXPECT_EQ(V::GetFmParamsMaxSize(), 31u);
    EXPECT_EQ(V::GetPcmParamsSize(), 16u);
    EXPECT_EQ(V::GetPcmParamsSize14(), 14u);
    EXPECT_EQ(V::GetAlParamsSize(), 27u);
    for (int op = 1; op <= 4; ++op) {
        EXPECT_EQ(V::GetOperatorOffset(op), 7u * (op - 1));
        // Three common FM bytes come first, then seven bytes per operator, so operator 4 starts at
        // 24 and ends exactly at the block size of 31.
        EXPECT_EQ(v.GetOperatorParams(op) - v.GetFmParams(), 3 + 7 * (op - 1));
    }
}

// Each documented field lives in exactly its bits: setting it touches no
// other bit of the image, and the getter reads back what was set.
TEST(VoiceItem, EveryFieldStoresIntoItsBitsAndKeepsTheOthers)
{
    for (const Field& f : Fields()) {
        SCOPED_TRACE(f.name);
        // Two backgrounds catch both kinds of damage: on zeros a setter that sets too many bits
        // shows up, on ones a setter that clears too many.
        for (uint8_t background : {uint8_t(0x00), uint8_t(0xFF)}) {
            V v;
            Fill(v, background);
            std::vector<uint8_t> expect = Image(v);
            // The value is the opposite of the background, so every bit of the field has to flip.
            const unsigned value = background ? 0 : f.max;
            EXPECT_EQ(f.set(v, value), 1);
            // Because the whole field flips, XOR with its mask gives the expected byte. For the
            // panpot, mask 0xF8 turns 0x00 into 0xF8 when 31 is stored, and 0xFF into 0x07 when 0
            // is stored.
            expect[f.offset] = static_cast<uint8_t>(expect[f.offset] ^ f.mask0);
            if (f.mask1) expect[f.offset + 1] = static_cast<uint8_t>(expect[f.offset + 1] ^ f.mask1);
            EXPECT_EQ(Image(v), expect) << "background " << int(background);
            EXPECT_EQ(f.get(v), value);
        }
        // A middle value reads back as itself.
        V v;
        // A background of mixed bits, so old contents of the field that are not cleared first
        // would show up in the value read back.
        Fill(v, 0x5A);
        // Gives a value with both set and clear bits for the wider fields, such as 11 for a
        // maximum of 31 or 43 for 127. For a one-bit field it is 1, so it never exceeds the
        // maximum.
        const unsigned mid = f.max / 3 + 1;
        f.set(v, mid);
        EXPECT_EQ(f.get(v), mid & f.max);
    }
}

TEST(VoiceItem, SplitFieldsUseTheirSevenBitHalves)
{
    V v;
    Fill(v, 0);
    // The high half is 8184 >> 7 = 63 and the low half is 8184 & 0x7F = 120. Bit 7 of each byte
    // stays out of the value, so this is not a plain 16-bit number.
    v.SetAlCutoff2(8184);  // 0x1FF8: high 63, low 120
    EXPECT_EQ(v.GetAlParams()[6], 63);
    EXPECT_EQ(v.GetAlParams()[7], 120);
    // 714 = 5 * 128 + 74. The high half shares its byte with the fixed-on flag and the block
    // number, and these are zero here, so the raw byte is exactly 5.
    v.SetAlFixedFnum3(714);  // high 5, low 74
    EXPECT_EQ(v.GetAlParams()[21], 5);
    EXPECT_EQ(v.GetAlParams()[22], 74);
    EXPECT_EQ(V::Low7Bits(714), 74u);
    EXPECT_EQ(V::High7Bits(714), 5u);
}

// A newly constructed voice must already be in the reset state; no call to Reset comes before
// these checks. Other tests lean on these values, for instance algorithm 0, multiple 1 and attack
// rate 15.
TEST(VoiceItem, ResetGivesTheDefaultVoice)
{
    V v;
    EXPECT_EQ(v.GetKind(), 0u);
    EXPECT_FALSE(v.IsAL());
    EXPECT_EQ(v.GetTypeCode(), 52u);
    EXPECT_STREQ(v.GetName(), "ToolDefaultVoice");
    EXPECT_TRUE(v.IsDefault());
    EXPECT_EQ(v.GetWaveRecord(), nullptr);
    EXPECT_EQ(v.GetWaveRecordSize(), 0u);
    EXPECT_EQ(v.GetVoiceNo(), 0u);
    EXPECT_EQ(v.GetBasicOctave(), 1u);
    EXPECT_EQ(v.GetLfo(), 1u);
    EXPECT_EQ(v.GetPanpot(), 15u);
    EXPECT_EQ(v.GetDrumKey(), 60u);
    EXPECT_EQ(v.GetAlgorithm(), 0u);
    for (int op = 1; op <= 4; ++op) {
        EXPECT_EQ(v.GetMultiple(op), 1u);
        EXPECT_EQ(v.GetAttackRate(op), 15u);
        EXPECT_EQ(v.GetSustainRate(op), 5u);
        EXPECT_EQ(v.GetReleaseRate(op), 15u);
        EXPECT_EQ(v.GetVibratoEnable(op), 1u);
        EXPECT_EQ(v.GetTotalLevel(op), 0u);
    }
    EXPECT_EQ(v.GetPcmLfo(), 1u);
    EXPECT_EQ(v.GetPcmPanpot(), 15u);
    EXPECT_EQ(v.GetPcmAttackRate(), 15u);
    EXPECT_EQ(v.GetPcmSustainRate(), 5u);
    EXPECT_EQ(v.GetPcmReleaseRate(), 15u);
    EXPECT_EQ(v.GetPcmVibratoEnable(), 1u);
    EXPECT_EQ(v.GetSamplingRate(), 0u);
    EXPECT_EQ(v.GetLoopPoint(), 0u);
    EXPECT_EQ(v.GetEndPoint(), 0u);
    const unsigned fc[] = {v.GetAlCutoff0(), v.GetAlCutoff1(), v.GetAlCutoff2(), v.GetAlCutoff3(), v.GetAlCutoff4()};
    for (unsigned c : fc) EXPECT_EQ(c, 8184u);
    const unsigned fnum[] = {v.GetAlFixedFnum1(), v.GetAlFixedFnum2(), v.GetAlFixedFnum3(), v.GetAlFixedFnum4()};
    for (unsigned n : fnum) EXPECT_EQ(n, 714u);
    const unsigned block[] = {v.GetAlFixedBlock1(), v.GetAlFixedBlock2(), v.GetAlFixedBlock3(), v.GetAlFixedBlock4()};
    for (unsigned b : block) EXPECT_EQ(b, 3u);
    EXPECT_EQ(v.GetAlLfoReset(), 1u);
    EXPECT_EQ(v.GetAlKeyFollow(), 1u);

    // Reset after edits and a wave brings it all back.
    v.SetKind(1);
    v.SetName("Edited");
    v.SetWaveData(reinterpret_cast<const uint8_t*>("abc"), 3);
    v.Reset();
    EXPECT_TRUE(v.IsDefault());
    EXPECT_EQ(v.GetWaveRecord(), nullptr);
    EXPECT_EQ(v.GetTypeCode(), 52u);
}

// The type code is derived from two inputs, kind and AL, giving four distinct codes. Only the two
// codes with AL off count as valid.
TEST(VoiceItem, TypeCodeFollowsKindAndAl)
{
    struct Case {
        unsigned kind, al, code;
        bool valid;
    };
    const Case cases[] = {{0, 0, 52, true}, {1, 0, 37, true}, {1, 1, 64, false}, {0, 1, 79, false}};
    for (const Case& c : cases) {
        V v;
        v.SetKind(c.kind);
        v.SetAL(c.al);
        EXPECT_EQ(v.GetTypeCode(), c.code) << c.kind << c.al;
        EXPECT_EQ(v.IsTypeCodeValid(), c.valid) << c.kind << c.al;
    }
    V v;
    // Here AL is switched on before the last kind change. The result 79 rather than 52 shows that
    // SetKind rebuilds the code from the current AL state instead of resetting it.
    v.SetKind(1);
    v.SetAL(1);
    v.SetKind(0);
    EXPECT_EQ(v.GetTypeCode(), 79u);
    // The raw code is stored as given, even when it is invalid, but kind and AL survive it.
    // Setting the kind to itself therefore rebuilds the proper code.
    v.SetTypeCode(200);
    EXPECT_FALSE(v.IsTypeCodeValid());
    v.SetKind(v.GetKind());  // what a reader does with a bad code
    EXPECT_EQ(v.GetTypeCode(), 79u);
}

// Some parameters have a single permitted value. Their setters accept any argument and store the
// fixed value, so callers cannot rely on reading back what they passed.
TEST(VoiceItem, FixedParametersIgnoreTheirValue)
{
    V v;
    for (unsigned bo : {0u, 2u, 3u}) {
        v.SetBasicOctave(bo);
        EXPECT_EQ(v.GetBasicOctave(), 1u);
    }
    v.SetPcmKeyScaleRate(1);
    EXPECT_EQ(v.GetPcmKeyScaleRate(), 0u);
    v.SetPcmKeyScaleLevel(2);
    EXPECT_EQ(v.GetPcmKeyScaleLevel(), 0u);
    v.SetEgResetAll(1);
    for (int op = 1; op <= 4; ++op) EXPECT_EQ(v.GetEgReset(op), 1u);
}

// Copying an FM block is not a plain copy. The basic octave becomes 1, used operators lose their
// EG reset flag, and unused operators get default values in selected fields.
TEST(VoiceItem, FmBlockSetterNormalisesTwoAndFourOperatorVoices)
{
    for (unsigned alg : {0u, 1u, 2u, 7u}) {
        SCOPED_TRACE(alg);
        V src;
        // With every source bit set, a field that was normalised is easy to tell from one that was
        // merely copied.
        Fill(src, 0xFF);
        src.SetAlgorithm(alg);
        src.GetFmParams()[1] &= 0xFC;  // BO 0
        V v;
        v.SetFmParams(src.GetFmParams());
        EXPECT_EQ(v.GetBasicOctave(), 1u);
        EXPECT_EQ(v.GetAlgorithm(), alg);
        // Algorithms 0 and 1 use two operators and take 3 + 2 * 7 = 17 bytes; the others tried
        // here use four and take 31.
        const int count = alg <= 1 ? 2 : 4;
        EXPECT_EQ(v.GetOperatorCount(), count);
        EXPECT_EQ(v.GetFmParamsSize(), count == 2 ? 17u : 31u);
        for (int op = 1; op <= 4; ++op) {
            SCOPED_TRACE(op);
            if (op <= count) {
                EXPECT_EQ(v.GetEgReset(op), 0u);
                EXPECT_EQ(v.GetMultiple(op), 15u);
                EXPECT_EQ(v.GetVibratoDepth(op), 3u);
            } else {
                EXPECT_EQ(v.GetEgReset(op), 1u);  // not a used operator: kept
                EXPECT_EQ(v.GetMultiple(op), 1u);
                EXPECT_EQ(v.GetAttackRate(op), 15u);
                EXPECT_EQ(v.GetSustainRate(op), 5u);
                EXPECT_EQ(v.GetReleaseRate(op), 15u);
                EXPECT_EQ(v.GetAmDepth(op), 0u);
                EXPECT_EQ(v.GetVibratoDepth(op), 0u);
                EXPECT_EQ(v.GetVibratoEnable(op), 1u);
                // The value 63 can only come from the source, since the default is 0. The setter
                // thus reads the bytes of operators 3 and 4 even for a two-operator voice, and its
                // argument must point to a full 31-byte block.
                EXPECT_EQ(v.GetTotalLevel(op), 63u);  // other fields keep the copy
                EXPECT_EQ(v.GetFeedback(op), 7u);
            }
        }
    }
}

TEST(VoiceItem, PcmAndAlBlockSetters)
{
    V src;
    Fill(src, 0xFF);
    V v;
    // Key scale rate and level are forced to zero although the source has all bits set, while
    // ordinary fields such as the loop point arrive unchanged.
    v.SetPcmParams(src.GetPcmParams());
    EXPECT_EQ(v.GetPcmKeyScaleRate(), 0u);
    EXPECT_EQ(v.GetPcmKeyScaleLevel(), 0u);
    EXPECT_EQ(v.GetLoopPoint(), 0xFFFFu);

    // The 14-byte block has no start offset, which keeps its value.
    const uint8_t old[14] = {0x1F, 0x40, 0x7B, 0x42, 0x51, 0xF3, 0xF0, 0x08, 0x01,
                             0x12, 0x34, 0x56, 0x78, 0x83};
    V p;
    // Set beforehand to a recognisable value, so that both overwriting it and shifting the loop
    // point into its place would be noticed.
    p.SetStartOffset(0xABCD);
    p.SetPcmParams14(old);
    EXPECT_EQ(p.GetSamplingRate(), 0x1F40u);
    EXPECT_EQ(std::memcmp(p.GetPcmParams(), old, 9), 0);
    EXPECT_EQ(p.GetStartOffset(), 0xABCDu);
    EXPECT_EQ(p.GetLoopPoint(), 0x1234u);
    EXPECT_EQ(p.GetEndPoint(), 0x5678u);
    EXPECT_EQ(p.GetRomWave(), 1u);
    EXPECT_EQ(p.GetWaveId(), 3u);

    // Cutoffs are clamped only with AL on.
    struct Case {
        unsigned al, in, out;
    };
    // With AL on, cutoffs are held within 8 to 8184: 5 rises to 8, 8191 falls to 8184 and 100
    // passes through. The first and last cutoffs are checked as the two ends of the array of five.
    for (const Case& c : {Case{1, 5, 8}, Case{0, 5, 5}, Case{1, 8191, 8184}, Case{0, 8191, 8191}, Case{1, 100, 100}}) {
        V a;
        // AL has to be set before the block is copied, because the clamp depends on the receiving
        // voice's flag at that moment.
        a.SetAL(c.al);
        V b;
        b.SetAlCutoff0(c.in);
        b.SetAlCutoff4(c.in);
        a.SetAlParams(b.GetAlParams());
        EXPECT_EQ(a.GetAlCutoff0(), c.out) << c.al << " " << c.in;
        EXPECT_EQ(a.GetAlCutoff4(), c.out) << c.al << " " << c.in;
    }
}

// Operators 1 and 3 keep the pasted feedback, while 2 and 4 get zero. The rest of the operator is
// copied, as the total level shows.
TEST(VoiceItem, PastingAnOperatorClearsFeedbackOfOperatorsTwoAndFour)
{
    V src;
    src.SetFeedback(1, 5);
    src.SetTotalLevel(1, 40);
    for (int op = 1; op <= 4; ++op) {
        V v;
        v.SetOperatorParams(op, src.GetOperatorParams(1));
        EXPECT_EQ(v.GetTotalLevel(op), 40u) << op;
        EXPECT_EQ(v.GetFeedback(op), (op == 1 || op == 3) ? 5u : 0u) << op;
    }
}

// The name field is bytes 8 to 23 of the header and may be full with no terminating zero inside
// it. The next byte is the drum key, so GetName has to end the string without touching or reading
// into that byte.
TEST(VoiceItem, NamesAreCutToTheirSixteenBytes)
{
    V v;
    v.SetDrumKey(60);
    v.SetName("A name that is far longer than sixteen");
    EXPECT_STREQ(v.GetName(), "A name that is f");
    EXPECT_EQ(v.GetDrumKey(), 60u);  // the byte after the field
    v.SetName("Short");
    EXPECT_STREQ(v.GetName(), "Short");
    // A shorter name must also clear the rest of the field. Bytes 13 and 23 held characters of the
    // long name, and leftovers would make equal names differ in the image.
    EXPECT_EQ(v.GetHeader()[8 + 5], 0);
    EXPECT_EQ(v.GetHeader()[23], 0);

    EXPECT_EQ(v.GetWaveName(), nullptr);
    // A null name does not create a record, whereas a real name creates one with only the 20
    // header bytes.
    v.SetWaveName(nullptr);
    EXPECT_EQ(v.GetWaveRecord(), nullptr);
    v.SetWaveName("Another very long wave name");
    ASSERT_NE(v.GetWaveRecord(), nullptr);
    EXPECT_EQ(v.GetWaveRecordSize(), 20u);
    EXPECT_STREQ(v.GetWaveName(), "Another very lon");
    // The cut name fills record bytes 4 to 19 completely, so the first sample at byte 20 follows
    // it directly. Growing the record has to preserve the header.
    v.SetWaveData(reinterpret_cast<const uint8_t*>("\x11\x22"), 2);
    EXPECT_EQ(v.GetWaveData()[0], 0x11);  // the name did not run into the samples
    EXPECT_STREQ(v.GetWaveName(), "Another very lon");
}

// Getters must cope with a voice that has no record and return zero or null. Setting a wave number
// creates an empty record on demand.
TEST(VoiceItem, WaveFieldsWithoutARecord)
{
    V v;
    EXPECT_EQ(v.GetWaveNo(), 0u);
    EXPECT_EQ(v.GetWaveRecordLength(), 0u);
    EXPECT_EQ(v.GetWaveDataSize(), 0u);
    EXPECT_EQ(v.GetWaveRecordFormat(), 0u);
    EXPECT_EQ(v.GetWaveData(), nullptr);

    V w;
    // Only seven bits belong to the wave number, so 0xFF is stored as 0x7F.
    w.SetWaveNo(0xFF);
    ASSERT_EQ(w.GetWaveRecordSize(), 20u);
    EXPECT_EQ(w.GetWaveNo(), 0x7Fu);
    EXPECT_EQ(w.GetWaveRecord()[0], 0x7F);  // bit 7 kept (0 in a new record)
    w.SetWaveRecordFormat(2);
    EXPECT_EQ(w.GetWaveRecordFormat(), 2u);
    // 17 is the length of a record without samples: one format byte and 16 name bytes.
    w.SetWaveRecordLength(17);
    EXPECT_EQ(w.GetWaveDataSize(), 0u);
    // A length field that claims more than the record holds never lets a
    // reader past the record.
    w.SetWaveRecordLength(1000);
    EXPECT_EQ(w.GetWaveRecordLength(), 1000u);
    EXPECT_EQ(w.GetWaveDataSize(), 0u);
}

TEST(VoiceItem, SetWaveDataCutsAndKeepsTheHeader)
{
    std::vector<uint8_t> big(70000, 0x42);
    V v;
    v.SetWaveNo(9);
    v.SetWaveName("kept");
    // The length field has 16 bits, so at most 65535 - 17 = 65518 samples fit and the other 4482
    // are dropped. Number and name set earlier must survive the resize.
    v.SetWaveData(big.data(), 70000);
    EXPECT_EQ(v.GetWaveRecordSize(), 20u + 65518u);
    EXPECT_EQ(v.GetWaveRecordLength(), 65535u);
    EXPECT_EQ(v.GetWaveDataSize(), 65518u);
    EXPECT_EQ(v.GetWaveNo(), 9u);
    EXPECT_STREQ(v.GetWaveName(), "kept");
    EXPECT_EQ(v.GetWaveData()[65517], 0x42);

    // Shrinking from the voice's own samples.
    v.SetWaveData(v.GetWaveData() + 10, 5);
    EXPECT_EQ(v.GetWaveRecordSize(), 25u);
    EXPECT_EQ(v.GetWaveRecordLength(), 22u);
    EXPECT_EQ(v.GetWaveData()[4], 0x42);
    EXPECT_EQ(v.GetWaveNo(), 9u);

    V fresh;
    // Zero samples still leave a header-only record here, unlike SetWaveRecord, which drops a
    // record without samples.
    fresh.SetWaveData(big.data(), 0);
    EXPECT_EQ(fresh.GetWaveRecordSize(), 20u);
    EXPECT_EQ(fresh.GetWaveRecordLength(), 17u);
}

// The sample count is the smaller of what the length field claims (length - 17) and what the
// buffer holds (size - 20). If nothing remains, the voice ends up without a wave.
TEST(VoiceItem, SetWaveRecordTakesNoMoreThanItIsGiven)
{
    struct Case {
        const char* what;
        unsigned lengthField;
        uint32_t sampleBytesGiven;
        uint32_t expectSamples;  // 0: no wave
    };
    const Case cases[] = {
        {"exact", 17 + 100, 100, 100},
        {"length 17", 17, 100, 0},
        {"length below 17", 3, 100, 0},
        {"length 18", 18, 100, 1},
        {"shorter than given", 17 + 50, 100, 50},
        {"claims more than given", 17 + 5000, 100, 100},
        {"header only", 17 + 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> r = Record(c.lengthField, c.sampleBytesGiven);
        V v;
        // Gives the voice an existing wave, so the empty cases prove that the old record is
        // removed and not just left in place.
        v.SetWaveData(reinterpret_cast<const uint8_t*>("old"), 3);
        // The call returns 1 even when the record holds no usable samples and the wave is dropped,
        // so the result does not tell whether a wave is present.
        EXPECT_EQ(v.SetWaveRecord(r.data(), r.size()), 1);
        if (c.expectSamples == 0) {
            EXPECT_EQ(v.GetWaveRecord(), nullptr);
            EXPECT_EQ(v.GetWaveRecordSize(), 0u);
            continue;
        }
        ASSERT_NE(v.GetWaveRecord(), nullptr);
        EXPECT_EQ(v.GetWaveRecordSize(), 20 + c.expectSamples);
        EXPECT_EQ(v.GetWaveDataSize(), c.expectSamples);
        EXPECT_EQ(v.GetWaveRecordLength(), 17 + c.expectSamples);
        EXPECT_EQ(std::memcmp(v.GetWaveData(), r.data() + 20, c.expectSamples), 0);
        EXPECT_EQ(v.GetWaveNo(), 5u);
        EXPECT_STREQ(v.GetWaveName(), "wave");
    }
    // Fewer than the 20 header bytes, and null.
    const std::vector<uint8_t> r = Record(117, 100);
    V v;
    v.SetWaveRecord(r.data(), 19);
    EXPECT_EQ(v.GetWaveRecord(), nullptr);
    v.SetWaveRecord(r.data(), r.size());
    // A null record is the way to remove a wave the voice already has.
    v.SetWaveRecord(nullptr, 0);
    EXPECT_EQ(v.GetWaveRecord(), nullptr);
}

TEST(VoiceItem, WaveRecordFormatFollowsThePcmBlock)
{
    const std::vector<uint8_t> r = Record(17 + 8, 8, 0);
    V v;
    // The wave format is set before the record is stored. SetWaveRecord then replaces the record's
    // own format byte, 0 here, with the 2 from the PCM block.
    v.SetWaveFormat(2);
    v.SetWaveRecord(r.data(), r.size());
    EXPECT_EQ(v.GetWaveRecordFormat(), 2u);

    // The voice's own record as the source.
    v.SetWaveRecord(v.GetWaveRecord(), v.GetWaveRecordSize());
    EXPECT_EQ(v.GetWaveDataSize(), 8u);
    EXPECT_EQ(v.GetWaveData()[7], r[27]);
}

// The packed layout has a 19-byte header: number, length and name, with samples from byte 19.
// Storing it inserts a format byte, so 19 + 6 bytes become 20 + 6.
TEST(VoiceItem, PackedWaveRecordHasNoFormatByte)
{
    std::vector<uint8_t> old(19 + 6);
    old[0] = 3;
    old[1] = 0;
    // The length still counts 17 bytes besides the samples although the format byte is absent, so
    // 23 means 6 samples here too.
    old[2] = 17 + 6;
    std::memcpy(&old[3], "oldname", 7);
    for (int i = 0; i < 6; ++i) old[19 + i] = static_cast<uint8_t>(0xA0 + i);
    V v;
    v.SetWaveFormat(3);
    v.SetWaveRecordPacked(old.data(), old.size());
    ASSERT_EQ(v.GetWaveRecordSize(), 26u);
    EXPECT_EQ(v.GetWaveNo(), 3u);
    EXPECT_EQ(v.GetWaveRecordLength(), 23u);
    // The inserted format byte is 0, not the 3 of the PCM block; this path does not follow the
    // block as SetWaveRecord does.
    EXPECT_EQ(v.GetWaveRecordFormat(), 0u);
    EXPECT_STREQ(v.GetWaveName(), "oldname");
    EXPECT_EQ(v.GetWaveData()[5], 0xA5);

    old[2] = 17 + 200;  // claims more than given
    v.SetWaveRecordPacked(old.data(), old.size());
    EXPECT_EQ(v.GetWaveDataSize(), 6u);
    // Ten bytes are fewer than the 19-byte packed header, so the record already held is removed.
    v.SetWaveRecordPacked(old.data(), 10);
    EXPECT_EQ(v.GetWaveRecord(), nullptr);
}

// Assign copies the header and normalises the rest: the record format follows the PCM block and a
// used operator loses its EG reset flag. A copy may therefore differ from its source in those
// bytes.
TEST(VoiceItem, AssignNormalisesAndCarriesWavesOfPcmVoicesOnly)
{
    V src;
    src.SetKind(1);
    src.SetName("Source");
    src.SetBankMSB(124);
    src.SetWaveFormat(2);
    const std::vector<uint8_t> r = Record(17 + 4, 4, 0);
    src.SetWaveRecord(r.data(), r.size());
    src.SetWaveRecordFormat(0);  // record says 0, block says 2
    src.SetEgReset(1, 1);

    V copy;
    copy.Assign(src);
    EXPECT_TRUE(copy.IsSameHeader(src));
    EXPECT_STREQ(copy.GetName(), "Source");
    EXPECT_EQ(copy.GetWaveRecordFormat(), 2u);
    EXPECT_EQ(copy.GetWaveDataSize(), 4u);
    EXPECT_EQ(copy.GetEgReset(1), 0u);

    // The source still holds its wave, but as kind 0 it does not pass it on, and the receiver's
    // previous wave is dropped too.
    src.SetKind(0);
    V fm;
    fm.SetWaveData(r.data(), 4);
    fm.Assign(src);
    EXPECT_EQ(fm.GetWaveRecord(), nullptr);

    // Assigning a voice to itself must keep the wave, so the old record cannot be released before
    // the source has been read.
    copy.Assign(copy);
    EXPECT_EQ(copy.GetWaveDataSize(), 4u);
}

TEST(VoiceItem, PresetUserAndDrumClasses)
{
    struct Case {
        unsigned msb, lsb, program;
        bool preset, user;
    };
    // Preset and user are not complements: bank 124/0 program 0 and bank 125/0 program 0 are
    // neither. The program matters as well as the bank, since 125/0 is preset for program 10 but
    // user for program 2.
    const Case cases[] = {
        {0, 0, 0, true, false},     {0, 5, 30, true, false},    {124, 10, 0, true, false},
        {124, 0, 0, false, false},  {124, 3, 0, false, true},   {125, 0, 10, true, false},
        {125, 0, 0, false, false},  {125, 0, 2, false, true},   {125, 4, 0, false, true},
        {125, 4, 10, false, true},  {1, 0, 0, false, true},     {127, 0, 0, false, true},
    };
    // IsUserVoice without arguments takes chip mode and contents class from the application
    // services, so the fakes are set up before any voice is classified.
    ScopedFakeServices services;
    for (const Case& c : cases) {
        V v;
        v.SetBankMSB(c.msb);
        v.SetBankLSB(c.lsb);
        v.SetProgram(c.program);
        EXPECT_EQ(v.IsPresetVoice(), c.preset) << c.msb << "/" << c.lsb << "/" << c.program;
        EXPECT_EQ(v.IsUserVoice(), c.user) << c.msb << "/" << c.lsb << "/" << c.program;
    }

    // MSB 125, LSB 0, program 1 depends on chip mode and contents class.
    struct ModeCase {
        ChipMode mode;
        ContentsClass cls;
        bool user;
    };
    const ModeCase modes[] = {{chip::kZr3, contents::kClass4, true}, {chip::kZr3, contents::kClass6, true}, {chip::kZr2, contents::kClass4, true}, {chip::kZr5, contents::kClass4, false},
                              {chip::kZr5, contents::kClass6, false}, {chip::kZr3, contents::kClass1, false}, {chip::kZr3, contents::kClass9, false}};
    V v;
    v.SetBankMSB(125);
    v.SetProgram(1);
    for (const ModeCase& m : modes) {
        services.app.zrMode = m.mode;
        services.app.contentsClass = m.cls;
        EXPECT_EQ(v.IsUserVoice(), m.user) << m.mode << "/" << m.cls;
        // The overload with explicit arguments must agree with the one that reads the services.
        EXPECT_EQ(v.IsUserVoice(m.mode, m.cls), m.user);
    }

    const struct {
        unsigned msb, note;
        // For MSB 0 the drum notes run from 24 to 84 inclusive. MSB 125 accepts both ends of the
        // note range, and the other banks tried here are not drums at any tested note.
        bool drum;
    } drums[] = {{0, 23, false}, {0, 24, true}, {0, 84, true}, {0, 85, false},
                 {125, 0, true}, {125, 127, true}, {124, 60, false}, {1, 60, false}};
    for (const auto& d : drums) {
        V x;
        x.SetBankMSB(d.msb);
        x.SetNote(d.note);
        EXPECT_EQ(x.IsDrumVoice(), d.drum) << d.msb << "/" << d.note;
    }
}

// Two comparisons with different scope. IsSameSound looks at what is played and ignores names and
// unused data, while IsSameContents looks at stored data, including names and unused blocks, but
// not at bank, voice number or kind. Neither implies the other.
TEST(VoiceItem, SoundAndContentsComparisons)
{
    // The wave id follows the wave number, so voices built with different numbers differ in their
    // PCM block too. They can still sound the same, since the id is not compared for RAM waves.
    auto ramVoice = [](unsigned waveNo, const char* waveName, const char* name) {
        auto v = std::make_unique<V>();
        v->SetKind(1);
        v->SetName(name);
        v->SetWaveData(reinterpret_cast<const uint8_t*>("\x01\x02\x03\x04"), 4);
        v->SetWaveNo(waveNo);
        v->SetWaveId(waveNo);
        v->SetWaveName(waveName);
        return v;
    };
    // Wave number and wave name are not the sound.
    auto a = ramVoice(1, "one", "Name A");
    auto b = ramVoice(2, "two", "Name B");
    EXPECT_TRUE(a->IsSameSound(*b));
    EXPECT_FALSE(a->IsSameContents(*b));  // the names differ
    b->SetName("Name A");
    EXPECT_FALSE(a->IsSameContents(*b));  // the wave number and name are contents
    auto c = ramVoice(1, "one", "Name A");
    EXPECT_TRUE(a->IsSameContents(*c));
    c->SetBankMSB(124);
    c->SetVoiceNo(9);
    EXPECT_TRUE(a->IsSameContents(*c));  // identity is not compared
    EXPECT_FALSE(a->IsSameHeader(*c));

    // Samples, their count and format are the sound.
    auto d = ramVoice(1, "one", "Name A");
    d->SetWaveData(reinterpret_cast<const uint8_t*>("\x01\x02\x03\x05"), 4);
    EXPECT_FALSE(a->IsSameSound(*d));
    d->SetWaveData(reinterpret_cast<const uint8_t*>("\x01\x02\x03"), 3);
    EXPECT_FALSE(a->IsSameSound(*d));
    auto e = ramVoice(1, "one", "Name A");
    e->SetWaveRecordFormat(3);
    EXPECT_FALSE(a->IsSameSound(*e));

    // ROM waves: the wave id byte counts, the records do not.
    V r1, r2;
    for (V* v : {&r1, &r2}) {
        v->SetKind(1);
        v->SetRomWave(1);
        v->SetWaveId(3);
    }
    // Only one of the two voices now has a record, which must not matter while both refer to a ROM
    // wave.
    r2.SetWaveData(reinterpret_cast<const uint8_t*>("xyz"), 3);
    EXPECT_TRUE(r1.IsSameSound(r2));
    r2.SetWaveId(4);
    EXPECT_FALSE(r1.IsSameSound(r2));

    // Kind and AL flags: the sound, not the contents.
    V f1, f2;
    // The kind changes which block is played but not the stored FM and PCM bytes, so sound and
    // contents give opposite answers.
    f2.SetKind(1);
    EXPECT_FALSE(f1.IsSameSound(f2));
    EXPECT_TRUE(f1.IsSameContents(f2));
    V g1, g2;
    g1.SetAL(1);
    EXPECT_FALSE(g1.IsSameSound(g2));
    g2.SetAL(1);
    g2.SetAlResonance(4);
    EXPECT_FALSE(g1.IsSameSound(g2));
    // Switching AL off leaves the edited resonance in the image. It no longer affects the sound
    // but still counts as contents.
    g2.SetAL(0);
    g1.SetAL(0);
    EXPECT_TRUE(g1.IsSameSound(g2));  // AL bytes ignored with AL off
    EXPECT_FALSE(g1.IsSameContents(g2));

    // FM: only the used operators count.
    V h1, h2;
    // Algorithm 0 uses operators 1 and 2 only, so a change to operator 3 is silent. Algorithm 4
    // brings that operator into play and the same difference then counts.
    h2.SetTotalLevel(3, 20);
    EXPECT_TRUE(h1.IsSameSound(h2));
    h1.SetAlgorithm(4);
    h2.SetAlgorithm(4);
    EXPECT_FALSE(h1.IsSameSound(h2));

    V def;
    EXPECT_TRUE(def.IsDefault());
    // Voice number and bank are identity and do not stop a voice from being the default, but a new
    // name does.
    def.SetVoiceNo(7);
    def.SetBankMSB(124);
    EXPECT_TRUE(def.IsDefault());
    def.SetName("Mine");
    EXPECT_FALSE(def.IsDefault());
}
