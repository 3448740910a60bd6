#!/usr/bin/env python3
"""Writes a realistic catalog.json of N products for benchmarks, and optionally a Wine prefix
whose registry holds uninstall entries for the first products (for the report benchmark).

    generate_catalog.py OUT.json [--products N] [--seed S] [--prefix DIR --installed N]

The output is deterministic for a given seed.
"""

import argparse
import json
import os
import random
import string
import sys

WORDS = ("tide verb echo drift grain tape warm glass bloom spring plate hall room chorus phase flange "
         "delay saturate compress limit shimmer space vintage modern analog digital clean dirty wide "
         "narrow bright dark soft hard gentle fierce studio stage cinematic lush crisp punchy airy").split()


def sentence(rng, length):
    words = []
    while sum(len(w) + 1 for w in words) < length:
        words.append(rng.choice(WORDS))
    text = " ".join(words)
    return text[0].upper() + text[1:] + "."


def version(rng, major):
    return f"{major}.{rng.randint(0, 9)}.{rng.randint(0, 20)}"


def product(rng, index):
    words = [rng.choice(WORDS).capitalize() for _ in range(2)]
    name = f"{' '.join(words)} {index}"
    slug = name.lower().replace(" ", "-")
    app_id = "Quenmark" + "".join(words) + str(index)
    is_plugin = rng.random() < 0.8
    kind = "vst3" if is_plugin else "app"
    bundle = f"{name}.vst3" if is_plugin else None
    component = "plugin" if is_plugin else "app"

    releases = []
    major = rng.randint(1, 5)
    year = 2026
    for r in range(rng.randint(3, 5)):
        ver = version(rng, major - (1 if r >= 2 else 0))
        artifacts = []
        for a in range(rng.randint(2, 4)):
            os_name = ("win", "mac", "win", "any")[a]
            ext = {"win": "exe", "mac": "pkg", "any": "zip"}[os_name]
            artifacts.append({
                "component": component if os_name != "any" else "presets",
                "os": os_name,
                "variant": "installer" if a < 2 else "web",
                "file": f"downloads/{slug}/{slug}-{ver}-{os_name}.{ext}",
                "bytes": rng.randint(2_000_000, 400_000_000),
                "sha256": "".join(rng.choice("0123456789abcdef") for _ in range(64)),
                "signed": os_name == "win",
            })
        releases.append({
            "version": ver,
            "date": f"{year - r}-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d}",
            "soundChange": rng.choice(("none", "none", "none", "versioned", "breaking")),
            "summary": sentence(rng, 80),
            "artifacts": artifacts,
        })

    entry = {
        "name": name,
        "page": f"products/{slug}/",
        "beacon": "download" if rng.random() < 0.3 else "",
        "repo": f"quenmark/{slug}",
        "description": sentence(rng, 200),
        "install": {
            "win": {"appId": app_id, "kind": kind},
            "mac": {"kind": "pkg" if is_plugin else "app", "bundle": f"{name}.component"},
        },
        "latest": {"win": releases[0]["version"], "mac": releases[0]["version"]},
        "releases": releases,
    }
    if bundle:
        entry["install"]["win"]["bundle"] = bundle
    if is_plugin and rng.random() < 0.25:
        addon_id = "presets"
        entry["addons"] = [{
            "id": addon_id,
            "name": f"{name} Presets",
            "component": "presets",
            "description": sentence(rng, 120),
            "win": {"appId": f"{app_id}Presets"},
            "mac": {"pkgId": f"com.quenmark.{slug}.presets"},
        }]
        entry["install"]["win"]["hkcuAddons"] = [{"id": addon_id, "appId": f"{app_id}Presets"}]
    return slug, entry


def reg_escape(text):
    return text.replace("\\", "\\\\").replace('"', '\\"')


def write_prefix(directory, products, installed):
    """Wine's text registry: HKLM in system.reg (keys relative to HKEY_LOCAL_MACHINE)."""
    os.makedirs(os.path.join(directory, "drive_c", "Program Files", "Common Files", "VST3"), exist_ok=True)
    lines = ["WINE REGISTRY Version 2", ";; All keys relative to \\\\Machine", "", "#arch=win64", ""]
    for slug, entry in products[:installed]:
        app_id = entry["install"]["win"]["appId"]
        key = f"Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\{app_id}_is1"
        location = f"C:\\Program Files\\Quenmark\\{entry['name']}"
        lines.append(f"[{key}] 1765900000")
        lines.append("#time=1db4f2c3a1b2c3d")
        lines.append(f"\"DisplayName\"=\"{reg_escape(entry['name'])}\"")
        lines.append(f"\"DisplayVersion\"=\"{entry['latest']['win']}\"")
        lines.append(f"\"InstallLocation\"=\"{reg_escape(location)}\"")
        lines.append(f"\"UninstallString\"=\"{reg_escape(location + chr(92) + 'unins000.exe')}\"")
        lines.append("")
    with open(os.path.join(directory, "system.reg"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(directory, "user.reg"), "w", encoding="utf-8", newline="\n") as f:
        f.write("WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win64\n\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("output", help="catalog file to write")
    parser.add_argument("--products", type=int, default=5000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--prefix", help="also write a Wine prefix (system.reg, user.reg) into this folder")
    parser.add_argument("--installed", type=int, default=0, help="uninstall entries for the first N products")
    args = parser.parse_args()
    if args.products < 0 or args.installed < 0:
        parser.error("counts must not be negative")
    if args.installed and not args.prefix:
        parser.error("--installed needs --prefix")

    rng = random.Random(args.seed)
    products = [product(rng, i) for i in range(args.products)]
    # One product per line: readable enough, and without the indentation that would make
    # white space a large share of the file.
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write('{\n"schemaVersion": 1,\n"generated": "2026-12-17T09:00:00Z",\n"products": {')
        for i, (slug, entry) in enumerate(products):
            f.write("," if i else "")
            f.write(f"\n{json.dumps(slug)}: {json.dumps(entry, ensure_ascii=False)}")
        f.write("\n}\n}\n")
    if args.prefix:
        write_prefix(args.prefix, products, min(args.installed, len(products)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
