#!/usr/bin/python3
"""Draws the demo site's product pictures into examples/demo-site/images: the pictures the site serves
for the demo products that the program has no packaged picture for.

    examples/demo-site/make-pictures.py

The outputs are committed (a few kilobytes each); the demo uses them as they are. It draws with the
same frame, palette and lettering as the packaged pictures (scripts/make-assets.py), so it needs the
same packages: python3-pil and fonts-inter.
"""
import math
import os
import runpy
import types

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# The packaged pictures' drawing code, loaded as a module (its file name has a hyphen).
assets = types.SimpleNamespace(**runpy.run_path(os.path.join(ROOT, "scripts", "make-assets.py"), run_name="make_assets"))
SS, PW, PH = assets.SS, assets.PW, assets.PH
AMBER, TEAL, RUST, MUTED, BORDER, PANEL_ALT, TEXT = (assets.AMBER, assets.TEAL, assets.RUST, assets.MUTED,
                                                      assets.BORDER, assets.PANEL_ALT, assets.TEXT)


def the_porch():
    img, d = assets.panel("The Porch", "Slapback delay")
    for i, level in enumerate([1.0, 0.62, 0.38, 0.22, 0.12]):
        x = 70 + i * 80
        h = 120 * level
        d.rounded_rectangle([x * SS, (200 - h) * SS, (x + 22) * SS, 200 * SS], radius=4 * SS,
                            fill=AMBER if i == 0 else TEAL)
    d.line([50 * SS, 200 * SS, 462 * SS, 200 * SS], fill=MUTED, width=2 * SS)
    for i, value in enumerate([0.35, 0.6, 0.2]):
        assets.knob(d, 130 + i * 125, 240, 14, value)
    return assets.finish(img, PW, PH)


def the_spire():
    img, d = assets.panel("The Spire", "Shimmer reverb")
    assets.curve(d, [(60, 210), (256, 80), (452, 210)], MUTED, 2)
    for i in range(24):
        x = 70 + i * 16
        h = 100 * math.exp(-abs(i - 11.5) / 6) * (0.7 + 0.3 * math.sin(i))
        d.line([x * SS, 210 * SS, x * SS, (210 - h) * SS], fill=TEAL if i % 3 else AMBER, width=4 * SS)
    for i, value in enumerate([0.7, 0.45, 0.85]):
        assets.knob(d, 130 + i * 125, 248, 12, value, TEAL)
    return assets.finish(img, PW, PH)


def the_cellar():
    img, d = assets.panel("The Cellar", "Coming to the shop")
    for row in range(4):
        for col in range(9):
            x, y = 56 + col * 46 + (23 if row % 2 else 0), 86 + row * 40
            d.rounded_rectangle([x * SS, y * SS, (x + 40) * SS, (y + 32) * SS], radius=3 * SS,
                                outline=BORDER, width=2 * SS, fill=PANEL_ALT)
    assets.curve(d, [(56, 240), (160, 190), (260, 230), (360, 176), (456, 214)], RUST, 3)
    return assets.finish(img, PW, PH)


def room_tones():
    img, d = assets.panel("Room Tones", "Impulse responses")
    for i in range(5):
        y = 96 + i * 34
        points = [(60 + k * 8, y + 10 * math.exp(-k / 12) * math.sin(k * 1.3 + i)) for k in range(50)]
        assets.curve(d, points, TEAL if i % 2 else AMBER, 2)
    return assets.finish(img, PW, PH)


def quenmark_installer():
    img, d = assets.panel("Quenmark Installer", "This program")
    out = assets.finish(img, PW, PH)
    mark = assets.mark(112)
    out.alpha_composite(mark, ((PW - 112) // 2, 90))
    return out


def main():
    for name, draw in [("the-porch", the_porch), ("the-spire", the_spire), ("the-cellar", the_cellar),
                       ("room-tones", room_tones), ("quenmark-installer", quenmark_installer)]:
        path = os.path.join(HERE, "images", name + ".png")
        draw().convert("RGB").quantize(256).save(path, optimize=True)
        print("wrote", os.path.relpath(path, ROOT))


if __name__ == "__main__":
    main()
