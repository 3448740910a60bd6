#!/usr/bin/env python3
"""The theme's contrast, measured: reads the colours from src/Styles/ThemeColors.h, the standard
controls' palette roles from src/Styles/ToolkitStyle.cpp and the focus ring's colours from
src/Styles/ThemedButton.qml, computes the WCAG 2.1 contrast ratio of every text/background and
component/background pair the window uses, and writes docs/contrast.md.

  scripts/contrast-table.py          writes docs/contrast.md
  scripts/contrast-table.py --check  exits 1 when docs/contrast.md is not what the sources give,
                                     or when a pair misses its level (the test of the table)

Standard library only."""

import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
COLOURS = ROOT / "src/Styles/ThemeColors.h"
PALETTE = ROOT / "src/Styles/ToolkitStyle.cpp"
BUTTON = ROOT / "src/Styles/ThemedButton.qml"
TABLE = ROOT / "docs/contrast.md"

BODY, LARGE, COMPONENT = 4.5, 3.0, 3.0

# Fusion draws a scroll bar's handle at this opacity over what lies beneath it (Qt 6.4,
# QtQuick/Controls/Fusion/ScrollBar.qml); its colour is the palette's Mid, Dark while pressed.
SCROLL_HANDLE_OPACITY = 0.75


def read_colours():
    text = COLOURS.read_text(encoding="utf-8")
    colours = {name: int(value, 16) for name, value in
               re.findall(r"inline constexpr QRgb (\w+) = 0x([0-9A-Fa-f]{8});", text)}
    if not colours:
        sys.exit(f"no colours found in {COLOURS}")
    return colours


def read_palette():
    """Active palette roles set from a theme colour: {"Mid": "ScrollHandle", ...}."""
    text = PALETTE.read_text(encoding="utf-8")
    return dict(re.findall(r"p\.setColor\(QPalette::(\w+), c\((\w+)\)\);", text))


def read_focus_ring():
    """The focus ring's rectangles, outermost first, as theme colour names."""
    text = BUTTON.read_text(encoding="utf-8")
    rings = re.findall(r'objectName: "(focusRing\w*)"[^}]*?border\.color: QuenmarkTheme\.Color(\w+)', text, re.S)
    if not rings:
        sys.exit(f"no focus ring found in {BUTTON}")
    return dict(rings)


