#!/usr/bin/env python3
"""End-to-end tests of report --format svg, looked at as a person would: the picture
rendered by a real SVG renderer (rsvg-convert, Debian's librsvg2-bin) and checked from its
pixels, its figures taken from report --format json.

    svg_e2e.py --binary build/grades CASE...     run the named cases
    svg_e2e.py --binary build/grades --list      name every case
"""

import json
import os
import re
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import command_cases  # noqa: E402

# The picture's colours, as a viewer tells its bars and its line apart.
GPA_BAR = (0x1F, 0x5F, 0xBF)
CREDITS_BAR = (0x8F, 0xBF, 0x5F)
LINE = (0xD9, 0x48, 0x0F)
AXIS = (0, 0, 0)

# Six semesters, every one with counted credits, GPAs from 0.00 to 4.00; a semester whose
# text is markup, one of eleven wide letters, one beyond ASCII (ÉTÉ─22 in code page 437).
# (semester, grades as (credits, grade) pairs)
SEMESTERS = [
    (b"FALL 21", [(b"3", b"A"), (b"4", b"B+")]),
    (b"SPRING 22", [(b"3", b"C"), (b"2", b"D")]),
    (b"<script>", [(b"3", b"F")]),
    (b"WWWWWWWWWWW", [(b"1", b"A")]),
    (b"\x90T\x90\xc422", [(b"3", b"B"), (b"9", b"A-")]),
    (b"FALL & 23", [(b"2", b"C+"), (b"1", b"B-")]),
]


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


def write_fixture(directory, semesters=SEMESTERS):
    rows = [(s, c, g) for s, classes in semesters for c, g in classes]
    with open(os.path.join(directory, "GRDBK2"), "wb") as f:
        for i, (semester, credits, grade) in enumerate(rows):
            f.write(command_cases.record(semester, b"S" + str(i).encode(), 101 + i, b"T", credits,
                                         grade, b"CLASS " + str(i).encode(), i + 1 == len(rows)))


def run(binary, args, directory):
    env = dict(os.environ)
    env.pop("GRADES_FILE", None)
    p = subprocess.run([binary] + args, cwd=directory, env=env, capture_output=True, timeout=60)
    check(p.returncode == 0, f"{args}: exit {p.returncode}: {p.stderr!r}")
    return p.stdout


def render(svg_path, png_path, *extra):
    renderer = shutil.which("rsvg-convert")
    check(renderer is not None, "rsvg-convert is missing (apt-get install librsvg2-bin)")
    p = subprocess.run([renderer, *extra, "-o", png_path, svg_path], capture_output=True,
                       timeout=60)
    check(p.returncode == 0, f"rsvg-convert: {p.stderr!r}")
    return read_png(png_path)


