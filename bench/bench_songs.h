#pragma once
// Songs and files for the benchmarks, made the same way on every run:
// format-1 Standard MIDI Files of a tempo track and eight instrument tracks
// or sixteen tracks of chords, and WAVE and AIFF files of a minute of mono
// 16-bit sound. A benchmark program run with --write-inputs=FOLDER writes
// them there for the whole-process measures of bench/run-all and
// bench/batch_instructions.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

using Bytes = std::vector<uint8_t>;

inline void PutBE(Bytes& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void PutLE(Bytes& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void PutVlq(Bytes& out, uint32_t value)
{
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n-- > 0)
        out.push_back(static_cast<uint8_t>(groups[n] | (n > 0 ? 0x80 : 0)));
}

inline void AppendTrack(Bytes& file, const Bytes& body)
{
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    PutBE(file, static_cast<uint32_t>(body.size()), 4);
    file.insert(file.end(), body.begin(), body.end());
}

// A format-1 song of `notesPerTrack` notes on each of eight channels (0-7),
// 480 ticks a quarter note at 120 beats a minute, a note every
// `ticksPerNote` ticks per track, with programs, volumes, pans and some
// pitch bends and controller moves as songs carry them.
inline Bytes FormatOneSong(int notesPerTrack, int ticksPerNote = 240)
{
    constexpr int kTracks = 8;
    Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    PutBE(file, kTracks + 1, 2);
    PutBE(file, 480, 2);

    Bytes tempo = {0x00, 0xFF, 0x03, 0x05, 'B', 'e', 'n', 'c', 'h',
                   0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                   0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08};
    const uint32_t length = static_cast<uint32_t>(notesPerTrack) * static_cast<uint32_t>(ticksPerNote);
    PutVlq(tempo, length);
    tempo.insert(tempo.end(), {0xFF, 0x2F, 0x00});
    AppendTrack(file, tempo);

    static constexpr uint8_t kScale[] = {0, 2, 4, 5, 7, 9, 11, 12, 11, 9, 7, 5, 4, 2};
    for (int t = 0; t < kTracks; ++t) {
        const uint8_t ch = static_cast<uint8_t>(t);
        Bytes body = {0x00, static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(t * 9 % 128),
                      0x00, static_cast<uint8_t>(0xB0 | ch), 7, static_cast<uint8_t>(90 + t * 4),
                      0x00, static_cast<uint8_t>(0xB0 | ch), 10, static_cast<uint8_t>(16 * t)};
        uint32_t seed = 12345u + 977u * static_cast<uint32_t>(t);
        const int base = 36 + 5 * t;
        uint32_t delta = 0;  // ticks from the last event to the next
        auto event = [&](std::initializer_list<uint8_t> bytes) {
            PutVlq(body, delta);
            body.insert(body.end(), bytes);
            delta = 0;
        };
        for (int i = 0; i < notesPerTrack; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const uint8_t note = static_cast<uint8_t>(base + kScale[(i + t) % 14] + (seed >> 30) * 12 % 24);
            const uint8_t velocity = static_cast<uint8_t>(64 + (seed >> 26) % 60);
            const uint32_t on = static_cast<uint32_t>(ticksPerNote) * 3 / 4;
            if (i % 16 == 8)  // a controller move now and then
                event({static_cast<uint8_t>(0xB0 | ch), 11, static_cast<uint8_t>(100 + (seed >> 29))});
            if (i % 32 == 4)
                event({static_cast<uint8_t>(0xE0 | ch), 0x00, static_cast<uint8_t>(0x40 + (seed >> 29))});
            event({static_cast<uint8_t>(0x90 | ch), note, velocity});
            delta = on;
            event({static_cast<uint8_t>(0x80 | ch), note, 0x40});
            delta = static_cast<uint32_t>(ticksPerNote) - on;
        }
        PutVlq(body, delta);
        body.insert(body.end(), {0xFF, 0x2F, 0x00});
        AppendTrack(file, body);
    }
    return file;
}

// A format-1 song of a tempo track and sixteen tracks, one a channel, 480
// ticks a quarter note at 120 beats a minute: on each channel `chords`
// three-note chords, one every eighth note, each held three quarters of it,
// and between the chords (in the rests, never at a note's tick) what a long
// arrangement carries: a voice change every 16 chords (bank select 124,
// LSB 0, and a program change, each channel going round four programs of
// its own: a ZR-3 song holds 128 voices at most, a drum a voice) and a
// volume and a pan every 4 chords.
// Channel 10 plays three drums at a time of one drum set (bank 125, set 0)
// of eight drums. 594 chords make 28,512 notes, 2.5 minutes.
inline Bytes ChordSong(int chords = 594)
{
    constexpr int kChannels = 16;
    constexpr uint32_t kStep = 240;
    constexpr uint32_t kHold = 180;
    Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    PutBE(file, kChannels + 1, 2);
    PutBE(file, 480, 2);

    Bytes tempo = {0x00, 0xFF, 0x03, 0x06, 'C', 'h', 'o', 'r', 'd', 's',
                   0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                   0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08};
    PutVlq(tempo, static_cast<uint32_t>(chords) * kStep);
    tempo.insert(tempo.end(), {0xFF, 0x2F, 0x00});
    AppendTrack(file, tempo);

    // Major and minor triads over a walking root.
    static constexpr uint8_t kThirds[] = {4, 3};
    static constexpr uint8_t kDrums[] = {36, 38, 42, 46, 45, 49, 47, 51};
    for (int c = 0; c < kChannels; ++c) {
        const uint8_t ch = static_cast<uint8_t>(c);
        const bool drums = c == 9;
        Bytes body;
        uint32_t delta = 0;
        auto event = [&](std::initializer_list<uint8_t> bytes) {
            PutVlq(body, delta);
            body.insert(body.end(), bytes);
            delta = 0;
        };
        uint32_t seed = 4242u + 7919u * static_cast<uint32_t>(c);
        // Each melody channel keeps within three octaves of keys 37 to 91,
        // as a ZR-1 voice plays them.
        const int base = 37 + 12 * (c % 3);
        auto voiceChange = [&](int i) {
            const uint8_t program = static_cast<uint8_t>(drums ? 0 : c * 8 + (i / 16) % 4);
            event({static_cast<uint8_t>(0xB0 | ch), 0, static_cast<uint8_t>(drums ? 125 : 124)});
            event({static_cast<uint8_t>(0xB0 | ch), 32, 0});
            event({static_cast<uint8_t>(0xC0 | ch), program});
        };
        voiceChange(0);
        for (int i = 0; i < chords; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const uint8_t root = static_cast<uint8_t>(base + (i * 5 + (seed >> 29)) % 24);
            const uint8_t third = static_cast<uint8_t>(root + kThirds[(seed >> 27) & 1]);
            uint8_t notes[3] = {root, third, static_cast<uint8_t>(root + 7)};
            if (drums)
                for (int k = 0; k < 3; ++k)
                    notes[k] = kDrums[((seed >> 28) + 3 * k) % 8];
            const uint8_t velocity = static_cast<uint8_t>(70 + (seed >> 25) % 50);
            for (uint8_t n : notes)
                event({static_cast<uint8_t>(0x90 | ch), n, velocity});
            delta = kHold;
            for (uint8_t n : notes)
                event({static_cast<uint8_t>(0x80 | ch), n, 0x40});
            // The rest of the step: a third of it to a voice change, two
            // thirds to a volume and a pan, the last third to the next chord.
            const uint32_t slice = (kStep - kHold) / 3;
            uint32_t rest = kStep - kHold;
            delta = slice;
            rest -= slice;
            if ((i + 1) % 16 == 0 && i + 1 < chords && !drums)
                voiceChange(i + 1);
            delta += slice;
            rest -= slice;
            if (i % 4 == 2) {
                event({static_cast<uint8_t>(0xB0 | ch), 7, static_cast<uint8_t>(80 + (seed >> 28))});
                event({static_cast<uint8_t>(0xB0 | ch), 10, static_cast<uint8_t>(32 + (i * 7 + c * 5) % 64)});
            }
            delta += rest;
        }
        PutVlq(body, delta);
        body.insert(body.end(), {0xFF, 0x2F, 0x00});
        AppendTrack(file, body);
    }
    return file;
}

// The songs the batch benchmarks convert: about 8, 20 and 53 kB, and a
// 17-minute song of 32,000 notes.
struct SongSpec {
    const char* name;
    int notesPerTrack;
    int ticksPerNote;
};
inline constexpr SongSpec kSongs[] = {
    {"small", 103, 240},
    {"median", 263, 240},
    {"large", 703, 240},
    {"long", 4000, 240},
};

// `seconds` of mono 16-bit sound at `rate`: a few tones, as a voice sample.
inline std::vector<int16_t> Tones(double seconds, uint32_t rate)
{
    const size_t n = static_cast<size_t>(seconds * rate);
    std::vector<int16_t> x(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        x[i] = static_cast<int16_t>(9000 * std::sin(2 * 3.14159265358979 * 311 * t) +
                                    7000 * std::sin(2 * 3.14159265358979 * 1093 * t + 0.7) +
                                    3000 * std::sin(2 * 3.14159265358979 * 3109 * t + 2.1));
    }
    return x;
}

inline Bytes WaveFile(const std::vector<int16_t>& x, uint32_t rate)
{
    Bytes f = {'R', 'I', 'F', 'F'};
    PutLE(f, static_cast<uint32_t>(36 + 2 * x.size()), 4);
    f.insert(f.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLE(f, 16, 4);
    PutLE(f, 1, 2);
    PutLE(f, 1, 2);
    PutLE(f, rate, 4);
    PutLE(f, 2 * rate, 4);
    PutLE(f, 2, 2);
    PutLE(f, 16, 2);
    f.insert(f.end(), {'d', 'a', 't', 'a'});
    PutLE(f, static_cast<uint32_t>(2 * x.size()), 4);
    for (int16_t s : x)
        PutLE(f, static_cast<uint16_t>(s), 2);
    return f;
}

inline Bytes AiffFile(const std::vector<int16_t>& x, uint32_t rate)
{
    Bytes f = {'F', 'O', 'R', 'M'};
    PutBE(f, static_cast<uint32_t>(46 + 2 * x.size()), 4);
    f.insert(f.end(), {'A', 'I', 'F', 'F', 'C', 'O', 'M', 'M'});
    PutBE(f, 18, 4);
    PutBE(f, 1, 2);
    PutBE(f, static_cast<uint32_t>(x.size()), 4);
    PutBE(f, 16, 2);
    // The rate as an 80-bit extended number.
    int e = 0;
    const double m = std::frexp(static_cast<double>(rate), &e);
    PutBE(f, static_cast<uint32_t>(16382 + e), 2);
    const uint64_t mantissa = static_cast<uint64_t>(std::ldexp(m, 64));
    PutBE(f, static_cast<uint32_t>(mantissa >> 32), 4);
    PutBE(f, static_cast<uint32_t>(mantissa), 4);
    f.insert(f.end(), {'S', 'S', 'N', 'D'});
    PutBE(f, static_cast<uint32_t>(8 + 2 * x.size()), 4);
    PutBE(f, 0, 4);
    PutBE(f, 0, 4);
    for (int16_t s : x)
        PutBE(f, static_cast<uint16_t>(s), 2);
    return f;
}

// A minute of mono 16-bit sound at 44.1 kHz: a 5.3 MB WAVE file.
constexpr uint32_t kImportRate = 44100;
constexpr double kImportSeconds = 60.0;

// Writes one input and says so; a file that could not be written is named
// on standard error, so that no line claims bytes that are not there.
inline bool WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: could not be written\n", path.c_str());
        return false;
    }
    return true;
}

