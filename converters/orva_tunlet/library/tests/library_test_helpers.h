#pragma once
// Event lists, voices and the golden image for the tests of the conversions.
#include "converters/orva_tunlet/song/tests/song_test_helpers.h"
#include "core/chunks/setup_data.h"
#include "core/voices/voice_item.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace library_test {

using song_test::Bytes;

// A list that owns its items.
struct Events {
    CMidiItemList list;
    ~Events() { list.DeleteAllItems(); }

    CMidiItem* Add(uint32_t tick, const Bytes& bytes, uint32_t end = ~0u, int mark = 0)
    {
        return song_test::AddItem(list, tick, bytes, end, mark);
    }
    CMidiItem* Note(uint32_t tick, int channel, int key, uint32_t end, int velocity = 100)
    {
        return Add(tick, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)},
                   end);
    }
    CMidiItem* Control(uint32_t tick, int channel, int controller, int value)
    {
        return Add(tick, {static_cast<uint8_t>(0xB0 | channel), static_cast<uint8_t>(controller), static_cast<uint8_t>(value)});
    }
    CMidiItem* Program(uint32_t tick, int channel, int program)
    {
        return Add(tick, {static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(program)});
    }
};

inline Bytes BytesOf(const CMidiItem& item)
{
    return Bytes(item.GetData(), item.GetData() + item.m_length);
}

// A four-operator FM voice (algorithm 4), or a two-operator one (algorithm 0).
inline CVoiceItem* FmVoice(int msb, int lsb, int program, int note = 0, bool fourOperators = true)
{
    auto* voice = new CVoiceItem();
    uint8_t block[CVoiceItem::kFmSize];
    for (uint32_t i = 0; i < sizeof block; ++i) block[i] = static_cast<uint8_t>(0x10 + i);
    block[0] = 0x2A; // drum key
    block[2] = fourOperators ? 0x04 : 0x00;
    voice->SetKind(0);
    voice->SetFmParams(block);
    voice->SetBankMSB(msb);
    voice->SetBankLSB(lsb);
    voice->SetProgram(program);
    voice->SetNote(note);
    return voice;
}

// A PCM voice playing a RAM wave of `waveNumber` with `size` sample bytes.
inline CVoiceItem* PcmVoice(int msb, int lsb, int program, int waveNumber, uint32_t size = 40, int note = 0)
{
    auto* voice = new CVoiceItem();
    uint8_t block[CVoiceItem::kPcmSize] = {0x1F, 0x40, 0x80, 0x00, 0x12, 0x34, 0xF0, 0x00,
                                           0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x00};
    voice->SetKind(1);
    voice->SetPcmParams(block);
    voice->SetBankMSB(msb);
    voice->SetBankLSB(lsb);
    voice->SetProgram(program);
    voice->SetNote(note);
    voice->SetWaveId(static_cast<unsigned>(waveNumber));
    std::vector<uint8_t> wave(size);
    for (uint32_t i = 0; i < size; ++i) wave[i] = static_cast<uint8_t>(waveNumber * 7 + i);
    voice->SetWaveData(wave.data(), size);
    voice->SetWaveNo(static_cast<unsigned>(waveNumber));
    return voice;
}

// A setup data that owns the voices given to it.
struct VoiceSetup {
    CSetupData data;
    int next = 0;
    VoiceSetup() { data.SetOwner(1); }
    CVoiceItem* Add(CVoiceItem* voice)
    {
        data.SetVoice(next++, voice);
        return voice;
    }
};

inline Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The golden tool SMF image of the converter tests (converters/tests/data).
inline const char* kGoldenImagePath = "../../../tests/data/golden_song.z5n";

} // namespace library_test
