#!/usr/bin/env python3
"""End-to-end tests of the grades program in a real terminal: tmux.

Each test starts a tmux server of its own (its own socket, no configuration file, no
status line), one 80x25 pane running the program in a fresh directory, types keys with
send-keys and reads the screen with capture-pane; the server is always killed at the end.

    grades_e2e.py --binary build/grades CASE...     run the named cases
    grades_e2e.py --binary build/grades --list      name every case

Exit status 0 when every case passed, 1 otherwise.
"""

import argparse
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback
from fractions import Fraction

COLS, ROWS = 80, 25
# The slice in which the terminal backend waits for a key (WaitSliceMs).
KEY_WAIT_MS = 100
TIMEOUT = 15.0  # seconds a screen may take to appear (sanitizer builds are slow)

# PC colours: low three bits blue, green, red. ANSI: red, green, blue.
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]

NORMAL = 0x1C  # light red on blue
HOTKEY = 0x0E  # yellow on black
FIELD = 0x1A  # light green on blue: the field editor's cells
CONFIRM = 0x1A  # light green on blue: the quit question
EDITPOS = 0x0E  # the edit position: yellow on black
PLAIN = 0x07  # light grey on black

FATAL = "FATAL ERROR HAS OCCURED....TERMINATION CODE IS........."
CREATING = "THE FILE IS NOT PRESENT.....CREATING"


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


# ------------------------------------------------------------------------------------
# Float48: the record's number format, exact, with the truncating arithmetic of the
# grade point average.

def f48_decode(b: bytes) -> Fraction:
    if b[0] == 0:
        return Fraction(0)
    v = int.from_bytes(b[1:6], "little")
    sign = -1 if v >> 39 else 1
    frac = v & ((1 << 39) - 1)
    return sign * (1 + Fraction(frac, 1 << 39)) * Fraction(2) ** (b[0] - 129)


