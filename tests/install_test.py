#!/usr/bin/env python3
"""The install as `make install PREFIX=... DESTDIR=...` runs it, from this build folder:
everything lands under DESTDIR/PREFIX, the program stripped of its symbols and debug
information, and the installed program runs.

    install_test.py CMAKE BUILD_DIR
"""
import os
import pathlib
import struct
import subprocess
import sys
import tempfile

CMAKE, BUILD = sys.argv[1], sys.argv[2]
PREFIX = "/opt/grades-install-test"


def section_names(path):
    """The section names of a 64-bit little-endian ELF file."""
    data = pathlib.Path(path).read_bytes()
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        raise SystemExit(f"FAIL: {path} is no 64-bit little-endian ELF file")
    shoff, = struct.unpack_from("<Q", data, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x3A)
    headers = [struct.unpack_from("<IIQQQQIIQQ", data, shoff + i * shentsize) for i in range(shnum)]
    strtab = headers[shstrndx]
    names = data[strtab[4]:strtab[4] + strtab[5]]
    return {names[h[0]:names.index(b"\0", h[0])].decode() for h in headers}


failures = []
with tempfile.TemporaryDirectory(prefix="grades-install-test-") as dest:
    env = dict(os.environ, DESTDIR=dest)
    p = subprocess.run([CMAKE, "--install", BUILD, "--prefix", PREFIX, "--strip"], env=env,
                       capture_output=True, text=True, timeout=120)
    if p.returncode != 0:
        raise SystemExit(f"FAIL: cmake --install: {p.stdout}{p.stderr}")
    root = pathlib.Path(dest + PREFIX)
    program = root / "bin" / "grades"
    for path in (program, root / "share/man/man1/grades.1.gz",
                 root / "share/bash-completion/completions/grades",
                 root / "share/zsh/vendor-completions/_grades",
                 root / "share/fish/vendor_completions.d/grades.fish"):
        if not path.is_file():
            failures.append(f"{path.relative_to(dest)} is not installed")
    outside = [str(p.relative_to(dest)) for p in pathlib.Path(dest).rglob("*")
               if p.is_file() and root not in p.parents]
    if outside:
        failures.append(f"installed outside DESTDIR/PREFIX: {outside}")
    if program.is_file():
        left = {s for s in section_names(program) if s == ".symtab" or s.startswith(".debug")}
        if left:
            failures.append(f"the installed program is not stripped: {sorted(left)}")
        if not section_names(os.path.join(BUILD, "grades")) & {".symtab"}:
            failures.append("the built program has no symbols, so the check above proves nothing")
        v = subprocess.run([str(program), "--version"], capture_output=True, text=True, timeout=30)
        if v.returncode != 0 or "grades" not in v.stdout:
            failures.append(f"the installed program does not run: {v.returncode} {v.stdout!r}")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
