#!/usr/bin/env python3
"""Renders factory presets with the offline renderer and prints what they do, in numbers.

For each preset:
  - the demo phrase (a strummed guitar at the renderer's default level) with a 4 s tail:
    peak and RMS of the output, and the RMS of the last two seconds of the tail;
  - a short pulse, with the preset's Blend turned fully to the delayed side, so the
    repeats stand alone: the first echo's time, the level change from one repeat to the
    next, and how long the repeats take to fall 40 dB below the first;
  - presets with Ducking: the delayed signal's level while the phrase plays against the
    level in the gap after it, compared with the same preset without Ducking.

    python3 tools/presets/measure.py [--build build] [name-filter ...]

Needs the renderer: cmake --build build --target hollowtide_render.
Standard library only.
"""

import argparse
import array
import math
import pathlib
import subprocess
import sys
import tempfile
import wave

ROOT = pathlib.Path(__file__).resolve().parents[2]
FACTORY = ROOT / "presets" / "Factory"
RATE = 48000


def read_wav(path):
    """Returns (rate, [left, right]) as lists of floats."""
    with wave.open(str(path), "rb") as w:
        channels, width, rate, frames = w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()
        data = w.readframes(frames)
    assert width == 3, "the renderer writes 24-bit files"
    count = len(data) // 3
    # Widen each 24-bit sample to 32 bits, then read them all at once.
    wide = bytearray(count * 4)
    wide[1::4] = data[0::3]
    wide[2::4] = data[1::3]
    wide[3::4] = data[2::3]
    samples = array.array("i")
    samples.frombytes(bytes(wide))
    scale = 1.0 / 2147483648.0
    return rate, [[s * scale for s in samples[c::channels]] for c in range(channels)]


def write_wav(path, rate, channels):
    frames = len(channels[0])
    out = bytearray()
    for n in range(frames):
        for channel in channels:
            value = max(-8388608, min(8388607, int(round(channel[n] * 8388607))))
            out += value.to_bytes(3, "little", signed=True)
    with wave.open(str(path), "wb") as w:
        w.setnchannels(len(channels))
        w.setsampwidth(3)
        w.setframerate(rate)
        w.writeframes(bytes(out))


def db(x):
    return 20.0 * math.log10(x) if x > 1e-12 else -240.0


def rms(samples):
    return math.sqrt(sum(s * s for s in samples) / max(1, len(samples)))


def render(renderer, preset, output, input_file=None, extra=(), tail=4.0):
    command = [str(renderer)]
    if input_file:
        command.append(str(input_file))
    command += ["--preset", str(preset), "-o", str(output), "--tail", str(tail), "--quiet"]
    for setting in extra:
        command += ["--set", setting]
    subprocess.run(command, check=True)
    return read_wav(output)


def envelope(channel, rate, window_ms=2.0):
    """Peak of |x| over consecutive windows: a coarse envelope, one value per window."""
    size = max(1, int(rate * window_ms / 1000))
    return [max(abs(s) for s in channel[i:i + size]) for i in range(0, len(channel) - size + 1, size)], size


def echoes(channel, rate):
    """Times (s) and levels of the repeats of a burst: local maxima of the envelope that
    stand above their surroundings, strongest first found in time order."""
    env, size = envelope(channel, rate)
    top = max(env) if env else 0.0
    if top <= 0.0:
        return []
    found = []
    floor = top * 10 ** (-45 / 20)
    span = 6  # windows on each side that the maximum must beat: 12 ms
    for i in range(span, len(env) - span):
        value = env[i]
        if value < floor:
            continue
        if value == max(env[i - span:i + span + 1]) and value > 2.0 * min(env[i - span:i + span + 1]):
            if not found or (i - found[-1][0]) * size > rate * 0.012:
                found.append((i, value))
    return [(i * size / rate, value) for i, value in found]


# The delay lines glide to their time after the plug-in is prepared; the burst waits for
# them to settle.
BURST_AT = 5.0


