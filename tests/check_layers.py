#!/usr/bin/env python3
"""Holds the code to ARCHITECTURE.md: the layers' include rules, and the code map's folders.

Reads the layer table (a row per layer: its name, what it owns, the layers it may include),
then checks that
  - every #include "layer/..." in src/ names the file's own layer or one its row allows,
  - every folder the document names (`src/...`, `tests/...`, and the top-level folders) exists,
  - every folder under src/ is named in the document,
  - every name in backticks (a function, a type, a file or a folder) is in the code.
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


CODE_DIRS = ("src", "tests", "bench", "fuzz")


def code_text():
    parts = []
    for folder in CODE_DIRS:
        for path in sorted((ROOT / folder).rglob("*")):
            if path.is_file() and path.suffix in (".cpp", ".h", ".c", ".py", ".txt", ".cmake"):
                parts.append(path.read_text(errors="replace"))
    for name in ("CMakeLists.txt", "Makefile"):
        if (ROOT / name).exists():
            parts.append((ROOT / name).read_text(errors="replace"))
    return "\n".join(parts)


def path_exists(name):
    name = name.rstrip("/")
    if (ROOT / name).exists():
        return True
    if "/" not in name:  # a file named in its folder's line of the code map
        return any(True for d in CODE_DIRS for _ in (ROOT / d).rglob(name))
    bases = [ROOT, ROOT / "src"]
    for base in bases:
        p = base / name
        if p.exists() or any(p.with_name(p.name + ext).exists() for ext in (".h", ".cpp", ".c")):
            return True
    return False


def name_faults(text):
    """Each backticked name is a file or folder that exists, or an identifier the code has."""
    faults = []
    code = code_text()
    for token in sorted(set(re.findall(r"`([^`\n]+)`", text))):
        word = token[:-2] if token.endswith("()") else token
        if "/" in word or re.fullmatch(r"[a-z_0-9]+\.(h|cpp|c|py|md|toml)", word):
            if re.fullmatch(r"[A-Za-z_0-9./<>-]+", word) and "<" not in word and not path_exists(word):
                if not any(path_exists(d + "/" + word) for d in ("tests", "bench", "fuzz")):
                    faults.append(f"ARCHITECTURE.md names `{token}`, which is no file or folder")
        elif re.fullmatch(r"[a-z0-9]+(_[a-z0-9]+)+", word):
            # A module or a name in snake case: a file of that name, or a word of the code.
            stems = {p.stem for d in CODE_DIRS for p in (ROOT / d).rglob("*")}
            if word not in stems and not re.search(r"\b" + re.escape(word) + r"\b", code):
                faults.append(f"ARCHITECTURE.md names `{token}`, which the code does not have")
        elif re.fullmatch(r"[A-Z][A-Za-z0-9]*(::[A-Za-z0-9]+)*", word) and any(c.islower() for c in word):
            # A CamelCase name: a function, type or enumerator of the code.
            last = word.split("::")[-1]
            if not re.search(r"\b" + re.escape(last) + r"\b", code):
                faults.append(f"ARCHITECTURE.md names `{token}`, which the code does not have")
    return faults


def main():
    text = DOC.read_text()
    layers = read_layers(text)
    if not layers:
        print("ARCHITECTURE.md: no layer table found")
        return 1
    faults = include_faults(layers) + folder_faults(text) + name_faults(text)
    for fault in faults:
        print(fault)
    if len(text.splitlines()) >= 360:
        print(f"ARCHITECTURE.md has {len(text.splitlines())} lines; keep it under 360")
        faults.append("length")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
