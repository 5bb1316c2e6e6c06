#!/usr/bin/env python3
"""Generate data/typewriter.wav, the key click the window plays for each character.

The sound is synthesised rather than recorded so that it can be rebuilt byte for byte:
a filtered noise burst for the strike of the type bar, a short rebound, a low damped
"thunk" for the carriage and two brief metallic rings, then a fade so that playback
never ends on a step.

Usage: scripts/make-typewriter-wav.py [OUTPUT]   (default: data/typewriter.wav)
"""

import math
import os
import random
import struct
import sys
import wave

RATE = 44100
DURATION = 0.090  # seconds
PEAK_DBFS = -3.0
FADE = 0.012  # seconds of raised-cosine fade at the end
SEED = 1932  # fixed so that the file is reproducible


def envelope(t, attack, decay):
    """Fast linear rise (avoids a step at the onset) followed by exponential decay."""
    if t < 0.0:
        return 0.0
    rise = min(1.0, t / attack) if attack > 0 else 1.0
    return rise * math.exp(-t / decay)


def synthesise():
    rng = random.Random(SEED)
    n = int(RATE * DURATION)
    out = [0.0] * n

    # Strike: white noise through a first difference (tilts it towards the highs, which
    # is where a hard impact lives) and a gentle one-pole low pass to take off the fizz.
    prev_white = 0.0
    smooth = 0.0
    for i in range(n):
        t = i / RATE
        white = rng.uniform(-1.0, 1.0)
        bright = white - 0.85 * prev_white
        prev_white = white
        smooth += 0.55 * (bright - smooth)
        strike = envelope(t, 0.0003, 0.0045)
        rebound = 0.35 * envelope(t - 0.0095, 0.0004, 0.0030)
        out[i] += 0.9 * smooth * (strike + rebound)

    # Body: a low damped resonance (the thunk) and two short rings from the metal parts.
    # Each partial starts at a random phase so that the onset is not perfectly periodic.
    partials = [
        # frequency Hz, amplitude, decay s, onset s
        (165.0, 0.60, 0.018, 0.0005),
        (410.0, 0.25, 0.010, 0.0005),
        (1270.0, 0.18, 0.007, 0.0002),
        (3150.0, 0.10, 0.004, 0.0002),
        (1270.0, 0.07, 0.005, 0.0097),
    ]
    for freq, amp, decay, onset in partials:
        phase = rng.uniform(0.0, 2.0 * math.pi)
        for i in range(n):
            t = i / RATE - onset
            if t < 0.0:
                continue
            out[i] += amp * envelope(t, 0.0008, decay) * math.sin(2.0 * math.pi * freq * t + phase)

    # DC blocker (one-pole high pass at about 20 Hz).
    r = 1.0 - 2.0 * math.pi * 20.0 / RATE
    x1 = y1 = 0.0
    for i in range(n):
        x = out[i]
        y1 = x - x1 + r * y1
        x1 = x
        out[i] = y1

    # Fade out so the last sample is silence.
    fade_n = int(RATE * FADE)
    for k in range(fade_n):
        i = n - fade_n + k
        out[i] *= 0.5 * (1.0 + math.cos(math.pi * (k + 1) / fade_n))

    # Remove what is left of the mean with a smooth bump that is zero at both ends,
    # so neither the onset nor the tail gains a step.
    mean = sum(out) / n
    bump = [math.sin(math.pi * i / (n - 1)) ** 2 for i in range(n)]
    scale = mean * n / sum(bump)
    out = [s - scale * b for s, b in zip(out, bump)]

    peak = max(abs(s) for s in out)
    gain = 10.0 ** (PEAK_DBFS / 20.0) / peak
    return [s * gain for s in out]


def write_wav(path, samples):
    frames = b"".join(
        struct.pack("<h", max(-32768, min(32767, int(round(s * 32767.0))))) for s in samples
    )
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def main():
    if len(sys.argv) > 2:
        sys.exit("usage: make-typewriter-wav.py [OUTPUT]")
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = sys.argv[1] if len(sys.argv) == 2 else os.path.join(root, "data", "typewriter.wav")
    write_wav(path, synthesise())


if __name__ == "__main__":
    main()
