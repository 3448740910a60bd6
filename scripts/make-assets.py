#!/usr/bin/python3
"""Draws the program's packaged pictures into src/Assets and copies the Inter typeface beside them.

    scripts/make-assets.py [OUTDIR]        (default: src/Assets of this checkout)

The outputs are committed; the build uses them as they are, so this only runs when a picture changes.
Needs Debian's python3 with python3-pil, and fonts-inter for the typeface and the lettering
(apt-get install python3-pil fonts-inter). Everything is drawn at four times its size and scaled down,
which is how the edges get their anti-aliasing.
"""
import math
import os
import shutil
import sys

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "src", "Assets")
INTER = "/usr/share/fonts/opentype/inter"
SS = 4  # supersampling factor

# The theme's colours (the window's palette), so the pictures sit well on it.
BG = (0x12, 0x16, 0x1C)
PANEL = (0x1A, 0x20, 0x29)
PANEL_ALT = (0x15, 0x1A, 0x21)
SHOT = (0x0C, 0x10, 0x14)
BORDER = (0x2A, 0x32, 0x3D)
AMBER = (0xD9, 0xA4, 0x41)
AMBER_DIM = (0xB9, 0x8A, 0x34)
TEAL = (0x4F, 0xB7, 0x9E)
RUST = (0xE0, 0x83, 0x60)
TEXT = (0xEE, 0xF0, 0xF2)
MUTED = (0x98, 0xA2, 0xAE)


def canvas(w, h, fill=(0, 0, 0, 0)):
    img = Image.new("RGBA", (w * SS, h * SS), fill)
    return img, ImageDraw.Draw(img)


def finish(img, w, h):
    return img.resize((w, h), Image.Resampling.LANCZOS)


def font(weight, px):
    return ImageFont.truetype(os.path.join(INTER, f"Inter-{weight}.otf"), int(px * SS))


# ---- the maker's mark: an amber "Q" ring around a short level meter ------------------------------

def draw_mark(d, cx, cy, r, detail=True):
    """The mark centred at (cx, cy) with outer radius r, in supersampled pixels."""
    stroke = r * (0.24 if detail else 0.32)
    d.ellipse([cx - r, cy - r, cx + r, cy + r], outline=AMBER, width=int(stroke))
    # the tail of the Q, leaving the ring at the lower right
    a = math.radians(45)
    x0, y0 = cx + (r - stroke * 0.7) * math.cos(a), cy + (r - stroke * 0.7) * math.sin(a)
    x1, y1 = cx + r * 1.28 * math.cos(a), cy + r * 1.28 * math.sin(a)
    d.line([x0, y0, x1, y1], fill=AMBER, width=int(stroke))
    d.ellipse([x1 - stroke / 2, y1 - stroke / 2, x1 + stroke / 2, y1 + stroke / 2], fill=AMBER)
    if not detail:
        return
    heights = [0.30, 0.55, 0.80, 0.50, 0.25]
    bw = r * 0.13
    gap = r * 0.08
    total = len(heights) * bw + (len(heights) - 1) * gap
    x = cx - total / 2
    for h in heights:
        hh = r * h
        d.rounded_rectangle([x, cy - hh / 2, x + bw, cy + hh / 2], radius=bw / 2, fill=TEXT)
        x += bw + gap


def mark(size):
    img, d = canvas(size, size)
    s = size * SS
    draw_mark(d, s * 0.47, s * 0.47, s * 0.36)
    return finish(img, size, size)


def icon(size):
    """The application icon: the mark on a dark rounded tile."""
    img, d = canvas(size, size)
    s = size * SS
    inset = s * (0.02 if size <= 24 else 0.04)
    d.rounded_rectangle([inset, inset, s - inset, s - inset], radius=s * 0.22, fill=PANEL,
                        outline=BORDER, width=max(SS, int(s * 0.02)))
    draw_mark(d, s * 0.47, s * 0.47, s * (0.27 if size > 24 else 0.29), detail=size > 24)
    return finish(img, size, size)


# ---- the hatch tile behind card pictures ---------------------------------------------------------