def f48_trunc(x: Fraction) -> Fraction:
    """x cut to 40 significant bits, toward zero."""
    if x == 0:
        return x
    sign = -1 if x < 0 else 1
    x = abs(x)
    e = x.numerator.bit_length() - x.denominator.bit_length()
    if x < Fraction(2) ** e:
        e -= 1
    scaled = x / Fraction(2) ** (e - 39)  # in [2^39, 2^40)
    return sign * Fraction(scaled.numerator // scaled.denominator) * Fraction(2) ** (e - 39)


def f48_encode(x: Fraction) -> bytes:
    check(f48_trunc(x) == x, f"{x} is not a Float48")
    if x == 0:
        return bytes(6)
    sign = 1 if x < 0 else 0
    x = abs(x)
    e = x.numerator.bit_length() - x.denominator.bit_length()
    if x < Fraction(2) ** e:
        e -= 1
    frac = (x / Fraction(2) ** e - 1) * (1 << 39)
    return bytes([e + 129]) + ((sign << 39) | int(frac)).to_bytes(5, "little")


def fixed2(x: Fraction) -> str:
    """Two decimals, half up (x is never negative here)."""
    hundredths = int(x * 100 + Fraction(1, 2))
    return f"{hundredths // 100}.{hundredths % 100:02d}"


GRADE_POINTS = {
    "A": "830000000000", "A-": "823333333373", "B+": "823333333353", "B": "820000000040",
    "B-": "82CCCCCCCC2C", "C+": "823333333313", "C": "820000000000", "C-": "819999999959",
    "D+": "816666666626", "D": "810000000000", "F": "000000000000",
}


def gpa(courses):
    """(total credits, average text) as the report computes them; None when none counts."""
    total, quality = 0, Fraction(0)
    for c in courses:
        credits = int(c.credits) if len(c.credits) == 1 and c.credits.isdigit() else 0
        if c.grade not in GRADE_POINTS:
            continue
        points = f48_decode(bytes.fromhex(GRADE_POINTS[c.grade]))
        total += credits
        quality = f48_trunc(quality + f48_trunc(credits * points))
    if total == 0:
        return None
    return total, fixed2(f48_trunc(quality / total))


# ------------------------------------------------------------------------------------
# Records and the data file.

class Course:
    def __init__(self, semester, section, number: str, teacher, credits, grade, name):
        self.semester, self.section = semester[:11], section
        self.number_input, self.number = number, Fraction(number)
        self.teacher, self.credits, self.grade, self.name = teacher, credits, grade, name

    def image(self, more: bool) -> bytes:
        def counted(text, cap):
            raw = text.encode("latin-1")
            check(len(raw) <= cap, f"{text!r} longer than {cap}")
            return bytes([len(raw)]) + raw + bytes(cap - len(raw))

        out = bytes(8) + counted(self.section, 4) + f48_encode(self.number)
        out += counted(self.teacher, 25) + counted(self.credits, 1) + counted(self.grade, 2)
        out += counted(self.name, 40) + counted(self.semester, 11)
        out += (1 if more else 0).to_bytes(4, "little")
        assert len(out) == 107
        return out

    def number_text(self):
        return fixed2(self.number).rjust(4)


def file_image(courses) -> bytes:
    return b"".join(c.image(i + 1 < len(courses)) for i, c in enumerate(courses))


# ------------------------------------------------------------------------------------
# The screen as tmux shows it: 25 rows of 80 cells, each a glyph and a PC attribute
# (plus the reverse and underline of a terminal without colours).

class Screen:
    def __init__(self, text_rows, attrs, marks):
        self.rows = text_rows  # 25 strings of 80 characters
        self.attrs = attrs  # 25 lists of 80 attribute bytes
        self.marks = marks  # 25 lists of 80 sets of {"reverse", "underline", "bold"}

    def row(self, r):
        return self.rows[r - 1]

    def text(self, col, row, length):
        return self.rows[row - 1][col - 1:col - 1 + length]

    def attr(self, col, row):
        return self.attrs[row - 1][col - 1]

    def mark(self, col, row):
        return self.marks[row - 1][col - 1]

    def contains(self, text):
        return any(text in r for r in self.rows)

    def __eq__(self, other):
        return (self.rows, self.attrs, self.marks) == (other.rows, other.attrs, other.marks)

    def __str__(self):
        return "\n".join(f"{i + 1:2}|{r}|" for i, r in enumerate(self.rows))


SGR = re.compile(r"\x1b\[([0-9;:]*)m")

# What a cell drawn from the terminal's line-drawing set (between SO and SI) shows: the
# VT100's characters, with the Linux console's arrows and block.
LINE_DRAWING = dict(zip("+,-.0`afghjklmnqtuvwxyz{|}~", "→←↑↓█◆▒°±░┘┐┌└┼─├┤┴┬│≤≥π≠£·"))


def parse_capture(raw: str) -> Screen:
    """capture-pane -p -e -N output: SGR state carries over from line to line."""
    fg, bg, bold, rev, und, drawing = None, None, False, False, False, False
    rows, attrs, marks = [], [], []
    for line in raw.split("\n")[:ROWS]:
        text, at, mk = [], [], []
        pos = 0
        while pos < len(line):
            m = SGR.match(line, pos)
            if m:
                codes = [int(x) if x else 0 for x in re.split("[;:]", m.group(1))] or [0]
                k = 0
                while k < len(codes):
                    c = codes[k]
                    if c == 0:
                        fg, bg, bold, rev, und = None, None, False, False, False
                    elif c == 1:
                        bold = True
                    elif c == 4:
                        und = True
                    elif c == 7:
                        rev = True
                    elif c == 22:
                        bold = False
                    elif c == 24:
                        und = False
                    elif c == 27:
                        rev = False
                    elif 30 <= c <= 37:
                        fg = c - 30
                    elif c == 39:
                        fg = None
                    elif 40 <= c <= 47:
                        bg = c - 40
                    elif c == 49:
                        bg = None
                    elif 90 <= c <= 97:
                        fg = c - 90 + 8
                    elif 100 <= c <= 107:
                        bg = c - 100 + 8
                    elif c in (38, 48) and k + 2 < len(codes) and codes[k + 1] == 5:
                        if c == 38:
                            fg = codes[k + 2]
                        else:
                            bg = codes[k + 2]
                        k += 2
                    k += 1
                pos = m.end()
                continue
            ch = line[pos]
            pos += 1
            if ch in "\x0e\x0f":
                drawing = ch == "\x0e"
                continue
            if drawing:
                ch = LINE_DRAWING.get(ch, "\ufffd")
            f = 7 if fg is None else ANSI_TO_PC[fg & 7] | (8 if fg >= 8 else 0)
            if bold:
                f |= 8
            b = 0 if bg is None else ANSI_TO_PC[bg & 7]
            text.append(ch)
            at.append(b * 16 + f)
            mk.append(frozenset(n for n, on in (("reverse", rev), ("underline", und),
                                                ("bold", bold), ("line", drawing)) if on))
        while len(text) < COLS:  # trailing cells tmux left out are blank, default colours
            text.append(" ")
            at.append(PLAIN)
            mk.append(frozenset())
        rows.append("".join(text[:COLS]))
        attrs.append(at[:COLS])
        marks.append(mk[:COLS])
    while len(rows) < ROWS:
        rows.append(" " * COLS)
        attrs.append([PLAIN] * COLS)
        marks.append([frozenset()] * COLS)
    return Screen(rows, attrs, marks)


# ------------------------------------------------------------------------------------
# One program in one pane of one tmux server.

class Session:
    counter = 0

    def __init__(self, binary, workdir, term=None):
        Session.counter += 1
        self.binary = binary
        self.dir = workdir
        self.term = term
        # Unix socket paths are short: keep it in /tmp, unique per process and session.
        self.sock = f"/tmp/grades-e2e-{os.getpid()}-{Session.counter}.sock"
        self.last = None
        self.runs = 0
        self.keys_from = None  # the program's reads before the keys not yet settled
        self.syncs = 0

    # tmux itself
    def tmux(self, *args, check_rc=True):
        env = dict(os.environ, LC_ALL="C.UTF-8")
        env.pop("TMUX", None)
        p = subprocess.run(["tmux", "-u", "-f", "/dev/null", "-S", self.sock, *args],
                           capture_output=True, text=True, env=env, timeout=30)
        if check_rc and p.returncode != 0:
            raise Failure(f"tmux {' '.join(args)}: {p.stderr.strip()}")
        return p.stdout

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.tmux("kill-server", check_rc=False)
        try:
            os.unlink(self.sock)
        except OSError:
            pass
        return False

    def start(self, extra_env=None, ignore="", args=()):
        """Starts the program in the pane (a new server on the first start), with the
        signals named in ignore (as the shell's trap knows them) ignored, as nohup does."""
        self.runs += 1
        self.keys_from = None
        for f in ("status", "stderr", "stty.before", "stty.after", "pid"):
            try:
                os.unlink(os.path.join(self.dir, f))
            except OSError:
                pass
        env = {"TERM": self.term} if self.term else {}
        env.update(extra_env or {})
        assigns = " ".join(f"{k}={shlex.quote(v)}" for k, v in env.items())
        # The shell notes the terminal's settings around the program, its pid and status.
        # No core dumps: a crash signal's end is told by the status alone.
        trap = f"trap '' {ignore}; " if ignore else ""
        script = (f"cd {shlex.quote(self.dir)}; ulimit -c 0; {trap}stty -g > stty.before; "
                  f"{assigns} sh -c 'echo $$ > pid; exec \"$0\" \"$@\"' {shlex.quote(self.binary)} "
                  f"{' '.join(shlex.quote(a) for a in args)} "
                  f"2> stderr; echo $? > status; stty -g > stty.after")
        cmd = ["sh", "-c", script]
        # Each bell the pane's program rings adds one to @bells, inside tmux itself, so a
        # bell is counted as soon as tmux has taken in the output that rang it.
        hook = "set -gF @bells '#{e|+:#{@bells},1}'"
        if self.runs == 1:
            self.tmux("start-server", ";", "set", "-g", "status", "off", ";",
                      "set", "-g", "remain-on-exit", "on", ";",
                      "set", "-g", "monitor-bell", "on", ";",
                      "set", "-g", "bell-action", "any", ";",
                      "set", "-g", "@bells", "0", ";",
                      "set-hook", "-g", "alert-bell", hook, ";",
                      "new-session", "-d", "-s", "e2e", "-x", str(COLS), "-y", str(ROWS),
                      shlex.join(cmd))
        else:
            self.tmux("respawn-pane", "-k", "-t", "e2e", shlex.join(cmd))
        self.wait(lambda s: True, "the pane", timeout=5)

    def pid(self):
        deadline = time.time() + TIMEOUT
        while time.time() < deadline:
            try:
                with open(os.path.join(self.dir, "pid")) as f:
                    return int(f.read())
            except (OSError, ValueError):
                time.sleep(0.02)
        raise Failure("the program never started")

    # the screen
    def screen(self) -> Screen:
        raw = self.tmux("capture-pane", "-p", "-e", "-N", "-t", "e2e")
        self.last = parse_capture(raw)
        return self.last

    def wait(self, pred, what, timeout=TIMEOUT):
        deadline = time.time() + timeout
        while True:
            s = self.screen()
            if pred(s):
                return s
            if time.time() > deadline:
                raise Failure(f"timed out waiting for {what}; the screen:\n{s}")
            time.sleep(0.02)

    def wait_text(self, text, timeout=TIMEOUT):
        return self.wait(lambda s: s.contains(text), repr(text), timeout)

    def wait_row(self, row, text, col=1, timeout=TIMEOUT):
        return self.wait(lambda s: s.text(col, row, len(text)) == text,
                         f"{text!r} at column {col} of row {row}", timeout)

    # the program's input
    def _proc(self, name):
        with open(f"/proc/{self.pid()}/{name}") as f:
            return f.read()

    def reads(self):
        """Bytes the program has read so far (all its reads, the terminal's included)."""
        try:
            for line in self._proc("io").splitlines():
                if line.startswith("rchar:"):
                    return int(line.split()[1])
        except OSError:
            pass
        return -1

    def waiting_for_input(self):
        """The program sleeps in a wait for input: a menu that shows has flushed its keys
        by then, since a flush never waits."""
        try:
            state = self._proc("stat").rsplit(")", 1)[1].split()[0]
            call = self._proc("syscall").split()
        except (OSError, IndexError):
            return False
        # read, poll, select, epoll_wait, pselect6, ppoll
        if not (state == "S" and bool(call) and call[0] in ("0", "7", "23", "232", "270", "271")):
            return False
        # A poll shorter than the wait for a key (slices of KEY_WAIT_MS) is a pause within a
        # key's work: a tone's, which keeps the keys typed meanwhile for later, or the rest
        # of an escape sequence.
        if call[0] == "7" and len(call) > 3:
            timeout = int(call[3], 16) & 0xFFFFFFFF
            return timeout >= 0x80000000 or timeout >= KEY_WAIT_MS
        return True

    def wait_input(self, what="the program to wait for a key", after_reads=None,
                   timeout=TIMEOUT):
        """Waits until the program waits for a key (and, given after_reads, has read more
        than that many bytes)."""
        deadline = time.time() + timeout
        while True:
            # The reads first: a wait seen after them is the one the program went into after
            # taking the keys, not the one it was in before they arrived.
            if (after_reads is None or self.reads() > after_reads) and self.waiting_for_input():
                return
            if time.time() > deadline:
                raise Failure(f"timed out waiting for {what}; the screen:\n{self.screen()}")
            time.sleep(0.02)

    def press(self, key):
        """One key once the program waits for it, returning when it has been read and the
        program waits again."""
        self.wait_input()
        before = self.reads()
        if len(key) == 1:
            self.type(key)
        else:
            self.keys(key)
        self.wait_input(f"the program to take {key!r}", after_reads=before)

    def wait_checked(self, expect, what, timeout=TIMEOUT):
        """The screen once expect(screen) finds nothing wrong with it; at the deadline,
        what it found last."""
        deadline = time.time() + timeout
        while True:
            s = self.screen()
            try:
                expect(s)
                return s
            except Failure:
                if time.time() > deadline:
                    raise
            time.sleep(0.02)

    # keys
    def note_keys(self):
        if self.keys_from is None:
            self.keys_from = self.reads()

    def keys(self, *names):
        """Key names as tmux knows them: Enter, Escape, C-c, F1, Home, BTab, ..."""
        self.note_keys()
        for n in names:
            self.tmux("send-keys", "-t", "e2e", n)

    def type(self, text):
        if text:
            self.note_keys()
            self.tmux("send-keys", "-t", "e2e", "-l", "--", text)

    def bells(self):
        return int(self.tmux("show-options", "-gv", "@bells").strip() or 0)

    def settled_bells(self, timeout=TIMEOUT):
        """The bells once the program has taken the keys sent and waits again, and tmux has
        taken in all it wrote: a title set on the pane's terminal from outside, behind
        that output, shows in tmux only after every bell in front of it has been counted."""
        self.wait_input("the program to take the keys", after_reads=self.keys_from,
                        timeout=timeout)
        self.keys_from = None
        self.syncs += 1
        title = f"grades-e2e-sync-{self.syncs}"
        tty = self.tmux("display-message", "-p", "-t", "e2e", "#{pane_tty}").strip()
        fd = os.open(tty, os.O_WRONLY | os.O_NOCTTY)
        try:
            os.write(fd, f"\033]2;{title}\033\\".encode())
        finally:
            os.close(fd)
        self.wait(lambda s: self.tmux("display-message", "-p", "-t", "e2e",
                                      "#{pane_title}").strip() == title,
                  "tmux to take in the program's output", timeout)
        return self.bells()

    # the end
    def status(self, timeout=TIMEOUT):
        path = os.path.join(self.dir, "status")
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                with open(path) as f:
                    text = f.read().strip()
                if text:
                    return int(text)
            except OSError:
                pass
            time.sleep(0.02)
        raise Failure(f"the program did not end; the screen:\n{self.screen()}")

    def stderr(self):
        with open(os.path.join(self.dir, "stderr"), "rb") as f:
            return f.read().decode("utf-8", "replace")

    def expect_terminal_sane(self):
        """The terminal settings after the program are those from before it."""
        path = os.path.join(self.dir, "stty.after")
        deadline = time.time() + 5
        after = ""
        while not after.endswith("\n") and time.time() < deadline:
            try:
                with open(path) as f:
                    after = f.read()
            except OSError:
                pass
            time.sleep(0.02)
        with open(os.path.join(self.dir, "stty.before")) as a:
            check(a.read() == after, "the terminal settings were not restored")
        # And the shell's screen is back: the program's alternate screen is gone.
        check(not self.screen().contains("PLEASE SELECT A FUNCTION"),
              "the menu is still on the terminal after the end")


# ------------------------------------------------------------------------------------
# What the program's screens look like.

MENU = [
    (1, [("PLEASE SELECT A FUNCTION FROM THE FOLLOWING", NORMAL)]),
    (3, [("U", HOTKEY), ("PDATE STORAGE BASE", NORMAL)]),
    (5, [("V", HOTKEY), ("IEW A LISTING OF ALL ENTERED CLASSES", NORMAL)]),
    (7, [("VIEW ", NORMAL), ("E", HOTKEY), ("XTENDED LISTING", NORMAL)]),
    (9, [("D", HOTKEY), ("ELETE A CERTAIN SELECTION", NORMAL)]),
    (11, [("C", HOTKEY), ("HANGE A CERTAIN ASPECT OF A RECORDED CLASS", NORMAL)]),
    (13, [("COMPUTE ", NORMAL), ("G", HOTKEY),
          ("RADE POINT AVERAGE AND TOTAL NUMBER OF CREDITS", NORMAL)]),
    (15, [("S", HOTKEY), ("AVE AND QUIT ", NORMAL)]),
    (17, [("Q", HOTKEY), ("UIT (WITHOUT SAVING RECENT CHANGES)", NORMAL)]),
]


def is_menu(s: Screen):
    return s.row(1).startswith(MENU[0][1][0][0]) and s.row(17).startswith("QUIT (WITHOUT")


def expect_menu(s: Screen):
    """The whole menu, cell by cell: its texts, its colours, blue everywhere else."""
    want_text = [[" "] * COLS for _ in range(ROWS)]
    want_attr = [[NORMAL] * COLS for _ in range(ROWS)]
    for row, pieces in MENU:
        col = 0
        for text, attr in pieces:
            for ch in text:
                want_text[row - 1][col] = ch
                want_attr[row - 1][col] = attr
                col += 1
    for r in range(ROWS):
        check(s.rows[r] == "".join(want_text[r]), f"menu row {r + 1}: {s.rows[r]!r}")
        for c in range(COLS):
            check(s.attrs[r][c] == want_attr[r][c],
                  f"menu colour at column {c + 1}, row {r + 1}: "
                  f"{s.attrs[r][c]:#04x}, not {want_attr[r][c]:#04x}")


def at_menu(g: Session, key, until, what):
    """Presses a main-menu key once, when the menu waits for it (it discards keys typed
    before it reads)."""
    g.wait(is_menu, "the main menu")
    g.wait_input("the main menu to wait for a key")
    if len(key) == 1:
        g.type(key)
    else:
        g.keys(key)
    return g.wait(until, what)


def field_text(s: Screen, col, row, width):
    return s.text(col, row, width)


def edit_pos(s: Screen, col, row, width, mono=False):
    """Column (from 1 within the field) of the cell drawn as the edit position."""
    hits = [i + 1 for i in range(width)
            if (("reverse" in s.mark(col + i, row)) if mono
                else s.attr(col + i, row) == EDITPOS)]
    return hits[0] if len(hits) == 1 else None


def listing_pages(courses, extended):
    """The expected text of each page of a listing: rows 1 to 24."""
    rule = "─" * 80
    pages = []
    for start in range(0, max(len(courses), 1), 10):
        rows = [[" "] * COLS for _ in range(ROWS)]

        def put(col, row, text):  # wraps after column 80, as the console does
            for ch in text:
                if col > COLS:
                    col, row = 1, row + 1
                rows[row - 1][col - 1] = ch
                col += 1

        if extended:
            put(1, 1, "CLASS NAME")
            put(41, 1, "TEACHERS NAME")
            put(66, 1, "SECTION")
            put(77, 1, "NUM")
        else:
            put(1, 1, "SEMESTER")
            put(11, 1, "SECTION NUMBER")
            put(29, 1, " CLASS NAME")
            put(70, 1, "GRADE  CR.")
        put(1, 2, rule)
        for k, c in enumerate(courses[start:start + 10]):
            row = 3 + 2 * k
            if extended:
                put(1, row, c.name)
                put(42, row, c.teacher)
                put(69, row, c.section)
                put(75, row, c.number_text())
            else:
                put(1, row, c.semester)
                put(13, row, c.section)
                put(19, row, c.number_text() + "  ")
                put(28, row, c.name)
                put(73, row, c.grade)
                put(78, row, c.credits)
        pages.append(["".join(r) for r in rows])
    return pages


def expect_page(s: Screen, page, prompt):
    for r in range(1, 24):
        check(s.row(r) == page[r - 1], f"listing row {r}:\n got {s.row(r)!r}\nwant {page[r - 1]!r}")
    check(s.row(24).startswith(prompt), f"listing prompt: {s.row(24)!r}")


ANY_KEY = "PRESS ANY KEY TO CONTINUE....ESC TO QUIT"
DELETE_PROMPT = "PRESS ANY KEY TO CONTINUE VIEWING OR <D> TO DELETE OR <ESC>"
CHANGE_PROMPT = "PRESS ANY KEY TO CONTINUE VIEWING OR <C> TO CHANGE OR <ESC>"


def gpa_rows(courses):
    total, average = gpa(courses)
    return [
        "TOTAL NUMBER OF CREDITS SO FAR:" + " " * 8 + "│" + " " * 6 + " GRADE POINT AVERAGE (G.P.A.)",
        "─" * 39 + "┼" + "─" * 37,
        str(total).rjust(14) + " │".rjust(26) + average.rjust(24),
        "─" * 39 + "┴" + "─" * 37,
        "",
        "PRESS ANY KEY",
    ]


# ------------------------------------------------------------------------------------
# Dialogues, typed as a user would.

def enter_semester(g: Session, semester, courses):
    at_menu(g, "U", lambda s: s.row(1).startswith("HOW MANY CLASSES FOR THIS SEMESTER?"),
            "the class count question")
    g.type(str(len(courses)))
    g.keys("Enter")
    g.wait_row(3, "WHAT SEMESTER (ALSO INCLUDE THE YEAR)?")
    g.type(semester)
    g.keys("Enter")
    for c in courses:
        g.wait_row(1, "PLEASE ANSWER THE FOLLOWING QUESTIONS:")
        # A text typed to the field's full width ends the field by itself.
        for text, width in ((c.section, 4),):
            g.type(text)
            if len(text) < width:
                g.keys("Enter")
        g.keys("C-x")  # the number field shows 0.00
        g.type(c.number_input)
        g.keys("Enter")
        for text, width in ((c.teacher, 25), (c.credits, 1), (c.grade, 2), (c.name, 40)):
            g.type(text)
            if len(text) < width:
                g.keys("Enter")
        g.wait(lambda s: is_menu(s) or s.row(3).startswith("CLASS SECTION NAME?") and
               s.row(4).startswith("____"), "the next class or the menu")
    g.wait(is_menu, "the main menu after the semester")


def name_class(g: Session, number_row, number, section):
    """Types the course number and the section of a browse dialogue."""
    g.wait(lambda s: "0.00" in s.row(number_row), "the course number field")
    g.keys("C-x")
    g.type(number)
    g.keys("Enter")
    g.wait(lambda s: s.row(25).strip().endswith("____"), "the section field")
    g.type(section)
    if len(section) < 4:
        g.keys("Enter")


# ------------------------------------------------------------------------------------
# The cases.

CASES = {}


def case(fn):
    CASES[fn.__name__] = fn
    return fn


def read(path):
    with open(path, "rb") as f:
        return f.read()


@case
def fresh_start_shows_message_then_menu(g: Session):
    g.start()
    # The creating message stands for half a second before the menu replaces it.
    s = g.wait(lambda s: s.contains(CREATING) or is_menu(s), "the creating message", timeout=5)
    check(not is_menu(s), "the creating message was never on the screen")
    check(s.text(25, 12, len(CREATING)) == CREATING, f"the message is not at 25,12:\n{s}")
    check(all(s.attr(25 + k, 12) == NORMAL for k in range(len(CREATING))),
          "the message is not in the normal colours")
    check(all(s.row(r).strip() == "" for r in range(1, 26) if r != 12), "other rows are not blank")
    expect_menu(g.wait(is_menu, "the main menu"))
    check(os.path.getsize(os.path.join(g.dir, "GRDBK2")) == 0, "GRDBK2 was not created empty")
    g.type("Q")
    g.wait_row(19, "CONFIRM NO SAVE (Y/N)")
    g.type("Y")
    check(g.status() == 0, "exit status")


@case
def quit_confirmed_only_by_capital_y(g: Session):
    g.start()
    g.wait(is_menu, "the main menu")
    # Lower-case q asks too; anything but a capital Y goes back to the menu.
    for answer in ("y", "N"):
        at_menu(g, "q", lambda s: s.row(19).startswith("CONFIRM NO SAVE (Y/N)"), "the question")
        s = g.screen()
        check(all(s.attr(1 + k, 19) == CONFIRM for k in range(21)),
              "the question is not light green on blue")
        g.type(answer)
        s = g.wait(lambda s: is_menu(s) and not s.row(19).strip(), f"the menu after {answer}")
        expect_menu(s)
    at_menu(g, "Q", lambda s: s.row(19).startswith("CONFIRM NO SAVE (Y/N)"), "the question")
    g.type("Y")
    check(g.status() == 0, "exit status")
    check(read(os.path.join(g.dir, "GRDBK2")) == b"", "GRDBK2 is not 0 bytes")
    check(g.stderr() == "", f"stderr: {g.stderr()!r}")
    g.expect_terminal_sane()


@case
def save_writes_one_empty_record(g: Session):
    g.start()
    g.wait(is_menu, "the main menu")
    g.wait_input()
    g.type("S")
    check(g.status() == 0, "exit status")
    check(read(os.path.join(g.dir, "GRDBK2")) == bytes(107), "GRDBK2 is not 107 zero bytes")
    check(not os.path.exists(os.path.join(g.dir, "GRDBK2.tmp")), "a temporary file is left")
    g.expect_terminal_sane()


@case
def file_ending_inside_the_list_exits_100(g: Session):
    two = [Course("FALL 2024", "A1", "101", "SMITH", "3", "A", "INTRO"),
           Course("FALL 2024", "B2", "102", "JONES", "4", "B", "MORE")]
    image = bytearray(file_image(two))
    image[107 + 103] = 7  # the last whole record still says another follows
    path = os.path.join(g.dir, "GRDBK2")
    with open(path, "wb") as f:
        f.write(image)
    g.start()
    check(g.status() == 100, "exit status")
    check(read(path) == bytes(image), "the file was changed")
    err = g.stderr()
    check(FATAL + "100" in err, f"the message is not on stderr: {err!r}")
    g.expect_terminal_sane()


@case
def control_keys_at_the_menu_do_nothing(g: Session):
    g.start()
    before = g.wait(is_menu, "the main menu")
    for key in ("C-c", "C-z", "C-\\", "C-s", "C-q"):
        g.press(key)
        s = g.screen()
        check(s == before, f"the menu changed after {key}:\n{s}")
    at_menu(g, "Q", lambda s: s.row(19).startswith("CONFIRM NO SAVE (Y/N)"), "the question")
    g.type("Y")
    check(g.status() == 0, "the program did not go on after the control keys")


def open_semester_field(g: Session, text):
    """Semester entry's 18-wide text field, holding text, edit position after it."""
    g.start()
    at_menu(g, "U", lambda s: s.row(1).startswith("HOW MANY CLASSES"), "the count question")
    g.type("1")
    g.keys("Enter")
    g.wait_row(3, "WHAT SEMESTER (ALSO INCLUDE THE YEAR)?")
    g.type(text)
    return g.wait(lambda s: field_text(s, 1, 5, 18) == (text + "_" * 18)[:18], "the typed text")


def expect_field(g: Session, text, pos, bells, what):
    want = (text + "_" * 18)[:18]

    def ok(s):
        return (field_text(s, 1, 5, 18) == want and edit_pos(s, 1, 5, 18) == pos and
                all(s.attr(c, 5) == FIELD for c in range(1, 19) if c != pos))

    s = g.wait(ok, f"{what}: field {want!r} with the edit position on {pos}", timeout=5)
    # Counted once everything the program wrote for the keys has reached tmux, so a bell
    # rung late is seen, and one that is missing is not waited for in vain.
    rung = g.settled_bells()
    check(rung == bells, f"{what}: {rung} bells, not {bells}")
    return s


@case
def control_keys_reach_the_field_editor(g: Session):
    open_semester_field(g, "ABC")
    expect_field(g, "ABC", 4, 0, "typed")
    # Ctrl+S is the editor's Left, not flow control: the screen keeps changing.
    g.keys("C-s")
    expect_field(g, "ABC", 3, 0, "Ctrl+S")
    # Ctrl+Q, Ctrl+Z, Ctrl+C and Ctrl+\ are keys no field here ends on: each beeps.
    for n, key in enumerate(("C-q", "C-z", "C-c", "C-\\"), start=1):
        g.keys(key)
        expect_field(g, "ABC", 3, n, key)
    g.type("X")
    expect_field(g, "ABX", 4, 4, "a letter after them")
    g.keys("Enter")
    g.wait_row(1, "PLEASE ANSWER THE FOLLOWING QUESTIONS:")
    os.kill(g.pid(), signal.SIGTERM)
    check(g.status() == 255, "exit status")


@case
def editing_keys_work_in_a_field(g: Session):
    open_semester_field(g, "ABCD")
    steps = [
        (["Home"], "ABCD", 1, 0),
        (["Right"], "ABCD", 2, 0),
        (["Left"], "ABCD", 1, 0),
        (["End"], "ABCD", 5, 0),
        (["Left", "Left"], "ABCD", 3, 0),
        (["DC"], "ABD", 3, 0),  # Delete
        (["IC"], "ABD", 3, 0),  # Insert: insert mode on
        (["x"], "ABxD", 4, 0),
        (["BSpace"], "ABD", 3, 0),
        (["Tab"], " " * 15 + "ABD", 16, 0),  # right-justified
        (["BTab"], "ABD", 1, 0),  # Shift+Tab: left-justified
        (["C-Left"], "ABD", 1, 1),
        (["C-Right"], "ABD", 1, 1),
    ]
    bells = 0
    for keys, text, pos, extra in steps:
        for k in keys:
            if len(k) == 1:
                g.type(k)
            else:
                g.keys(k)
        bells += extra
        expect_field(g, text, pos, bells, "+".join(keys))
    # Keys that no field of the program ends on or acts on: each beeps and changes nothing.
    for key in ["F%d" % n for n in range(1, 13)] + ["Up", "Down", "PPage", "NPage"]:
        g.keys(key)
        bells += 1
        expect_field(g, "ABD", 1, bells, key)
    # Esc clears a field that holds text, within the escape delay, not as Alt.
    g.keys("Escape")
    expect_field(g, "", 1, bells, "Escape")
    g.keys("Escape")
    g.wait(is_menu, "the menu after Esc on the empty field")
    at_menu(g, "Q", lambda s: s.row(19).startswith("CONFIRM NO SAVE"), "the question")
    g.type("Y")
    check(g.status() == 0, "exit status")


@case
def monochrome_terminal_shows_the_edit_position(g: Session):
    g.term = "vt100"
    open_semester_field(g, "AB")
    s = g.screen()
    check(s.row(1).startswith("HOW MANY CLASSES FOR THIS SEMESTER?"), "the question")
    # The edit position is reversed, the other field cells underlined.
    check(edit_pos(s, 1, 5, 18, mono=True) == 3, f"no reverse cell on the edit position:\n{s}")
    check(all("underline" in s.mark(c, 5) for c in range(1, 19) if c != 3),
          "the field cells are not underlined")
    check(all(not s.mark(c, 3) & {"reverse", "underline"} for c in range(1, 40)),
          "plain text is drawn like a field")
    g.keys("Home")
    g.wait(lambda s: edit_pos(s, 1, 5, 18, mono=True) == 1, "the edit position on 1")
    g.keys("Enter")
    g.wait_row(1, "PLEASE ANSWER THE FOLLOWING QUESTIONS:")
    os.kill(g.pid(), signal.SIGTERM)
    check(g.status() == 255, "exit status")
    g.expect_terminal_sane()


@case
def c_locale_draws_with_the_terminals_line_drawing_set(g: Session):
    """LANG=C on a VT100: no byte above 0x7F reaches the terminal; the lines of the
    listing and the report come from the terminal's line-drawing set, and a letter the
    locale lacks shows as its ASCII stand-in (the file keeps its byte)."""
    def cp437(text):  # stored as its code page 437 bytes
        return text.encode("cp437").decode("latin-1")

    courses = sample_courses()[:3] + [
        Course("FALL 2024", cp437("É1"), "120", cp437("MÜLLER"), "3", "B", cp437("CAFÉ ½"))]
    path = os.path.join(g.dir, "GRDBK2")
    with open(path, "wb") as f:
        f.write(file_image(courses))
    raw = os.path.join(g.dir, "sent")
    g.term = "vt100"
    g.start({"LC_ALL": "C"})
    g.wait(is_menu, "the menu")
    g.tmux("pipe-pane", "-o", "-t", "e2e", f"cat > {shlex.quote(raw)}")
    shown = {cp437("É"): "E", cp437("Ü"): "U", cp437("½"): "/"}
    page = [row.translate(str.maketrans(shown)) for row in listing_pages(courses, False)[0]]
    at_menu(g, "V", lambda s: s.row(24).startswith(ANY_KEY), "the listing")
    s = g.wait_checked(lambda s: expect_page(s, page, ANY_KEY), "the listing")
    check(all("line" in s.mark(c, 2) for c in range(1, 81)), "the rule is not line drawing")
    g.type(" ")
    at_menu(g, "G", lambda s: s.row(6).startswith("PRESS ANY KEY"), "the report")
    rows = gpa_rows(courses)
    s = g.wait_checked(lambda s: check([s.row(r).rstrip() for r in range(1, 7)] == rows,
                                       f"the report:\n{s}"), "the report")
    check(all("line" in s.mark(c, 2) for c in range(1, 78)), "the report's rule")
    g.tmux("pipe-pane", "-t", "e2e")
    sent = read(raw)
    check(len(sent) > 1000, f"only {len(sent)} bytes were piped")
    check(all(b < 0x80 for b in sent), "a byte above 0x7F reached the terminal")
    check(b"\x0e" in sent, "the line-drawing set was never used")
    os.kill(g.pid(), signal.SIGTERM)
    check(g.status() == 255, "exit status")
    check(read(path) == file_image(courses), "the file changed")


@case
def small_terminal_shows_a_notice_then_the_screen_again(g: Session):
    courses = sample_courses()[:3]
    with open(os.path.join(g.dir, "GRDBK2"), "wb") as f:
        f.write(file_image(courses))
    g.start()
    at_menu(g, "V", lambda s: s.row(24).startswith(ANY_KEY), "the listing")
    before = g.wait_checked(lambda s: expect_page(s, listing_pages(courses, False)[0], ANY_KEY),
                            "the listing")
    for cols, rows in ((79, 25), (80, 24), (40, 10)):
        g.tmux("resize-window", "-t", "e2e", "-x", str(cols), "-y", str(rows))
        # The notice alone, once the terminal has taken in the whole redraw.
        s = g.wait(lambda s: [r.strip() for r in s.rows if r.strip()] == [s.rows[0].strip()]
                   and "ENLARGE" in s.rows[0], f"the notice alone at {cols}x{rows}")
        check(s.rows[0].strip() == s.rows[0].strip().upper(), f"the notice: {s.rows[0]!r}")
        g.tmux("resize-window", "-t", "e2e", "-x", str(COLS), "-y", str(ROWS))
        g.wait(lambda s: s == before, f"the listing again after {cols}x{rows}")
    # A resize is no key: the listing still waits on its first page.
    g.keys("Escape")
    g.wait(is_menu, "the menu")
    at_menu(g, "Q", lambda s: s.row(19).startswith("CONFIRM NO SAVE"), "the question")
    g.type("Y")
    check(g.status() == 0, "exit status")


@case
def terminal_that_cannot_place_the_cursor_is_refused(g: Session):
    g.term = "dumb"
    g.start()
    check(g.status() == 1, "exit status")
    check("terminal" in g.stderr(), f"no message on stderr: {g.stderr()!r}")
    check(not os.path.exists(os.path.join(g.dir, "GRDBK2")), "GRDBK2 was created")
    g.expect_terminal_sane()


@case
def a_terminal_type_holding_escape_bytes_is_shown_escaped(g: Session):
    g.term = "\x1b]0;PWNED\x07\x1b[2J"
    # ncurses keeps what it set up for a type it does not know: no leak of the program's.
    g.start({"ASAN_OPTIONS": "detect_leaks=0"})
    check(g.status() == 1, "exit status")
    want = ('grades: the terminal type "\\e]0;PWNED\\x07\\e[2J" is unknown or cannot place '
            'the cursor; the screens need one that can\n')
    check(g.stderr() == want, f"stderr: {g.stderr()!r}")
    check(not os.path.exists(os.path.join(g.dir, "GRDBK2")), "GRDBK2 was left")
    g.expect_terminal_sane()


def signal_case(sig, where):
    def run(g: Session):
        courses = sample_courses()[:4]
        path = os.path.join(g.dir, "GRDBK2")
        image = file_image(courses)
        with open(path, "wb") as f:
            f.write(image)
        if where == "menu":
            g.start()
            g.wait(is_menu, "the main menu")
        else:  # half-way through a class of a semester entry
            open_semester_field(g, "SPRING")
            g.keys("Enter")
            g.wait_row(1, "PLEASE ANSWER THE FOLLOWING QUESTIONS:")
            g.type("Z9")
            g.keys("Enter")
            g.wait_row(6, "COURSE NUMBER?")
        os.kill(g.pid(), sig)
        check(g.status() == 255, "exit status")
        check(read(path) == image, "the file changed")
        check(not os.path.exists(path + ".tmp"), "a temporary file is left")
        check(g.stderr() == "", f"stderr: {g.stderr()!r}")
        g.expect_terminal_sane()

    run.__name__ = f"{signal.Signals(sig).name.lower()}_at_{where}_ends_255"
    return run


for _sig, _where in ((signal.SIGHUP, "menu"), (signal.SIGTERM, "menu"),
                     (signal.SIGTERM, "field"), (signal.SIGHUP, "field"),
                     (signal.SIGINT, "menu")):
    case(signal_case(_sig, _where))


def wait_for(pred, what, timeout=TIMEOUT):
    """An eventual check outside the screen: pred() true before the deadline."""
    deadline = time.time() + timeout
    while not pred():
        if time.time() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.02)


