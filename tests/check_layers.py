#!/usr/bin/env python3
"""Holds the code to ARCHITECTURE.md: the layers' include rules, and the code map's folders.

Reads the layer table (a row per layer: its name, what it owns, the layers it may include),
then checks that
  - every #include "layer/..." in src/ names the file's own layer or one its row allows,
  - every folder the document names (`src/...`, `tests/...`, and the top-level folders) exists,
  - every folder under src/ is named in the document.
Prints each fault with its file and line, and exits 1 when there is one.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
DOC = ROOT / "ARCHITECTURE.md"


def read_layers(text):
    layers = {}
    for line in text.splitlines():
        m = re.match(r"^\|\s*`([a-z_]+)`\s*\|[^|]*\|([^|]*)\|\s*$", line)
        if m:
            layers[m.group(1)] = set(m.group(2).split())
    return layers


def include_faults(layers):
    faults = []
    for path in sorted((ROOT / "src").rglob("*")):
        if path.suffix not in (".cpp", ".h", ".c"):
            continue
        layer = path.relative_to(ROOT / "src").parts[0]
        if layer not in layers:
            faults.append(f"{path.relative_to(ROOT)}: folder src/{layer} is not a layer of ARCHITECTURE.md")
            continue
        allowed = layers[layer] | {layer}
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = re.match(r'\s*#\s*include\s*"([a-z_]+)/', line)
            if m and m.group(1) not in allowed:
                faults.append(
                    f"{path.relative_to(ROOT)}:{number}: layer {layer} includes {m.group(1)}, "
                    f"which it may not (it may include: {' '.join(sorted(layers[layer])) or 'nothing'})")
    return faults


def folder_faults(text):
    faults = []
    named = set(re.findall(r"`((?:src|tests|bench|fuzz|completion)(?:/[a-z_0-9]+)*)/`", text))
    for folder in sorted(named):
        if not (ROOT / folder).is_dir():
            faults.append(f"ARCHITECTURE.md names {folder}/, which does not exist")
    for folder in sorted(p for p in (ROOT / "src").iterdir() if p.is_dir()):
        rel = folder.relative_to(ROOT).as_posix()
        if rel not in named:
            faults.append(f"{rel}/ is not named in ARCHITECTURE.md's code map")
    return faults


def main():
    text = DOC.read_text()
    layers = read_layers(text)
    if not layers:
        print("ARCHITECTURE.md: no layer table found")
        return 1
    faults = include_faults(layers) + folder_faults(text)
    for fault in faults:
        print(fault)
    if len(text.splitlines()) >= 250:
        print(f"ARCHITECTURE.md has {len(text.splitlines())} lines; keep it under 250")
        faults.append("length")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
