#include "core/voices/pcm_voice_validator.h"
#include "core/voices/rom_waves.h"
#include "core/voices/voice_item.h"
#include "core/services/wave_services.h"
#include "fake_app_services.h"
#include "sound/wave_reader_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Chip mode 3 and the sound layer's wave reader, for one test.
struct ValidatorEnv {
    ScopedFakeServices services;
    CWaveReaderServices waves;
    ValidatorEnv()
    {
        services.app.zrMode = chip::kZr3;
        InstallWaveServices(&waves);
    }
    ~ValidatorEnv() { InstallWaveServices(nullptr); }
};

// A reader that decodes any wave into the samples it was given.
class FixedSamplesServices : public IWaveServices {
public:
    std::vector<int16_t> samples;

    std::unique_ptr<IWaveFileReader> CreateWaveFileReader() override
    {
        return std::make_unique<Reader>(samples);
    }

private:
    class Reader : public IWaveFileReader {
    public:
        explicit Reader(const std::vector<int16_t>& s) : m_samples(s) {}
        int SetSourceImage(const uint8_t*, uint32_t, int) override { return 1; }
        bool ConvertSourceImage() override
        {
            for (int16_t v : m_samples) {
                m_bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
                m_bytes.push_back(static_cast<uint8_t>(v));
            }
            return true;
        }
        const uint8_t* GetChannelData(int) const override { return m_bytes.data(); }
        uint32_t GetChannelSize(int) const override { return static_cast<uint32_t>(m_bytes.size()); }

    private:
        std::vector<int16_t> m_samples;
        std::vector<uint8_t> m_bytes;
    };
};

// A PCM voice with `bytes` of wave data in the format, all bytes `fill`,
// with an envelope that silences any end.
void MakePcm(CVoiceItem& v, int format, uint32_t bytes, uint8_t fill, unsigned lp, unsigned ep)
{
    v.SetKind(1);
    v.SetWaveFormat(static_cast<unsigned>(format));
    std::vector<uint8_t> data(bytes, fill);
    v.SetWaveData(data.data(), bytes);
    v.SetLoopPoint(lp);
    v.SetEndPoint(ep);
}

// Quiet wave bytes per format: ADPCM silence, 8-bit zero.
uint8_t Quiet(int format) { return format == 0 ? 0x80 : format == 2 ? 0x80 : 0x00; }

} // namespace

TEST(PcmVoiceValidator, LoopAndEndPointsAgainstTheWave)
{
    ValidatorEnv env;
    struct Case {
        int format;
        unsigned lp, ep;
        uint32_t error;  // 0: passes
    };
    // Every wave holds 1000 samples: 500 ADPCM bytes or 1000 8-bit bytes.
    const Case cases[] = {
        {0, 10, 1000, 0}, {0, 10, 1001, 2},  {0, 10, 0, 1},     {0, 0, 0, 2},
        {0, 999, 999, 0}, {0, 1000, 1000, 1}, {0, 20, 10, 1},   {0, 0, 1, 0},
        {2, 10, 999, 0},  {2, 10, 1000, 2},   {2, 999, 999, 1}, {2, 998, 998, 0},
        {3, 10, 999, 0},  {3, 10, 1000, 2},   {3, 999, 999, 1}, {3, 0, 0, 0},
        {3, 5, 4, 1},
    };
    for (const Case& c : cases) {
        CVoiceItem v;
        MakePcm(v, c.format, c.format == 0 ? 500 : 1000, Quiet(c.format), c.lp, c.ep);
        CPcmVoiceValidator validator;
        EXPECT_EQ(validator.Validate(v), c.error ? 0 : 1) << c.format << " " << c.lp << " " << c.ep;
        EXPECT_EQ(validator.GetError(), c.error) << c.format << " " << c.lp << " " << c.ep;
    }
}

TEST(PcmVoiceValidator, EnvelopeMustSilenceALoudEnd)
{
    ValidatorEnv env;
    struct Case {
        unsigned xof, sr, dr, sl, rr;
        uint32_t error;
    };
    const Case cases[] = {
        {0, 5, 0, 0, 1, 16}, {0, 5, 0, 0, 0, 16}, {0, 5, 0, 0, 2, 0},
        {1, 1, 3, 0, 0, 4},  {1, 0, 3, 0, 15, 4}, {1, 2, 0, 3, 0, 8},
        {1, 2, 0, 0, 0, 0},  {1, 2, 1, 3, 0, 0},  {1, 1, 0, 3, 0, 4},  // first rule wins
    };
    for (int format : {2, 3}) {
        for (const Case& c : cases) {
            // 8-bit 0x40 (signed) is 16384: loud.
            CVoiceItem v;
            MakePcm(v, format, 100, format == 2 ? 0xC0 : 0x40, 50, 50);
            v.SetPcmKeyOff(c.xof);
            v.SetPcmSustainRate(c.sr);
            v.SetPcmDecayRate(c.dr);
            v.SetPcmSustainLevel(c.sl);
            v.SetPcmReleaseRate(c.rr);
            CPcmVoiceValidator validator;
            EXPECT_EQ(validator.Validate(v), c.error ? 0 : 1);
            EXPECT_EQ(validator.GetError(), c.error) << format << " xof " << c.xof << " sr " << c.sr << " dr "
                                                     << c.dr << " sl " << c.sl << " rr " << c.rr;
        }
        // LP differing from EP: the wave loops, no envelope rule applies.
        CVoiceItem v;
        MakePcm(v, format, 100, 0x40, 50, 60);
        v.SetPcmReleaseRate(0);
        CPcmVoiceValidator validator;
        EXPECT_EQ(validator.Validate(v), 1);
    }
}

