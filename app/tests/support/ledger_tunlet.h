#pragma once
// An ORVA/Tunlet file (".tnf") read by the tests themselves, from the file's
// description (docs/formats/orva-tunlet.md) and nothing of the program's or
// the converter libraries': a fault that the writer shares with the
// library's own reader shows here. It reads what a handset plays: the
// voices of VOIC and, per channel of the part (0 to 3), the notes with the
// velocity each plays at, and the program, voice-class, modulation, bend,
// bend-range, pan and expression events, each at its time in ms. Malformed
// bytes end the read with an error, never a read past the end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ledger {

// One sub-chunk of VOIC, in file order.
struct TunletVoice {
    enum Kind { kDevice, kExVoice, kExWave };
    Kind kind;
    int device = -1;           // a DEVO's device voice number
    int p1 = -1, p2 = -1, p3 = -1; // an EXVO's P1 (1 melody, 0x81 drum), P2, P3 (ZR-5 only)
    bool pcm = false;
    std::vector<uint8_t> bytes; // the voice or wave bytes
};

// A note as it plays: its start and end in ms, its channel (0-3), key,
// velocity and place in the file's order of notes and events.
struct TunletNote {
    double ms;
    double endMs;
    int channel;
    int key;
    int velocity;
    int order;
};

// A channel event other than a note. The values are those a handset plays:
// a modulation or expression code as the value it stands for, a bend's
// upper 7 bits as the 14-bit value with its low bits 0.
struct TunletEvent {
    enum Type { kProgram, kVoiceClass, kModulation, kBend, kBendRange, kPan, kExpression };
    double ms;
    int channel;
    Type type;
    int value;
    int order;
};

struct TunletFile {
    std::string error; // empty when the file was read whole
    int format = -1;   // the MMMG format byte: 2 ZR-5, 1 ZR-3
    std::vector<TunletVoice> voices;
    std::vector<TunletNote> notes;   // in the order they start
    std::vector<TunletEvent> events; // in file order
    // The ZR-3 format holds no velocity: a handset plays each of its notes
    // at this one.
    static constexpr int kZr3Velocity = 100;

    bool IsZr3() const { return format == 1; }
    // The voice a ZR-3 program event names: the DEVO or EXVO at that place
    // of VOIC, counted in file order; null when there is none.
    const TunletVoice* Zr3VoiceAt(int place) const
    {
        for (const TunletVoice& v : voices)
            if (v.kind != TunletVoice::kExWave && place-- == 0) return &v;
        return nullptr;
    }
};

