#!/usr/bin/env python3
"""Writes the small Standard MIDI Files of examples/midi/, the end-to-end
fixtures of the batch conversion. Each shows a trait of ordinary MIDI files
that a conversion must carry whole:

  programs.mid      format 1: a program change repeated at one tick, a
                    program change in mid-song without a bank select, one
                    after a bank select, and a volume set by another track
  drums.mid         format 1: a drum channel (10) whose program change is
                    repeated at tick 0 by a third track
  six_channels.mid  format 1: six channels, a drum channel among them, and
                    a three-note chord on one channel
  chord.mid         format 0: a three-note chord on one channel

All use division 96 and 120 quarter notes a minute (tempo 500000). Run it
again to reproduce the committed files byte for byte."""
import os
import struct
import sys

DIVISION = 96
Q = DIVISION


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def track(events):
    """events: (tick, bytes); events of one tick keep the order given."""
    events = sorted(events, key=lambda e: e[0])
    body = b""
    now = 0
    for tick, data in events:
        body += vlq(tick - now) + data
        now = tick
    body += vlq(0) + b"\xFF\x2F\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


def smf(tracks, fmt=1):
    return b"MThd" + struct.pack(">IHHH", 6, fmt, len(tracks), DIVISION) + b"".join(tracks)


def pc(ch, program, tick=0):
    return (tick, bytes([0xC0 | ch, program]))


def cc(ch, controller, value, tick=0):
    return (tick, bytes([0xB0 | ch, controller, value]))


def note(ch, key, start, length=Q - 8, velocity=100):
    return [(start, bytes([0x90 | ch, key, velocity])), (start + length, bytes([0x80 | ch, key, 0]))]


def melody(ch, keys, start=0, step=Q):
    events = []
    for i, key in enumerate(keys):
        events += note(ch, key, start + i * step)
    return events


TEMPO = (0, b"\xFF\x51\x03" + (500000).to_bytes(3, "big"))
conductor = track([(0, b"\xFF\x03\x07Fixture"), TEMPO, (0, b"\xFF\x58\x04\x04\x02\x18\x08")])

files = {}

# Channel 1: PC 0 twice at tick 0, three notes, PC 5 without a bank select,
# two notes. Channel 2: bank select and PC 3, two notes, a new bank select
# and PC 4 in mid-song, two notes. Channel 2's volume comes from a third
# track at the tick of its first note.
files["programs.mid"] = smf([
    conductor,
    track([pc(0, 0), pc(0, 0)] + melody(0, [60, 62, 64]) + [pc(0, 5, 3 * Q)] + melody(0, [65, 67], 3 * Q)),
    track([cc(1, 0, 0), cc(1, 32, 0), pc(1, 3)] + melody(1, [48, 50], 0, 2 * Q)
          + [cc(1, 0, 0, 4 * Q), cc(1, 32, 0, 4 * Q), pc(1, 4, 4 * Q)] + melody(1, [52], 4 * Q)),
    track([cc(1, 7, 90)]),
])

# Channel 1 a melody, channel 10 drums; a third track repeats channel 10's
# program change at tick 0, after the drum track's first note in file order.
files["drums.mid"] = smf([
    conductor,
    track([pc(0, 0)] + melody(0, [60, 64, 67, 72])),
    track([pc(9, 0)] + melody(9, [36, 38, 36, 38])),
    track([pc(9, 0)]),
])

# Six channels: 1, 2, 3, 4, 5 and the drum channel 10; channel 3 starts with
# a three-note chord.
six = [conductor]
for ch, program, keys in [(0, 0, [72, 74, 76, 77]), (1, 1, [60, 62]), (3, 3, [48, 50, 52]),
                          (4, 4, [67, 69]), (9, 0, [36, 42, 38, 42])]:
    six.append(track([pc(ch, program)] + melody(ch, keys)))
six.insert(3, track([pc(2, 2)] + note(2, 55, 0, 2 * Q - 8) + note(2, 59, 0, 2 * Q - 8) + note(2, 62, 0, 2 * Q - 8)
                    + melody(2, [64], 2 * Q)))
files["six_channels.mid"] = smf(six)

# Format 0: one channel, a three-note chord and one note after it.
files["chord.mid"] = smf([track([TEMPO, pc(0, 0)] + note(0, 60, 0) + note(0, 64, 0) + note(0, 67, 0)
                                + note(0, 72, Q))], fmt=0)

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "midi")
os.makedirs(out, exist_ok=True)
for name, data in files.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
