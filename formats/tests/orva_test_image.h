#pragma once
// Handmade ZR-1 ORVA images for the reader tests, put together with the
// program's chunk model: a score sequence writer that follows the octave
// windows of the score encoder, score tracks with raw sub-chunks, and the
// "MMMD" file around them.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/chunks/byte_stream.h"
#include "core/voices/fm_voice_bank.h"
#include "core/chunks/orva_chunk.h"
#include "formats/orva_crc.h"
#include "formats/orva_file.h"

namespace orva_test {

using Bytes = std::vector<uint8_t>;

// Events of a score sequence ("Mtsq" body). Times are deltas in ticks.
class SeqWriter {
public:
    // One or two bytes (values up to 16,511).
    SeqWriter& Duration(uint32_t v)
    {
        if (v < 128) {
            bytes.push_back(uint8_t(v));
        } else {
            bytes.push_back(uint8_t(0x80 | ((v - 128) >> 7)));
            bytes.push_back(uint8_t((v - 128) & 0x7F));
        }
        return *this;
    }
    SeqWriter& Control(uint32_t delta, int slot, int code, uint8_t value)
    {
        Duration(delta);
        bytes.insert(bytes.end(), {0x00, uint8_t((slot << 6) | 0x30 | code), value});
        return *this;
    }
    // The tempo message the score encoder puts first (model 1).
    SeqWriter& Tempo(uint8_t code)
    {
        return Exclusive(0, {0x43, 0x01, 0x80, 0x31, code, 0xF7});
    }
    // Bank, program and volume of slots 0..3, as the encoder's initial state.
    SeqWriter& InitialState(uint8_t bank, uint8_t program, uint8_t volume)
    {
        for (int s = 0; s < 4; ++s) Control(0, s, 1, bank);
        for (int s = 0; s < 4; ++s) Control(0, s, 0, program);
        for (int s = 0; s < 4; ++s) Control(0, s, 7, volume);
        return *this;
    }
    SeqWriter& Exclusive(uint32_t delta, const Bytes& message)
    {
        Duration(delta);
        bytes.insert(bytes.end(), {0xFF, 0xF0, uint8_t(message.size())});
        bytes.insert(bytes.end(), message.begin(), message.end());
        return *this;
    }
    SeqWriter& Nop(uint32_t delta)
    {
        Duration(delta);
        bytes.insert(bytes.end(), {0xFF, 0x00});
        return *this;
    }
    // A MIDI note on a slot; an octave shift goes first when the note lies
    // outside the slot's window.
    SeqWriter& Note(uint32_t delta, int slot, int note, uint32_t gate)
    {
        int& s = shift[slot];
        const bool inside = s == -4 ? note == 0 : note >= s * 12 + 37 && note <= s * 12 + 84;
        if (!inside) {
            s = note == 0 ? -4 : note <= 12 ? -3 : note <= 24 ? -2 : note <= 36 ? -1 : note <= 84 ? 0 : (note - 84 + 11) / 12;
            Control(delta, slot, 2, uint8_t(s < 0 ? 0x80 | -s : s));
            delta = 0;
        }
        const int octave = s == -4 ? 0 : (note - 12 * s - 37) / 12;
        const int key = note % 12 == 0 ? 12 : note % 12;
        Duration(delta);
        bytes.push_back(uint8_t((((slot << 2) | octave) << 4) | key));
        return Duration(gate);
    }
    SeqWriter& End()
    {
        bytes.insert(bytes.end(), {0x00, 0x00, 0x00, 0x00});
        return *this;
    }
    uint32_t Offset() const { return uint32_t(bytes.size()); }