def burst(rate, seconds):
    """A 4 ms Hann-shaped pulse at -10 dBFS in both channels, BURST_AT seconds into a file
    of the given length. Its energy lies low enough to pass the darkest long delays."""
    length = int(rate * seconds)
    x = [0.0] * length
    start = int(rate * BURST_AT)
    n_burst = int(rate * 0.004)
    for n in range(n_burst):
        window = 0.5 - 0.5 * math.cos(2 * math.pi * n / (n_burst - 1))
        x[start + n] = 0.316 * window
    return [x, list(x)]


def measure(renderer, preset, work):
    result = {"name": preset.stem}

    _, demo = render(renderer, preset, work / "demo.wav")
    left, right = demo
    both = left + right
    result["peak"] = db(max(abs(s) for s in both))
    result["rms"] = db(rms(both))
    tail_start = len(left) - 2 * RATE
    result["tail_rms"] = db(rms(left[tail_start:] + right[tail_start:]))
    result["side"] = db(rms([(a - b) * 0.5 for a, b in zip(left, right)])) - db(rms([(a + b) * 0.5 for a, b in zip(left, right)]) or 1e-12)

    impulse = work / "burst.wav"
    write_wav(impulse, RATE, burst(RATE, BURST_AT + 0.5))
    _, wet = render(renderer, preset, work / "wet.wav", impulse, ["EBLEND=1"], tail=8.0)
    # Times count from the burst's middle; what comes before it is the lines settling.
    origin = int((BURST_AT + 0.002) * RATE)
    found = echoes(wet[0][origin:], RATE)
    if found:
        # The first repeat is the first peak within 20 dB of the loudest; the long
        # extended times also leave a faint ghost earlier on, which this skips.
        top = max(level for _, level in found)
        start = next(i for i, (_, level) in enumerate(found) if level >= top * 0.1)
        first_time, first_level = found[start]
        result["echo_ms"] = first_time * 1000.0
        if len(found) > start + 1:
            result["repeat_db"] = db(found[start + 1][1]) - db(first_level)
        # Time until the delayed signal stays 40 dB under the first repeat (the extended
        # line's own noise lies not far below 60 dB).
        env, size = envelope(wet[0][origin:], RATE, 10.0)
        limit = first_level * 1e-2
        last = max((i for i, v in enumerate(env) if v > limit), default=0)
        result["decay_s"] = max(0.0, last * size / RATE - first_time)
    return result


def duck_measure(renderer, preset, work):
    """Delayed level during the phrase minus the level in the gap, with and without Ducking."""
    figures = []
    for extra in (["EBLEND=1"], ["EBLEND=1", "DUCK=0"]):
        _, wet = render(renderer, preset, work / "duck.wav", None, extra)
        playing = wet[0][int(0.3 * RATE):int(3.6 * RATE)]
        gap = wet[0][int(5.2 * RATE):int(6.2 * RATE)]
        figures.append(db(rms(playing)) - db(rms(gap)))
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("filters", nargs="*")
    args = parser.parse_args()

    renderer = pathlib.Path(args.build) / "tools" / "hollowtide_render"
    if not renderer.exists():
        sys.exit("no renderer at %s; build the target hollowtide_render first" % renderer)

    presets = sorted(FACTORY.glob("*.ovp"))
    if args.filters:
        presets = [p for p in presets if any(f.lower() in p.stem.lower() for f in args.filters)]

    print("%-28s %7s %7s %8s %8s %8s %8s %7s" % ("preset", "peak", "rms", "tail", "echo ms", "repeat", "decay s", "side"))
    with tempfile.TemporaryDirectory() as folder:
        work = pathlib.Path(folder)
        for preset in presets:
            r = measure(renderer, preset, work)
            line = "%-28s %7.1f %7.1f %8.1f %8s %8s %8s %7.1f" % (
                r["name"], r["peak"], r["rms"], r["tail_rms"],
                "%.1f" % r["echo_ms"] if "echo_ms" in r else "-",
                "%.1f" % r["repeat_db"] if "repeat_db" in r else "-",
                "%.2f" % r["decay_s"] if "decay_s" in r else "-", r["side"])
            if "Duck" in preset.stem:
                ducked, plain = duck_measure(renderer, preset, work)
                line += "   playing-vs-gap %.1f dB (%.1f dB without ducking)" % (ducked, plain)
            print(line, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