def leftovers(directory):
    """A save's temporary files, or a lock file: the writer leaves neither."""
    return [n for n in os.listdir(directory) if n.startswith(".GRDBK2.")]


@case
def a_second_copy_on_the_same_file_is_refused(g: Session):
    courses = sample_courses()[:3]
    path = os.path.join(g.dir, "GRDBK2")
    with open(path, "wb") as f:
        f.write(file_image(courses))
    g.start()
    g.wait(is_menu, "the main menu")
    first = g.pid()
    # The second copy works in a directory of its own, on the same file through a link.
    other = tempfile.mkdtemp(prefix="grades-e2e-second-")
    try:
        os.symlink(path, os.path.join(other, "GRDBK2"))
        with Session(g.binary, other) as h:
            h.start()
            check(h.status() == 1, "the second copy's exit status")
            want = f"grades: GRDBK2 is in use by another grades (process {first})\n"
            check(h.stderr() == want, f"stderr: {h.stderr()!r}")
            h.expect_terminal_sane()
            # The first goes on: a class entered and saved, the file whole.
            enter_semester(g, "SPRING 2025 TERM", [sample_courses()[6]])
            g.wait(is_menu, "the main menu")
            g.wait_input("the main menu to wait for a key")
            g.type("S")
            check(g.status() == 0, "the first copy's exit status")
            check(read(path) == file_image(courses + [sample_courses()[6]]), "the saved file")
            # A holder killed with SIGKILL leaves no lock behind.
            g.start()
            g.wait(is_menu, "the main menu")
            os.kill(g.pid(), signal.SIGKILL)
            wait_for(lambda: os.path.exists(os.path.join(g.dir, "status")), "the kill")
            h.start()
            h.wait(is_menu, "the second copy's menu")
            at_menu(h, "Q", lambda s: s.row(19).startswith("CONFIRM NO SAVE"), "the question")
            h.type("Y")
            check(h.status() == 0, "the second copy after the kill")
    finally:
        shutil.rmtree(other, ignore_errors=True)


