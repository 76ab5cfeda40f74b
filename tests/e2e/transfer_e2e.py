#!/usr/bin/env python3
"""End-to-end tests of export and import: the real binary, its CSV read by Python's csv
module and its JSON by Python's json, and the classes brought back byte for byte.

    transfer_e2e.py --binary build/grades CASE...     run the named cases
    transfer_e2e.py --binary build/grades --list      name every case
"""

import csv
import io
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import command_cases  # noqa: E402

HEADER = ["semester", "section", "course_number", "teacher", "credits", "grade", "course_name"]
CAPS = {"section": 4, "teacher": 25, "credits": 1, "grade": 2, "course_name": 40, "semester": 11}


def record(c, last):
    return command_cases.record(c["semester"], c["section"], c["number"], c["teacher"],
                                c["credits"], c["grade"], c["course_name"], last)


def every_byte_classes():
    """Each text field runs through all 256 byte values over the list."""
    counters = {k: 0 for k in CAPS}
    out = []
    for i in range(300):
        c = {"number": 100 + i}
        for k, cap in CAPS.items():
            n = 1 + (i * 7 + cap) % cap
            c[k] = bytes((counters[k] + j) % 256 for j in range(n))
            counters[k] += n
        out.append(c)
    assert all(v >= 256 for v in counters.values())
    return out


PLAIN = [{"semester": b"FALL 21", "section": b"A1", "number": 101, "teacher": b"SMITH",
          "credits": b"3", "grade": b"A", "course_name": b'CALC, "I"'},
         {"semester": b"SPRING 22", "section": b"=2", "number": 230, "teacher": b"JONES",
          "credits": b"4", "grade": b"B+", "course_name": b"ART"}]


def write_file(path, classes):
    with open(path, "wb") as f:
        for i, c in enumerate(classes):
            f.write(record(c, i == len(classes) - 1))


def run(binary, args, directory, stdin=None):
    env = dict(os.environ)
    env.pop("GRADES_FILE", None)
    env["LC_ALL"] = "de_DE.UTF-8"  # numbers must not follow a comma-decimal locale
    return subprocess.run([binary, *args], cwd=directory, env=env, input=stdin,
                          capture_output=True, timeout=60)


def check(cond, what):
    if not cond:
        raise AssertionError(what)


def fields_of(path):
    """The seven fields of every record of a data file, in list order."""
    data = open(path, "rb").read()
    out = []
    for k in range(0, len(data) - 106, 107):
        r = data[k:k + 107]
        text = lambda off, cap: r[off + 1:off + 1 + min(r[off], cap)]
        out.append((text(8, 4), r[13:19], text(19, 25), text(45, 1), text(47, 2), text(50, 40),
                    text(91, 11)))
        if r[103:107] == bytes(4):
            break
    return out


def case_csv_read_by_python(binary, directory):
    write_file(os.path.join(directory, "GRDBK2"), PLAIN)
    p = run(binary, ["export"], directory)
    check(p.returncode == 0, p)
    rows = list(csv.reader(io.StringIO(p.stdout.decode("utf-8"), newline="")))
    check(rows == [HEADER, ["FALL 21", "A1", "101", "SMITH", "3", "A", 'CALC, "I"'],
                   ["SPRING 22", "=2", "230", "JONES", "4", "B+", "ART"]], rows)
    p = run(binary, ["export", "--excel"], directory)
    check(p.stdout.startswith(b"\xef\xbb\xbf") and b"\r\n" in p.stdout, p.stdout[:40])
    rows = list(csv.reader(io.StringIO(p.stdout.decode("utf-8-sig"), newline="")))
    check(rows[2][1] == "'=2", rows)


def case_json_read_by_python(binary, directory):
    write_file(os.path.join(directory, "GRDBK2"), PLAIN)
    p = run(binary, ["export", "--format", "json"], directory)
    check(p.returncode == 0, p)
    doc = json.loads(p.stdout.decode("utf-8"))
    check(doc["format"] == "grades" and doc["version"] == 1, doc)
    check(doc["classes"][0] == {"semester": "FALL 21", "section": "A1", "course_number": 101,
                                "teacher": "SMITH", "credits": "3", "grade": "A",
                                "course_name": 'CALC, "I"'}, doc["classes"][0])
    check(len(doc["classes"]) == 2, doc)


def case_every_byte_round_trip(binary, directory):
    classes = every_byte_classes()
    write_file(os.path.join(directory, "GRDBK2"), classes)
    want = fields_of(os.path.join(directory, "GRDBK2"))
    for form, name in (("csv", "out.csv"), ("json", "out.json")):
        p = run(binary, ["export", "--format", form, "-o", name], directory)
        check(p.returncode == 0, p)
        text = open(os.path.join(directory, name), "rb").read().decode("utf-8")
        if form == "csv":
            rows = list(csv.reader(io.StringIO(text, newline="")))
            check(len(rows) == 1 + len(classes) and all(len(r) == 7 for r in rows), "csv shape")
            check(not any(ord(ch) < 0x20 for r in rows for f in r for ch in f), "a control")
        else:
            check(len(json.loads(text)["classes"]) == len(classes), "json length")
        new = os.path.join(directory, "NEW-" + form)
        p = run(binary, ["-f", new, "import", name, "--replace"], directory)
        check(p.returncode == 0, p)
        check(fields_of(new) == want, f"{form}: the classes differ after the round trip")


def case_import_refuses_and_writes_nothing(binary, directory):
    write_file(os.path.join(directory, "GRDBK2"), PLAIN)
    before = open(os.path.join(directory, "GRDBK2"), "rb").read()
    bad = ",".join(HEADER) + "\nF,TOOLONG,101,T,3,A,N\n"
    p = run(binary, ["import"], directory, stdin=bad.encode())
    check(p.returncode == 1, p)
    check(b"line 2, column 3 (section): longer than 4 characters" in p.stderr, p.stderr)
    check(open(os.path.join(directory, "GRDBK2"), "rb").read() == before, "the file changed")


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    command_cases.run_main(CASES)