// Writes every song and sound file into `folder` (which must exist).
inline bool WriteInputs(const std::string& folder)
{
    bool ok = true;
    for (const SongSpec& s : kSongs) {
        const std::string path = folder + "/" + s.name + ".mid";
        const Bytes song = FormatOneSong(s.notesPerTrack, s.ticksPerNote);
        if (WriteFile(path, song)) std::printf("%s: %zu bytes\n", path.c_str(), song.size());
        else ok = false;
    }
    // Written only: the whole-process timings' largest song (100,000 notes),
    // a note every 120 ticks so that its 25 minutes stay within the longest
    // song a load accepts (at 240 the load refuses it and nothing is converted).
    {
        const std::string path = folder + "/huge.mid";
        const Bytes song = FormatOneSong(12500, 120);
        if (WriteFile(path, song)) std::printf("%s: %zu bytes\n", path.c_str(), song.size());
        else ok = false;
    }
    // Written only: the chord song of the instruction counts
    // (bench/batch_instructions), 16 channels as a long arrangement has them.
    {
        const std::string path = folder + "/chords.mid";
        const Bytes song = ChordSong();
        if (WriteFile(path, song)) std::printf("%s: %zu bytes\n", path.c_str(), song.size());
        else ok = false;
    }
    const std::vector<int16_t> x = Tones(kImportSeconds, kImportRate);
    const bool sounds = WriteFile(folder + "/minute.wav", WaveFile(x, kImportRate)) &&
                        WriteFile(folder + "/minute.aif", AiffFile(x, kImportRate));
    if (sounds)
        std::printf("%s/minute.wav, %s/minute.aif: %zu bytes of samples\n", folder.c_str(), folder.c_str(), 2 * x.size());
    ok = sounds && ok;
    return ok;
}

// The benchmark programs' main: --write-inputs=FOLDER writes the inputs and
// ends; everything else is Google Benchmark's.
inline bool HandleWriteInputs(int argc, char** argv, int& status)
{
    for (int i = 1; i < argc; ++i) {
        const char* prefix = "--write-inputs=";
        if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) {
            status = WriteInputs(argv[i] + std::strlen(prefix)) ? 0 : 1;
            return true;
        }
    }
    return false;
}

} // namespace bench