def channel(value):
    c = value / 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def rgb(argb):
    return (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF


def over(argb, opacity, below):
    """`argb` drawn at `opacity` over the opaque `below`, as the screen shows it."""
    a = ((argb >> 24) & 0xFF) / 255.0 * opacity
    top, bottom = rgb(argb), rgb(below)
    mixed = [round(t * a + b * (1 - a)) for t, b in zip(top, bottom)]
    return 0xFF000000 | (mixed[0] << 16) | (mixed[1] << 8) | mixed[2]


def luminance(argb):
    r, g, b = (channel(v) for v in rgb(argb))
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def ratio(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def pairs(colours, palette, ring):
    """(what, where, foreground, opacity, background, level), colours by their theme names."""
    def role(name):
        if name not in palette:
            sys.exit(f"the palette sets no {name} from a theme colour ({PALETTE})")
        return palette[name]

    def ring_colour(name):
        if name not in ring:
            sys.exit(f"no {name} in {BUTTON}")
        return ring[name]

    text = [
        ("Normal text", "window: header, segments' labels", "TextPrimary", "Bg", BODY),
        ("Normal text", "cards, table rows, chooser, changelog", "TextPrimary", "Panel", BODY),
        ("Normal text", "hovered table row or button", "TextPrimary", "RowHover", BODY),
        ("Normal text", "confirmation boxes", "TextPrimary", "RustBg", BODY),
        ("Muted text", "status line, subtitle, footer, segments", "TextMuted", "Bg", BODY),
        ("Muted text", "card labels, links, changelog dates", "TextMuted", "Panel", BODY),
        ("Muted text", "table header, muted chip, disabled get-it", "TextMuted", "PanelAlt", BODY),
        ("Muted text", "hovered table row", "TextMuted", "RowHover", BODY),
        ("Amber text", "active segment", "Amber", "PanelAlt", BODY),
        ("Amber text", "available versions, chooser summary, hovered link", "Amber", "Panel", BODY),
        ("Amber text", "hovered link in a hovered row", "Amber", "RowHover", BODY),
        ("Amber text, 28 px bold", "title \"Installer\"", "Amber", "Bg", LARGE),
        ("Text on amber", "\"Check now\", get-it buttons, new chip", "TextOnAmber", "Amber", BODY),
        ("Text on amber", "hovered amber buttons", "TextOnAmber", "AmberDim", BODY),
        ("Teal text", "up-to-date chip", "Teal", "TealBg", BODY),
        ("Teal text", "neutral sound-change note", "Teal", "Panel", BODY),
        ("Rust text", "update chip, offline banner, confirmations", "Rust", "RustBg", BODY),
        ("Rust text", "errors, danger links, warning note", "Rust", "Panel", BODY),
    ]
    rows = [(what, where, fg, 1.0, bg, level) for what, where, fg, bg, level in text]

    outer, inner = ring_colour("focusRing"), ring_colour("focusRingInner")
    for bg, where in [("Bg", "window"), ("Panel", "cards, rows, panels"), ("PanelAlt", "active segment"),
                      ("RowHover", "hovered row"), ("RustBg", "confirmation boxes")]:
        rows.append(("Focus ring", where, outer, 1.0, bg, COMPONENT))
    for bg, where in [("Amber", "amber button, active segment's outline"), ("AmberDim", "hovered amber button")]:
        rows.append(("Focus ring's inner line", where, inner, 1.0, bg, COMPONENT))
    rows.append(("Focus ring", "against its inner line", outer, 1.0, inner, COMPONENT))
    rows.append(("Focus ring", "against the active segment's amber outline", outer, 1.0, "Amber", 0.0))

    for state, name in [("Scroll bar handle", "Mid"), ("Scroll bar handle, pressed", "Dark")]:
        for bg, where in [("Bg", "cards view"), ("Panel", "table rows"), ("RowHover", "hovered table row")]:
            rows.append((state, where, role(name), SCROLL_HANDLE_OPACITY, bg, COMPONENT))
    rows.append(("Progress bar, empty track", "card", role("Base"), 1.0, "Panel", COMPONENT))
    rows.append(("Progress bar, filled part", "card", role("Highlight"), 1.0, "Panel", COMPONENT))
    rows.append(("Progress bar, filled part", "against the empty track", role("Highlight"), 1.0, role("Base"), 0.0))
    return rows


def table(colours, palette, ring):
    def hexa(name):
        return "#%08X" % colours[name]

    lines = [
        "# Contrast of the theme",
        "",
        "Written by `scripts/contrast-table.py` from `src/Styles/ThemeColors.h`, the palette in",
        "`src/Styles/ToolkitStyle.cpp` and the focus ring in `src/Styles/ThemedButton.qml`; a test",
        "(`ContrastTable`) fails when this file and the sources disagree. Ratios are WCAG 2.1 contrast",
        "ratios. Levels: 4.5:1 for body text, 3:1 for large text (24 px, or 18.7 px bold) and for the",
        "parts of controls that show their state (focus ring, scroll bar handle, progress track).",
        f"Fusion draws the scroll bar handle at opacity {SCROLL_HANDLE_OPACITY}; its ratio is of the colour",
        "that results over each background. Disabled buttons (opacity 0.4) are exempt and not listed.",
        "The focus ring is two lines: a light outer line and a dark inner line next to the control, so",
        "that it stands out against dark backgrounds and amber buttons alike; its colour is not amber,",
        "so it is never mistaken for the active segment's outline (a difference, not a contrast: listed",
        "without a level). Nor is there a level for the progress bar's filled part against its empty",
        "track: no track colour is 3:1 against both the dark card and the amber fill, and the track",
        "against the card is the one the theme's palette can set.",
        "",
        "| element | where | colour | background | ratio | level | result |",
        "|---|---|---|---|---|---|---|",
    ]
    failures = []
    for what, where, fg, opacity, bg, level in pairs(colours, palette, ring):
        for name in (fg, bg):
            if name not in colours:
                sys.exit(f"{name} is no colour of {COLOURS}")
        shown = over(colours[fg], opacity, colours[bg])
        r = ratio(shown, colours[bg])
        colour = f"`{fg}` {hexa(fg)}" + (f" at {opacity}" if opacity != 1.0 else "")
        if level:
            ok = r >= level - 1e-9
            result = "pass" if ok else "**fail**"
            if not ok:
                failures.append(f"{what} ({where}): {r:.2f}:1 < {level}:1")
            level_text = f"{level:g}:1"
        else:
            result, level_text = "differs" if shown != colours[bg] else "**same**", "—"
            if shown == colours[bg]:
                failures.append(f"{what} ({where}): the same colour")
        lines.append(f"| {what} | {where} | {colour} | `{bg}` {hexa(bg)} | {r:.2f}:1 | {level_text} | {result} |")
    return "\n".join(lines) + "\n", failures


def main():
    check = sys.argv[1:] == ["--check"]
    if sys.argv[1:] and not check:
        sys.exit(__doc__)
    text, failures = table(read_colours(), read_palette(), read_focus_ring())
    for failure in failures:
        print("below its level:", failure, file=sys.stderr)
    if check:
        current = TABLE.read_text(encoding="utf-8") if TABLE.exists() else ""
        if current != text:
            print(f"{TABLE.relative_to(ROOT)} is out of date: run scripts/contrast-table.py", file=sys.stderr)
            return 1
        return 1 if failures else 0
    TABLE.write_text(text, encoding="utf-8")
    rows = sum(line.startswith("| ") for line in text.splitlines()) - 1
    print(f"wrote {TABLE.relative_to(ROOT)}: {rows} pairs, {len(failures)} below their level")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