def read_png(path):
    """The pixels of an 8-bit RGBA (or RGB) PNG without interlacing: rows of (r, g, b, a)."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG")
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            check(depth == 8 and colour in (2, 6) and interlace == 0, "an unexpected PNG form")
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    bpp = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) + ((line[x * bpp + 3],) if bpp == 4 else (255,))
                     for x in range(width)])
        prev = line
    return rows


def runs(flags):
    """(start, end) of each run of True, end exclusive."""
    out, start = [], None
    for i, f in enumerate(list(flags) + [False]):
        if f and start is None:
            start = i
        elif not f and start is not None:
            out.append((start, i))
            start = None
    return out


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def figures(binary, directory):
    doc = json.loads(run(binary, ["report", "--format", "json"], directory))
    def hundredths(text):
        return None if text == "-" else round(float(text) * 100)
    return [(s["semester"], hundredths(s["gpa_text"]), s["credits"],
             hundredths(s["cumulative_gpa_text"])) for s in doc["semesters"]]


def case_bars_match_the_figures(binary, directory):
    """Each GPA bar as tall as its GPA on the axis, within one pixel; the credits bars in
    proportion; the cumulative line's points on their GPAs; each semester labelled."""
    write_fixture(directory)
    want = figures(binary, directory)
    run(binary, ["report", "--format", "svg", "-o", "chart.svg"], directory)
    px = render(os.path.join(directory, "chart.svg"), os.path.join(directory, "chart.png"))
    height, width = len(px), len(px[0])
    rgb = lambda x, y: px[y][x][:3]  # noqa: E731

    # The GPA axis: the longest vertical run of the axis colour, from 4.00 down to the base.
    best = (0, 0, 0)
    for x in range(width // 3):
        for a, b in runs(rgb(x, y) == AXIS for y in range(height)):
            if b - a > best[2] - best[1]:
                best = (x, a, b)
    _, top, end = best
    base = end - 1  # the row of the horizontal axis
    per_hundredth = (base - top) / 400
    check(base - top > 100, f"no GPA axis found ({best})")

    def column_height(x, colour):
        ys = [y for y in range(top, base) if rgb(x, y) == colour]
        return base - min(ys) if ys else 0

    credit_bars = runs(rgb(x, base - 1) == CREDITS_BAR for x in range(width))
    check(len(credit_bars) == len(want), f"{len(credit_bars)} credits bars for {len(want)} semesters")
    left = 0
    heights = []
    for (name, gpa, credits, cumulative), (a, b) in zip(want, credit_bars):
        cols = [x for x in range(left, a) if any(rgb(x, y) == GPA_BAR for y in range(top, base))]
        got = median([column_height(x, GPA_BAR) for x in cols]) if cols else 0
        check(abs(got - gpa * per_hundredth) <= 1,
              f"{name}: the GPA bar is {got} px for {gpa / 100:.2f}, want {gpa * per_hundredth:.1f}")
        heights.append(median([column_height(x, CREDITS_BAR) for x in range(a + 1, b - 1)]))
        # The cumulative GPA's point between the two bars.
        middle = (max(cols) + 1 + a) // 2 if cols else a - 3
        ys = [y for y in range(top - 8, base + 8) if rgb(middle, y) == LINE]
        check(ys, f"{name}: no point of the cumulative line at x={middle}")
        centre = (min(ys) + max(ys)) / 2
        check(abs(centre - (base - cumulative * per_hundredth)) <= 1,
              f"{name}: the cumulative point at y={centre}, want {base - cumulative * per_hundredth}")
        # Its label under the axis, in ink.
        ink = [(x, y) for x in range(left, b) for y in range(base + 4, min(height, base + 30))
               if sum(rgb(x, y)) < 300]
        check(ink, f"{name}: no label under its bars")
        left = b
    most = max(range(len(want)), key=lambda k: want[k][2])
    for k, (name, _, credits, _) in enumerate(want):
        wanted = heights[most] * credits / want[most][2]
        check(abs(heights[k] - wanted) <= 1, f"{name}: credits bar {heights[k]} px, want {wanted:.1f}")


def case_text_stays_inside_the_picture(binary, directory):
    """Rendered with nothing cut off at its edges, on a page larger than the picture, not a
    pixel lies outside it: the long title, the wide names, the axis labels all fit."""
    write_fixture(directory)
    long_name = "a-data-file-with-a-rather-long-name-" + "x" * 60
    shutil.copy(os.path.join(directory, "GRDBK2"), os.path.join(directory, long_name))
    for args, name in ((["report", "--format", "svg"], "wide.svg"),
                       (["-f", long_name, "report", "--format", "svg"], "long.svg")):
        svg = run(binary, args, directory)
        root = ET.fromstring(svg)
        w, h = int(root.get("width")), int(root.get("height"))
        visible = svg.replace(b"<svg ", b'<svg overflow="visible" ', 1)
        path = os.path.join(directory, name)
        with open(path, "wb") as f:
            f.write(visible)
        px = render(path, path + ".png", "--page-width", str(w + 400), "--page-height",
                    str(h + 400), "--left", "200", "--top", "200")
        outside = [(x, y) for y, row in enumerate(px) for x, p in enumerate(row)
                   if p[3] != 0 and not (200 <= x < 200 + w and 200 <= y < 200 + h)]
        check(not outside, f"{name}: {len(outside)} pixels outside the picture, first {outside[:3]}")
        inside = sum(1 for row in px[200:200 + h] for p in row[200:200 + w] if sum(p[:3]) < 300)
        check(inside > 1000, f"{name}: hardly any ink in the picture")


def case_texts_are_escaped_and_nothing_is_outside_it(binary, directory):
    """A semester named <script> is text; the picture holds no script, no handler and no
    reference to anything outside itself."""
    write_fixture(directory)
    svg = run(binary, ["report", "--format", "svg"], directory)
    check(b"<script" not in svg, "a <script> element")
    root = ET.fromstring(svg)  # well-formed XML
    texts = [t.text for t in root.iter("{http://www.w3.org/2000/svg}text")]
    check("<script>" in texts, f"the semester <script> is not a text: {texts}")
    check("FALL & 23" in texts and "ÉTÉ─22" in texts, f"the semesters' texts: {texts}")
    for el in root.iter():
        tag = el.tag.split("}")[-1]
        check(tag in ("svg", "title", "rect", "text", "polyline", "circle"), f"an element <{tag}>")
        for key, value in el.attrib.items():
            name = key.split("}")[-1]
            check(name != "href" and not name.startswith("on"), f"<{tag} {name}=...>")
            check(not re.search(r"url\(|javascript:|https?:", value), f"<{tag} {name}={value!r}>")


def case_an_empty_record_says_there_is_nothing_yet(binary, directory):
    with open(os.path.join(directory, "GRDBK2"), "wb"):
        pass
    run(binary, ["report", "--format", "svg", "-o", "empty.svg"], directory)
    path = os.path.join(directory, "empty.svg")
    root = ET.parse(path).getroot()
    texts = " ".join(t.text for t in root.iter("{http://www.w3.org/2000/svg}text"))
    check("No classes yet" in texts, texts)
    px = render(path, path + ".png")
    check(sum(1 for row in px for p in row if sum(p[:3]) < 300) > 100, "the message is not drawn")


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    command_cases.run_main(CASES)
