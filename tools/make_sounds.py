#!/usr/bin/env python3
"""Writes the asset pack's sound folder: a score for every music track and sound effect the
game asks for, rendered by the sound tool (tools/sound_tool.cpp).

usage: make_sounds.py OUT_DIR --sound-tool PROGRAM [--scores DIR]

OUT_DIR receives sound/music/XX.ogg (tracks 20h-3Fh and 8020h-8026h, mono Ogg Vorbis) and
sound/effects/XX.wav (cues 40h-5Dh, short 8-bit WAV). The scores are plain text (the sound
tool's header lists the lines); they are kept in --scores when given, else thrown away.

The music is grouped as the game's moods group its pieces, so that the pieces of one mood
share key, tempo and instruments and differ in their tunes: mood 1 (tracks 20h-23h, 38h, 3Ah,
3Bh), mood 2 (24h-27h, and 39h, the ocean, with waves under it), mood 3 (28h-2Dh, after
independence), mood 4 (2Eh-31h, strife), the native tracks (32h, 33h first contact, 35h and 36h
the two native empires), the opening (34h), the ending (3Dh), the royal tracks (3Eh, 3Fh) and
the short stings 8020h-8026h (8024h the shortest).
"""

import os
import random
import subprocess
import sys
import tempfile

import tool_options

MUSIC_RATE = 11025
EFFECT_RATE = 11025
MUSIC_QUALITY = -1  # the smallest Vorbis files: the pack stays small
PIECE_SECONDS = 8.0

NOTE_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
MAJOR = [0, 2, 4, 5, 7, 9, 11]
MINOR = [0, 2, 3, 5, 7, 8, 10]
PENTATONIC = [0, 2, 4, 7, 9]


def frequency(midi):
    return 440.0 * 2 ** ((midi - 69) / 12)


class Style:
    """What the pieces of one mood share."""

    def __init__(self, root, scale, tempo, lead, bass, pad, drums, ocean=False):
        self.root = root    # MIDI note of the key
        self.scale = scale
        self.tempo = tempo  # beats a minute
        self.lead = lead    # wave of the tune
        self.bass = bass
        self.pad = pad      # wave of the held chords, or None
        self.drums = drums  # "march", "native", "soft" or None
        self.ocean = ocean  # waves of noise under the tune


STYLES = {
    "colony": Style(60, MAJOR, 100, "pluck", "triangle", "sine", "soft"),
    "voyage": Style(62, MAJOR, 116, "triangle", "pluck", None, "soft"),
    "ocean": Style(62, MAJOR, 116, "triangle", "pluck", None, "soft", ocean=True),
    "liberty": Style(57, MINOR, 120, "square", "triangle", None, "march"),
    "strife": Style(52, MINOR, 88, "saw", "triangle", "sine", "march"),
    "native": Style(64, PENTATONIC, 104, "sine", "triangle", None, "native"),
    "empire": Style(55, PENTATONIC, 92, "triangle", "sine", "sine", "native"),
    "royal": Style(60, MAJOR, 96, "square", "triangle", "sine", "march"),
    "opening": Style(60, MAJOR, 84, "square", "triangle", "sine", "march"),
    "ending": Style(53, MAJOR, 66, "triangle", "sine", "sine", "soft"),
}

# Track -> (style, seconds). The moods' sets: 1 = 20h-23h, 3Ah, 3Bh, 38h; 2 = 24h-27h, 39h;
# 3 = 28h-2Dh; 4 = 2Eh-31h; 5 = 33h (first contact); 6 = 35h, 7 = 36h (the native empires).
MOODS = {}
for t in (0x20, 0x21, 0x22, 0x23, 0x3A, 0x3B, 0x38):
    MOODS[t] = ("colony", PIECE_SECONDS)
for t in (0x24, 0x25, 0x26, 0x27):
    MOODS[t] = ("voyage", PIECE_SECONDS)
MOODS[0x39] = ("ocean", PIECE_SECONDS)
for t in range(0x28, 0x2E):
    MOODS[t] = ("liberty", PIECE_SECONDS)
for t in range(0x2E, 0x32):
    MOODS[t] = ("strife", PIECE_SECONDS)
for t in (0x32, 0x33, 0x37):
    MOODS[t] = ("native", PIECE_SECONDS)
for t in (0x35, 0x36):
    MOODS[t] = ("empire", PIECE_SECONDS)
MOODS[0x34] = ("opening", 10.0)
MOODS[0x3D] = ("ending", 10.0)
MOODS[0x3C] = ("colony", PIECE_SECONDS)
for t in (0x3E, 0x3F):
    MOODS[t] = ("royal", 6.0)
