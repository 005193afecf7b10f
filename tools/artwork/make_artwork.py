#!/usr/bin/env python3
"""Renders the editor's artwork into assets/.

Every picture is modelled as a height field with an albedo and a material, and lit
by one fixed studio light from the upper left plus a soft environment, so the
faceplate, the knobs, the switches and the LED share the same light and read as
one photograph. Pictures are rendered at three times their size and reduced, which
gives clean edges. The knob strip turns the knob's height field and albedo, never
the light, so only the knob moves from frame to frame.

Usage: python3 tools/artwork/make_artwork.py [output folder, default assets]
Needs python3-numpy, python3-pil and fonts-lato (tools/setup.sh installs them).
The output is deterministic (fixed random seeds).
"""
import math
import os
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

SS = 3  # supersampling factor

LATO_BOLD = "/usr/share/fonts/truetype/lato/Lato-Bold.ttf"
LATO_BLACK = "/usr/share/fonts/truetype/lato/Lato-Black.ttf"
LATO_REGULAR = "/usr/share/fonts/truetype/lato/Lato-Regular.ttf"
LATO_SEMIBOLD = "/usr/share/fonts/truetype/lato/Lato-Semibold.ttf"

CREAM = np.array([0.941, 0.914, 0.871])
INK = np.array([0.93, 0.90, 0.84])

# Light from the upper left, slightly in front; the viewer looks straight down.
LIGHT = np.array([-0.42, -0.55, 0.72])
LIGHT = LIGHT / np.linalg.norm(LIGHT)
HALF = LIGHT + np.array([0.0, 0.0, 1.0])
HALF = HALF / np.linalg.norm(HALF)


# ---------------------------------------------------------------------------
# helpers

