#!/usr/bin/env python3
"""scripts/install-deps over stand-ins for dpkg-query, apt-get, sudo, id and clang++.

The stand-ins live in a fresh folder that is the whole PATH (beside links to the few real
tools the script uses), keep the "installed" packages in a file, and log every apt-get
call, so each case sees what would have been installed, how, and what was said.
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
SCRIPT = ROOT / "scripts" / "install-deps"

REAL_TOOLS = ["bash", "sed", "grep", "cut", "head", "env", "cat", "true", "chmod"]

STANDINS = {
    # Prints the installed ones of its arguments as dpkg-query -W -f does; fails on others.
    "dpkg-query": r"""#!/bin/bash
shift 2
rc=0
for p in "$@"; do
  if grep -qx -- "$p" "$STATE/installed"; then echo "ii  $p"; else echo "no packages found matching $p" >&2; rc=1; fi
done
exit $rc
""",
    # Logs its call; an install marks the packages installed, and clang brings clang++.
    "apt-get": r"""#!/bin/bash
echo "${SUDO_USED:-root}: $*" >> "$STATE/log"
if [ "$1" = install ]; then
  for p in "$@"; do
    case "$p" in -*|install) ;; *) echo "$p" >> "$STATE/installed" ;; esac
    if [ "$p" = clang ]; then printf '#!/bin/bash\necho 14.0.6\n' > "$STATE/bin/clang++"; chmod +x "$STATE/bin/clang++"; fi
  done
fi
""",
    "sudo": r"""#!/bin/bash
[ "$1" = -n ] && shift
[ "$SUDO_OK" = 1 ] || { echo "sudo: a password is required" >&2; exit 1; }
SUDO_USED=sudo exec "$@"
""",
    "id": "#!/bin/bash\necho \"$FAKE_UID\"\n",
    # The locales made so far, one per line, as locale -a lists them; localedef logs and
    # adds (lower case, the charset without its hyphens, as glibc lists them).
    "locale": "#!/bin/bash\ncat \"$STATE/locales\"\n",
    "localedef": r"""#!/bin/bash