def fatal_signal_case(sig):
    def run(g: Session):
        path = os.path.join(g.dir, "GRDBK2")
        image = file_image(sample_courses()[:4])
        with open(path, "wb") as f:
            f.write(image)
        g.start()
        g.wait(is_menu, "the main menu")
        os.kill(g.pid(), sig)
        check(g.status() == 128 + sig, f"the status does not tell {signal.Signals(sig).name}")
        check(read(path) == image, "the file changed")
        check(leftovers(g.dir) == [], "a temporary file is left")
        g.expect_terminal_sane()

    run.__name__ = f"{signal.Signals(sig).name.lower()}_gives_the_terminal_back"
    return run


for _sig in (signal.SIGQUIT, signal.SIGUSR1, signal.SIGALRM, signal.SIGXFSZ,
             signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGABRT,
             signal.SIGTRAP, signal.SIGSYS):
    case(fatal_signal_case(_sig))


@case
def a_crash_during_a_long_save_gives_the_terminal_back_and_leaves_no_temporary(g: Session):
    """A million classes: SIGSEGV while the save writes its temporary file."""
    path = os.path.join(g.dir, "GRDBK2")
    one = file_image(sample_courses()[:1])
    record = one[:103] + b"\x01\0\0\0"
    image = record * 999999 + one
    with open(path, "wb") as f:
        f.write(image)
    for attempt in range(5):
        g.start()
        g.wait(is_menu, "the main menu", timeout=60)
        g.type("S")
        # Caught while the temporary file grows: stopped there, then crashed.
        deadline = time.time() + 60
        while not leftovers(g.dir) and time.time() < deadline:
            pass
        os.kill(g.pid(), signal.SIGSTOP)
        if leftovers(g.dir):
            break
        os.kill(g.pid(), signal.SIGCONT)  # the save was done before it was caught
        check(g.status() == 0, "the save's status")
        with open(path, "wb") as f:
            f.write(image)
    else:
        raise Failure("the save was never caught while it wrote")
    os.kill(g.pid(), signal.SIGSEGV)
    os.kill(g.pid(), signal.SIGCONT)
    check(g.status() == 128 + signal.SIGSEGV, "the status does not tell SIGSEGV")
    check(leftovers(g.dir) == [], f"left beside the file: {leftovers(g.dir)}")
    check(os.path.getsize(path) == len(image) and read(path) == image, "the file changed")
    g.expect_terminal_sane()


