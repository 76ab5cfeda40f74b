#!/usr/bin/env python3
"""The manual page renders without a warning at 80 and 100 columns, and no line of it is
wider than the terminal it is rendered for."""
import os
import shutil
import subprocess
import sys

manual = os.path.join(sys.argv[1], "grades.1")
if shutil.which("man") is None:
    print("man is not installed: the manual's rendering is not checked")
    sys.exit(0)
failures = []
for width in (80, 100):
    env = dict(os.environ, MANWIDTH=str(width), MANPAGER="cat", PAGER="cat", LC_ALL="C.UTF-8")
    run = subprocess.run(["man", "--warnings", "-l", manual], capture_output=True, text=True,
                         env=env)
    if run.returncode != 0 or run.stderr.strip():
        failures.append(f"at {width} columns: status {run.returncode}, {run.stderr.strip()!r}")
    for line in run.stdout.splitlines():
        plain = line.replace("\b", "")
        if len(plain) > width:
            failures.append(f"wider than {width} columns: {plain!r}")
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
