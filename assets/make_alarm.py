#!/usr/bin/env python3
"""Writes alarm.wav, the lock screen's sound for a wrong password: two tones taking turns,
0.6 s, 8-bit mono PCM at 11025 Hz. Run by hand when the sound should change; the build
copies the committed file.

    assets/make_alarm.py [output]        (default: alarm.wav beside this script)
"""
import math
import os
import sys
import wave

RATE = 11025
TONES = (1320.0, 880.0)  # Hz, high then low
BEEP = 0.1               # seconds per tone
BEEPS = 6
FADE = 0.006             # seconds of fade at both ends of a beep, against clicks
VOLUME = 0.8


def samples():
    per_beep = int(RATE * BEEP)
    fade = int(RATE * FADE)
    for beep in range(BEEPS):
        freq = TONES[beep % 2]
        for i in range(per_beep):
            envelope = min(1.0, i / fade, (per_beep - 1 - i) / fade)
            # A square-ish wave (sine plus its third harmonic) carries better than a pure sine.
            t = i / RATE
            value = math.sin(2 * math.pi * freq * t) + math.sin(6 * math.pi * freq * t) / 3
            yield VOLUME * envelope * value / (4 / 3)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "alarm.wav")
    # 8-bit PCM is unsigned, silence at 128.
    data = bytes(max(0, min(255, round(128 + 127 * s))) for s in samples())
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(RATE)
        w.writeframes(data)


if __name__ == "__main__":
    main()
