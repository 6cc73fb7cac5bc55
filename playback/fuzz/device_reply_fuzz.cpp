// Feeds arbitrary bytes to the engine's MIDI input callback as one message
// from the device: it must read no byte the message does not hold.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "playback/midi_out_ctrl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TMidiOutCtrl engine;
    // A copy of exactly the input, so that a read past its end is caught.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
    for (size_t i = 0; i < size; ++i) bytes[i] = data[i];
    engine.MidiInProc(bytes.get(), size);
    return 0;
}
