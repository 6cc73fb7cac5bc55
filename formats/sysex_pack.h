#pragma once
#include <cstdint>

// The 8-to-7 packing of the maker's system-exclusive payloads. Every group of
// seven data bytes becomes eight: first a byte that collects the top bits of
// the group (bit 6 from the first byte down to bit 0 from the seventh), then
// the seven bytes with their top bit cleared. A last group of r bytes (1..6)
// becomes r + 1 bytes, its top-bit byte formed as if the group were padded
// with zeros.
//
// Compiled into the program and into each converter library.

// 8 * (n / 7) + (n % 7 ? n % 7 + 1 : 0); 0 for a negative or too large n.
int PackedLength(int n);
// 7 * (m / 8) + (m % 8 ? m % 8 - 1 : 0); 0 for a negative m.
int UnpackedLength(int m);

// Packs n bytes into `destination`, which holds at least PackedLength(n)
// bytes, and answers that length. Source and destination may overlap: then
// the result is built in a scratch block first. 0 for an empty input or when
// the scratch block cannot be had; the destination is then untouched.
int PackSysExData(const uint8_t* data, int n, uint8_t* destination);

// The inverse: n packed bytes into UnpackedLength(n) bytes. The data bytes are
// not masked, so a stray top bit in a packed data byte survives; a last group
// of one byte gives nothing. 0 for an empty input or when the scratch block
// (for overlapping source and destination) cannot be had.
int UnpackSysExData(const uint8_t* data, int n, uint8_t* destination);