@case
def a_hangup_ignored_at_start_stays_ignored(g: Session):
    path = os.path.join(g.dir, "GRDBK2")
    image = file_image(sample_courses()[:2])
    with open(path, "wb") as f:
        f.write(image)
    g.start(ignore="HUP")
    g.wait(is_menu, "the main menu")
    os.kill(g.pid(), signal.SIGHUP)
    at_menu(g, "Q", lambda s: s.row(19).startswith("CONFIRM NO SAVE"), "the question")
    g.type("Y")
    check(g.status() == 0, "the hangup ended the program")
    g.expect_terminal_sane()


@case
def the_fatal_message_stays_on_the_normal_screen(g: Session):
    """With stderr on /dev/null the message still reaches the terminal, after the
    program's screen is left (a pty read to its end: tmux drops a dead pane's last line)."""
    import pty
    path = os.path.join(g.dir, "GRDBK2")
    image = bytearray(file_image(sample_courses()[:2]))
    image[107 + 103] = 1  # the last record still promises another: 100
    with open(path, "wb") as f:
        f.write(bytes(image))
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(g.dir)
        null = os.open(os.devnull, os.O_WRONLY)
        os.dup2(null, 2)
        os.execve(g.binary, [g.binary], dict(os.environ, TERM="xterm"))
    out = b""
    deadline = time.time() + TIMEOUT
    while time.time() < deadline:
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    check(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 100, f"status {status}")
    message = b"FATAL ERROR HAS OCCURED....TERMINATION CODE IS.........100"
    left = out.rfind(b"\x1b[?1049l")
    check(left >= 0, "the alternate screen was never left")
    check(message in out[left:], f"no message after the screen was left: {out[-200:]!r}")