def value_noise(shape, cell, rng):
    """Smooth noise in [0, 1]: a coarse random grid, bicubically enlarged."""
    h, w = shape
    gh, gw = max(2, h // cell + 3), max(2, w // cell + 3)
    grid = rng.random((gh, gw)).astype(np.float32)
    img = Image.fromarray((grid * 255).astype(np.uint8), "L")
    img = img.resize((gw * cell, gh * cell), Image.BICUBIC)
    return np.asarray(img, dtype=np.float32)[:h, :w] / 255.0


def fractal_noise(shape, rng, cells=(256, 96, 32, 10, 3), weights=(0.4, 0.25, 0.17, 0.1, 0.08)):
    acc = np.zeros(shape, dtype=np.float32)
    for c, wgt in zip(cells, weights):
        acc += wgt * value_noise(shape, c, rng)
    return acc / sum(weights)


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def normals(height):
    gy, gx = np.gradient(height)
    n = np.dstack([-gx, -gy, np.ones_like(height)])
    return n / np.linalg.norm(n, axis=2, keepdims=True)


def environment(n):
    """Brightness of the studio seen in the mirror direction of normal n: a large soft
    box at the upper left, a dim ceiling and a dark floor."""
    nz = n[..., 2]
    rx, ry, rz = 2 * nz * n[..., 0], 2 * nz * n[..., 1], 2 * nz * nz - 1
    box = np.exp(-(((rx + 0.45) / 0.38) ** 2 + ((ry + 0.55) / 0.30) ** 2)) * 1.4
    sky = 0.30 + 0.35 * np.clip(-ry, 0, 1) + 0.15 * rz
    floor = 0.10 * np.clip(ry, 0, 1)
    return box + sky - floor


def shade(height, albedo, specular, shininess, metal, ambient=0.30):
    """Lit colour per pixel. albedo (h, w, 3); specular, shininess, metal may be scalars or
    per-pixel arrays. metal mixes in the environment reflection tinted by the albedo."""
    n = normals(height)
    ndl = np.clip(n @ LIGHT, 0.0, 1.0)
    ndh = np.clip(n @ HALF, 0.0, 1.0)
    specular = np.broadcast_to(specular, height.shape)
    shininess = np.broadcast_to(shininess, height.shape)
    metal = np.broadcast_to(metal, height.shape)
    diffuse = albedo * (ambient + (1.0 - ambient) * ndl)[..., None]
    highlight = (specular * ndh ** shininess)[..., None]
    env = environment(n)[..., None] * albedo
    colour = diffuse * (1 - metal[..., None]) + env * metal[..., None] + highlight
    return colour


def to_image(rgb, alpha=None, size=None):
    rgb = np.clip(rgb, 0.0, 1.0)
    # a gentle filmic shoulder keeps highlights from clipping flat
    rgb = 1.0 - np.exp(-rgb * 1.6) * 1.0
    rgb = rgb / (1.0 - math.exp(-1.6))
    arr = (np.clip(rgb, 0, 1) * 255 + 0.5).astype(np.uint8)
    if alpha is None:
        img = Image.fromarray(arr, "RGB")
    else:
        a = (np.clip(alpha, 0, 1) * 255 + 0.5).astype(np.uint8)
        img = Image.fromarray(np.dstack([arr, a]), "RGBA")
    if size is not None:
        if img.mode == "RGBA":
            img = premultiplied_resize(img, size)
        else:
            img = img.resize(size, Image.LANCZOS)
    return img


def premultiplied_resize(img, size):
    """Reduces an RGBA picture without dark fringes: colours are weighted by alpha."""
    arr = np.asarray(img, dtype=np.float32) / 255.0
    a = arr[..., 3:4]
    pre = np.dstack([arr[..., :3] * a, a])
    channels = [Image.fromarray(pre[..., i], "F").resize(size, Image.LANCZOS) for i in range(4)]
    out = np.dstack([np.asarray(c) for c in channels])
    out = np.clip(out, 0, 1)
    a = out[..., 3:4]
    rgb = np.where(a > 1e-4, out[..., :3] / np.maximum(a, 1e-4), 0)
    return Image.fromarray((np.dstack([np.clip(rgb, 0, 1), a]) * 255 + 0.5).astype(np.uint8), "RGBA")


def rounded_rect_sdf(xx, yy, x0, y0, x1, y1, radius):
    """Signed distance to a rounded rectangle (negative inside)."""
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius
    qx = np.abs(xx - cx) - hx
    qy = np.abs(yy - cy) - hy
    outside = np.hypot(np.maximum(qx, 0), np.maximum(qy, 0))
    inside = np.minimum(np.maximum(qx, qy), 0)
    return outside + inside - radius


def text_mask(shape, items):
    """Renders text items (x, y, text, font path, size, anchor, tracking) into a mask."""
    mask = Image.new("L", (shape[1], shape[0]), 0)
    draw = ImageDraw.Draw(mask)
    for x, y, text, path, size, anchor, tracking in items:
        font = ImageFont.truetype(path, int(size))
        if tracking == 0:
            draw.text((x, y), text, fill=255, font=font, anchor=anchor)
            continue
        widths = [draw.textlength(ch, font=font) for ch in text]
        total = sum(widths) + tracking * (len(text) - 1)
        start = x - total / 2 if anchor[0] == "m" else (x - total if anchor[0] == "r" else x)
        cursor = start
        for ch, w in zip(text, widths):
            draw.text((cursor, y), ch, fill=255, font=font, anchor="l" + anchor[1])
            cursor += w + tracking
    return np.asarray(mask, dtype=np.float32) / 255.0


def grid(h, w):
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    return xx + 0.5, yy + 0.5


# ---------------------------------------------------------------------------
# layout of the faceplate, in design pixels relative to the faceplate's corner

PLATE_W, PLATE_H = 1203, 1020
PLATE_X, PLATE_Y = 99, 90
KNOB_CENTRES = [(1076, 223.5), (1076, 503.5), (1076, 802.5)]
KNOB_NAMES = ["BLEND", "FEEDBACK", "DELAY"]
LED_CENTRE = (211, 539.5)
# the footswitch's picture puts its shaft on the LED's vertical line
FOOT_CENTRE = (LED_CENTRE[0], 801)
# the top screws sit between the switches and the knob scales, clear of Blend's dots
TOP_SCREW_X, TOP_SCREW_Y = 34, 140
BOOST_BOX = (475, -1, 693, 81)
MODE_BOX = (952, -1, 1170, 81)
KNOB_START, KNOB_END = -0.8 * math.pi, 0.8 * math.pi  # the slider's default rotary arc


def render_background(out):
    rng = np.random.default_rng(11)
    w, h = 1400, 1200
    xx, yy = grid(h, w)
    # dark slate: broad mottling, a fine grain and a little fibrous streaking
    mott = fractal_noise((h, w), rng)
    grain = rng.random((h, w)).astype(np.float32)
    streak = value_noise((h, w * 4), 24, rng)[:, ::4]
    height = mott * 18 + grain * 0.9 + streak * 2.0
    albedo = np.dstack([0.105 + 0.03 * mott, 0.108 + 0.03 * mott, 0.118 + 0.03 * mott])
    albedo *= (0.92 + 0.16 * grain)[..., None]
    rgb = shade(height, albedo, specular=0.035, shininess=12, metal=0.0, ambient=0.55)
    # vignette and a pool of light where the pedal stands
    d = np.hypot((xx - w * 0.45) / (w * 0.75), (yy - h * 0.48) / (h * 0.75))
    rgb *= (1.08 - 0.55 * d ** 2)[..., None]
    # the pedal's shadow, thrown down and to the right by the light
    sdf = rounded_rect_sdf(xx, yy, PLATE_X + 14, PLATE_Y + 22, PLATE_X + PLATE_W + 14, PLATE_Y + PLATE_H + 22, 50)
    shadow = 1.0 - 0.72 * (1.0 - smoothstep(-30, 40, sdf))
    contact = 1.0 - 0.5 * (1.0 - smoothstep(-4, 10, rounded_rect_sdf(xx, yy, PLATE_X + 2, PLATE_Y + 4, PLATE_X + PLATE_W + 4, PLATE_Y + PLATE_H + 6, 46)))
    rgb *= (shadow * contact)[..., None]
    # a recessed window behind the preset name
    win = rounded_rect_sdf(xx, yy, 468, 8, 932, 58, 14)
    inside = 1.0 - smoothstep(-1.0, 1.0, win)
    rgb = rgb * (1 - 0.45 * inside[..., None])
    rim = np.exp(-((win + 1.5) / 1.2) ** 2)
    upper = (yy < 33).astype(np.float32)
    rgb += (rim * (0.05 - 0.09 * upper))[..., None]
    to_image(rgb).save(os.path.join(out, "background.png"), optimize=True)


def render_faceplate(out):
    rng = np.random.default_rng(23)
    w, h = PLATE_W * SS, PLATE_H * SS
    xx, yy = grid(h, w)
    xx /= SS
    yy /= SS
    sdf = rounded_rect_sdf(xx, yy, 0, 0, PLATE_W, PLATE_H, 44)
    alpha = 1.0 - smoothstep(-0.6, 0.6, sdf)
    # die-cast body: flat top, rounded edge falling away over the last 30 pixels
    edge = np.clip(-sdf / 30.0, 0, 1)
    body = 40.0 * np.sqrt(1.0 - (1.0 - edge) ** 2)
    # powder coat: fine orange-peel relief
    peel = value_noise((h, w), 5 * SS, rng) * 0.22 + value_noise((h, w), 2 * SS, rng) * 0.1
    height = body * SS + peel * SS

    base = np.array([0.085, 0.205, 0.245])  # deep sea teal
    mott = value_noise((h, w), 180 * SS, rng)
    albedo = np.broadcast_to(base, (h, w, 3)) * (0.92 + 0.16 * mott)[..., None]

    # printed graphics: tide lines sweeping across the left half
    lines = np.zeros((h, w), dtype=np.float32)
    for k in range(7):
        phase = k * 0.55
        y0 = 612 + k * 17
        curve = y0 + 26 * np.sin(xx / 118.0 + phase) + 10 * np.sin(xx / 47.0 + phase * 2)
        fade = smoothstep(60, 200, xx) * (1 - smoothstep(760, 900, xx))
        lines = np.maximum(lines, np.exp(-((yy - curve) / 1.6) ** 2) * fade * (0.55 - k * 0.05))

    items = [
        (480, 392, "HOLLOWTIDE", LATO_BLACK, 100, "ms", 14),
        (480, 448, "ANALOG  BBD  DELAY  &  CHORUS", LATO_SEMIBOLD, 27, "ms", 6),
        (480, 930, "ORVALIS", LATO_BOLD, 40, "ms", 16),
    ]
    # switch legends below each switch, one under each end of its travel
    bx0, _, bx1, by1 = BOOST_BOX
    mx0, _, mx1, my1 = MODE_BOX
    items = items[:3] + [
        (bx0 + 52, by1 + 32, "OFF", LATO_BOLD, 21, "ms", 4),
        (bx1 - 52, by1 + 32, "BOOST", LATO_BOLD, 21, "ms", 4),
        (mx0 + 52, my1 + 32, "ECHO", LATO_BOLD, 21, "ms", 4),
        (mx1 - 52, my1 + 32, "CHORUS", LATO_BOLD, 21, "ms", 4),
        (LED_CENTRE[0], LED_CENTRE[1] - 44, "POWER", LATO_BOLD, 22, "ms", 4),
    ]
    for (cx, cy), name in zip(KNOB_CENTRES, KNOB_NAMES):
        items.append((cx, cy + 124, name, LATO_BOLD, 30, "ms", 6))
    scaled = [(x * SS, y * SS, t, f, s * SS, a, tr * SS) for x, y, t, f, s, a, tr in items]
    ink = text_mask((h, w), scaled)

    # knob scales: eleven dots and small ticks between them
    dots = np.zeros((h, w), dtype=np.float32)
    for cx, cy in KNOB_CENTRES:
        for i in range(21):
            a = KNOB_START + (KNOB_END - KNOB_START) * i / 20
            r = 92
            px, py = cx + r * math.sin(a), cy - r * math.cos(a)
            size = 4.2 if i % 2 == 0 else 2.4
            dots = np.maximum(dots, 1.0 - smoothstep(size - 0.8, size + 0.8, np.hypot(xx - px, yy - py)))
    # a printed ring around the power LED and a line linking it to the footswitch
    ring = np.exp(-((np.hypot(xx - LED_CENTRE[0], yy - LED_CENTRE[1]) - 31) / 1.3) ** 2)
    link = np.exp(-((xx - LED_CENTRE[0]) / 1.4) ** 2) * ((yy > LED_CENTRE[1] + 40) & (yy < FOOT_CENTRE[1] - 78))
    ink = np.clip(ink + dots + lines + ring * 0.8 + link * 0.6, 0, 1)

    albedo = albedo * (1 - ink[..., None]) + INK * ink[..., None]
    height = height + ink * 0.35 * SS  # silk-screen ink stands a little proud
    specular = 0.10 + 0.10 * ink
    shin = 18 + 20 * ink

    # four corner screws: domed Phillips heads in bright zinc
    screw_metal = np.zeros((h, w), dtype=np.float32)
    for sx, sy in [(TOP_SCREW_X, TOP_SCREW_Y), (PLATE_W - TOP_SCREW_X, TOP_SCREW_Y), (38, PLATE_H - 38), (PLATE_W - 38, PLATE_H - 38)]:
        r = np.hypot(xx - sx, yy - sy)
        inside = r < 13
        dome = np.where(inside, np.sqrt(np.clip(13 ** 2 - r ** 2, 0, None)) * 0.6, 0)
        slot = ((np.abs(xx - sx) < 1.4) | (np.abs(yy - sy) < 1.4)) & (r < 8)
        dome = dome - slot * 3.5
        ringwell = np.exp(-((r - 14.5) / 1.5) ** 2) * -2.0
        height = height + (dome + ringwell) * SS
        screw_metal = np.maximum(screw_metal, inside.astype(np.float32))
    albedo = albedo * (1 - screw_metal[..., None]) + np.array([0.62, 0.62, 0.64]) * screw_metal[..., None]
    specular = specular + 0.5 * screw_metal
    shin = shin + 40 * screw_metal

    # counter-sunk rings where the knob shafts come through
    for cx, cy in KNOB_CENTRES:
        r = np.hypot(xx - cx, yy - cy)
        height = height - np.exp(-((r - 76) / 3.0) ** 2) * 1.2 * SS

    rgb = shade(height, albedo, specular=specular, shininess=shin, metal=screw_metal * 0.85, ambient=0.34)
    # a soft sheen across the top face, as a large window would leave on powder coat
    sheen = np.exp(-(((xx - 330) / 620) ** 2 + ((yy - 210) / 420) ** 2)) * 0.05
    rgb += sheen[..., None] * (1 - screw_metal[..., None])
    to_image(rgb, alpha, (PLATE_W, PLATE_H)).save(os.path.join(out, "faceplate.png"), optimize=True)


def render_knob_frame(rotation, size=(184, 183)):
    fw, fh = size
    w, h = fw * SS, fh * SS
    xx, yy = grid(h, w)
    xx /= SS
    yy /= SS
    cx, cy = fw / 2 - 3, fh / 2 - 3  # the shadow needs room to the lower right
    dx, dy = xx - cx, yy - cy
    r = np.hypot(dx, dy)
    theta = np.arctan2(dx, -dy) - rotation  # knob-fixed angle, 0 = pointer
    R, TOP = 70.0, 55.0

    skirt = (r >= TOP) & (r < R)
    knurl = 0.5 + 0.5 * np.cos(theta * 40)
    roll = np.sqrt(np.clip(1 - ((r - (R - 7)) / 7.0).clip(0, None) ** 2, 0, 1))
    h_skirt = (22 + 1.8 * knurl) * roll
    dome = 30 - 4 * (r / TOP) ** 2
    bevel = smoothstep(TOP - 3, TOP + 1, r)
    height = np.where(r < TOP + 1, dome * (1 - bevel) + h_skirt * bevel, h_skirt)
    height = np.where(r < R, height, 0)

    # turned aluminium cap with fine concentric machining
    machining = np.sin(r * 9.0) * 0.05 + np.sin(r * 3.1) * 0.04
    cap = (r < TOP - 1).astype(np.float32)
    height = height + machining * cap
    # an engraved pointer filled with cream paint, on cap and skirt
    along = dx * np.sin(rotation) - dy * np.cos(rotation)
    across = dx * np.cos(rotation) + dy * np.sin(rotation)
    pointer = (1 - smoothstep(2.0, 3.2, np.abs(across))) * smoothstep(16, 18, along) * (1 - smoothstep(R - 4, R - 2, along))
    height = height - pointer * 0.8

    albedo = np.zeros((h, w, 3), dtype=np.float32)
    albedo[:] = [0.045, 0.045, 0.05]
    albedo = albedo * (1 - cap[..., None]) + np.array([0.70, 0.71, 0.73]) * cap[..., None]
    albedo = albedo * (1 - pointer[..., None]) + INK * pointer[..., None]
    metal = cap * (1 - pointer) * 0.8
    specular = 0.28 + 0.3 * cap
    shin = 30 + 50 * cap
    rgb = shade(height * SS, albedo, specular=specular, shininess=shin, metal=metal, ambient=0.28)

    body = 1 - smoothstep(R - 0.7, R + 0.7, r)
    # the knob's own shadow on the faceplate, thrown down-right and softened
    sr = np.hypot(xx - (cx + 7), yy - (cy + 9))
    shadow = (1 - smoothstep(R - 10, R + 9, sr)) * 0.62
    alpha = body + (1 - body) * shadow
    rgb = rgb * body[..., None]  # shadow pixels are black, weighted by alpha
    return to_image(rgb, alpha, (fw, fh))


def render_knob_strip(out):
    frames = 128
    strip = Image.new("RGBA", (184, 183 * frames), (0, 0, 0, 0))
    for i in range(frames):
        rotation = KNOB_START + (KNOB_END - KNOB_START) * i / (frames - 1)
        strip.paste(render_knob_frame(rotation), (0, 183 * i))
    strip.save(os.path.join(out, "knob_strip.png"), optimize=True)


def render_led_frame(lit):
    fw, fh = 48, 47
    w, h = fw * SS, fh * SS
    xx, yy = grid(h, w)
    xx /= SS
    yy /= SS
    cx, cy = fw / 2, fh / 2
    r = np.hypot(xx - cx, yy - cy)
    bezel = (r >= 10.5) & (r < 16)
    lens = r < 10.5
    height = np.where(bezel, 5 * np.sqrt(np.clip(1 - ((r - 13.25) / 2.75) ** 2, 0, 1)) + 2, 0)
    height = np.where(lens, 2 + 4.5 * np.sqrt(np.clip(1 - (r / 10.5) ** 2, 0, 1)), height)
    albedo = np.zeros((h, w, 3), dtype=np.float32)
    albedo[bezel] = [0.72, 0.72, 0.74]
    lens_colour = np.array([1.0, 0.10, 0.06]) if lit else np.array([0.30, 0.03, 0.03])
    albedo[lens] = lens_colour
    metal = bezel.astype(np.float32) * 0.9
    specular = np.where(lens, 0.9, 0.5)
    shin = np.where(lens, 90, 60)
    rgb = shade(height * SS, albedo, specular=specular, shininess=shin, metal=metal, ambient=0.3)
    body = 1 - smoothstep(15.6, 16.4, r)
    shadow = (1 - smoothstep(12, 19, np.hypot(xx - cx - 2.5, yy - cy - 3))) * 0.55
    alpha = body + (1 - body) * shadow
    rgb = rgb * body[..., None]
    if lit:
        core = np.exp(-(r / 7.0) ** 2)
        rgb = rgb + (np.array([1.0, 0.55, 0.35]) * core[..., None]) * lens[..., None] * 0.9
        glow = np.exp(-(r / 13.0) ** 2) * (1 - smoothstep(20, 23.5, r))
        glow_rgb = np.array([1.0, 0.16, 0.08])
        # the glow is light: add it over the bezel and let it spill past it
        add = glow * (1 - lens) * 0.75
        rgb = rgb * (1 - add[..., None] * 0.3) + glow_rgb * add[..., None]
        alpha = np.maximum(alpha, np.clip(add * 1.2, 0, 1))
    return to_image(rgb, alpha, (fw, fh))


def render_led_strip(out):
    strip = Image.new("RGBA", (48, 94), (0, 0, 0, 0))
    strip.paste(render_led_frame(False), (0, 0))
    strip.paste(render_led_frame(True), (0, 47))
    strip.save(os.path.join(out, "led_strip.png"), optimize=True)


def render_slide_switch(on, edge_colour, edge_metal, name, out):
    fw, fh = 218, 82
    w, h = fw * SS, fh * SS
    xx, yy = grid(h, w)
    xx /= SS
    yy /= SS
    plate = rounded_rect_sdf(xx, yy, 4, 4, fw - 6, fh - 6, 14)
    inner = rounded_rect_sdf(xx, yy, 11, 11, fw - 13, fh - 13, 8)
    slot = rounded_rect_sdf(xx, yy, 40, 31, fw - 42, fh - 33, 8)
    inside = plate < 0
    edge = np.clip(-plate / 6.0, 0, 1)
    height = 10 * np.sqrt(1 - (1 - edge) ** 2)
    height = height - (inner < 0) * 1.5 * smoothstep(0, -2, inner)
    height = height - 7 * (1 - smoothstep(-1.5, 0.5, slot))
    # the lever: a ribbed plastic cap riding in the slot
    lx = fw - 64 if on else 64
    lever = rounded_rect_sdf(xx, yy, lx - 24, 18, lx + 24, fh - 20, 7)
    lever_in = 1 - smoothstep(-0.8, 0.8, lever)
    ribs = 0.6 * np.cos((xx - lx) * 2 * math.pi / 6.0) * (np.abs(xx - lx) < 18)
    lever_h = 22 * np.sqrt(np.clip(-lever / 5.0, 0, 1)) + ribs
    height = height * (1 - lever_in) + np.maximum(height, lever_h) * lever_in

    rng = np.random.default_rng(31 + int(on))
    brushed = value_noise((h, w * 8), 4, rng)[:, ::8] * 0.25
    height = height + brushed * (inner < 0)

    albedo = np.zeros((h, w, 3), dtype=np.float32)
    albedo[:] = [0.07, 0.07, 0.075]
    rim = (inner >= 0) & inside
    albedo[rim] = edge_colour
    albedo = albedo * (1 - lever_in[..., None]) + np.array([0.10, 0.10, 0.105]) * lever_in[..., None]
    metal = np.where(rim, edge_metal, 0.35) * (1 - lever_in)
    specular = 0.25 + 0.25 * rim
    shin = 40
    rgb = shade(height * SS, albedo, specular=specular, shininess=shin, metal=metal, ambient=0.3)
    body = 1 - smoothstep(-0.6, 0.6, plate)
    shadow_sdf = rounded_rect_sdf(xx, yy, 8, 9, fw - 1, fh - 1, 16)
    shadow = (1 - smoothstep(-4, 5, shadow_sdf)) * 0.6
    lever_shadow = (1 - smoothstep(-3, 5, rounded_rect_sdf(xx, yy, lx - 21, 22, lx + 29, fh - 14, 8))) * (1 - lever_in) * 0.45
    rgb = rgb * (1 - lever_shadow[..., None] * body[..., None])
    alpha = body + (1 - body) * shadow
    rgb = rgb * body[..., None]
    to_image(rgb, alpha, (fw, fh)).save(os.path.join(out, name), optimize=True)


def render_footswitch(pressed, out):
    fw, fh = 109, 101
    w, h = fw * SS, fh * SS
    xx, yy = grid(h, w)
    xx /= SS
    yy /= SS
    # The panel places this picture's left edge at the faceplate's x = 148 (design
    # pixels, 108 wide for the picture's 109): the shaft goes on the LED's line.
    cx, cy = (FOOT_CENTRE[0] - 148) * fw / 108.0, fh / 2 - 2
    dx, dy = xx - cx, yy - cy
    r = np.hypot(dx, dy)
    ang = np.arctan2(dy, dx)
    # hexagonal nut: distance to the hexagon's flats
    sector = np.mod(ang + math.pi / 6, math.pi / 3) - math.pi / 6
    hexd = r * np.cos(sector)
    # the nut's corners must stay inside the picture with the shaft moved right
    nut_flat = 38
    nut = hexd < nut_flat
    nut_h = 8 * np.sqrt(np.clip((nut_flat - hexd) / 4.0, 0, 1))
    washer = r < 34
    height = np.where(nut, nut_h, 0) + np.where(washer, 2, 0)
    top = 29.0
    press = 0.0 if not pressed else 1.0
    # pressed, the cap sinks almost into its ring and flattens
    cap_h = (18 - 13 * press) + (5 - 4 * press) * np.sqrt(np.clip(1 - (r / 24.0) ** 2, 0, 1))
    shaft = (r < 24)
    ring = (r >= 24) & (r < top)
    height = np.where(ring, 12, height)
    height = np.where(shaft, cap_h, height)
    rng = np.random.default_rng(41)
    height = height + value_noise((h, w), 3 * SS, rng) * 0.12
    albedo = np.zeros((h, w, 3), dtype=np.float32)
    albedo[:] = [0.78, 0.78, 0.80]
    albedo[ring] = [0.55, 0.55, 0.57]
    if pressed:
        # a pressed cap sits in the ring's shadow: clearly darker than a released one
        albedo[shaft] = [0.40, 0.40, 0.43]
        albedo[ring] = [0.30, 0.30, 0.32]
    metal = np.where(nut | washer | ring | shaft, 0.92, 0)
    rgb = shade(height * SS, albedo, specular=0.55, shininess=80, metal=metal, ambient=0.3)
    body = (1 - smoothstep(nut_flat - 0.6, nut_flat + 0.6, hexd))
    shadow = (1 - smoothstep(31, 45, np.hypot(dx - 3, dy - 4) * np.cos(sector) ** 0.2)) * 0.6
    alpha = body + (1 - body) * shadow
    rgb = rgb * body[..., None]
    name = "footswitch_on.png" if pressed else "footswitch_off.png"
    to_image(rgb, alpha, (fw, fh)).save(os.path.join(out, name), optimize=True)


# ---------------------------------------------------------------------------
# the maker's logo: a ring cut by a wave, and the name in geometric capitals

LOGO_W, LOGO_H = 860, 250


def logo_svg():
    parts = []
    # the emblem: a ring with a wave running through it
    parts.append('<path fill="#000000" fill-rule="evenodd" d="M125 20 A105 105 0 1 1 124.99 20 Z '
                 'M125 44 A81 81 0 1 0 125.01 44 Z"/>')
    parts.append('<path fill="#000000" d="M52 138 C78 104 104 104 125 128 C146 152 172 152 198 118 '
                 'L198 146 C172 180 146 180 125 156 C104 132 78 132 52 166 Z"/>')
    # letters, stroke-drawn capitals 110 high starting at x = 255
    s = 'fill="none" stroke="#000000" stroke-width="22" stroke-linejoin="miter" stroke-linecap="butt"'
    y0, y1 = 70, 180
    letters = []
    x = 255
    letters.append(f'<ellipse cx="{x + 52}" cy="125" rx="44" ry="44" {s}/>')  # O
    x += 112
    letters.append(f'<path {s} d="M{x + 11} {y1} L{x + 11} {y0 + 11} L{x + 50} {y0 + 11} '
                   f'A27 27 0 0 1 {x + 50} {y0 + 65} L{x + 11} {y0 + 65} M{x + 42} {y0 + 65} L{x + 78} {y1}"/>')  # R
    x += 96
    letters.append(f'<path {s} d="M{x} {y0} L{x + 42} {y1 - 8} L{x + 84} {y0}"/>')  # V
    x += 80
    letters.append(f'<path {s} d="M{x} {y1} L{x + 42} {y0 + 8} L{x + 84} {y1} M{x + 20} {y0 + 78} L{x + 64} {y0 + 78}"/>')  # A
    x += 98
    letters.append(f'<path {s} d="M{x + 11} {y0} L{x + 11} {y1 - 11} L{x + 70} {y1 - 11}"/>')  # L
    x += 90
    letters.append(f'<path {s} d="M{x + 11} {y0} L{x + 11} {y1}"/>')  # I
    x += 40
    letters.append(f'<path {s} d="M{x + 74} {y0 + 18} C{x + 60} {y0 + 4} {x + 10} {y0 - 2} {x + 10} {y0 + 28} '
                   f'C{x + 10} {y0 + 58} {x + 76} {y0 + 46} {x + 76} {y1 - 30} '
                   f'C{x + 76} {y1 + 2} {x + 18} {y1 - 2} {x + 2} {y1 - 18}"/>')  # S
    parts.extend(letters)
    body = "\n  ".join(parts)
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{LOGO_W}" height="{LOGO_H}" '
            f'viewBox="0 0 {LOGO_W} {LOGO_H}">\n  {body}\n</svg>\n')


