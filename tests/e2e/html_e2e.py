#!/usr/bin/env python3
"""End-to-end tests of report --format html, read as a browser and a printer read it: the
page parsed by Python's html.parser, shown by headless Chromium (a screenshot checked from
its pixels) and printed by it to PDF on Letter and on A4 (the pages read back by pdftotext).

    html_e2e.py --binary build/grades CASE...     run the named cases
    html_e2e.py --binary build/grades --list      name every case

Without chromium on PATH the browser's cases end with status 77, which ctest counts as
skipped, and say so.
"""

import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import command_cases  # noqa: E402
from svg_e2e import Failure, check, read_png  # noqa: E402

SKIP = 77
TERMS = [b"SPRING", b"FALL"]
SEMESTERS = 24
PER_SEMESTER = 8

# Names that markup could mistake for its own, control bytes, and every byte of code page
# 437, in 30-byte pieces.
TRICKY = [b"<script>alert(1)</script>", b"&amp; & \"q\" 'a'", b"]]> <!-- --> <![CDATA[",
          b"\x00\x01\x07\x08\x09\x0a\x0b\x0c\x0d\x1b\x7f"]
TRICKY += [bytes(range(i, min(i + 30, 256))) for i in range(0, 256, 30)]


def semester(k):
    return TERMS[k % 2] + b" " + str(2001 + k // 2).encode()


def course_name(n, middle=b"ab cd ef gh ij kl mn op"):
    """N017 ... Z017: the first and the last words of the class's row."""
    tag = b"%03d" % n
    return b"N" + tag + b" " + middle[:30] + b" Z" + tag


def write_fixture(directory):
    rows, n = [], 0
    grades = [b"A", b"B+", b"C", b"P", b"W", b"A-", b"F", b"B"]
    for k in range(SEMESTERS):
        for i in range(PER_SEMESTER):
            middle = TRICKY[n] if n < len(TRICKY) else b"ab cd ef gh ij kl mn op"
            rows.append((semester(k), b"S%d" % (n % 7), 100 + n, b"TEACHER %d" % n,
                         b"%d" % (1 + n % 4), grades[(n + k) % 8], course_name(n, middle)))
            n += 1
    with open(os.path.join(directory, "GRDBK2"), "wb") as f:
        for i, r in enumerate(rows):
            f.write(command_cases.record(*r, i + 1 == len(rows)))
    with open(os.path.join(directory, "config.toml"), "w") as f:
        f.write('[student]\nname = "Ada \\u0001<b>&\\"]]>"\nschool = "State University"\n'
                'programme = "BSc Mathematics"\n')
    return rows


def run(binary, args, directory):
    env = dict(os.environ)
    env.pop("GRADES_FILE", None)
    env["GRADES_CONFIG"] = os.path.join(directory, "config.toml")
    env["SOURCE_DATE_EPOCH"] = "1700000000"
    p = subprocess.run([binary] + args, cwd=directory, env=env, capture_output=True, timeout=60)
    check(p.returncode == 0, f"{args}: exit {p.returncode}: {p.stderr!r}")
    return p.stdout


def page(binary, directory, *extra):
    write_fixture(directory)
    run(binary, ["report", "--format", "html", "--need", "400", "-o", "page.html", *extra],
        directory)
    return os.path.join(directory, "page.html")


def chromium(directory, *args):
    browser = shutil.which("chromium")
    if browser is None:
        print("SKIPPED: chromium is missing (apt-get install chromium, or scripts/install-deps "
              "test)")
        sys.exit(SKIP)
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--hide-scrollbars", "--no-pdf-header-footer", "--print-to-pdf-no-header",
             "--user-data-dir=" + tempfile.mkdtemp(dir=directory)]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium will not start as root without it
    p = subprocess.run([browser, *flags, *args], capture_output=True, timeout=120)
    check(p.returncode == 0, f"chromium: {p.returncode}: {p.stderr[-2000:]!r}")


