#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The bytes of the device's command protocol: system-exclusive messages
// F0 43 79 <model> ... F7 (model 05 player control, 06 chip data, 07 packed
// voice register and bulk dump), the position values inside them, the
// profile byte and the GV set-up events that travel inside bulk dumps.

using DeviceBytes = std::vector<uint8_t>;

// Large data go in pieces of at most this many bytes (before packing).
constexpr std::size_t kDevicePieceSize = 3500;
// A reply from the device; none yet.
constexpr uint8_t kNoReply = 255;

// A position as four 7-bit groups, lowest first, and back.
std::array<uint8_t, 4> EncodeDevicePosition(uint32_t value);
uint32_t DecodeDevicePosition(const uint8_t* groups);

// header + data (8-to-7 packed when pack is set, else copied) + F7.
// Throws std::bad_alloc when it cannot be allocated.
DeviceBytes BuildDeviceMessage(const uint8_t* header, std::size_t headerLength, const uint8_t* data,
                               std::size_t length, bool pack);
// A message of fixed bytes between F0 43 79 and F7.
DeviceBytes DeviceCommand(std::initializer_list<uint8_t> body);

// The profile byte of F0 43 79 06 7F 13 <b> F7 for the device profile
// kind a and flags b, c, d: on the outside device a | (b' << 4), on the
// sound engine a | (((b' << 1) | chip) << 3), where b' = b | c << 1 | d << 2
// and chip is 1 for ZR-5.
uint8_t DeviceProfileByte(bool soundEngine, int a, int b, int c, int d, bool chipZr5);

// GV set-up meta events (sequencer-specific, maker 43): the channel and type;
// the extend voice data (a clearing event, then the data when there are
// any); one script text by id (a clearing event, then the text when there
// is one).
DeviceBytes GvTypeEvent(uint8_t channel, uint8_t type);
std::vector<DeviceBytes> GvVoiceEvents(const uint8_t* data, std::size_t length);
std::vector<DeviceBytes> GvScriptEvents(uint8_t id, const uint8_t* text, std::size_t length);