    Bytes bytes;
    int shift[4] = {};
};

inline void PutDword(Bytes& b, uint32_t v)
{
    for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

// "Mtsu" body: the tempo and the ZR-1 voices as the setup chunk holds them
// (index, bank, program, octave byte, 12 parameter bytes).
struct SetupVoice {
    uint8_t index, bank, program;
    uint8_t record[13];
};
inline Bytes SetupBody(int tempo, const std::vector<SetupVoice>& voices)
{
    Bytes b;
    if (tempo >= 0) b = {0xFF, 0xF0, 0x05, 0x43, 0x02, 0x80, uint8_t(tempo), 0xF7};
    for (const SetupVoice& v : voices) {
        b.insert(b.end(), {0xFF, 0xF0, 0x13, 0x43, 0x02, v.index, v.bank, v.program, v.record[12]});
        b.insert(b.end(), v.record, v.record + 12);
        b.push_back(0xF7);
    }
    return b;
}

struct Part {
    char letter;
    uint32_t start, end;
};
// "MspI" body.
inline Bytes SeekInfoBody(int start, int stop, const std::vector<Part>& parts)
{
    Bytes b;
    if (start >= 0) {
        b.insert(b.end(), {'s', 't', ':'});
        PutDword(b, uint32_t(start));
        b.push_back(',');
    }
    if (stop >= 0) {
        b.insert(b.end(), {'s', 'p', ':'});
        PutDword(b, uint32_t(stop));
        b.push_back(',');
    }
    for (const Part& p : parts) {
        b.insert(b.end(), {'P', uint8_t(p.letter), ':'});
        PutDword(b, p.start);
        PutDword(b, p.end);
        b.push_back(',');
    }
    return b;
}

struct Track {
    uint8_t number = 0;
    uint8_t formatType = 0;
    uint8_t sequenceType = 0;
    uint8_t timebaseD = 0x11;  // 20 ms
    uint8_t timebaseG = 0x11;
    bool hasSetup = false;
    Bytes setup;
    bool hasSeekInfo = false;
    Bytes seekInfo;
    Bytes sequence;
};

inline void WriteSubChunk(CByteStream& out, uint32_t id, const Bytes& body)
{
    sq::COrvaChunk chunk(id);
    if (!body.empty()) chunk.SetDataCopy(body.data(), uint32_t(body.size()));
    chunk.Write(out);
}

// A whole file: "MMMD" with its "CNTI" child, the tracks in order and the
// checksum.
inline Bytes BuildImage(const std::vector<Track>& tracks)
{
    sq::COrvaFileChunk file;
    for (const Track& t : tracks) {
        CByteStream body;
        const uint8_t head[6] = {t.formatType, t.sequenceType, t.timebaseD, t.timebaseG, 0, 0};
        body.Write(head, sizeof head);
        if (t.hasSetup) WriteSubChunk(body, sq::MakeChunkId('M', 't', 's', 'u'), t.setup);
        if (t.hasSeekInfo) WriteSubChunk(body, sq::MakeChunkId('M', 's', 'p', 'I'), t.seekInfo);
        WriteSubChunk(body, sq::MakeChunkId('M', 't', 's', 'q'), t.sequence);
        auto* track = new sq::COrvaChunk(sq::MakeChunkId('M', 'T', 'R', t.number));
        track->SetDataCopy(body.GetData(), uint32_t(body.GetSize()));
        file.AddScoreTrack(track);
    }
    CByteStream out;
    file.WriteFile(out);
    return Bytes(out.GetData(), out.GetData() + out.GetSize());
}

// Writes a fresh checksum over a patched image of `length` bytes ("MMMD"
// plus its checksum).
inline void Reseal(Bytes& image, size_t length)
{
    const uint16_t c = crc16_orva(int(length - 2), image.data());
    image[length - 2] = uint8_t(c >> 8);
    image[length - 1] = uint8_t(c);
}

// The 13 bytes a voice bank entry hands the readers: 0x11..0x1C, then the
// octave byte (base octave in bits 0-1, allowed octaves in bits 4-7).
inline void SetBankVoice(CFmVoiceBank& bank, int program, uint8_t octaveByte, uint8_t firstByte = 0x11)
{
    uint8_t* entry = bank.GetEntry(program);
    for (int i = 0; i < 12; ++i) entry[20 + i] = uint8_t(firstByte + i);
    entry[32] = octaveByte;
}

} // namespace orva_test