def hatch():
    """A 16 x 16 tile of fine diagonal lines that joins seamlessly with its neighbours."""
    tile = 16
    img, d = canvas(tile * 3, tile * 3, PANEL_ALT + (255,))
    s = tile * 3 * SS
    step = 8 * SS
    for k in range(-s, 2 * s, step):
        d.line([k, s, k + s, 0], fill=(0x1F, 0x26, 0x30), width=SS)
    big = finish(img, tile * 3, tile * 3)
    return big.crop((tile, tile, 2 * tile, 2 * tile)).convert("RGB")


# ---- product pictures: a stylised look at each product's panel -----------------------------------

PW, PH = 512, 288


def panel(title, kind):
    """The common frame: a dark backdrop with a product panel, its title and kind."""
    img, d = canvas(PW, PH, SHOT + (255,))
    m = 18 * SS
    d.rounded_rectangle([m, m, PW * SS - m, PH * SS - m], radius=10 * SS, fill=PANEL, outline=BORDER, width=SS)
    # lettering large enough to read where a card shows the picture at half size
    d.line([m, 62 * SS, PW * SS - m, 62 * SS], fill=BORDER, width=SS)
    d.text((34 * SS, 27 * SS), title, font=font("SemiBold", 20), fill=TEXT)
    tw = d.textlength(kind, font=font("Medium", 15))
    d.text((PW * SS - 34 * SS - tw, 31 * SS), kind, font=font("Medium", 15), fill=MUTED)
    return img, d


def knob(d, cx, cy, r, value, colour=AMBER):
    cx, cy, r = cx * SS, cy * SS, r * SS
    d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=PANEL_ALT, outline=BORDER, width=2 * SS)
    start, end = 135, 135 + 270 * value
    d.arc([cx - r - 5 * SS, cy - r - 5 * SS, cx + r + 5 * SS, cy + r + 5 * SS], 135, 405, fill=BORDER, width=3 * SS)
    d.arc([cx - r - 5 * SS, cy - r - 5 * SS, cx + r + 5 * SS, cy + r + 5 * SS], start, end, fill=colour, width=3 * SS)
    a = math.radians(end)
    d.line([cx + r * 0.25 * math.cos(a), cy + r * 0.25 * math.sin(a), cx + r * 0.8 * math.cos(a),
            cy + r * 0.8 * math.sin(a)], fill=TEXT, width=3 * SS)


def curve(d, points, colour, width=3):
    d.line([(x * SS, y * SS) for x, y in points], fill=colour, width=width * SS, joint="curve")


def the_ninefold():
    img, d = panel("The Ninefold", "EQ · 9 bands")
    # a response curve over nine band handles
    left, right, mid = 44, 468, 150
    pts = []
    gains = [0.0, 18, -10, 6, 22, -14, 4, -6, 10, 0.0]
    for i in range(0, 425):
        x = left + i
        t = i / 424 * 9
        k = int(t)
        f = t - k
        g = gains[k] * (1 - (3 * f * f - 2 * f ** 3)) + gains[min(k + 1, 9)] * (3 * f * f - 2 * f ** 3)
        pts.append((x, mid - g))
    for y in (mid - 40, mid, mid + 40):
        d.line([left * SS, y * SS, right * SS, y * SS], fill=BORDER, width=SS)
    curve(d, pts, AMBER)
    for b in range(1, 10):
        x = left + (right - left) * (b - 0.5) / 9
        y = pts[min(int(x - left), len(pts) - 1)][1]
        d.ellipse([(x - 5) * SS, (y - 5) * SS, (x + 5) * SS, (y + 5) * SS], fill=PANEL, outline=TEXT, width=2 * SS)
    for i in range(9):
        knob(d, 64 + i * 48, 230, 13, [0.5, 0.7, 0.3, 0.6, 0.8, 0.2, 0.55, 0.4, 0.65][i])
    return finish(img, PW, PH)