TEST(PcmVoiceValidator, QuietEndSamplesAroundTheEndPoint)
{
    ScopedFakeServices services;
    services.app.zrMode = chip::kZr5;
    FixedSamplesServices fixed;
    InstallWaveServices(&fixed);
    struct Case {
        int format;
        std::vector<int16_t> samples;
        unsigned point;
        bool passes;  // with XOF off and RR 1
    };
    const Case cases[] = {
        // 8-bit: the samples at LP and LP + 1.
        {3, {0, 999, -999, 0}, 1, true},
        {3, {0, 999, 1000, 0}, 1, false},
        {3, {0, 999, -1000, 0}, 1, false},
        {3, {5000, 999, 0, 0}, 1, true},   // the sample before does not count
        // ADPCM: the samples at LP and LP - 1.
        {0, {0, 999, -999, 0}, 2, true},
        {0, {0, 1000, 999, 0}, 2, false},
        {0, {0, 0, 999, 5000}, 2, true},   // the sample after does not count
        {0, {-1000, 0, 0, 0}, 1, false},
    };
    for (const Case& c : cases) {
        fixed.samples = c.samples;
        CVoiceItem v;
        MakePcm(v, c.format, 8, 0, c.point, c.point);
        v.SetPcmReleaseRate(1);
        CPcmVoiceValidator validator;
        EXPECT_EQ(validator.Validate(v), c.passes ? 1 : 0) << c.format << " at " << c.point;
        EXPECT_EQ(validator.GetError(), c.passes ? 0u : 16u);
    }
    InstallWaveServices(nullptr);
}

TEST(PcmVoiceValidator, NothingToCheck)
{
    ValidatorEnv env;
    auto passes = [](const CVoiceItem& v) {
        CPcmVoiceValidator validator;
        return validator.Validate(v) == 1 && validator.GetError() == 0;
    };
    // A broken voice: EP below LP on a 1000-sample wave.
    auto broken = [] {
        auto v = std::make_unique<CVoiceItem>();
        MakePcm(*v, 0, 500, 0x80, 20, 10);
        return v;
    };
    {
        auto v = broken();
        CPcmVoiceValidator validator;
        EXPECT_EQ(validator.Validate(*v), 0);
        EXPECT_EQ(validator.GetError(), 1u);
        validator.ClearError();
        EXPECT_EQ(validator.GetError(), 0u);
    }
    for (ChipMode mode : {chip::kZr1, chip::kZr2}) {
        env.services.app.zrMode = mode;
        auto v = broken();
        EXPECT_TRUE(passes(*v)) << mode;
        CPcmVoiceValidator validator;
        EXPECT_EQ(validator.AdjustLoopEndPoints(*v), 0);
        EXPECT_EQ(v->GetLoopPoint(), 20u);
    }
    env.services.app.zrMode = chip::kZr5;
    {
        auto v = broken();
        v->SetKind(0);
        EXPECT_TRUE(passes(*v));  // not a PCM voice
    }
    {
        auto v = broken();
        v->SetAlNoise(1);
        EXPECT_TRUE(passes(*v));  // plays noise
    }
    {
        auto v = broken();
        v->SetWaveRecord(nullptr, 0);
        EXPECT_TRUE(passes(*v));  // no wave
    }
    {
        auto v = broken();
        v->SetWaveFormat(1);
        EXPECT_TRUE(passes(*v));  // a format the reader does not decode
    }
    {
        auto v = broken();
        v->SetRomWave(1);
        v->SetWaveId(7);
        EXPECT_TRUE(passes(*v));  // no such ROM wave
    }
    {
        // Without a sound layer nothing is decoded, so nothing is checked.
        InstallWaveServices(nullptr);
        auto v = broken();
        EXPECT_TRUE(passes(*v));
        CPcmVoiceValidator validator;
        EXPECT_EQ(validator.AdjustLoopEndPoints(*v), 0);
        EXPECT_EQ(v->GetLoopPoint(), 20u);
    }
}

