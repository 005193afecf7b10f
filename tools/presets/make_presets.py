#!/usr/bin/env python3
"""Writes the factory preset bank into presets/Factory/ from the table below.

Each preset is given in the units a player thinks in (milliseconds, percent, dB, a note
division) and written as the plug-in's own preset document: the same attributes, order,
number format and line layout as the plug-in produces when it saves a preset, so that a
preset loaded and saved again comes out byte for byte the same.

    python3 tools/presets/make_presets.py            # rewrite presets/Factory/
    python3 tools/presets/make_presets.py --check    # exit 1 when a file is out of date
"""

import argparse
import math
import pathlib
import struct
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
FACTORY = ROOT / "presets" / "Factory"

# The attributes a preset file carries after its name and version, in parameter order.
PARAMETERS = ["Power", "Boost", "EchoMode", "Blend", "Feedback", "Delay", "ModulationAmount",
              "TempoSync", "StereoMode", "StereoSpread", "Ducking", "DelayExtension",
              "InputGain", "OutputGain", "Mix"]

DEFAULTS = {"Power": 1.0, "Boost": 0.0, "EchoMode": 0.0, "Blend": 0.5, "Feedback": 0.0,
            "Delay": 0.5, "ModulationAmount": 0.0, "TempoSync": 0.0, "StereoMode": 0.0,
            "StereoSpread": 0.0, "Ducking": 0.0, "DelayExtension": 0.0, "InputGain": 0.5,
            "OutputGain": 0.5, "Mix": 1.0}

# The delay knob's curve (the same as the plug-in's): J = (base^t - 1) / (base - 1), and
# the time runs linearly across the chip's range with J.
NORMAL_BASE, NORMAL_RANGE = 1.4580694437026978, (17.4, 310.5)
EXTENDED_BASE, EXTENDED_RANGE = 9.0, (2.048, 4096.0)
# In echo mode any modulation adds the chorus sweep of 29.6 to 32.7 ms to the echo time.
MODULATION_OFFSET_MS = (29.6 + 32.7) / 2

SYNC_DIVISIONS = ["1/1", "1/2d", "1/2", "1/1t", "1/4d", "1/2t", "1/4", "1/8d", "1/4t", "1/8",
                  "1/16d", "1/8t", "1/16", "1/32d", "1/16t", "1/32", "1/32t"]

def as_float(value):
    """The value as the plug-in holds it: a single-precision float within 0 to 1."""
    return struct.unpack("f", struct.pack("f", min(1.0, max(0.0, value))))[0]


def delay_value(ms, extended=False):
    base, (low, high) = (EXTENDED_BASE, EXTENDED_RANGE) if extended else (NORMAL_BASE, NORMAL_RANGE)
    j = min(1.0, max(0.0, (ms - low) / (high - low)))
    return math.log(1.0 + j * (base - 1.0)) / math.log(base)


def delay_ms(value, extended=False):
    base, (low, high) = (EXTENDED_BASE, EXTENDED_RANGE) if extended else (NORMAL_BASE, NORMAL_RANGE)
    j = min(1.0, (base ** value - 1.0) / (base - 1.0))
    return low + j * (high - low)


def sync_value(division):
    # The plug-in picks division 10 + floor((1 - t) * 16); aim at the middle of its step.
    step = SYNC_DIVISIONS.index(division)
    return 1.0 - (step + 0.5) / 16.0


