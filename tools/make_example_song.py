#!/usr/bin/env python3
"""Writes examples/song.mid: a short four-part tune as a format-1 Standard
MIDI File, kept to what a class-4 import takes: four channels with notes,
four melodic programs, no drum channel, never two notes at one tick on one
channel. Run it again to reproduce the committed file byte for byte."""
import struct
import sys

DIVISION = 480
Q = DIVISION          # quarter note
H = 2 * Q
W = 4 * Q


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def track(events):
    """events: (tick, bytes) in any order; returns an MTrk chunk."""
    events = sorted(events, key=lambda e: (e[0], e[1][0] & 0xF0 == 0x90))
    body = b""
    now = 0
    for tick, data in events:
        body += vlq(tick - now) + data
        now = tick
    body += vlq(0) + b"\xFF\x2F\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


def part(channel, program, notes, velocity):
    """notes: (start tick, length, key); a note ends before the next starts."""
    ev = [(0, bytes([0xC0 | channel, program])),
          (0, bytes([0xB0 | channel, 7, 100]))]
    for start, length, key in notes:
        ev.append((start, bytes([0x90 | channel, key, velocity])))
        ev.append((start + length - 10, bytes([0x80 | channel, key, 0])))
    return track(ev)


def seq(pattern, start=0):
    """pattern: (key or None for a rest, length); returns notes."""
    notes, t = [], start
    for key, length in pattern:
        if key is not None:
            notes.append((t, length, key))
        t += length
    return notes


C4, D4, E4, F4, G4, A4, B4, C5, D5, E5 = 60, 62, 64, 65, 67, 69, 71, 72, 74, 76

melody = seq([
    (E4, Q), (G4, Q), (C5, Q), (B4, Q), (A4, H), (G4, H),
    (F4, Q), (A4, Q), (D5, Q), (C5, Q), (B4, H), (G4, H),
    (E4, Q), (G4, Q), (C5, Q), (E5, Q), (D5, Q), (C5, Q), (A4, H),
    (F4, Q), (E4, Q), (D4, Q), (B4, Q), (C5, W),
])
counter = seq([
    (C4, H), (E4, H), (F4, H), (E4, H),
    (D4, H), (F4, H), (G4, H), (B4 - 12, H),
    (C4, H), (E4, H), (G4, H), (F4, H),
    (A4 - 12, H), (G4 - 12, H), (E4, W),
])
# The bass lies from C3 up: every chip mode's voices play it, the ZR-1's
# octave windows included, whose lowest note is above C2.
bass = seq([(k, W) for k in (48, 53, 50, 55, 48, 57, 53, 48)])
pad = seq([(k, W) for k in (52, 53, 50, 55, 52, 57, 53, 52)])

conductor = track([
    (0, b"\xFF\x03\x0CExample Song"),
    (0, b"\xFF\x58\x04\x04\x02\x18\x08"),
    (0, b"\xFF\x51\x03" + (500000).to_bytes(3, "big")),  # 120 quarter notes a minute
])

tracks = [
    conductor,
    part(0, 73, melody, 100),   # flute
    part(1, 0, counter, 80),    # piano
    part(2, 33, bass, 90),      # finger bass
    part(3, 48, pad, 60),       # strings
]
data = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), DIVISION) + b"".join(tracks)
out = sys.argv[1] if len(sys.argv) > 1 else "examples/song.mid"
with open(out, "wb") as f:
    f.write(data)
print(f"{out}: {len(data)} bytes")
