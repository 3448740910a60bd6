#!/usr/bin/env python3
"""Builds the demo site from catalog.template.json: the installer files, the catalogs, the pictures and
the product pages.

    make-site.py --stub DemoInstaller.exe --artifact-tool QuenmarkArtifact --version 1.0.0 --out DIR

DIR receives:
    site/                      the folder the demo server serves (installers under downloads/, pictures
                               under images/, a page per product); site/catalog.json is put there by
                               scripts/demo-site.sh when it starts the server
    catalogs/first.json        the catalog without the template's laterProducts
    catalogs/full.json         the catalog with them
    preinstalled.txt           installer files (paths inside site/) to run when the demo's prefix is made
    portable.txt               bundle<TAB>name<TAB>version of plug-ins copied into the prefix by hand

Every Windows installer of the catalog is the demo installer (installers/DemoInstaller.cpp) with its
product's settings appended; the artifact records (bytes, sha256, signed) are the QuenmarkArtifact
tool's, so the catalog says exactly what the program will find.
"""
import argparse
import copy
import hashlib
import html
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MARKER = b"\n[quenmark-demo-installer]\n"


def next_version(version):
    parts = (version.split(".") + ["0", "0"])[:3]
    return f"{parts[0]}.{int(parts[1]) + 1}.0"


def installer_settings(product_id, product, component):
    """What the installer of one artifact registers: the product's entry, or its add-on's."""
    win = (product.get("install") or {}).get("win") or {}
    for addon in product.get("addons") or []:
        if addon.get("component") == component and component not in ("plugin", "app"):
            return {"appId": (addon.get("win") or {}).get("appId") or f"{product_id}-{addon['id']}",
                    "name": f"{product['name']} \u2014 {addon['name']}", "hive": "HKCU"}
    settings = {"appId": (win.get("appId") or "").strip() or product_id, "name": product["name"], "hive": "HKLM"}
    if win.get("kind") == "vst3" and win.get("bundle"):
        settings["bundle"] = win["bundle"]
    return settings


def write_installer(stub, path, settings):
    lines = "".join(f"{key}={value}\n" for key, value in settings.items())
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(stub + MARKER + lines.encode("utf-8"))


def artifact_records(tool, paths):
    """The tool's records by file name. Unsigned files make it exit with 1; its records still stand."""
    run = subprocess.run([tool, *paths], capture_output=True, text=True)
    records = {}
    for line in run.stdout.splitlines():
        if line.startswith("{"):
            record = json.loads(line)
            records[record["file"]] = record
    missing = [p for p in paths if os.path.basename(p) not in records]
    if missing:
        sys.exit(f"make-site: QuenmarkArtifact gave no record for {missing}:\n{run.stdout}{run.stderr}")
    return records


def page(product_id, product, site):
    """A plain product page, so that the program's "open the product page" lands somewhere."""
    rows = []
    for release in product.get("releases", []):
        links = "".join(f'<li><a href="/{html.escape(a["file"])}">{html.escape(os.path.basename(a["file"]))}</a></li>'
                        for a in release.get("artifacts", []))
        rows.append(f"<h3>{html.escape(release['version'])} <small>{html.escape(release.get('date', ''))}</small></h3>"
                    f"<p>{html.escape(release.get('summary', ''))}</p><ul>{links}</ul>")
    beacon = product.get("beacon") or "download"
    body = (f"<!doctype html><meta charset=utf-8><title>{html.escape(product['name'])}</title>"
            f"<h1>{html.escape(product['name'])}</h1><p>{html.escape(product.get('description', ''))}</p>"
            f'<h2 id="{html.escape(beacon)}">Releases</h2>{"".join(rows)}'
            f'<p><a href="/">All products</a> \u00b7 this is the Quenmark demo site, served from your computer.</p>\n')
    path = os.path.join(site, product["page"] + ".html")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        out.write(body)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--stub", required=True)
    parser.add_argument("--artifact-tool", required=True)
    parser.add_argument("--version", required=True, help="the program's own version")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    with open(os.path.join(HERE, "catalog.template.json"), encoding="utf-8") as f:
        text = f.read().replace("@NEXT_VERSION@", next_version(args.version))
    catalog = json.loads(text)
    demo = catalog.pop("demo")
    with open(args.stub, "rb") as f:
        stub = f.read()

    site = os.path.join(args.out, "site")
    shutil.rmtree(site, ignore_errors=True)
    os.makedirs(os.path.join(site, "images"))

    artifacts = {}
    for product_id, product in catalog["products"].items():
        for release in product.get("releases", []):
            for artifact in release.get("artifacts", []):
                if artifact["os"] != "win" or not artifact["file"].lower().endswith(".exe"):
                    continue
                settings = installer_settings(product_id, product, artifact["component"])
                settings["version"] = release["version"]
                path = os.path.join(site, artifact["file"])
                write_installer(stub, path, settings)
                artifacts[path] = artifact
        page(product_id, product, site)

    records = artifact_records(args.artifact_tool, list(artifacts))
    for path, artifact in artifacts.items():
        record = records[os.path.basename(path)]
        artifact.update(bytes=record["bytes"], sha256=record["sha256"], signed=record["signed"])
        if artifact["file"] in demo["wrongDigest"]:
            # The digest of a slightly different build: well formed, but not this file's.
            with open(path, "rb") as f:
                artifact["sha256"] = hashlib.sha256(f.read() + b"\n").hexdigest()

    for name in sorted(os.listdir(os.path.join(HERE, "images"))):
        if name.endswith(".png"):
            shutil.copyfile(os.path.join(HERE, "images", name), os.path.join(site, "images", name))
    with open(os.path.join(site, "index.html"), "w", encoding="utf-8") as out:
        items = "".join(f'<li><a href="/{html.escape(p["page"])}">{html.escape(p["name"])}</a></li>'
                        for p in catalog["products"].values())
        out.write(f"<!doctype html><meta charset=utf-8><title>Quenmark demo site</title><h1>Quenmark demo site</h1><ul>{items}</ul>\n")

    catalogs = os.path.join(args.out, "catalogs")
    os.makedirs(catalogs, exist_ok=True)
    first = copy.deepcopy(catalog)
    for product_id in demo["laterProducts"]:
        first["products"].pop(product_id)
    for name, document in (("first.json", first), ("full.json", catalog)):
        with open(os.path.join(catalogs, name), "w", encoding="utf-8") as out:
            json.dump(document, out, indent=2, ensure_ascii=False)
            out.write("\n")

    with open(os.path.join(args.out, "preinstalled.txt"), "w", encoding="utf-8") as out:
        out.writelines(f"{file}\n" for file in demo["preinstalled"])
    with open(os.path.join(args.out, "portable.txt"), "w", encoding="utf-8") as out:
        out.writelines(f"{p['bundle']}\t{p['name']}\t{p['version']}\n" for p in demo["portable"])
    print(f"make-site: {len(artifacts)} installers, {len(catalog['products'])} products in {args.out}")


if __name__ == "__main__":
    main()