def the_rafters():
    img, d = panel("The Rafters", "Room reverb")
    # a roof truss and the decay of a room beneath it
    base, top = 196, 84
    d.line([(60 * SS, base * SS), (256 * SS, top * SS), (452 * SS, base * SS)], fill=MUTED, width=3 * SS)
    for i in range(1, 6):
        x = 60 + i * 392 / 6
        y = base - (base - top) * (1 - abs(x - 256) / 196)
        d.line([x * SS, base * SS, x * SS, y * SS], fill=BORDER, width=2 * SS)
        d.line([x * SS, base * SS, 256 * SS, top * SS], fill=BORDER, width=SS)
    d.line([60 * SS, base * SS, 452 * SS, base * SS], fill=MUTED, width=3 * SS)
    # early reflections and tail
    for i in range(40):
        x = 70 + i * 9.5
        h = 70 * math.exp(-i / 11) * (0.75 + 0.25 * math.sin(i * 2.3))
        d.rounded_rectangle([x * SS, (base - h) * SS, (x + 4) * SS, base * SS], radius=2 * SS,
                            fill=TEAL if i > 3 else AMBER)
    for i, (label, v) in enumerate([("SIZE", 0.7), ("DECAY", 0.55), ("DAMP", 0.35), ("MIX", 0.3)]):
        cx = 110 + i * 98
        knob(d, cx, 236, 12, v, TEAL)
    return finish(img, PW, PH)


def the_hall():
    img, d = panel("The Hall", "Concert hall")
    # the hall's arches over a stage, with a warm glow
    for i in range(7):
        x = 62 + i * 56
        d.rounded_rectangle([x * SS, 84 * SS, (x + 36) * SS, 176 * SS], radius=18 * SS,
                            fill=PANEL_ALT, outline=BORDER, width=2 * SS)
        glow = 0.35 + 0.65 * math.exp(-((i - 3) ** 2) / 4)
        c = tuple(int(PANEL_ALT[j] + (AMBER[j] - PANEL_ALT[j]) * glow * 0.55) for j in range(3))
        d.rounded_rectangle([(x + 6) * SS, 92 * SS, (x + 30) * SS, 168 * SS], radius=12 * SS, fill=c)
    d.polygon([(48 * SS, 200 * SS), (464 * SS, 200 * SS), (432 * SS, 184 * SS), (80 * SS, 184 * SS)], fill=BORDER)
    for i, v in enumerate([0.6, 0.8, 0.45]):
        knob(d, 176 + i * 80, 240, 13, v)
    return finish(img, PW, PH)


def lx_bundle_sheet_editor():
    img, d = panel("LX Bundle Sheet Editor", "Editor")
    # a sheet of rows and columns with a few edited cells
    x0, y0, cw, rh = 44, 74, 106, 24
    cols, rows = 4, 7
    for r in range(rows):
        y = y0 + r * rh
        fill = PANEL_ALT if r == 0 else (PANEL if r % 2 else (0x1D, 0x24, 0x2E))
        d.rectangle([x0 * SS, y * SS, (x0 + cols * cw) * SS, (y + rh) * SS], fill=fill)
        for c in range(cols):
            x = x0 + c * cw
            w = [64, 40, 52, 30][(r + c) % 4]
            colour = MUTED if r == 0 else TEXT
            if (r, c) in ((2, 2), (4, 1), (5, 3)):
                d.rectangle([x * SS + SS, y * SS + SS, (x + cw) * SS - SS, (y + rh) * SS - SS],
                            outline=AMBER, width=2 * SS)
                colour = AMBER
            d.rounded_rectangle([(x + 10) * SS, (y + 10) * SS, (x + 10 + w) * SS, (y + 14) * SS],
                                radius=2 * SS, fill=colour)
    for c in range(cols + 1):
        x = x0 + c * cw
        d.line([x * SS, y0 * SS, x * SS, (y0 + rows * rh) * SS], fill=BORDER, width=SS)
    for r in range(rows + 1):
        y = y0 + r * rh
        d.line([x0 * SS, y * SS, (x0 + cols * cw) * SS, y * SS], fill=BORDER, width=SS)
    return finish(img, PW, PH)