def preset(name, *, echo_ms=None, extended=False, sync=None, chorus=False, blend=50.0,
           feedback=0.0, modulation=0.0, stereo=False, spread=0.0, ducking=0.0, boost=False,
           input_db=0.0, output_db=0.0, mix=100.0, delay=None, about=""):
    """One row of the bank. echo_ms is the echo time heard, modulation offset included."""
    values = dict(DEFAULTS)
    values.update({
        "Boost": 1.0 if boost else 0.0,
        "EchoMode": 1.0 if chorus else 0.0,
        "Blend": blend / 100.0,
        "Feedback": feedback / 100.0,
        "ModulationAmount": modulation / 100.0,
        "TempoSync": 1.0 if sync else 0.0,
        "StereoMode": 1.0 if stereo else 0.0,
        "StereoSpread": spread / 100.0,
        "Ducking": ducking / 100.0,
        "DelayExtension": 1.0 if extended else 0.0,
        "InputGain": (input_db + 24.0) / 48.0,
        "OutputGain": (output_db + 24.0) / 48.0,
        "Mix": mix / 100.0,
    })
    if delay is not None:
        values["Delay"] = delay
    elif sync:
        values["Delay"] = sync_value(sync)
    elif echo_ms is not None:
        modulated = not chorus and modulation > 0.1
        values["Delay"] = delay_value(echo_ms - (MODULATION_OFFSET_MS if modulated else 0.0), extended)
    values = {key: as_float(value) for key, value in values.items()}
    return {"name": name, "values": values, "about": about}


# ---------------------------------------------------------------------------------------
# The bank. The numbers are tuned by rendering (tools/presets/measure.py); keep the peak of
# the demo phrase well below 0 dBFS when changing them.
BANK = [
    preset("00 - INIT", delay=0.5,
           about="the plug-in's defaults: one 150 ms repeat at half blend"),

    # Short slapback
    preset("01 Slapback Room", echo_ms=95, blend=40, feedback=12,
           about="a single tight slap with a faint second bounce"),
    preset("02 Rockabilly Slap", echo_ms=125, blend=48, feedback=5, input_db=1.5,
           about="the classic one-repeat slap for twang and vocals"),
    preset("03 Short Doubler", echo_ms=24, blend=42,
           about="a very short copy that thickens a part"),

    # Tape-like echoes
    preset("04 Warm Analog Echo", echo_ms=300, blend=45, feedback=38,
           about="dark repeats that fade over about a second and a half"),
    preset("05 Tape Warble", echo_ms=280, blend=45, feedback=42, modulation=22,
           about="echo with the pitch wobble of a worn tape transport"),
    preset("06 Worn Cassette", echo_ms=220, blend=42, feedback=48, modulation=40, output_db=-1.5,
           about="faster, deeper wobble and more repeats"),

    # Long extended echoes
    preset("07 Canyon", echo_ms=800, extended=True, blend=42, feedback=45,
           about="long repeats from the extended line, several seconds of decay"),
    preset("08 Long Ambience", echo_ms=1400, extended=True, blend=40, feedback=58, spread=40,
           modulation=10, about="slow, wide wash of repeats behind the playing"),
    preset("09 Three Second Horizon", echo_ms=3000, extended=True, blend=45, feedback=50,
           about="a phrase comes back three seconds later, again and again"),

    # Tempo-synced rhythmic delays (the host's tempo)
    preset("10 Quarter Note Sync", sync="1/4", blend=42, feedback=35,
           about="repeats on every beat"),
    preset("11 Dotted Eighth Sync", sync="1/8d", blend=45, feedback=40,
           about="the rhythmic dotted-eighth pattern against straight playing"),
    preset("12 Triplet Sync", sync="1/8t", blend=40, feedback=35,
           about="eighth-note triplet repeats"),
    preset("13 Sixteenth Ping Sync", sync="1/16", blend=38, feedback=30, stereo=True, spread=40,
           about="fast sixteenth repeats bouncing across the stereo field"),

    # Choruses
    preset("14 Lush Chorus", chorus=True, blend=55, modulation=45, spread=60, stereo=True,
           about="deep, wide stereo chorus"),
    preset("15 Subtle Chorus", chorus=True, blend=28, modulation=12,
           about="a light shimmer that stays in the background"),
    preset("16 Slow Swirl Chorus", chorus=True, blend=50, modulation=3, feedback=25, spread=30,
           about="slow sweep with a little feedback for a swirling tone"),

    # Vibrato
    preset("17 Vibrato", chorus=True, blend=100, modulation=40,
           about="only the swept line: a pitch vibrato"),
    preset("18 Fast Vibrato", chorus=True, blend=100, modulation=75,
           about="quicker pitch vibrato"),

    # Ducked delays for vocals
    preset("19 Ducked Vocal Echo", echo_ms=260, blend=48, feedback=35, ducking=75,
           about="echoes stay under the voice and bloom in the gaps"),
    preset("20 Ducked Long Vocal", echo_ms=600, extended=True, blend=45, feedback=45, ducking=80,
           about="long ducked repeats for ballads"),

    # Self-oscillating feedback
    preset("21 Runaway Feedback", echo_ms=200, blend=45, feedback=100, output_db=-3,
           about="feedback at the edge: repeats hang on and saturate"),
    preset("22 Oscillating Space", echo_ms=700, extended=True, blend=40, feedback=97,
           modulation=15, output_db=-3, about="long repeats that keep building and drifting"),

    # Stereo spread widening
    preset("23 Stereo Widener", echo_ms=18, blend=30, spread=100, stereo=True,
           about="a short inverted offset copy on the right widens a mono source"),
    preset("24 Wide Slap", echo_ms=90, blend=38, feedback=10, spread=70,
           about="slapback with the right side later than the left"),

    # Boosted, dirty repeats
    preset("25 Boosted Dirty Repeats", echo_ms=240, blend=50, feedback=60, boost=True,
           input_db=6, output_db=-4.5, about="driven input and gritty, saturating repeats"),
    preset("26 Crunchy Slap", echo_ms=110, blend=45, feedback=20, boost=True, input_db=9,
           output_db=-6, about="hot, crunchy slapback"),
]


