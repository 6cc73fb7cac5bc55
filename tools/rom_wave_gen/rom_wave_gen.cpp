// Builds the seven ROM waves that the program embeds: short percussive and
// tonal sounds synthesised here with integer arithmetic only (so the bytes
// are the same on every machine and compiler), coded as 4-bit ADPCM, and
// written as a C++ source file of byte arrays keyed by resource id.
//
// Usage: rom_wave_gen <output.cpp>
#include "sound/adpcm.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int64_t kHalf = 32768;  // phase units in half a period

// Sine of a 16-bit phase (65536 a full period), scaled to +-32767, by the
// rational approximation 16x(H-x) / (5H^2 - 4x(H-x)) on each half period.
int32_t Sine(uint32_t phase)
{
    const int64_t p = phase & 0xFFFF;
    const int64_t x = p < kHalf ? p : p - kHalf;
    const int64_t t = x * (kHalf - x);
    const int64_t v = (16 * t * 32767) / (5 * kHalf * kHalf - 4 * t);
    return static_cast<int32_t>(p < kHalf ? v : -v);
}

// A 16-bit linear feedback shift register: white noise, +-32767.
struct Noise {
    uint16_t state = 0xACE1;
    int32_t Next()
    {
        const uint16_t bit = ((state >> 0) ^ (state >> 2) ^ (state >> 3) ^ (state >> 5)) & 1;
        state = static_cast<uint16_t>((state >> 1) | (bit << 15));
        return static_cast<int32_t>(state) - 32768;
    }
};

// An exponential decay: level (0..65536) multiplied by `keep`/65536 each sample.
struct Decay {
    int64_t level = 65536;
    int64_t keep;
    explicit Decay(int64_t k) : keep(k) {}
    int64_t Next()
    {
        const int64_t l = level;
        level = level * keep / 65536;
        return l;
    }
};

int16_t Clip(int64_t v)
{
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    return static_cast<int16_t>(v);
}

using Samples = std::vector<int16_t>;

// Bass drum: a sine whose pitch falls fast, with a quick decay.
Samples Kick(int n)
{
    Samples s(n);
    Decay amp(65450), pitch(65300);
    uint32_t phase = 0;
    for (int i = 0; i < n; ++i) {
        const int64_t inc = 600 + 3000 * pitch.Next() / 65536;
        phase += static_cast<uint32_t>(inc);
        s[i] = Clip(Sine(phase) * amp.Next() / 65536 * 7 / 8);
    }
    return s;
}

// Bell: two inharmonic partials with a slow decay.
Samples Bell(int n)
{
    Samples s(n);
    Decay amp(65500);
    uint32_t a = 0, b = 0;
    for (int i = 0; i < n; ++i) {
        a += 2300;
        b += 6290;
        const int64_t v = (Sine(a) * 5 + Sine(b) * 3) / 8;
        s[i] = Clip(v * amp.Next() / 65536 * 3 / 4);
    }
    return s;
}

// Snare: noise over a short tone.
Samples Snare(int n)
{
    Samples s(n);
    Noise noise;
    Decay amp(65470), tone(65300);
    uint32_t phase = 0;
    for (int i = 0; i < n; ++i) {
        phase += 2900;
        const int64_t v = noise.Next() * 5 / 8 + Sine(phase) * tone.Next() / 65536 * 3 / 8;
        s[i] = Clip(v * amp.Next() / 65536 * 3 / 4);
    }
    return s;
}

// Closed hi-hat: bright noise (first difference of white noise), very short.
Samples HiHat(int n)
{
    Samples s(n);
    Noise noise;
    Decay amp(65250);
    int32_t last = 0;
    for (int i = 0; i < n; ++i) {
        const int32_t w = noise.Next();
        const int64_t v = (w - last) / 2;
        last = w;
        s[i] = Clip(v * amp.Next() / 65536 * 3 / 4);
    }
    return s;
}

// Tom: a sine gliding down a little, medium decay.
Samples Tom(int n)
{
    Samples s(n);
    Decay amp(65490), pitch(65450);
    uint32_t phase = 0;
    for (int i = 0; i < n; ++i) {
        const int64_t inc = 1100 + 900 * pitch.Next() / 65536;
        phase += static_cast<uint32_t>(inc);
        s[i] = Clip(Sine(phase) * amp.Next() / 65536 * 7 / 8);
    }
    return s;
}

// A steady, bright tone meant to be looped: a whole number of periods of a
// sine with two overtones, with a short attack.
Samples Tone(int n)
{
    Samples s(n);
    const uint32_t inc = 65536u * 40u / static_cast<uint32_t>(n);  // 40 periods
    uint32_t phase = 0;
    for (int i = 0; i < n; ++i) {
        phase += inc;
        const int64_t v = (Sine(phase) * 4 + Sine(2 * phase) * 2 + Sine(3 * phase)) / 7;
        const int64_t attack = i < 64 ? i : 64;
        s[i] = Clip(v * attack / 64 * 3 / 4);
    }
    return s;
}

// Crash cymbal: noise ringing through a few metallic partials, long decay.
Samples Cymbal(int n)
{
    Samples s(n);
    Noise noise;
    Decay amp(65520);
    uint32_t a = 0, b = 0, c = 0;
    for (int i = 0; i < n; ++i) {
        a += 9100;
        b += 13370;
        c += 17650;
        const int64_t metal = (static_cast<int64_t>(Sine(a)) + Sine(b) + Sine(c)) / 3;
        const int64_t v = noise.Next() / 2 + metal / 3;
        s[i] = Clip(v * amp.Next() / 65536 * 3 / 4);
    }
    return s;
}

struct Wave {
    int resourceId;
    int bytes;
    Samples (*make)(int);
};

// Wave ids 0..6 use the resource ids 2621, 2623, 2624, 2619, 2620, 2622, 2618.
const Wave kWaves[] = {
    {2618, 2798, Cymbal},
    {2619, 620, HiHat},
    {2620, 1662, Tom},
    {2621, 470, Kick},
    {2622, 2400, Tone},
    {2623, 1486, Bell},
    {2624, 1764, Snare},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.cpp>\n", argv[0]);
        return 2;
    }
    std::ostringstream out;
    out << "// Generated by tools/rom_wave_gen; do not edit.\n"
           "#include \"core/voices/rom_waves.h\"\n\nnamespace {\n\n";
    for (const Wave& w : kWaves) {
        const Samples samples = w.make(2 * w.bytes);
        std::vector<uint8_t> codes(w.bytes);
        CAdpcmCodec codec;
        codec.Reset();
        codec.Encode(samples.data(), codes.data(), static_cast<int>(samples.size()));
        out << "const uint8_t kWave" << w.resourceId << "[" << w.bytes << "] = {";
        for (int i = 0; i < w.bytes; ++i) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "0x%02X,", codes[i]);
            out << (i % 16 == 0 ? "\n    " : " ") << buf;
        }
        out << "\n};\n\n";
    }
    out << "} // namespace\n\nRomWaveResource FindRomWaveResource(int resourceId)\n{\n"
           "    switch (resourceId) {\n";
    for (const Wave& w : kWaves)
        out << "    case " << w.resourceId << ": return {kWave" << w.resourceId << ", " << w.bytes << "};\n";
    out << "    default: return {nullptr, 0};\n    }\n}\n";

    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    if (!file) {
        std::fprintf(stderr, "rom_wave_gen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
