"""What the command-line end-to-end drivers share: data files built byte by byte, and
running the cases a driver names."""

import argparse
import os
import sys
import tempfile
import traceback


def f48(value):
    """Float48 bytes of a non-negative integer below 2^39."""
    if value == 0:
        return bytes(6)
    e = value.bit_length()
    frac = (value << (40 - e)) & ((1 << 39) - 1)
    return bytes([e + 128]) + frac.to_bytes(5, "little")


def counted(text, cap):
    return bytes([len(text)]) + text + bytes(cap - len(text))


def record(semester, section, number, teacher, credits, grade, name, last):
    """One 107-byte record, reserved bytes zero, the marker set unless it is the last."""
    r = (bytes(8) + counted(section, 4) + f48(number) + counted(teacher, 25)
         + counted(credits, 1) + counted(grade, 2) + counted(name, 40) + counted(semester, 11)
         + (bytes(4) if last else b"\x01\x00\x00\x00"))
    assert len(r) == 107
    return r


def main(cases):
    """--list names the cases; otherwise each named case runs in a fresh directory."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args()
    if args.list:
        print("\n".join(sorted(cases)))
        return 0
    failed = 0
    for name in args.cases:
        with tempfile.TemporaryDirectory() as directory:
            try:
                cases[name](os.path.abspath(args.binary), directory)
                print("ok", name)
            except Exception:
                failed += 1
                print("FAILED", name)
                traceback.print_exc()
    return 1 if failed else 0


def run_main(cases):
    sys.exit(main(cases))


# The glyphs the program shows for code page 437 bytes: the PC's own for the control
# bytes and 0x7F, the symbol for null for 0x00 (so that every byte has one of its own).
_LOW = "␀☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def glyphs(data):
    return "".join(_LOW[b] if b < 0x20 else "⌂" if b == 0x7F else bytes([b]).decode("cp437")
                   for b in data)