# The stings: short themes of the shows and of the game's moments; 8024h the shortest.
STINGS = {0x8020: ("royal", 3.0), 0x8021: ("colony", 3.0), 0x8022: ("strife", 3.0),
          0x8023: ("native", 3.0), 0x8024: ("colony", 1.2), 0x8025: ("liberty", 3.0),
          0x8026: ("opening", 3.0)}
MOODS.update(STINGS)


def tone(start, length, f0, f1, wave, volume, attack=0.01, release=0.05):
    return (f"tone {start:.4f} {length:.4f} {f0:.2f} {f1:.2f} {wave} {volume:.3f} "
            f"{attack:.3f} {release:.3f}")


def noise(start, length, volume, attack=0.002, release=0.05):
    return f"noise {start:.4f} {length:.4f} {volume:.3f} {attack:.3f} {release:.3f}"


def music_score(track, style_name, seconds):
    style = STYLES[style_name]
    rng = random.Random(track * 7919)
    beat = 60.0 / style.tempo
    lines = [f"# music track {track:X}h: {style_name}", f"rate {MUSIC_RATE}",
             f"length {seconds + 0.6:.2f}", f"quality {MUSIC_QUALITY}"]
    scale = style.scale
    # Chords of the scale's degrees 0, 3, 4, 0 (or a varied order per piece).
    progression = rng.choice([[0, 3, 4, 0], [0, 4, 3, 4], [0, 5, 3, 4], [0, 2, 3, 4]])
    bar = 4 * beat
    degree = 0
    t = 0.0
    while t < seconds - beat / 2:
        chord = progression[int(t / bar) % len(progression)]
        # The tune: steps of the scale near the chord's root, mostly by step.
        length = rng.choice([0.5, 1, 1, 1, 2]) * beat
        length = min(length, seconds - t)
        degree = max(-3, min(9, degree + rng.choice([-2, -1, -1, 0, 1, 1, 2])))
        if rng.random() < 0.3:
            degree = chord + rng.choice([0, 2, 4])
        octave, step = divmod(degree, len(scale))
        note = style.root + 12 * octave + scale[step]
        lines.append(tone(t, length * 0.95, frequency(note), frequency(note), style.lead, 0.35,
                          0.01, min(0.08, length / 3)))
        t += length
    for b in range(int(seconds / bar + 0.999)):
        start = b * bar
        if start >= seconds:
            break
        chord = progression[b % len(progression)]
        octave, step = divmod(chord, len(scale))
        root = style.root - 24 + 12 * octave + scale[step]
        length = min(bar, seconds - start)
        for k in range(2):
            lines.append(tone(start + k * bar / 2, length / 2 * 0.9, frequency(root),
                              frequency(root), style.bass, 0.3, 0.01, 0.05))
        if style.pad:
            for offset in (0, 2, 4):
                o2, s2 = divmod(chord + offset, len(scale))
                note = style.root - 12 + 12 * o2 + scale[s2]
                lines.append(tone(start, length, frequency(note), frequency(note), style.pad,
                                  0.07, 0.3, 0.3))
    if style.drums:
        pattern = {"march": [(0, 0.25), (1, 0.12), (2, 0.2), (2.5, 0.1), (3, 0.12)],
                   "native": [(0, 0.3), (1.5, 0.2), (2, 0.25), (3, 0.2)],
                   "soft": [(0, 0.08), (2, 0.06)]}[style.drums]
        b = 0.0
        while b * beat < seconds:
            for at, volume in pattern:
                start = (b + at) * beat
                if start < seconds:
                    lines.append(tone(start, 0.12, 110, 55, "sine", volume * 1.5, 0.001, 0.1))
                    lines.append(noise(start, 0.05, volume * 0.4))
            b += 4
    if style.ocean:
        swell = 0.0
        while swell < seconds:
            lines.append(noise(swell, 2.6, 0.12, 1.2, 1.3))
            swell += 2.4
    return "\n".join(lines) + "\n"


