#!/usr/bin/env python3
"""Writes the default new-mail sound, "sounds/Tarnwell 1.0_newmail_lo.wav".

The sound is synthesised here from two sine tones, so the project owns every sample
of it: a short A5 (880 Hz) followed by a longer E6 (1318.5 Hz), each with a soft
attack, an exponential decay and a quiet octave overtone, 0.34 s in all, 16-bit mono
PCM at 22050 Hz. The output is the same byte for byte on every run (no randomness,
no time stamp), so a regenerated file shows no change in git.

Usage: scripts/make-newmail-sound.py [OUTPUT]   (default: the file above)
"""
import math
import os
import struct
import sys
import wave

RATE = 22050
LENGTH = 0.34  # seconds
PEAK = 14600  # about -7 dBFS: audible, leaves room when the desktop mixes it

# (start in seconds, frequency in Hz, decay time constant in seconds)
NOTES = [
    (0.000, 880.0, 0.045),
    (0.090, 1318.51, 0.070),
]
ATTACK = 0.004  # seconds of linear fade-in, so a note starts without a click


def sample(t):
    value = 0.0
    for start, freq, decay in NOTES:
        if t < start:
            continue
        u = t - start
        envelope = min(1.0, u / ATTACK) * math.exp(-u / decay)
        phase = 2 * math.pi * freq * u
        value += envelope * (math.sin(phase) + 0.2 * math.sin(2 * phase))
    return value


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "sounds", "Tarnwell 1.0_newmail_lo.wav")
    count = int(RATE * LENGTH)
    raw = [sample(i / RATE) for i in range(count)]
    # Fade the last 10 ms to silence so the sound ends without a click.
    fade = int(RATE * 0.010)
    for i in range(fade):
        raw[count - fade + i] *= 1.0 - (i + 1) / fade
    scale = PEAK / max(abs(v) for v in raw)
    frames = b"".join(struct.pack("<h", int(round(v * scale))) for v in raw)
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


if __name__ == "__main__":
    main()