class Reader(html.parser.HTMLParser):
    """Every end tag closes the element open last; the texts of the row headers kept."""
    VOID = {"meta", "br", "img", "input", "link", "hr", "col", "wbr", "source"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open, self.tags, self.attrs, self.errors = [], [], [], []
        self.texts, self.text = {}, None

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        self.attrs += attrs
        if tag not in self.VOID:
            self.open.append(tag)
        if tag in ("th", "h1", "title", "dd", "h3"):
            self.text = [tag, ""]

    def handle_startendtag(self, tag, attrs):
        self.tags.append(tag)
        self.attrs += attrs

    def handle_endtag(self, tag):
        if not self.open or self.open[-1] != tag:
            self.errors.append(f"</{tag}> closes <{self.open[-1] if self.open else None}>")
        else:
            self.open.pop()
        if self.text is not None and self.text[0] == tag:
            self.texts.setdefault(tag, []).append(self.text[1])
            self.text = None

    def handle_data(self, data):
        if self.text is not None:
            self.text[1] += data


def read_page(path):
    with open(path, "rb") as f:
        raw = f.read()
    text = raw.decode("utf-8")  # strict: the page is UTF-8 throughout
    r = Reader()
    r.feed(text)
    r.close()
    check(not r.errors and not r.open, f"not well-formed: {r.errors[:3]}, open {r.open}")
    return text, r


def case_the_page_is_text_and_holds_nothing_from_outside(binary, directory):
    """Parsed without an error; every class's name, whatever its bytes, comes back as the
    same glyphs the program shows; no script, handler or reference to anything outside."""
    rows = write_fixture(directory)
    text, r = read_page(page(binary, directory))
    check(re.search(r'<meta charset="utf-8">', text), "no UTF-8 declared")
    check("script" not in r.tags and "link" not in r.tags and "img" not in r.tags,
          f"elements from outside: {set(r.tags)}")
    for name, value in r.attrs:
        check(name not in ("href", "src") and not name.startswith("on"), f"attribute {name}")
        check(not re.search(r"url\(|javascript:|https?:", value or ""), f"{name}={value!r}")
    check(not re.search(r"url\(|@import|@font-face", text), "a reference in the styles")
    headers = r.texts["th"]
    for row in rows:
        want = command_cases.glyphs(row[6])
        check(want in headers, f"the class {row[6]!r} is not shown as {want!r}")
    h1 = r.texts["h1"][0]
    check(h1 == "Unofficial transcript: Ada \ufffd<b>&\"]]>", f"the heading: {h1!r}")
    check(r.texts["title"][0] == h1, "the title")
    check("State University" in r.texts["dd"] and "BSc Mathematics" in r.texts["dd"], r.texts["dd"])
    # Headings in order, the semesters in time order.
    levels = [int(t[1]) for t in r.tags if re.fullmatch(r"h[1-6]", t)]
    check(levels[0] == 1 and all(b - a <= 1 for a, b in zip(levels, levels[1:])), levels)
    want = [command_cases.glyphs(semester(k)) for k in range(SEMESTERS)]
    check(r.texts["h3"] == want, f"the semesters: {r.texts['h3']}")


def case_the_screenshot_shows_every_row_inside_the_page(binary, directory):
    """Shown 800 px wide: the tables' rows drawn, the chart drawn, nothing beyond the right
    edge of the page (a long name that did not wrap would push a table past it)."""
    path = page(binary, directory)
    shot = os.path.join(directory, "shot.png")
    chromium(directory, "--window-size=800,2400", "--screenshot=" + shot, "file://" + path)
    px = read_png(shot)
    height, width = len(px), len(px[0])
    rgb = lambda x, y: px[y][x][:3]  # noqa: E731
    border = (0x8C, 0x8C, 0x8C)
    lines = [y for y in range(height)
             if sum(1 for x in range(0, width, 2) if rgb(x, y) == border) > width * 0.15]
    rules = len([y for k, y in enumerate(lines) if k == 0 or lines[k - 1] != y - 1])
    # The summary's 9 rules and the chart's 26 at least (its figures' table) fit the shot.
    check(rules >= 35, f"{rules} table rules in the shot")
    check(any(rgb(x, y) == (0x5B, 0x8F, 0xD0) for y in range(0, height, 3)
              for x in range(0, width, 3)), "no GPA bar in the shot")
    edge = [(x, y) for y in range(height) for x in range(width - 10, width)
            if sum(rgb(x, y)) < 720]
    check(not edge, f"ink at the right edge: {edge[:3]}")


def pages_of(pdf):
    p = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, timeout=60)
    check(p.returncode == 0, f"pdftotext: {p.stderr!r}")
    return p.stdout.decode("utf-8").split("\f")[:-1]


def case_prints_on_letter_and_a4_without_a_cut_row(binary, directory):
    """Printed to PDF on each paper: a sane number of pages of the paper's size, each
    class's row whole on one page (its first and last words together), and no semester's
    heading left at the foot of a page without its first row."""
    if shutil.which("pdftotext") is None:
        raise Failure("pdftotext is missing (apt-get install poppler-utils)")
    path = page(binary, directory)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    counts = {}
    for paper, size in (("letter", "(letter)"), ("A4", "(A4)")):
        # The page leaves the paper to the printer: this one is told it.
        printed = os.path.join(directory, f"{paper}.html")
        with open(printed, "w", encoding="utf-8") as f:
            f.write(text.replace("</style>", "@page { size: %s; }\n</style>" % paper, 1))
        pdf = os.path.join(directory, f"{paper}.pdf")
        chromium(directory, "--print-to-pdf=" + pdf, "file://" + printed)
        info = subprocess.run(["pdfinfo", pdf], capture_output=True, timeout=60).stdout.decode()
        check(size in info, f"{paper}: {info}")
        pages = pages_of(pdf)
        counts[paper] = len(pages)
        # 192 rows of one to three lines: at least 8 rows a page, and more than one page.
        check(3 <= len(pages) <= SEMESTERS, f"{paper}: {len(pages)} pages")
        where = {}
        for number, body in enumerate(pages):
            for m in re.finditer(r"\b([NZ])(\d{3})\b", body):
                where.setdefault(m.group(2), {})[m.group(1)] = number
        check(len(where) == SEMESTERS * PER_SEMESTER, f"{paper}: {len(where)} rows found")
        for tag, sides in sorted(where.items()):
            check(sides.get("N") == sides.get("Z"), f"{paper}: row {tag} cut across pages {sides}")
        for k in range(SEMESTERS):
            first = "N%03d" % (k * PER_SEMESTER)
            body = pages[where["%03d" % (k * PER_SEMESTER)]["N"]]
            heading = command_cases.glyphs(semester(k))
            check(0 <= body.find(heading) < body.find(first),
                  f"{paper}: {heading} is not on the page of its first row")
    print("pages:", counts)


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    command_cases.run_main(CASES)