# Cues 40h-5Dh: (kind, parameters). Kinds: chime, knock, shot, splash, sweep, fanfare, clank.
EFFECTS = {
    0x40: ("chime", 72), 0x41: ("chime", 76), 0x42: ("knock", 3), 0x43: ("shot", 1),
    0x44: ("shot", 3), 0x45: ("sweep", (300, 900)), 0x46: ("sweep", (900, 300)),
    0x47: ("fanfare", 60), 0x48: ("splash", 0.6), 0x49: ("clank", 2), 0x4A: ("chime", 79),
    0x4B: ("knock", 2), 0x4C: ("shot", 2), 0x4D: ("sweep", (200, 500)), 0x4E: ("fanfare", 67),
    0x4F: ("splash", 0.9), 0x50: ("clank", 3), 0x51: ("chime", 84), 0x52: ("knock", 4),
    0x53: ("shot", 5), 0x54: ("knock", 3), 0x55: ("sweep", (500, 1200)), 0x56: ("splash", 0.7),
    0x57: ("fanfare", 64), 0x58: ("clank", 2), 0x59: ("chime", 67), 0x5A: ("fanfare", 72),
    0x5B: ("sweep", (1200, 400)), 0x5C: ("sweep", (700, 1400)), 0x5D: ("chime", 88),
}


def effect_score(cue):
    kind, p = EFFECTS[cue]
    lines = [f"# sound cue {cue:X}h: {kind}", f"rate {EFFECT_RATE}"]
    body = []
    if kind == "chime":
        length = 0.7
        for k, interval in enumerate((0, 4, 7)):
            f = frequency(p + interval)
            body.append(tone(k * 0.08, length - k * 0.08, f, f, "pluck", 0.4, 0.002, 0.2))
    elif kind == "knock":
        length = 0.18 * p + 0.1
        for k in range(p):
            body.append(tone(k * 0.18, 0.08, 220, 120, "sine", 0.7, 0.001, 0.05))
            body.append(noise(k * 0.18, 0.03, 0.4))
    elif kind == "shot":
        length = 0.25 * p + 0.2
        for k in range(p):
            body.append(noise(k * 0.25, 0.3, 0.9, 0.001, 0.25))
            body.append(tone(k * 0.25, 0.2, 90, 40, "sine", 0.5, 0.001, 0.15))
    elif kind == "splash":
        length = p + 0.1
        body.append(noise(0, p, 0.6, 0.05, p * 0.7))
    elif kind == "sweep":
        f0, f1 = p
        length = 0.45
        body.append(tone(0, 0.4, f0, f1, "triangle", 0.6, 0.01, 0.1))
    elif kind == "fanfare":
        length = 0.9
        for k, interval in enumerate((0, 4, 7, 12)):
            f = frequency(p + interval)
            body.append(tone(k * 0.15, 0.3 if k < 3 else 0.45, f, f, "square", 0.4, 0.01, 0.08))
    else:  # clank
        length = 0.2 * p + 0.15
        for k in range(p):
            body.append(tone(k * 0.2, 0.15, 1400, 1300, "square", 0.3, 0.001, 0.12))
            body.append(tone(k * 0.2, 0.15, 2100, 1900, "sine", 0.3, 0.001, 0.12))
    lines.append(f"length {length:.2f}")
    return "\n".join(lines + body) + "\n"


def music_name(track):
    return f"{track:02X}" if track < 256 else f"{track:04X}"


def make_sounds(out, tool, scores):
    music = os.path.join(out, "sound", "music")
    effects = os.path.join(out, "sound", "effects")
    os.makedirs(music, exist_ok=True)
    os.makedirs(effects, exist_ok=True)
    os.makedirs(scores, exist_ok=True)
    jobs = []
    for track in sorted(MOODS):
        style, seconds = MOODS[track]
        name = music_name(track)
        jobs.append((os.path.join(scores, f"music_{name}.txt"), music_score(track, style, seconds),
                     os.path.join(music, name + ".ogg")))
    for cue in sorted(EFFECTS):
        jobs.append((os.path.join(scores, f"effect_{cue:02X}.txt"), effect_score(cue),
                     os.path.join(effects, f"{cue:02X}.wav")))

    for path, text, _ in jobs:
        with open(path, "w") as f:
            f.write(text)
    # Three processes, each rendering a third of the scores.
    groups = [jobs[k::3] for k in range(3)]
    processes = [subprocess.Popen([tool] + [x for path, _, target in group for x in (path, target)])
                 for group in groups if group]
    if any(p.wait() != 0 for p in processes):
        print("make_sounds: the sound tool failed", file=sys.stderr)
        return 1
    return 0


def main():
    parser = tool_options.ArgumentParser(description="Writes the asset pack's sound folder.")
    parser.add_argument("out")
    parser.add_argument("--sound-tool", required=True,
                        help="the sound tool that renders the scores (tools/sound_tool.cpp)")
    parser.add_argument("--scores", help="keep the scores in this folder")
    args = parser.parse_args()
    if args.scores:
        return make_sounds(args.out, args.sound_tool, args.scores)
    with tempfile.TemporaryDirectory() as scores:
        return make_sounds(args.out, args.sound_tool, scores)


if __name__ == "__main__":
    sys.exit(main())