namespace tunlet_detail {

// The bytes with a read position; every read checks the end.
class Reader {
public:
    Reader(const std::vector<uint8_t>& bytes, std::size_t from, std::size_t to) : m_bytes(bytes), m_at(from), m_end(to) {}
    bool Left(std::size_t n) const { return m_end - m_at >= n; }
    std::size_t Position() const { return m_at; }
    std::size_t End() const { return m_end; }
    bool Byte(uint8_t& b)
    {
        if (!Left(1)) return false;
        b = m_bytes[m_at++];
        return true;
    }
    bool Be32(uint32_t& v)
    {
        if (!Left(4)) return false;
        v = uint32_t(m_bytes[m_at]) << 24 | uint32_t(m_bytes[m_at + 1]) << 16 | uint32_t(m_bytes[m_at + 2]) << 8 | m_bytes[m_at + 3];
        m_at += 4;
        return true;
    }
    // A chunk: its identifier and the bounds of its body, which is passed
    // over.
    bool Chunk(std::string& id, std::size_t& from, std::size_t& to)
    {
        uint32_t size = 0;
        if (!Left(8)) return false;
        id.assign(m_bytes.begin() + long(m_at), m_bytes.begin() + long(m_at) + 4);
        m_at += 4;
        Be32(size);
        if (!Left(size)) return false;
        from = m_at;
        to = m_at + size;
        m_at = to;
        return true;
    }
    // A number of the sequence: one byte below 0x80, else two, or three
    // when the second has its top bit set too.
    bool Number(uint32_t& v)
    {
        uint8_t a = 0, b = 0, c = 0;
        if (!Byte(a)) return false;
        if (a < 0x80) {
            v = a;
            return true;
        }
        if (!Byte(b)) return false;
        if (b < 0x80) {
            v = (uint32_t(a & 0x7F) << 7 | b) + 128;
            return true;
        }
        if (!Byte(c)) return false;
        v = (uint32_t(a & 0x7F) << 14 | uint32_t(b & 0x7F) << 7 | c) + 16511;
        return true;
    }

private:
    const std::vector<uint8_t>& m_bytes;
    std::size_t m_at;
    std::size_t m_end;
};

// CRC-16, polynomial 0x1021, MSB first, start 0xFFFF, inverted.
inline uint16_t Crc16(const uint8_t* bytes, std::size_t size)
{
    uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= uint16_t(bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit) crc = uint16_t(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return uint16_t(~crc);
}

inline void ReadVoices(const std::vector<uint8_t>& bytes, std::size_t from, std::size_t to, TunletFile& file)
{
    Reader in(bytes, from, to);
    const bool zr3 = file.IsZr3();
    while (in.Position() < in.End()) {
        std::string id;
        std::size_t at = 0, end = 0;
        if (!in.Chunk(id, at, end)) {
            file.error = "a VOIC sub-chunk runs past its chunk";
            return;
        }
        const std::size_t size = end - at;
        const uint8_t* b = bytes.data() + at;
        TunletVoice voice{};
        if (id == "DEVO") {
            if (size < 1) continue;
            voice.kind = TunletVoice::kDevice;
            voice.device = b[0];
        } else if (id == "EXVO" && zr3) {
            // FF F0 L 43 04 01, L - 4 voice bytes, F7.
            if (size < 7 || b[0] != 0xFF || b[1] != 0xF0 || b[3] != 0x43 || b[4] != 0x04 || b[5] != 0x01 || b[2] < 5 ||
                std::size_t(b[2]) + 3 > size || b[b[2] + 2] != 0xF7)
                continue;
            voice.kind = TunletVoice::kExVoice;
            voice.bytes.assign(b + 6, b + b[2] + 2);
        } else if (id == "EXVO") {
            // FF F0 L 43 05 01 P1 P2 P3 (FM) or 43 05 02 P1 P2 (PCM), the
            // voice bytes, F7; L counts every byte after itself.
            if (size < 9 || b[0] != 0xFF || b[1] != 0xF0 || b[3] != 0x43 || b[4] != 0x05 || std::size_t(b[2]) + 3 > size ||
                b[b[2] + 2] != 0xF7 || (b[5] != 1 && b[5] != 2))
                continue;
            voice.kind = TunletVoice::kExVoice;
            voice.pcm = b[5] == 2;
            voice.p1 = b[6];
            voice.p2 = b[7];
            const std::size_t first = voice.pcm ? 8 : 9;
            if (!voice.pcm) voice.p3 = b[8];
            if (std::size_t(b[2]) + 2 < first) continue;
            voice.bytes.assign(b + first, b + b[2] + 2);
        } else if (id == "EXWV" && !zr3) {
            // FF F1, N low byte first, 43 05 00, wave id, N - 5 wave bytes, F7.
            if (size < 9 || b[0] != 0xFF || b[1] != 0xF1 || b[4] != 0x43 || b[5] != 0x05 || b[6] != 0x00) continue;
            const std::size_t n = b[2] | std::size_t(b[3]) << 8;
            if (n < 6 || n + 4 > size) continue;
            voice.kind = TunletVoice::kExWave;
            voice.device = b[7];
            voice.bytes.assign(b + 8, b + n + 3);
        } else {
            continue;
        }
        file.voices.push_back(std::move(voice));
    }
}

inline void ReadSequence(const std::vector<uint8_t>& bytes, std::size_t from, std::size_t to, TunletFile& file)
{
    // The values of the modulation codes; 0 and 15, which no writer
    // writes, read as the values beside them.
    static constexpr int kModulation[16] = {0, 0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 96, 112, 127, 127};
    constexpr double kStepMs = 20;
    Reader in(bytes, from, to);
    const bool zr3 = file.IsZr3();
    uint64_t step = 0;
    int shift[4] = {0, 0, 0, 0};
    int velocity[4] = {127, 127, 127, 127};
    int voiceClass[4] = {1, 1, 1, 1};
    // The note of each channel and key that sounds latest: a segment that
    // starts while it sounds continues it.
    std::map<std::pair<int, int>, std::size_t> sounding;
    int order = 0;
    auto event = [&](int channel, TunletEvent::Type type, int value) {
        file.events.push_back({double(step) * kStepMs, channel, type, value, order++});
    };
    while (in.Position() < in.End()) {
        uint32_t delta = 0;
        uint8_t first = 0;
        if (!in.Number(delta) || !in.Byte(first)) {
            file.error = "the sequence ends inside an event";
            return;
        }
        step += delta;
        if (first == 0x00) {
            uint8_t t = 0;
            if (!in.Byte(t)) {
                file.error = "the sequence ends inside a channel event";
                return;
            }
            const int c = t >> 6;
            const int type = t & 0x3F;
            if (type < 0x10) {
                // Code 1 is 0, codes 2 to 14 are 31 to 127 in steps of 8;
                // 0 and 15, which no writer writes, read as 126 and 0.
                const int code = type;
                event(c, TunletEvent::kExpression, code == 0 ? 126 : code == 1 || code == 15 ? 0 : 31 + 8 * (code - 2));
                continue;
            }
            if (type < 0x20) continue;
            if (type < 0x30) {
                event(c, TunletEvent::kModulation, kModulation[type & 0x0F]);
                continue;
            }
            uint8_t v = 0;
            if (!in.Byte(v)) {
                file.error = "the sequence ends inside a channel event";
                return;
            }
            switch (type) {
            case 0x30: event(c, TunletEvent::kProgram, v); break;
            case 0x31:
                if (zr3) break;
                voiceClass[c] = v;
                event(c, TunletEvent::kVoiceClass, v);
                break;
            case 0x32: shift[c] = v & 0x80 ? -(v & 0x7F) : v; break;
            case 0x33: event(c, TunletEvent::kModulation, v); break;
            case 0x34: event(c, TunletEvent::kBend, v << 7); break;
            case 0x35:
                if (!zr3) event(c, TunletEvent::kBendRange, v);
                break;
            case 0x36:
                if (!zr3) velocity[c] = v;
                break;
            case 0x3A: event(c, TunletEvent::kPan, v); break;
            case 0x3B: event(c, TunletEvent::kExpression, v); break;
            default: break;
            }
            continue;
        }
        if (first == 0xFF) {
            uint8_t x = 0;
            if (!in.Byte(x)) {
                file.error = "the sequence ends inside a special event";
                return;
            }
            if (x != 0xF0) continue; // filler, end mark or device control
            std::vector<uint8_t> message;
            for (uint8_t b = 0;;) {
                if (!in.Byte(b)) {
                    file.error = "an exclusive message of the sequence has no end";
                    return;
                }
                if (b == 0xF7) break;
                message.push_back(b);
            }
            // ZR-3: 06 43 04 02 c r, the bend range of channel c.
            if (zr3 && message.size() == 6 && message[1] == 0x43 && message[2] == 0x04 && message[3] == 0x02 && message[4] <= 3)
                event(message[4], TunletEvent::kBendRange, message[5]);
            continue;
        }
        uint32_t gate = 0;
        if (!in.Number(gate)) {
            file.error = "the sequence ends inside a note";
            return;
        }
        const int c = first >> 6;
        int key = (shift[c] + ((first >> 4) & 3) + 3) * 12 + (first & 0x0F);
        if (!zr3 && (voiceClass[c] == 0x80 || voiceClass[c] == 0x81)) key -= 2;
        const double ms = double(step) * kStepMs;
        const double endMs = double(step + gate) * kStepMs;
        const auto it = sounding.find({c, key});
        if (it != sounding.end() && file.notes[it->second].endMs > ms) {
            file.notes[it->second].endMs = std::max(file.notes[it->second].endMs, endMs);
            continue;
        }
        sounding[{c, key}] = file.notes.size();
        file.notes.push_back({ms, endMs, c, key, zr3 ? TunletFile::kZr3Velocity : velocity[c], order++});
    }
}

} // namespace tunlet_detail

// Reads the file's bytes.
inline TunletFile ReadTunlet(const std::vector<uint8_t>& bytes)
{
    using tunlet_detail::Reader;
    TunletFile file;
    if (bytes.size() < 10 || std::string(bytes.begin(), bytes.begin() + 4) != "MMMD") {
        file.error = "no MMMD head";
        return file;
    }
    Reader head(bytes, 4, bytes.size());
    uint32_t size = 0;
    head.Be32(size);
    if (std::size_t(size) + 8 != bytes.size()) {
        file.error = "the MMMD size is not the file's length less 8";
        return file;
    }
    const std::size_t crcAt = bytes.size() - 2;
    if (tunlet_detail::Crc16(bytes.data(), crcAt) != (bytes[crcAt] << 8 | bytes[crcAt + 1])) {
        file.error = "the CRC does not match";
        return file;
    }
    // The body chunks: CNTI first, an OPDA, then the first MMMG.
    Reader body(bytes, 8, crcAt);
    bool first = true;
    while (body.Position() < body.End()) {
        std::string id;
        std::size_t from = 0, to = 0;
        if (!body.Chunk(id, from, to)) {
            file.error = "a chunk runs past the file";
            return file;
        }
        if (first || id != "MMMG") {
            first = false;
            continue;
        }
        Reader tunlet(bytes, from, to);
        uint8_t format = 0, step = 0;
        if (!tunlet.Byte(format) || !tunlet.Byte(step)) {
            file.error = "MMMG holds no format";
            return file;
        }
        file.format = format;
        std::size_t sequFrom = 0, sequTo = 0;
        bool sequence = false;
        while (tunlet.Position() < tunlet.End()) {
            std::string sub;
            std::size_t at = 0, end = 0;
            if (!tunlet.Chunk(sub, at, end)) {
                file.error = "an MMMG sub-chunk runs past its chunk";
                return file;
            }
            if (sub == "VOIC") tunlet_detail::ReadVoices(bytes, at, end, file);
            if (sub == "SEQU") {
                sequence = true;
                sequFrom = at;
                sequTo = end;
            }
        }
        if (!file.error.empty()) return file;
        if (sequence) tunlet_detail::ReadSequence(bytes, sequFrom, sequTo, file);
        return file;
    }
    file.error = "no MMMG chunk";
    return file;
}

} // namespace ledger