def format_value(value):
    """The number text the plug-in writes for a value: the shortest that reads back as the
    same float, so that a preset designed at 42 % reads 0.42 (and hosts show 42 %)."""
    if value == int(value):
        return "%d.0" % int(value)
    for digits in range(1, 10):
        text = "%.*g" % (digits, value)
        if as_float(float(text)) == value:
            break
    assert "e" not in text, text
    return text


def escape(text):
    legal = set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                " .,;:-()_+=?!$#@[]/|*%~{}'\\")
    out = []
    for c in text:
        if c in legal:
            out.append(c)
        else:
            out.append({"&": "&amp;", '"': "&quot;", ">": "&gt;", "<": "&lt;"}.get(c, "&#%d;" % ord(c)))
    return "".join(out)


def document(entry):
    """The file text: XML header, blank line, one element with attributes wrapped after
    60 columns and aligned under the first, CRLF line ends."""
    attributes = [("presetName", escape(entry["name"])), ("majorVersion", "1"),
                  ("minorVersion", "1"), ("revisionVersion", "1")]
    attributes += [(key, format_value(entry["values"][key])) for key in PARAMETERS]

    tag = "Hollowtide_Preset"
    text = '<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<' + tag
    line_length = 0
    for name, value in attributes:
        if line_length > 60:
            text += "\r\n" + " " * (len(tag) + 1)
            line_length = 0
        piece = ' %s="%s"' % (name, value)
        text += piece
        line_length += len(piece.encode("utf-8"))
    return text + "/>\r\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="only compare with the files on disk")
    args = parser.parse_args()

    names = [entry["name"] for entry in BANK]
    assert len(set(names)) == len(names), "duplicate preset names"
    for entry in BANK:
        for key, value in entry["values"].items():
            assert value == struct.unpack("f", struct.pack("f", value))[0], (entry["name"], key)

    stale = []
    for entry in BANK:
        path = FACTORY / (entry["name"] + ".ovp")
        text = document(entry).encode("utf-8")
        if args.check:
            if not path.exists() or path.read_bytes() != text:
                stale.append(path.name)
        else:
            FACTORY.mkdir(parents=True, exist_ok=True)
            path.write_bytes(text)

    known = {entry["name"] + ".ovp" for entry in BANK}
    extra = sorted(p.name for p in FACTORY.glob("*.ovp") if p.name not in known)

    if args.check:
        for name in stale + extra:
            print("out of date: " + name)
        return 1 if stale or extra else 0

    for name in extra:
        print("note: %s is not in the table (left alone)" % name)
    print("wrote %d presets into %s" % (len(BANK), FACTORY))
    return 0


if __name__ == "__main__":
    sys.exit(main())
