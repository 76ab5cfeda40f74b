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
GPA_BAR = (0x5B, 0x8F, 0xD0)
CREDITS_BAR = (0x73, 0x73, 0x73)
LINE = (0x6B, 0x2A, 0x00)
AXIS = (0, 0, 0)
SVG = "{http://www.w3.org/2000/svg}"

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
    return [(s["semester"], hundredths(s["gpa_text"]), s["earned"],
             hundredths(s["cumulative_gpa_text"])) for s in doc["semesters"]]


def case_bars_match_the_figures(binary, directory):
    """Each GPA bar as tall as its GPA on the axis, within one pixel; the earned credits'
    bars in proportion in their band; the cumulative line's points on their GPAs; each
    semester labelled. Where each semester is drawn comes from its label in the SVG; how
    tall each thing is, from the rendered pixels."""
    write_fixture(directory)
    want = figures(binary, directory)
    run(binary, ["report", "--format", "svg", "-o", "chart.svg"], directory)
    root = ET.parse(os.path.join(directory, "chart.svg")).getroot()
    px = render(os.path.join(directory, "chart.svg"), os.path.join(directory, "chart.png"))
    height, width = len(px), len(px[0])
    rgb = lambda x, y: px[y][x][:3]  # noqa: E731

    # The GPA axis: the longest vertical run of the axis colour, from 4.00 down to the base.
    best = (0, 0, 0)
    for x in range(width // 3):
        for a, b in runs(rgb(x, y) == AXIS for y in range(height)):
            if b - a > best[2] - best[1]:
                best = (x, a, b)
    axis_x, top, end = best
    base = end - 1  # the row of the horizontal axis
    per_hundredth = (base - top) / 400
    check(base - top > 100, f"no GPA axis found ({best})")
    # The credits band's base: the lowest long horizontal run of the axis colour.
    band = max(y for y in range(base + 1, height)
               if sum(1 for x in range(width) if rgb(x, y) == AXIS) > width // 2)

    def column_height(x, colour, lowest, highest):
        ys = [y for y in range(highest, lowest) if rgb(x, y) == colour]
        return lowest - min(ys) if ys else 0

    labels = {t.text: float(t.get("x")) for t in root.iter(SVG + "text")}
    bars = [(float(r.get("x")), float(r.get("width"))) for r in root.iter(SVG + "rect")
            if r.get("fill") == "#5b8fd0" and float(r.get("y")) + float(r.get("height")) > top]
    check(len(bars) == len(want), f"{len(bars)} GPA bars for {len(want)} semesters")
    most = max(w[2] for w in want)
    for (name, gpa, earned, cumulative), (left, bar) in zip(want, bars):
        check(name in labels, f"{name}: no label")
        centre = labels[name]
        check(abs(left + bar / 2 - centre) < 0.01, f"{name}: its bar is not under its label")
        cols = range(int(left) + 2, int(left + bar) - 1)
        got = median([column_height(x, GPA_BAR, base, top - 2) for x in cols])
        check(abs(got - gpa * per_hundredth) <= 1,
              f"{name}: the GPA bar is {got} px for {gpa / 100:.2f}, want {gpa * per_hundredth:.1f}")
        credits = median([column_height(x, CREDITS_BAR, band, base + 1) for x in cols])
        check(abs(credits - 44 * earned / most) <= 1,
              f"{name}: credits bar {credits} px for {earned}, want {44 * earned / most:.1f}")
        ys = [y for y in range(top - 8, base + 8) if rgb(round(centre), y) == LINE]
        check(ys, f"{name}: no point of the cumulative line at x={centre}")
        middle = (min(ys) + max(ys)) / 2
        check(abs(middle - (base - cumulative * per_hundredth)) <= 1,
              f"{name}: the cumulative point at y={middle}, want {base - cumulative * per_hundredth}")


def case_text_stays_inside_the_picture(binary, directory):
    """Rendered with nothing cut off at its edges, on a page larger than the picture, not a
    pixel lies outside it: the long title (a student's name of 120 characters, wrapped),
    the wide names, the axis labels all fit."""
    write_fixture(directory)
    with open(os.path.join(directory, "config.toml"), "w") as f:
        f.write('[student]\nname = "%s"\n' % ("Wolfgang " * 13 + "Amadeus")[:120])
    for args, name in ((["report", "--format", "svg"], "wide.svg"),
                       (["report", "--format", "svg", "--config", "config.toml"], "long.svg")):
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
        check(tag in ("svg", "title", "desc", "rect", "text", "polyline", "circle"),
              f"an element <{tag}>")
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


EM = 0.6021  # the advance of the picture's monospace font, in ems


def text_boxes(root):
    """(text, x0, y0, x1, y1) of every text, from its anchor, size and turn: as wide as its
    characters (or its textLength), from 0.8 of its size above the baseline to 0.25 below."""
    boxes = []
    for t in root.iter(SVG + "text"):
        size = float(t.get("font-size"))
        x, y = float(t.get("x")), float(t.get("y"))
        w = float(t.get("textLength") or len(t.text or "") * EM * size)
        start = {"start": x, "middle": x - w / 2, "end": x - w}[t.get("text-anchor", "start")]
        if t.get("transform"):
            check(t.get("transform") == f"rotate(-90 {t.get('x')} {t.get('y')})"
                  and t.get("text-anchor") == "end", f"an unexpected turn {t.get('transform')}")
            boxes.append((t.text, x - 0.8 * size, y, x + 0.25 * size, y + w))
        else:
            boxes.append((t.text, start, y - 0.8 * size, start + w, y + 0.25 * size))
    return boxes


def crosses(box, a, b):
    """Whether the segment from a to b enters the box (Liang-Barsky)."""
    _, x0, y0, x1, y1 = box
    t0, t1 = 0.0, 1.0
    dx, dy = b[0] - a[0], b[1] - a[1]
    for p, q in ((-dx, a[0] - x0), (dx, x1 - a[0]), (-dy, a[1] - y0), (dy, y1 - a[1])):
        if p == 0:
            if q < 0:
                return False
        else:
            r = q / p
            if p < 0:
                t0 = max(t0, r)
            else:
                t1 = min(t1, r)
            if t0 > t1:
                return False
    return True


def check_geometry(svg, what):
    root = ET.fromstring(svg)
    width = int(root.get("width"))
    check(width <= 1200, f"{what}: {width} px wide")
    boxes = text_boxes(root)
    for i, a in enumerate(boxes):
        check(a[1] >= 0 and a[3] <= width, f"{what}: {a[0]!r} outside the picture")
        for b in boxes[i + 1:]:
            overlap = min(a[3], b[3]) - max(a[1], b[1]), min(a[4], b[4]) - max(a[2], b[2])
            check(overlap[0] <= 0.5 or overlap[1] <= 0.5, f"{what}: {a[0]!r} overlaps {b[0]!r}")
    shapes = [("rect", float(r.get("x")), float(r.get("y")),
               float(r.get("x")) + float(r.get("width")), float(r.get("y")) + float(r.get("height")))
              for r in root.iter(SVG + "rect") if r.get("fill") not in ("#ffffff", "#dddddd")]
    shapes += [("point", float(c.get("cx")) - 4, float(c.get("cy")) - 4, float(c.get("cx")) + 4,
                float(c.get("cy")) + 4) for c in root.iter(SVG + "circle")]
    for box in boxes:
        for shape in shapes:
            overlap = min(box[3], shape[3]) - max(box[1], shape[1]), \
                min(box[4], shape[4]) - max(box[2], shape[2])
            check(overlap[0] <= 0.5 or overlap[1] <= 0.5, f"{what}: {box[0]!r} meets a {shape}")
    lines = list(root.iter(SVG + "polyline"))
    check(len(lines) == 1, f"{what}: {len(lines)} cumulative lines")
    points = [tuple(map(float, p.split(","))) for p in lines[0].get("points").split()]
    for a, b in zip(points, points[1:]):
        for box in boxes:
            check(not crosses(box, a, b), f"{what}: the cumulative line crosses {box[0]!r}")
    return root


def many_semesters(directory, count, per=1):
    with open(os.path.join(directory, "GRDBK2"), "wb") as f:
        for i in range(count * per):
            k = i // per
            name = (b"FALL " if k % 2 else b"SPRING ") + str(1900 + k // 2).encode() \
                if count <= 200 else b"T" + str(k).encode()
            f.write(command_cases.record(name, b"CS", 100 + i % 800, b"T", b"%d" % (1 + i % 4),
                                         [b"A", b"B", b"C+", b"F", b"P"][i % 5], b"C",
                                         i + 1 == count * per))


def case_no_label_meets_another_a_bar_or_the_line(binary, directory):
    """From the SVG's own geometry: no text box overlaps another, a bar or a point, and no
    segment of the cumulative line enters one; as the semesters grow from 6 to 10,000 the
    picture stays at most 1200 px wide (labels turned, then thinned), and still renders."""
    write_fixture(directory)
    for args in ([], ["--scale", "plus", "--repeats", "latest"], ["--scale", "thirds"]):
        check_geometry(run(binary, ["report", "--format", "svg", *args], directory), str(args))
    for count in (18, 60, 10000):
        many_semesters(directory, count)
        svg = run(binary, ["report", "--format", "svg", "-o", "many.svg"], directory)
        with open(os.path.join(directory, "many.svg"), "rb") as f:
            root = check_geometry(f.read(), f"{count} semesters")
        turned = [t for t in root.iter(SVG + "text") if t.get("transform")]
        check(turned, f"{count} semesters: no turned labels")
        if count == 10000:
            render(os.path.join(directory, "many.svg"), os.path.join(directory, "many.png"))


def case_a_filter_that_picks_nothing_says_so(binary, directory):
    """As in every form: a line on standard error and status 1; the picture draws that
    fact, not "no classes yet"."""
    write_fixture(directory)
    env = dict(os.environ)
    env.pop("GRADES_FILE", None)
    p = subprocess.run([binary, "report", "--format", "svg", "--section", "css"],
                       cwd=directory, env=env, capture_output=True, timeout=60)
    check(p.returncode == 1, p)
    check(b"No class matches --section CSS" in p.stdout, p.stdout[:400])
    check(b"No classes yet" not in p.stdout, p.stdout[:400])
    check(b"the filters pick no class (sections CSS)" in p.stderr, p.stderr)


def case_every_byte_of_a_name_is_well_formed_text(binary, directory):
    """Semesters of every code page 437 byte and of markup, a student's name with markup and
    a control character, a data file whose name is Latin-1: xmllint finds the picture
    well-formed, and every semester is its glyphs as text."""
    xmllint = shutil.which("xmllint")
    check(xmllint is not None, "xmllint is missing (apt-get install libxml2-utils)")
    names = [bytes(range(i, min(i + 11, 256))) for i in range(0, 256, 11)]
    names += [b"<b>&amp;", b"]]>", b'"q"\'a\'', b"\x1b[31m"]
    with open(os.path.join(directory, "caf\xe9"), "wb") as f:
        for i, name in enumerate(names):
            f.write(command_cases.record(name, b"CS", 100 + i, b"T", b"3", b"B", b"C",
                                         i + 1 == len(names)))
    with open(os.path.join(directory, "config.toml"), "w") as f:
        f.write('[student]\nname = "Ada \\u0007<b>&\\"]]>"\n')
    env = dict(os.environ, GRADES_CONFIG=os.path.join(directory, "config.toml"))
    env.pop("GRADES_FILE", None)
    p = subprocess.run([binary, "-f", os.fsencode("caf\xe9"), "report", "--format", "svg",
                        "-o", "chart.svg"], cwd=directory, env=env, capture_output=True,
                       timeout=60)
    check(p.returncode == 0, f"exit {p.returncode}: {p.stderr!r}")
    path = os.path.join(directory, "chart.svg")
    lint = subprocess.run([xmllint, "--noout", path], capture_output=True, timeout=60)
    check(lint.returncode == 0, f"xmllint: {lint.stderr!r}")
    root = ET.parse(path).getroot()
    texts = [t.text for t in root.iter(SVG + "text")]
    for name in names:
        check(command_cases.glyphs(name) in texts, f"{name!r} is not shown as its glyphs")
    title = root.find(SVG + "title").text
    check(title == "Ada \ufffd<b>&\"]]>: GPA per semester", f"the title {title!r}")


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    command_cases.run_main(CASES)