@case
def a_hangup_with_a_class_typed_keeps_a_rescue_copy(g: Session):
    courses = sample_courses()[:2]
    path = os.path.join(g.dir, "GRDBK2")
    image = file_image(courses)
    with open(path, "wb") as f:
        f.write(image)
    g.start()
    enter_semester(g, "SPRING 2025 TERM", [sample_courses()[6]])
    g.wait(is_menu, "the main menu")
    os.kill(g.pid(), signal.SIGHUP)
    check(g.status() == 255, "exit status")
    check(read(path) == image, "the file changed")
    rescued = [n for n in os.listdir(g.dir) if n.startswith("GRDBK2.rescue-")]
    check(len(rescued) == 1, f"rescue copies: {rescued}")
    copy = os.path.join(g.dir, rescued[0])
    check(read(copy) == file_image(courses + [sample_courses()[6]]), "the rescue copy")
    check(os.stat(copy).st_mode & 0o7777 == 0o600, "the rescue copy's mode")
    check(f"the classes of this session are kept in {rescued[0]}" in g.stderr(), g.stderr())
    g.expect_terminal_sane()


def rescue_copies(directory):
    return [n for n in os.listdir(directory) if n.startswith("GRDBK2.rescue-")]


@case
def a_lone_class_numbered_0_is_not_saved_as_the_empty_list(g: Session):
    """The file can hold a class numbered 0 beside others, not alone: S refuses it."""
    zero = Course("FALL 2024", "Z0", "0", "NOUGHT", "3", "A", "NUMBERED ZERO")
    other = Course("FALL 2024", "A1", "101", "SMITH", "3", "B", "INTRO")
    path = os.path.join(g.dir, "GRDBK2")
    image = file_image([zero, other])
    with open(path, "wb") as f:
        f.write(image)
    g.start()
    at_menu(g, "D", lambda s: s.row(24).startswith(DELETE_PROMPT), "the delete browse")
    g.type("d")
    g.wait_row(24, "ENTER THE COURSE NUMBER THAT YOU WISH TO DELETE:")
    name_class(g, 24, "101", "A1")
    g.wait_row(12, "DELETED..........PRESS ANY KEY", col=25)
    g.type(" ")
    g.wait(is_menu, "the main menu")
    g.wait_input()
    g.type("S")
    check(g.status() == 102, "exit status")
    check(read(path) == image, "the file changed")
    check("GRDBK2 was not saved: its only class has course number 0" in g.stderr(), g.stderr())
    check("give it a course number other than 0" in g.stderr(), g.stderr())
    rescued = rescue_copies(g.dir)
    check(len(rescued) == 1 and read(os.path.join(g.dir, rescued[0])) == file_image([zero]),
          f"rescue copies: {rescued}")
    g.expect_terminal_sane()


@case
def a_file_changed_under_the_screens_is_not_replaced_by_s(g: Session):
    """Renamed away and made anew by an import, or copied over in place: S keeps it."""
    courses = sample_courses()
    path = os.path.join(g.dir, "GRDBK2")
    src = os.path.join(g.dir, "source")
    with open(src, "wb") as f:
        f.write(file_image(courses[8:9]))
    csv = subprocess.run([g.binary, "-f", src, "export"], capture_output=True, check=True).stdout
    for how in ("renamed away, then imported", "copied over in place"):
        for name in rescue_copies(g.dir):
            os.unlink(os.path.join(g.dir, name))
        with open(path, "wb") as f:
            f.write(file_image(courses[:3]))
        g.start()
        enter_semester(g, "SPRING 2025 TERM", [courses[6]])
        g.wait(is_menu, "the main menu")
        if how.startswith("renamed"):
            os.rename(path, path + ".bak")
            p = subprocess.run([g.binary, "import", "-"], input=csv, cwd=g.dir, capture_output=True)
            check(p.returncode == 0, f"{how}: the import: {p.stderr!r}")
            theirs = file_image(courses[8:9])
        else:
            theirs = file_image(courses[:2])
            with open(path, "r+b") as f:
                f.write(theirs)
                f.truncate()
        check(read(path) == theirs, f"{how}: the other program's file")
        g.wait_input()
        g.type("S")
        check(g.status() == 103, f"{how}: exit status")
        check(read(path) == theirs, f"{how}: the other program's work was replaced")
        check("GRDBK2 was not saved: it has been changed since it was read" in g.stderr(),
              f"{how}: {g.stderr()!r}")
        rescued = rescue_copies(g.dir)
        check(len(rescued) == 1 and read(os.path.join(g.dir, rescued[0])) ==
              file_image(courses[:3] + [courses[6]]), f"{how}: rescue copies: {rescued}")
        check(leftovers(g.dir) == [], f"{how}: left: {leftovers(g.dir)}")


# Another user who may read the directory opens every temporary file it sees and takes a
# shared lock on it, holding all; it says how many it opened and locked when told to stop.
HOLDER = r"""
import fcntl, os, sys, time
d, stop = sys.argv[1], sys.argv[2]
held, opened, locked = [], 0, 0
while not os.path.exists(stop):
    for n in os.listdir(d):
        if not n.startswith(".GRDBK2."):
            continue
        try:
            fd = os.open(os.path.join(d, n), os.O_RDONLY | os.O_NONBLOCK)
        except OSError:
            continue
        opened += 1
        try:
            fcntl.flock(fd, fcntl.LOCK_SH | fcntl.LOCK_NB)
            locked += 1
        except OSError:
            pass
        held.append(fd)
print(opened, locked)
"""


@case
def another_user_cannot_make_the_save_fail(g: Session):
    if os.geteuid() != 0 or shutil.which("setpriv") is None:
        raise Failure("needs root and setpriv (util-linux) for another user")
    os.chmod(g.dir, 0o755)
    path = os.path.join(g.dir, "GRDBK2")
    one = file_image(sample_courses()[:1])
    image = (one[:103] + b"\x01\0\0\0") * 999999 + one
    stop = os.path.join("/tmp", f"grades-e2e-stop-{os.getpid()}")
    for attempt in range(3):
        with open(path, "wb") as f:
            f.write(image)
        os.chmod(path, 0o644)
        if os.path.exists(stop):
            os.unlink(stop)
        g.start()
        g.wait(is_menu, "the main menu", timeout=60)
        holder = subprocess.Popen(
            ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", sys.executable,
             "-c", HOLDER, g.dir, stop], stdout=subprocess.PIPE, text=True)
        g.wait_input()
        g.type("S")
        status = g.status()
        open(stop, "w").close()
        opened, locked = map(int, holder.communicate(timeout=30)[0].split())
        os.unlink(stop)
        check(status == 0, f"the save failed with {status} (the other user locked {locked}): "
                           f"{g.stderr()!r}")
        check(locked == 0, f"the other user locked the new file {locked} times")
        check(read(path) == image, "the saved file")
        if opened > 0:
            return
    raise Failure("the other user never saw the new file")