def deskline_tools():
    img, d = panel("Deskline Tools", "Utilities")
    # channel strips: a meter and a fader each
    levels = [0.62, 0.8, 0.45, 0.92, 0.55, 0.7, 0.35, 0.66]
    for i, lv in enumerate(levels):
        x = 58 + i * 52
        top, bottom = 80, 244
        d.rounded_rectangle([x * SS, top * SS, (x + 8) * SS, bottom * SS], radius=4 * SS, fill=PANEL_ALT)
        h = (bottom - top) * lv
        y = bottom - h
        seg = [(0.0, TEAL), (0.7, AMBER), (0.88, RUST)]
        for k, (start, colour) in enumerate(seg):
            s_y = bottom - (bottom - top) * start
            e_y = bottom - (bottom - top) * (seg[k + 1][0] if k + 1 < len(seg) else 1.0)
            lo, hi = max(y, e_y), s_y
            if lo < hi:
                d.rectangle([x * SS, lo * SS, (x + 8) * SS, hi * SS], fill=colour)
        fx = x + 22
        d.line([fx * SS, top * SS, fx * SS, bottom * SS], fill=BORDER, width=3 * SS)
        fy = bottom - (bottom - top) * (0.3 + 0.5 * ((i * 37) % 10) / 10)
        d.rounded_rectangle([(fx - 9) * SS, (fy - 5) * SS, (fx + 9) * SS, (fy + 5) * SS], radius=2 * SS,
                            fill=MUTED)
    return finish(img, PW, PH)


def fallback():
    """Shown until a product's own picture arrives: the mark, quiet, on the panel."""
    img, d = canvas(PW, PH, SHOT + (255,))
    m = 18 * SS
    d.rounded_rectangle([m, m, PW * SS - m, PH * SS - m], radius=10 * SS, fill=PANEL, outline=BORDER, width=SS)
    mark_img = mark(96)
    faded = Image.new("RGBA", mark_img.size, (0, 0, 0, 0))
    faded = Image.blend(faded, mark_img, 0.55)
    out = finish(img, PW, PH)
    out.alpha_composite(faded, ((PW - 96) // 2 + 4, (PH - 96) // 2 + 4))
    return out


def save(img, *parts):
    path = os.path.join(OUT, *parts)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, optimize=True)
    print("wrote", os.path.relpath(path, ROOT))


def main():
    sizes = [16, 24, 32, 48, 64, 128, 256]
    frames = [icon(s) for s in sizes]
    path = os.path.join(OUT, "app.ico")
    frames[-1].save(path, sizes=[(s, s) for s in sizes], append_images=frames[:-1])
    print("wrote", os.path.relpath(path, ROOT))
    save(frames[-1], "app.png")
    # the Linux menu's icon theme wants 48 x 48 at least; larger sizes keep it sharp elsewhere
    for size, frame in zip(sizes, frames):
        if size in (48, 64, 128):
            save(frame, "linux", f"icon-{size}.png")
    save(hatch(), "hatch.png")
    save(mark(144), "quenmark-mark.png")
    for name, draw in [("the-ninefold", the_ninefold), ("the-rafters", the_rafters), ("the-hall", the_hall),
                       ("lx-bundle-sheet-editor", lx_bundle_sheet_editor), ("deskline-tools", deskline_tools),
                       ("_fallback", fallback)]:
        save(draw().convert("RGB"), "products", name + ".png")
    fonts = os.path.join(OUT, "fonts")
    os.makedirs(fonts, exist_ok=True)
    for weight in ("Regular", "SemiBold", "Bold"):
        shutil.copyfile(os.path.join(INTER, f"Inter-{weight}.otf"), os.path.join(fonts, f"Inter-{weight}.otf"))
    shutil.copyfile("/usr/share/doc/fonts-inter/copyright", os.path.join(fonts, "LICENSE-Inter.txt"))
    print("copied Inter Regular, SemiBold, Bold and its licence into", os.path.relpath(fonts, ROOT))


if __name__ == "__main__":
    main()