TEST(PcmVoiceValidator, RomWavesBoundTheirVoices)
{
    ValidatorEnv env;
    const unsigned bytes[7] = {470, 1486, 1764, 620, 1662, 2400, 2798};
    for (unsigned id = 0; id < 7; ++id) {
        const unsigned n = 2 * bytes[id];
        CVoiceItem v;
        v.SetKind(1);
        v.SetWaveFormat(2);  // the voice's own format does not apply to ROM waves
        v.SetRomWave(1);
        v.SetWaveId(id);
        v.SetLoopPoint(0);
        v.SetEndPoint(n);
        CPcmVoiceValidator validator;
        EXPECT_EQ(validator.Validate(v), 1) << id;
        v.SetEndPoint(n + 1);
        EXPECT_EQ(validator.Validate(v), 0) << id;
        EXPECT_EQ(validator.GetError(), 2u);

        v.SetLoopPoint(n + 10);
        v.SetEndPoint(n + 20);
        EXPECT_EQ(validator.AdjustLoopEndPoints(v), 3) << id;
        EXPECT_EQ(v.GetLoopPoint(), n - 1);
        EXPECT_EQ(v.GetEndPoint(), n - 1);
    }
}

TEST(PcmVoiceValidator, AdjustClampsIntoTheWave)
{
    ValidatorEnv env;
    struct Case {
        int format;
        uint32_t bytes;
        unsigned lp, ep;
        int code;
        unsigned lpOut, epOut;
    };
    const Case cases[] = {
        // ADPCM, 500 samples.
        {0, 250, 600, 700, 3, 499, 499},
        {0, 250, 10, 520, 1, 10, 500},
        {0, 250, 10, 500, 0, 10, 500},
        {0, 250, 500, 500, 3, 499, 499},
        {0, 250, 20, 10, 2, 10, 10},
        {0, 250, 700, 600, 3, 499, 499},  // a later change's code replaces an earlier one
        // 8-bit, 500 samples.
        {2, 500, 10, 520, 1, 10, 499},
        {3, 500, 10, 499, 0, 10, 499},
        {3, 500, 499, 499, 3, 498, 498},
        {2, 500, 600, 700, 3, 498, 498},
        {3, 500, 30, 20, 2, 20, 20},
        // 8-bit, one sample: the points stay on it.
        {3, 1, 3, 5, 3, 0, 0},
        {3, 1, 0, 0, 0, 0, 0},
        {2, 1, 0, 9, 3, 0, 0},
        // 8-bit, two samples.
        {3, 2, 1, 1, 3, 0, 0},
    };
    for (const Case& c : cases) {
        CVoiceItem v;
        MakePcm(v, c.format, c.bytes, Quiet(c.format), c.lp, c.ep);
        CPcmVoiceValidator validator;
        EXPECT_EQ(validator.AdjustLoopEndPoints(v), c.code) << c.format << " " << c.bytes << " " << c.lp << " " << c.ep;
        EXPECT_EQ(v.GetLoopPoint(), c.lpOut) << c.format << " " << c.bytes << " " << c.lp << " " << c.ep;
        EXPECT_EQ(v.GetEndPoint(), c.epOut) << c.format << " " << c.bytes << " " << c.lp << " " << c.ep;
    }
}

TEST(RomWaves, SevenWavesUnderTheirResourceIds)
{
    const struct {
        int id;
        uint32_t size;
    } table[] = {{2618, 2798}, {2619, 620}, {2620, 1662}, {2621, 470}, {2622, 2400}, {2623, 1486}, {2624, 1764}};
    CWaveReaderServices waves;
    uint32_t hash = 2166136261u;  // FNV-1a over all seven, in id order
    for (const auto& t : table) {
        const RomWaveResource r = FindRomWaveResource(t.id);
        ASSERT_NE(r.data, nullptr) << t.id;
        EXPECT_EQ(r.size, t.size) << t.id;
        for (uint32_t i = 0; i < r.size; ++i) hash = (hash ^ r.data[i]) * 16777619u;

        // Each is a real sound: it decodes, and it is neither silent nor clipped flat.
        auto reader = waves.CreateWaveFileReader();
        reader->SetSourceImage(r.data, r.size, 0);
        ASSERT_TRUE(reader->ConvertSourceImage());
        int peak = 0;
        for (uint32_t i = 0; i + 1 < reader->GetChannelSize(0); i += 2) {
            const int s = static_cast<int16_t>((reader->GetChannelData(0)[i] << 8) | reader->GetChannelData(0)[i + 1]);
            peak = std::max(peak, std::abs(s));
        }
        EXPECT_GT(peak, 8000) << t.id;
        EXPECT_LT(peak, 32767) << t.id;
    }
    // The generator's output is fixed: a change to it shows here.
    EXPECT_EQ(hash, 2566707855u) << hash;

    for (int id : {0, 2617, 2625, -1}) EXPECT_EQ(FindRomWaveResource(id).data, nullptr) << id;
    const int byWaveId[7] = {2621, 2623, 2624, 2619, 2620, 2622, 2618};
    for (unsigned w = 0; w < 7; ++w) EXPECT_EQ(CPcmVoiceValidator::RomWaveResourceId(w), byWaveId[w]);
    EXPECT_EQ(CPcmVoiceValidator::RomWaveResourceId(7), 0);
}