echo "${SUDO_USED:-root}: localedef $*" >> "$STATE/log"
echo "$5" | sed 's/ISO-8859-/iso8859/' >> "$STATE/locales"
""",
    "apt-cache": "#!/bin/bash\nexit 0\n",
}

BUILD = ["cmake", "ninja-build", "g++", "pkg-config", "libncurses-dev",
         "nlohmann-json3-dev", "libtomlplusplus-dev"]
TEST = BUILD + ["clang", "libclang-rt-14-dev", "clang-format-14", "clang-tidy-14", "libgtest-dev", "tmux",
                "python3", "locales", "librsvg2-bin", "lintian", "zsh", "fish", "chromium",
                "poppler-utils", "libxml2-utils"]
BENCH = BUILD + ["libbenchmark-dev", "python3-pandas", "sqlite3"]


LOCALES = ["C", "POSIX", "en_US.iso88591", "de_DE.iso885915"]


def run(installed, uid=0, sudo_ok=False, clang=True, env_extra=None, target="test",
        locales=LOCALES):
    with tempfile.TemporaryDirectory(prefix="install-deps-test-") as state:
        stbin = pathlib.Path(state, "bin")
        stbin.mkdir()
        for tool in REAL_TOOLS:
            os.symlink(shutil.which(tool), stbin / tool)
        for name, text in STANDINS.items():
            (stbin / name).write_text(text)
            (stbin / name).chmod(0o755)
        if clang:
            (stbin / "clang++").write_text("#!/bin/bash\necho 14.0.6\n")
            (stbin / "clang++").chmod(0o755)
        pathlib.Path(state, "installed").write_text("".join(p + "\n" for p in installed))
        pathlib.Path(state, "locales").write_text("".join(l + "\n" for l in locales))
        env = {"PATH": str(stbin), "STATE": state, "FAKE_UID": str(uid),
               "SUDO_OK": "1" if sudo_ok else "0", **(env_extra or {})}
        p = subprocess.run([str(SCRIPT), target], env=env, capture_output=True, text=True,
                           timeout=60)
        log_path = pathlib.Path(state, "log")
        log = log_path.read_text().splitlines() if log_path.exists() else []
        return p.returncode, p.stderr, log


failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def all_but(*gone):
    return [p for p in TEST if p not in gone]


INSTALL = "install -y -q --no-install-recommends"

# Nothing missing: no apt-get at all (not even its update), nothing said.
rc, err, log = run(TEST)
check((rc, err, log) == (0, "", []), f"nothing missing: {rc} {err!r} {log}")

# As root: the list updated first, then exactly the missing packages installed.
rc, err, log = run(all_but("tmux", "libgtest-dev"))
check(rc == 0 and log == ["root: update -q", f"root: {INSTALL} libgtest-dev tmux"],
      f"as root: {rc} {err!r} {log}")

# Another user with sudo that needs no password: the same through sudo -n.
rc, err, log = run(all_but("lintian"), uid=1000, sudo_ok=True)
check(rc == 0 and log == ["sudo: update -q", f"sudo: {INSTALL} lintian"],
      f"through sudo: {rc} {err!r} {log}")

# Another user without sudo, or anyone who says no: the command to run, status 1, and
# nothing run.
want = ("    sudo apt-get update && sudo apt-get install -y --no-install-recommends "
        "clang-format-14 tmux\n")
for what, kwargs in (("without sudo", {"uid": 1000}),
                     ("GRADES_INSTALL_DEPS=no", {"env_extra": {"GRADES_INSTALL_DEPS": "no"}})):
    rc, err, log = run(all_but("clang-format-14", "tmux"), **kwargs)
    check(rc == 1 and log == [] and want in err and "lacks: clang-format-14 tmux" in err,
          f"{what}: {rc} {err!r} {log}")

# No clang yet: clang first, then the runtime of the version it turned out to be.
rc, err, log = run(all_but("clang", "libclang-rt-14-dev"), clang=False)
check(rc == 0 and log == ["root: update -q", f"root: {INSTALL} clang",
                          f"root: {INSTALL} libclang-rt-14-dev"],
      f"clang and its runtime: {rc} {err!r} {log}")

# A locale the tests need is made when missing, through sudo for another user; refused, the
# command to run instead and status 1.
rc, err, log = run(TEST, uid=1000, sudo_ok=True, locales=["C", "en_US.iso88591"])
check(rc == 0 and log == ["sudo: localedef -i de_DE -f ISO-8859-15 de_DE.ISO-8859-15"],
      f"a missing locale: {rc} {err!r} {log}")
rc, err, log = run(TEST, locales=["C"], env_extra={"GRADES_INSTALL_DEPS": "no"})
check(rc == 1 and log == [] and "sudo localedef -i en_US -f ISO-8859-1 en_US.ISO-8859-1" in err,
      f"a missing locale, refused: {rc} {err!r} {log}")

# The program alone needs no test tool.
rc, err, log = run(BUILD, target="build")
check((rc, log) == (0, []), f"build: {rc} {err!r} {log}")
# The bench needs its peers too: what is missing of them is installed like the rest.
rc, err, log = run(BENCH, target="bench")
check((rc, err, log) == (0, "", []), f"bench: {rc} {err!r} {log}")
rc, err, log = run([p for p in BENCH if p not in ("python3-pandas", "sqlite3")], target="bench")
check(rc == 0 and log == ["root: update -q", f"root: {INSTALL} python3-pandas sqlite3"],
      f"bench without its peers: {rc} {err!r} {log}")
rc, err, log = run(BUILD, target="nonsense")
check(rc == 2 and "usage" in err, f"an unknown target: {rc} {err!r}")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