def render_about_logo(out):
    """The about box's small logo: emblem and name in the panel's cream, on transparency."""
    fw, fh = 165, 32
    w, h = fw * SS * 2, fh * SS * 2
    k = w / fw
    mask = Image.new("L", (w, h), 0)
    d = ImageDraw.Draw(mask)
    cx, cy, rr = 16 * k, 16 * k, 14 * k
    d.ellipse([cx - rr, cy - rr, cx + rr, cy + rr], fill=255)
    d.ellipse([cx - rr * 0.77, cy - rr * 0.77, cx + rr * 0.77, cy + rr * 0.77], fill=0)
    wave = []
    for i in range(41):
        t = i / 40
        wave.append((cx - rr * 0.7 + t * rr * 1.4, cy + 0.5 * k - math.sin(t * 2 * math.pi) * 3.2 * k))
    d.line(wave, fill=255, width=int(3.2 * k))
    font = ImageFont.truetype(LATO_BOLD, int(21 * k))
    cursor = 38 * k
    for ch in "ORVALIS":
        d.text((cursor, 16.5 * k), ch, fill=255, font=font, anchor="lm")
        cursor += d.textlength(ch, font=font) + 3.2 * k
    mask = mask.resize((fw, fh), Image.LANCZOS)
    img = Image.new("RGBA", (fw, fh), tuple(int(c * 255) for c in CREAM) + (0,))
    img.putalpha(mask)
    img.save(os.path.join(out, "about_logo.png"), optimize=True)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "assets"
    os.makedirs(out, exist_ok=True)
    only = set(sys.argv[2:])

    def want(name):
        return not only or name in only

    if want("background"):
        render_background(out)
    if want("faceplate"):
        render_faceplate(out)
    if want("knob"):
        render_knob_strip(out)
    if want("led"):
        render_led_strip(out)
    if want("switches"):
        render_slide_switch(False, [0.10, 0.32, 0.78], 0.55, "boost_off.png", out)
        render_slide_switch(True, [0.10, 0.32, 0.78], 0.55, "boost_on.png", out)
        render_slide_switch(False, [0.62, 0.62, 0.64], 0.9, "mode_off.png", out)
        render_slide_switch(True, [0.62, 0.62, 0.64], 0.9, "mode_on.png", out)
    if want("footswitch"):
        render_footswitch(False, out)
        render_footswitch(True, out)
    if want("logo"):
        with open(os.path.join(out, "logo.svg"), "w", encoding="utf-8") as f:
            f.write(logo_svg())
        render_about_logo(out)


if __name__ == "__main__":
    main()
