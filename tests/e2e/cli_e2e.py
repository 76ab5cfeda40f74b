#!/usr/bin/env python3
"""End-to-end tests of the commands beside the screens: the real binary, its CSV read back
by Python's csv module and its JSON by Python's json, under a comma-decimal locale.

    cli_e2e.py --binary build/grades CASE...     run the named cases
    cli_e2e.py --binary build/grades --list      name every case
"""

import csv
import io
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import command_cases  # noqa: E402


def record(semester, section, number, name, credits, grade, last):
    return command_cases.record(semester, section, number, b"T", credits, grade, name, last)


# A name with a comma, a quote, a line break and an escape: the CSV must quote it, the
# JSON escape nothing raw, and no byte reach the terminal as a control.
CLASSES = [
    (b"FALL 21", b"A1", 101, b'CALC, "I"\n\x1b[2J', b"3", b"A"),
    (b"FALL 21", b"B2", 102, b"PHYSICS", b"1", b"B+"),
    (b"SPRING 22", b"C3", 103, b"ART \x82", b"4", b"B"),
    (b"SPRING 22", b"D4", 104, b"BIOLOGY", b"3", b"W"),
]


def write_fixture(directory):
    path = os.path.join(directory, "GRDBK2")
    with open(path, "wb") as f:
        for i, c in enumerate(CLASSES):
            f.write(record(*c, last=i == len(CLASSES) - 1))
    return path


def run(binary, args, directory, locale="de_DE.UTF-8"):
    env = dict(os.environ)
    env.pop("GRADES_FILE", None)
    # A comma-decimal locale where one is installed: numbers must not follow it.
    env["LC_ALL"] = locale
    return subprocess.run([binary] + args, cwd=directory, env=env, capture_output=True,
                          timeout=60)


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


def case_csv_reads_back(binary, directory):
    write_fixture(directory)
    p = run(binary, ["report", "--classes", "--format", "csv"], directory)
    check(p.returncode == 0, "exit %d: %r" % (p.returncode, p.stderr))
    rows = list(csv.DictReader(io.StringIO(p.stdout.decode("utf-8"), newline="")))
    kinds = [r["kind"] for r in rows]
    check(kinds == ["semester", "class", "class", "semester", "class", "class", "total"], kinds)
    first = rows[1]
    check(first["course_name"] == 'CALC, "I"\u25d9\u2190[2J', repr(first["course_name"]))
    check(rows[4]["course_name"] == "ART \u00e9", repr(rows[4]["course_name"]))
    # FALL 21: 12 + 3.2999999999992724 truncates to 15.299999999988358 over 4 credits;
    # SPRING 22 adds 12 (B over 4 credits): 27.299999999988358 over 8 credits: 3.41.
    check(rows[0]["credits"] == "4" and rows[0]["gpa_text"] == "3.82", rows[0])
    check(rows[3]["gpa_text"] == "3.00" and rows[3]["cumulative_gpa_text"] == "3.41", rows[3])
    total = rows[-1]
    check((total["credits"], total["gpa_text"], total["not_counted"]) == ("8", "3.41", "1"), total)
    check(abs(float(total["gpa"]) - 27.3 / 8) < 1e-9, total["gpa"])


def case_json_reads_back(binary, directory):
    write_fixture(directory)
    p = run(binary, ["report", "--classes", "--format", "json"], directory)
    check(p.returncode == 0, "exit %d: %r" % (p.returncode, p.stderr))
    doc = json.loads(p.stdout.decode("utf-8"))
    check([s["semester"] for s in doc["semesters"]] == ["FALL 21", "SPRING 22"], doc)
    check(doc["total"]["credits"] == 8 and doc["total"]["gpa_text"] == "3.41", doc["total"])
    check(isinstance(doc["total"]["gpa"], float), doc["total"])
    classes = [c for s in doc["semesters"] for c in s["classes"]]
    check([c["place"] for c in classes] == [1, 2, 3, 4], classes)
    check(classes[3]["counted"] is False and "withdrawn" in classes[3]["reason"], classes[3])
    for cmd in (["check", "--format", "json"], ["whatif", "--add", "3:A", "--format", "json"],
                ["target", "3.5", "--credits", "6", "--format", "json"]):
        p = run(binary, cmd, directory)
        check(p.returncode in (0, 1), "%s: exit %d" % (cmd, p.returncode))
        json.loads(p.stdout.decode("utf-8"))
    doc = json.loads(run(binary, ["whatif", "--add", "3:A", "--format", "json"],
                         directory).stdout)
    # 27.299999999988358 + 12 over 11 credits: 3.5727...: "3.57".
    check(doc["after"]["gpa_text"] == "3.57" and doc["after"]["credits"] == 11, doc)


def case_no_control_bytes(binary, directory):
    write_fixture(directory)
    for cmd in (["report", "--classes"], ["check"]):
        p = run(binary, cmd, directory)
        out = p.stdout.decode("utf-8")
        check("\x1b" not in out, "%s: a raw escape reached the output" % cmd)


def case_exit_statuses(binary, directory):
    p = run(binary, ["report"], directory)
    check(p.returncode == 1 and p.stderr == b"grades: GRDBK2: no such file\n", p)
    check(not os.path.exists(os.path.join(directory, "GRDBK2")), "a command created the file")
    p = run(binary, ["report", "--nothing"], directory)
    check(p.returncode == 2 and b"usage: grades" in p.stderr, p)
    p = run(binary, ["--version"], directory)
    check(p.returncode == 0 and p.stdout.startswith(b"grades "), p)


def case_add_change_remove(binary, directory):
    """The three edits through the real binary, texts typed in UTF-8: the file then holds
    the records as the screens make them, the new class last."""
    path = write_fixture(directory)
    steps = [
        ["add", "FALL 22", "E5:105", "2", "A-", "--name", "Caf\u00e9", "--teacher", "Lee"],
        ["change", "B2:102", "--grade", "A-", "--teacher", "J\u00f6rg"],
        ["remove", "SPRING 22", "D4:104"],
    ]
    for args in steps:
        p = run(binary, [a.encode("utf-8") for a in args], directory, "C.UTF-8")
        check(p.returncode == 0 and p.stdout == b"", (args, p))
    c = CLASSES
    want = (record(*c[0], last=False)
            + command_cases.record(b"FALL 21", b"B2", 102, b"J\x94rg", b"1", b"A-", b"PHYSICS",
                                   False)
            + record(*c[2], last=False)
            + command_cases.record(b"FALL 22", b"E5", 105, b"Lee", b"2", b"A-", b"Caf\x82",
                                   True))
    with open(path, "rb") as f:
        check(f.read() == want, "the file after add, change and remove")
    # A refused value writes nothing and exits 1.
    p = run(binary, ["add", "FALL 2022 TOO LONG", "X:1", "3", "A"], directory)
    check(p.returncode == 1 and b"SEMESTER: longer than 11 characters" in p.stderr, p)
    with open(path, "rb") as f:
        check(f.read() == want, "a refused add changed the file")


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    command_cases.run_main(CASES)