@case
def an_import_into_an_absent_file_ended_by_a_signal_leaves_no_file(g: Session):
    """The file made to be locked goes again when a signal ends the import before its save."""
    path = os.path.join(g.dir, "GRDBK2")
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1):
        name = signal.Signals(sig).name
        p = subprocess.Popen([g.binary, "import", "-"], cwd=g.dir, stdin=subprocess.PIPE,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        p.stdin.write(b"semester,section")
        p.stdin.flush()
        wait_for(lambda: os.path.exists(path), f"{name}: the file made for the lock")
        time.sleep(0.05)  # reading its input by now
        os.kill(p.pid, sig)
        p.wait(timeout=TIMEOUT)
        p.stdin.close()
        check(p.returncode == -sig, f"{name}: status {p.returncode}")
        check(os.listdir(g.dir) == [], f"{name}: left: {os.listdir(g.dir)}")


@case
def a_lock_held_by_another_program_is_named(g: Session):
    if shutil.which("flock") is None:
        raise Failure("needs flock (util-linux)")
    path = os.path.join(g.dir, "GRDBK2")
    with open(path, "wb") as f:
        f.write(file_image(sample_courses()[:2]))
    holder = subprocess.Popen(["flock", "-x", path, "sleep", "30"], start_new_session=True)
    try:
        wait_for(lambda: str(holder.pid) in open("/proc/locks").read(), "the other lock")
        p = subprocess.run([g.binary, "import", "-"], cwd=g.dir, input=b"", capture_output=True)
        want = f"grades: GRDBK2 is in use by another program, flock (process {holder.pid})\n"
        check(p.returncode == 1 and p.stderr.decode() == want, f"{p.returncode}: {p.stderr!r}")
    finally:
        os.killpg(holder.pid, signal.SIGKILL)  # flock and its sleep, which holds the lock too
        holder.wait()


def sample_courses():
    """Twelve classes in two semesters; the second semester's text is cut to 11."""
    raw = [
        ("FALL 2024", "A1", "101", "SMITH", "3", "A", "INTRO TO PROGRAMMING"),
        ("FALL 2024", "B2", "230.5", "JONES", "4", "B+", "DATA STRUCTURES"),
        ("FALL 2024", "C3", "999", "DOE", "1", "C", "LAB SAFETY"),
        ("FALL 2024", "D4", "150", "KIM", "3", "A-", "CALCULUS I"),
        ("FALL 2024", "LAB1", "210", "LEE", "3", "B", "LINEAR ALGEBRA"),
        ("FALL 2024", "F6", "305", "PARK", "2", "F", "ETHICS"),
        ("SPRING 2025 TERM", "G7", "102", "SMITH", "3", "A", "INTRO TO PROGRAMMING II"),
        ("SPRING 2025 TERM", "H8", "231", "JONES", "4", "B-", "ALGORITHMS"),
        ("SPRING 2025 TERM", "J9", "415.25", "NOVAK", "3", "C+", "COMPILERS AND INTERPRETERS"),
        ("SPRING 2025 TERM", "K10", "7", "O'BRIEN", "X", "B", "SEMINAR: READING & WRITING"),
        ("SPRING 2025 TERM", "M1", "320", "WU", "4", "D+", "OPERATING SYSTEMS"),
        ("SPRING 2025 TERM", "N2", "1000", "GARCIA", "2", "E", "PHYSICAL EDUCATION"),
    ]
    out = []
    for sem, sec, num, teacher, cr, grade, name in raw:
        out.append(Course(sem, sec, num, teacher, cr, grade, name))
    return out


def capture_views(g: Session, courses):
    """Every page of both listings and the report, each checked against the list."""
    shots = {}
    for key, extended in (("V", False), ("E", True)):
        pages = listing_pages(courses, extended)
        at_menu(g, key, lambda s: s.row(24).startswith(ANY_KEY), "the listing")
        for n, page in enumerate(pages):
            def expect(s, page=page):
                expect_page(s, page, ANY_KEY)
                check(all(s.attr(c, r) == NORMAL for r in range(1, 25) for c in range(1, 81)),
                      "the listing is not in the normal colours")

            s = g.wait_checked(expect, f"page {n + 1}")
            shots[f"{key}{n + 1}"] = s
            g.type(" ")
        g.wait(is_menu, "the menu after the listing")
    rows = gpa_rows(courses)
    at_menu(g, "G", lambda s: s.row(6).startswith("PRESS ANY KEY"), "the report")
    def expect_report(s):
        for r, want in enumerate(rows, start=1):
            check(s.row(r).rstrip() == want, f"report row {r}:\n got {s.row(r)!r}\nwant {want!r}")

    s = g.wait_checked(expect_report, "the report")
    shots["G"] = s
    g.type(" ")
    g.wait(is_menu, "the menu after the report")
    return shots


@case
def whole_session_survives_a_restart(g: Session):
    courses = sample_courses()
    path = os.path.join(g.dir, "GRDBK2")
    g.start()
    enter_semester(g, "FALL 2024", courses[:6])
    enter_semester(g, "SPRING 2025 TERM", courses[6:])

    capture_views(g, courses)

    # Change a grade: browse the regular listing, to page 2 and back is not possible, so
    # choose on page 2; the lookup searches the whole list.
    at_menu(g, "C", lambda s: s.row(2).startswith("WHICH OF THE FOLLOWING"), "the change menu")
    g.wait_input()
    g.type("G")
    g.wait(lambda s: s.row(24).startswith(CHANGE_PROMPT), "the browse listing")
    g.type(" ")
    g.wait(lambda s: s.row(3).startswith(courses[10].semester) and
           s.row(24).startswith(CHANGE_PROMPT), "page 2 of the browse")
    g.type("c")
    g.wait_row(24, "PLEASE ENTER COURSE NUMBER:")
    name_class(g, 24, "999", "C3")
    g.wait_row(24, "PLEASE ENTER THE NEW GRADE:")
    # The field shows the old grade C; B overwrites it and + fills the field.
    g.type("B+")
    courses[2].grade = "B+"
    g.wait(lambda s: s.row(2).startswith("WHICH OF THE FOLLOWING"), "the change menu again")

    # Change a teacher: the extended browse, chosen on page 1.
    g.wait_input()
    g.type("t")
    g.wait(lambda s: s.row(24).startswith(CHANGE_PROMPT) and s.row(1).startswith("CLASS NAME"),
           "the extended browse")
    g.type("C")
    g.wait_row(24, "PLEASE ENTER COURSE NUMBER:")
    name_class(g, 24, "230.50", "B2")
    g.wait_row(24, "PLEASE ENTER NEW TEACHERS NAME:")
    g.wait(lambda s: s.text(39, 24, 6) == "JONES_", "the old teacher")
    g.keys("End")
    g.type("-MILLER")
    g.keys("Enter")
    courses[1].teacher = "JONES-MILLER"
    g.wait(lambda s: s.row(2).startswith("WHICH OF THE FOLLOWING"), "the change menu again")
    g.wait_input()
    g.type("Q")
    g.wait(is_menu, "the main menu")

    # Delete a class, browsing to page 2 first.
    at_menu(g, "D", lambda s: s.row(24).startswith(DELETE_PROMPT), "the delete browse")
    g.type(" ")
    g.wait(lambda s: s.row(3).startswith(courses[10].semester), "page 2")
    g.type("d")
    g.wait_row(24, "ENTER THE COURSE NUMBER THAT YOU WISH TO DELETE:")
    name_class(g, 24, "150", "D4")
    g.wait_row(12, "DELETED..........PRESS ANY KEY", col=25)
    g.type(" ")
    del courses[3]

    before = capture_views(g, courses)
    g.wait(is_menu, "the main menu")
    g.wait_input()
    g.type("S")
    check(g.status() == 0, "exit status after saving")
    image = read(path)
    check(len(image) == 107 * len(courses), f"GRDBK2 has {len(image)} bytes")
    want = file_image(courses)
    for k in range(len(courses)):
        check(image[107 * k:107 * k + 107] == want[107 * k:107 * k + 107],
              f"record {k}:\n got {image[107 * k:107 * k + 107].hex()}\n"
              f"want {want[107 * k:107 * k + 107].hex()}")
    g.expect_terminal_sane()

    # The next run shows exactly the same screens, and quitting keeps the file.
    g.start()
    after = capture_views(g, courses)
    for name in before:
        check(before[name] == after[name], f"screen {name} differs after the restart:\n"
                                           f"{before[name]}\n---\n{after[name]}")
    at_menu(g, "Q", lambda s: s.row(19).startswith("CONFIRM NO SAVE"), "the question")
    g.type("Y")
    check(g.status() == 0, "exit status after quitting")
    check(read(path) == image, "quitting changed the file")


@case
def quit_without_saving_keeps_the_file(g: Session):
    courses = sample_courses()[:5]
    path = os.path.join(g.dir, "GRDBK2")
    image = bytearray(file_image(courses))
    image[103:107] = b"\xff\xee\xdd\xcc"  # any non-zero marker; only a save rewrites it
    image[0:8] = b"RESERVED"
    image += b"trailing bytes are no part of the list"
    image = bytes(image)
    with open(path, "wb") as f:
        f.write(image)
    g.start()
    enter_semester(g, "WINTER", [sample_courses()[6]])
    at_menu(g, "D", lambda s: s.row(24).startswith(DELETE_PROMPT), "the delete browse")
    g.type("D")
    g.wait_row(24, "ENTER THE COURSE NUMBER THAT YOU WISH TO DELETE:")
    name_class(g, 24, "101", "A1")
    g.wait_row(12, "DELETED..........PRESS ANY KEY", col=25)
    g.type(" ")
    at_menu(g, "Q", lambda s: s.row(19).startswith("CONFIRM NO SAVE"), "the question")
    g.type("Y")
    check(g.status() == 0, "exit status")
    check(read(path) == image, "the file changed")
    g.expect_terminal_sane()


# ------------------------------------------------------------------------------------

# ------------------------------------------------------------------------------------
# The screens' manners: each one chosen in a [screens] table, the trap it takes away.

def start_with_config(g: Session, text, courses=None, option=False):
    """Starts the program with $GRADES_CONFIG (or, with option, --config) naming a file
    holding text, on a data file of courses (none: a fresh one)."""
    path = os.path.join(g.dir, "config.toml")
    with open(path, "w") as f:
        f.write(text)
    if courses is not None:
        with open(os.path.join(g.dir, "GRDBK2"), "wb") as f:
            f.write(file_image(courses))
    if option:
        g.start(args=("--config", path))
    else:
        g.start(extra_env={"GRADES_CONFIG": path})
    g.wait(is_menu, "the main menu")


def enter_typed(g: Session, semester, keys):
    """U on the menu, one class: the count, the semester, then each (text, key) of the
    class typed as it comes, the key (Enter or another) sent after its text."""
    at_menu(g, "U", lambda s: s.row(1).startswith("HOW MANY CLASSES"), "the count question")
    g.type("1")
    g.keys("Enter")
    g.wait_row(3, "WHAT SEMESTER (ALSO INCLUDE THE YEAR)?")
    g.type(semester)
    g.keys("Enter")
    g.wait_row(1, "PLEASE ANSWER THE FOLLOWING QUESTIONS:")
    for text, key in keys:
        g.type(text)
        if key:
            g.keys(key)


def save_and_read(g: Session):
    g.wait(is_menu, "the main menu")
    g.wait_input()
    g.type("S")
    check(g.status() == 0, "exit status")
    return read(os.path.join(g.dir, "GRDBK2"))


@case
def manner_full_fields_wait(g: Session):
    """3 Enter A Enter Algorithms Enter stores credits 3, grade A, name Algorithms."""
    start_with_config(g, "[screens]\nfull_fields_wait = true\n")
    enter_typed(g, "FALL 2023", [("CS", "Enter"), ("", "C-x"), ("101", "Enter"),
                                 ("SMITH", "Enter"), ("3", "Enter"), ("A", "Enter"),
                                 ("Algorithms", "Enter")])
    want = Course("FALL 2023", "CS", "101", "SMITH", "3", "A", "Algorithms")
    check(save_and_read(g) == file_image([want]), "the class was not stored as typed")


@case
def manner_from_the_config_option(g: Session):
    """grades --config FILE runs the screens with that file's [screens] table."""
    start_with_config(g, "[screens]\nfull_fields_wait = true\n", option=True)
    enter_typed(g, "FALL 2023", [("CS", "Enter"), ("", "C-x"), ("101", "Enter"),
                                 ("SMITH", "Enter"), ("3", "Enter"), ("A", "Enter"),
                                 ("Algorithms", "Enter")])
    want = Course("FALL 2023", "CS", "101", "SMITH", "3", "A", "Algorithms")
    check(save_and_read(g) == file_image([want]), "the class was not stored as typed")


@case
def manner_numbers_start_empty(g: Session):
    """450 typed into the course number field stores 450, not 4500."""
    start_with_config(g, "[screens]\nnumbers_start_empty = true\n")
    at_menu(g, "U", lambda s: s.row(1).startswith("HOW MANY CLASSES"), "the count question")
    s = g.screen()
    check(field_text(s, 1, 2, 4) == "____", f"the count field is not empty:\n{s}")
    g.type("1")
    g.keys("Enter")
    g.wait_row(3, "WHAT SEMESTER (ALSO INCLUDE THE YEAR)?")
    g.type("FALL 2023")
    g.keys("Enter")
    g.wait_row(1, "PLEASE ANSWER THE FOLLOWING QUESTIONS:")
    g.type("CS")
    g.keys("Enter")
    g.wait_row(7, "______")
    for text, key in (("450", "Enter"), ("SMITH", "Enter"), ("3", ""), ("A", "Enter"),
                      ("X", "Enter")):
        g.type(text)
        if key:
            g.keys(key)
    want = Course("FALL 2023", "CS", "450", "SMITH", "3", "A", "X")
    check(save_and_read(g) == file_image([want]), "the number was not stored as typed")


@case
def manner_accented_letters(g: Session):
    """Café and Müller typed in UTF-8 are stored in code page 437; € beeps."""
    start_with_config(g, "[screens]\naccented_letters = true\n")
    enter_typed(g, "FALL 2023", [("CS", "Enter"), ("", "C-x"), ("101", "Enter"),
                                 ("Müller€", "Enter"), ("3", ""), ("A", "Enter"),
                                 ("Café", "Enter")])
    check(g.settled_bells() == 1, "the euro sign did not beep once")
    want = Course("FALL 2023", "CS", "101", "M\x81ller", "3", "A", "Caf\x82")
    check(save_and_read(g) == file_image([want]), "the letters were not stored")


@case
def manner_wide_semester(g: Session):
    """The semester field is 11 wide: SUMMER II 2022 shows as the SUMMER II 2 it keeps."""
    start_with_config(g, "[screens]\nwide_semester = true\nfull_fields_wait = true\n")
    at_menu(g, "U", lambda s: s.row(1).startswith("HOW MANY CLASSES"), "the count question")
    g.type("1")
    g.keys("Enter")
    g.wait_row(3, "WHAT SEMESTER (ALSO INCLUDE THE YEAR)?")
    g.wait_row(5, "___________ ")
    g.type("SUMMER II 2")
    check(g.settled_bells() == 0, "the eleven letters beeped")
    # One at a time: tmux may count bells rung together as one.
    for n, ch in enumerate("022", start=1):
        g.type(ch)
        check(g.settled_bells() == n, f"the letter {n} past the eleventh did not beep")
    s = g.screen()
    check(s.row(5) == "SUMMER II 2".ljust(80), f"row 5 is not the 11 kept:\n{s}")
    g.keys("Enter")
    g.wait_row(1, "PLEASE ANSWER THE FOLLOWING QUESTIONS:")
    g.keys("Escape")
    g.wait(is_menu, "the main menu after Esc")
    g.wait_input()
    g.type("Q")
    g.wait_row(19, "CONFIRM NO SAVE (Y/N)")
    g.type("Y")
    check(g.status() == 0, "exit status")


@case
def manner_choose_among_matches(g: Session):
    """D on two classes with the same section and number lists both and deletes the one
    chosen: the second attempt of a retaken class."""
    first = Course("FALL 2022", "CS", "101", "SMITH", "3", "F", "INTRO")
    second = Course("SPRING 2023", "CS", "101", "SMITH", "3", "A", "INTRO AGAIN")
    other = Course("SPRING 2023", "MATH", "200", "JONES", "4", "B", "CALCULUS")
    start_with_config(g, "[screens]\nchoose_among_matches = true\n", [first, second, other])
    at_menu(g, "D", lambda s: s.row(24).startswith("PRESS ANY KEY TO CONTINUE VIEWING OR <D>"),
            "the browse")
    g.type("D")
    name_class(g, 24, "101", "CS")
    prompt = "THESE CLASSES HAVE THAT NUMBER AND SECTION: WHICH ONE (1 TO 2)? "
    s = g.wait_row(24, prompt)
    pages = listing_pages([first, second], False)
    for r in range(1, 24):
        check(s.row(r).rstrip() == pages[0][r - 1].rstrip(),
              f"row {r} is not the listing's:\n got {s.row(r)!r}\nwant {pages[0][r - 1]!r}")
    check(all(s.attr(c, r) == NORMAL for r in range(1, 24) for c in range(1, 81)),
          "the choice is not in the listing's colours")
    g.keys("C-x")
    g.type("2")
    g.keys("Enter")
    g.wait_row(12, "DELETED..........PRESS ANY KEY", col=25)
    g.type(" ")
    check(save_and_read(g) == file_image([first, other]), "the second attempt was not deleted")


@case
def manner_gpa_under_rules(g: Session):
    """G under the standard scale and the latest attempt, the rules named on row 5."""
    courses = [Course("FALL 2021", "MATH", "200", "", "3", "A-", "CALCULUS"),
               Course("FALL 2021", "CS", "101", "", "3", "F", "INTRO"),
               Course("SPRING 2022", "CS", "101", "", "3", "A", "INTRO"),
               Course("SPRING 2022", "ART", "110", "", "2", "P", "DRAWING")]
    start_with_config(g, 'scale = "standard"\nrepeats = "latest"\n'
                         "[screens]\ngpa_under_rules = true\n", courses)
    s = at_menu(g, "G", lambda s: s.row(6).startswith("PRESS ANY KEY"), "the report")
    rows = gpa_rows(courses)
    for r in (1, 2, 4):
        check(s.row(r).rstrip() == rows[r - 1], f"row {r} is not the report's layout:\n{s}")
    check(s.text(1, 3, 14) == "8".rjust(14), f"the credits are not 8 (6 graded, 2 passed):\n{s}")
    check(s.text(41, 3, 24) == "3.85".rjust(24), f"the average is not 3.85:\n{s}")
    check(s.row(5).rstrip() == "RULES: scale standard, repeats latest", f"row 5:\n{s}")
    g.type(" ")
    g.wait(is_menu, "the menu after the report")
    g.wait_input()
    g.type("Q")
    g.wait_row(19, "CONFIRM NO SAVE (Y/N)")
    g.type("Y")
    check(g.status() == 0, "exit status")


@case
def a_fault_in_the_screens_table_is_refused(g: Session):
    path = os.path.join(g.dir, "config.toml")
    with open(path, "w") as f:
        f.write("[screens]\nfull_fields_wait = \"yes\"\n")
    g.start(extra_env={"GRADES_CONFIG": path})
    check(g.status() == 2, "exit status")
    check(g.stderr() == f"grades: {path}:2:20: full_fields_wait must be true or false, "
                        "not a string\n", f"stderr: {g.stderr()!r}")
    check(not os.path.exists(os.path.join(g.dir, "GRDBK2")), "the data file was touched")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--binary", required=False, help="the grades program")
    ap.add_argument("--list", action="store_true", help="name every case")
    ap.add_argument("--keep", action="store_true", help="keep the working directories")
    ap.add_argument("cases", nargs="*")
    args = ap.parse_args()
    if args.list:
        print("\n".join(CASES))
        return 0
    if not args.binary:
        ap.error("--binary is needed")
    if shutil.which("tmux") is None:
        print("tmux is not installed; the end-to-end tests need it", file=sys.stderr)
        return 1
    binary = os.path.abspath(args.binary)
    names = args.cases or list(CASES)
    failed = 0
    for name in names:
        if name not in CASES:
            print(f"no case {name}", file=sys.stderr)
            return 1
        workdir = tempfile.mkdtemp(prefix=f"grades-e2e-{name[:20]}-")
        began = time.time()
        try:
            with Session(binary, workdir) as g:
                CASES[name](g)
            print(f"PASS {name} ({time.time() - began:.1f} s)")
        except Exception as e:  # noqa: BLE001 - every failure is reported the same way
            failed += 1
            print(f"FAIL {name}: {e}")
            if not isinstance(e, Failure):
                traceback.print_exc()
            print(f"  (working directory kept: {workdir})")
            continue
        if not args.keep:
            shutil.rmtree(workdir, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
