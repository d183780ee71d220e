#!/usr/bin/env python3
"""Builds the calibration corpus of the image print in OUT (nothing of it is committed).

Distinct pictures come from Debian's wallpaper packages (one picture per wallpaper, colour
variants of one design kept once), plus a grid of tiles cut from each with enough detail to be
a picture of its own. Every picture gets copies that must match it: resized, recompressed,
converted between formats, lightly cropped, brightened, darkened, contrast and gamma changed,
and stored rotated with an EXIF orientation that turns it upright again.

Pages of text come next to the photos: the licence texts every Debian system holds, cut into
pages and rendered alike in three layouts (a printed page, a window screenshot, a dark editor),
so that distinct pages share margins, fonts and line spacing and differ only in their words.
Each page gets copies that must match it: re-encoded as JPEG or WebP at other qualities and
scaled down or up. Their groups are named "page…"; every page is a distinct picture.

Writes OUT/manifest.tsv: one line per file, "group<TAB>role<TAB>transform<TAB>path", where the
role is "original", "copy" (must match the original of its group) or "tile" (a distinct
picture of its own group). Needs imagemagick, webp, libheif-examples (heif-enc) and the DejaVu
fonts.

The hard cases come apart from them, each kind under its own group prefix: "type…", pages of
evenly set text in one layout and one monospaced font at several sizes (12–20 pt at 150 dpi on
A4), every line justified to the full width, so that distinct pages differ in nothing but their
words; and "form…", invoices of one template that differ only in a few fields (customer,
number, date, amounts; some only in their number and date). Their copies are re-encoded (JPEG
50–90), scaled (50–100 %) and cropped by a few pixels.

With --held-out the corpus is instead one the calibration never sees: "held…" pages of another
text source, font and layout, the 24 pages of licence text at 17 pt with 45 lines a page of
which eight have copies, and "bill…" invoices of another template, ten of them, four with copies.

usage: make-similar-corpus.py OUT [--jobs N] [--tiles N] [--pages N] [--typeset N] [--forms N]
       make-similar-corpus.py OUT --held-out [--jobs N]
       make-similar-corpus.py --photos OUT --count N [--size WxH] [--jobs N]

The second form makes a benchmark folder instead: N distinct photos of the given size (crops of
the wallpapers), and after every ninth a copy of it at half size that must be found.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys

SOURCES = ["/usr/share/wallpapers", "/usr/share/backgrounds"]
EXTENSIONS = (".jpg", ".jpeg", ".png", ".webp")

# Copies that must stay below the threshold: (name, imagemagick arguments, output extension).
COPIES = [
    ("resize50", ["-resize", "50%", "-quality", "92"], "jpg"),
    ("resize25", ["-resize", "25%", "-quality", "92"], "jpg"),
    ("jpeg90", ["-quality", "90"], "jpg"),
    ("jpeg70", ["-quality", "70"], "jpg"),
    ("jpeg50", ["-quality", "50"], "jpg"),
    ("png", [], "png"),
    ("crop3-edge", ["-gravity", "East", "-crop", "97%x100%+0+0", "+repage", "-quality", "92"], "jpg"),
    ("crop3-corner", ["-gravity", "SouthEast", "-crop", "97%x97%+0+0", "+repage", "-quality", "92"], "jpg"),
    ("crop3-centre", ["-gravity", "Center", "-crop", "97%x97%+0+0", "+repage", "-quality", "92"], "jpg"),
    ("brighter10", ["-brightness-contrast", "10x0", "-quality", "92"], "jpg"),
    ("darker10", ["-brightness-contrast", "-10x0", "-quality", "92"], "jpg"),
    ("contrast+10", ["-brightness-contrast", "0x10", "-quality", "92"], "jpg"),
    ("contrast-10", ["-brightness-contrast", "0x-10", "-quality", "92"], "jpg"),
    ("gamma0.9", ["-gamma", "0.9", "-quality", "92"], "jpg"),
    ("gamma1.1", ["-gamma", "1.1", "-quality", "92"], "jpg"),
    # Stored turned, with the orientation tag that turns it back (the tag is added below).
    ("exif6", ["-rotate", "270", "-quality", "92"], "jpg"),
    ("exif8", ["-rotate", "90", "-quality", "92"], "jpg"),
    ("exif3", ["-rotate", "180", "-quality", "92"], "jpg"),
    ("webp", ["-quality", "80"], "webp"),
    ("tiff", ["-compress", "lzw"], "tiff"),
    ("resize50-jpeg70", ["-resize", "50%", "-quality", "70"], "jpg"),
    ("gif", [], "gif"),
]


# Copies of a page of text that must stay below the threshold.
PAGE_COPIES = [
    ("jpeg92", ["-quality", "92"], "jpg"),
    ("jpeg60", ["-quality", "60"], "jpg"),
    ("resize50", ["-resize", "50%", "-quality", "85"], "jpg"),
    ("resize75-png", ["-resize", "75%"], "png"),
    ("resize50-jpeg60", ["-resize", "50%", "-quality", "60"], "jpg"),
    ("resize150", ["-resize", "150%", "-quality", "90"], "jpg"),
    ("webp", ["-quality", "80"], "webp"),
]

# Page layouts: size, background, ink, font, point size, text origin, characters per line,
# lines per page, and drawing that every page of the layout shares (a window's frame).
LICENCES = "/usr/share/common-licenses"
LAYOUTS = {
    "doc": dict(size="1240x1754", background="white", ink="black", font="DejaVu-Serif", points=22,
                origin=(100, 130), width=78, lines=52, frame=[]),
    "win": dict(size="1440x900", background="white", ink="#202020", font="DejaVu-Sans", points=16,
                origin=(270, 80), width=120, lines=38,
                frame=["-fill", "#d8d8d8", "-draw", "rectangle 0,0 1440,40", "-fill", "#f0f0f0",
                       "-draw", "rectangle 0,41 240,900", "-fill", "#606060", "-pointsize", "15",
                       "-annotate", "+24+90", "Documents", "-annotate", "+24+120", "Licences",
                       "-annotate", "+24+150", "Settings"]),
    "dark": dict(size="1280x800", background="#1e1e1e", ink="#d4d4d4", font="DejaVu-Sans-Mono", points=15,
                 origin=(40, 50), width=110, lines=40, frame=[]),
}


def licence_texts():
    """The text of every licence file, once each (some names link to others)."""
    seen = set()
    for name in sorted(os.listdir(LICENCES)):
        path = os.path.realpath(os.path.join(LICENCES, name))
        if path in seen or not os.path.isfile(path):
            continue
        seen.add(path)
        yield open(path, encoding="utf-8", errors="replace").read()


def licence_pages(width, lines):
    """Pages of the licence texts wrapped to `width`, each a list of lines, licence by licence."""
    import textwrap
    pages = []
    for text in licence_texts():
        wrapped = []
        for line in text.splitlines():
            wrapped.extend(textwrap.wrap(line, width, expand_tabs=True) or [""])
        for start in range(0, len(wrapped), lines):
            page = wrapped[start:start + lines]
            # A last page of a few lines is mostly empty paper: any two would look alike.
            if sum(1 for l in page if l.strip()) >= lines // 2:
                pages.append(page)
    return pages


def build_page(layout, index, lines, out):
    """One page of text as a PNG original and its copies; returns manifest lines."""
    spec = LAYOUTS[layout]
    group = f"page{layout}{index:03d}"
    folder = os.path.join(out, group)
    os.makedirs(folder, exist_ok=True)
    original = os.path.join(folder, "original.png")
    # ImageMagick expands % and backslash escapes in annotations.
    text = "\n".join(lines).replace("\\", "\\\\").replace("%", "%%")
    x, y = spec["origin"]
    run(["convert", "-size", spec["size"], "xc:" + spec["background"]] + spec["frame"]
        + ["-font", spec["font"], "-pointsize", str(spec["points"]), "-fill", spec["ink"],
           "-annotate", f"+{x}+{y}", text, "-type", "TrueColor", original])
    result = [(group, "original", "png", original)]
    for name, args, ext in PAGE_COPIES:
        path = os.path.join(folder, f"copy-{name}.{ext}")
        run(["convert", original] + args + [path])
        result.append((group, "copy", "page-" + name, path))
    return result


def build_pages(out, per_layout, pool):
    """Up to `per_layout` pages in each layout, taken evenly from all the licence texts."""
    futures = []
    for layout, spec in LAYOUTS.items():
        pages = licence_pages(spec["width"], spec["lines"])
        step = max(1, len(pages) // per_layout) if per_layout > 0 else len(pages) + 1
        for index, page in enumerate(pages[::step][:per_layout]):
            futures.append(pool.submit(build_page, layout, index, page, out))
    return futures


# Copies of the hard cases: re-encoded, scaled and cropped by a few pixels, alone and together.
HARD_COPIES = [
    ("jpeg90", ["-quality", "90"], "jpg"),
    ("jpeg70", ["-quality", "70"], "jpg"),
    ("jpeg50", ["-quality", "50"], "jpg"),
    ("resize50", ["-resize", "50%", "-quality", "85"], "jpg"),
    ("resize75", ["-resize", "75%", "-quality", "85"], "jpg"),
    ("resize60-jpeg60", ["-resize", "60%", "-quality", "60"], "jpg"),
    ("resize90-png", ["-resize", "90%"], "png"),
    ("crop2-left", ["-chop", "2x0", "-quality", "92"], "jpg"),
    ("crop4-corner", ["-gravity", "SouthEast", "-chop", "4x4", "-quality", "92"], "jpg"),
    ("crop3-resize70-jpeg70", ["-chop", "3x3", "-resize", "70%", "-quality", "70"], "jpg"),
]
# The two copies the held-out sets give: re-encoded and scaled.
HELD_COPIES = [
    ("jpeg60", ["-quality", "60"], "jpg"),
    ("resize60", ["-resize", "60%", "-quality", "85"], "jpg"),
]

A4 = (1240, 1754)  # at 150 dpi


def annotate_escaped(text):
    """ImageMagick expands % and backslash escapes in annotations."""
    return text.replace("\\", "\\\\").replace("%", "%%")


def copies_of(group, folder, original, copies):
    result = [(group, "original", "png", original)]
    for name, args, ext in copies:
        path = os.path.join(folder, f"copy-{name}.{ext}")
        run(["convert", original] + args + [path])
        result.append((group, "copy", name, path))
    return result


def licence_words():
    """Every word of the licence texts, in order, as one stream."""
    return [word for text in licence_texts() for word in text.split()]


def docstring_words():
    """Another text source: the documentation of Python's own modules."""
    import ast
    import glob
    words = []
    for path in sorted(glob.glob(os.path.join(os.path.dirname(os.__file__), "*.py"))):
        try:
            doc = ast.get_docstring(ast.parse(open(path, encoding="utf-8").read()))
        except (SyntaxError, UnicodeDecodeError, ValueError):
            continue
        if doc:
            words.extend(doc.split())
    return words


def justified_lines(words, width, count, start):
    """`count` lines of exactly `width` characters from `words[start:]`, the spaces spread evenly
    between words; returns the lines and where the next page starts."""
    lines, i = [], start
    while len(lines) < count and i < len(words):
        line = []
        while i < len(words) and sum(map(len, line)) + len(line) + len(words[i]) <= width:
            line.append(words[i][:width])
            i += 1
        if not line:
            line, i = [words[i][:width]], i + 1
        gaps = len(line) - 1
        spare = width - sum(map(len, line))
        if gaps == 0:
            lines.append(line[0])
            continue
        text = ""
        for g, word in enumerate(line[:-1]):
            text += word + " " * (spare // gaps + (1 if g < spare % gaps else 0))
        lines.append(text + line[-1])
    return lines, i


def ragged_lines(words, width, count, start):
    lines, i = [], start
    while len(lines) < count and i < len(words):
        line = words[i][:width]
        i += 1
        while i < len(words) and len(line) + 1 + len(words[i]) <= width:
            line += " " + words[i]
            i += 1
        lines.append(line)
    return lines, i


def render_text_page(path, size, font, points, origin, lines, spacing=0):
    x, y = origin
    run(["convert", "-size", f"{size[0]}x{size[1]}", "xc:white", "-density", "150", "-font", font,
         "-pointsize", str(points), "-interline-spacing", str(spacing), "-fill", "black",
         "-annotate", f"+{x}+{y}", annotate_escaped("\n".join(lines)), "-type", "TrueColor", path])


def build_typeset_page(group, lines, points, out, copies, font="DejaVu-Sans-Mono", size=A4, origin=(100, 150),
                       spacing=0):
    folder = os.path.join(out, group)
    os.makedirs(folder, exist_ok=True)
    original = os.path.join(folder, "original.png")
    render_text_page(original, size, font, points, origin, lines, spacing)
    return copies_of(group, folder, original, copies)


def build_typeset(out, per_size, pool):
    """Pages of one layout and monospaced font, 12–20 pt, every line justified to the full width."""
    words = licence_words()
    futures, start = [], 0
    for points in (12, 14, 16, 18, 20):
        em = points * 150 / 72
        width = int(1040 / (0.602 * em))
        count = int(1480 / (1.17 * em))
        for n in range(per_size):
            lines, start = justified_lines(words, width, count, start)
            if len(lines) < count:
                start = 0
                lines, start = justified_lines(words, width, count, start)
            futures.append(pool.submit(build_typeset_page, f"type{points}p{n:03d}", lines, points, out, HARD_COPIES))
    return futures


CUSTOMERS = [("Anna Berger", "Gartenweg 4", "80331 Munich"), ("Jonas Keller", "Am Markt 17", "50667 Cologne"),
             ("Lea Hoffmann", "Bahnhofstr. 9", "70173 Stuttgart"), ("Paul Richter", "Seestrasse 22", "24103 Kiel"),
             ("Mia Schreiber", "Ulmenallee 5", "04109 Leipzig"), ("Ben Wagner", "Hauptstr. 101", "28195 Bremen"),
             ("Emma Vogel", "Lindenhof 3", "90402 Nuremberg"), ("Noah Krause", "Kirchplatz 8", "01067 Dresden"),
             ("Lina Frank", "Mühlweg 12", "65183 Wiesbaden"), ("Elias Roth", "Parkring 30", "30159 Hanover")]
ITEMS = ["Cordless drill 18 V", "Drill bit set, 19 pieces", "Wood screws 4 x 40, 500", "Spirit level 60 cm",
         "Work gloves, size 10", "Extension cord 10 m"]


def money(cents):
    return f"{cents // 100:,}.{cents % 100:02d}"


def invoice_fields(index, rng, base):
    """The fields of one invoice: all random, or the base's items with another customer, or the
    previous invoice again under another number and date."""
    customer = CUSTOMERS[rng.randrange(len(CUSTOMERS))]
    number = f"2024-{rng.randrange(10000, 99999)}"
    date = f"2024-{rng.randrange(1, 13):02d}-{rng.randrange(1, 29):02d}"
    items = [(rng.randrange(1, 20), rng.randrange(199, 25000)) for _ in ITEMS]
    mode = index % 3
    if mode == 1 and base:
        items = base["items"]
    if mode == 2 and base:
        customer, items = base["customer"], base["items"]
    return dict(customer=customer, number=number, date=date, items=items, client=f"K-{rng.randrange(1000, 9999)}")


def draw_invoice(path, fields, template):
    t = template
    args = ["convert", "-size", f"{A4[0]}x{A4[1]}", "xc:white", "-density", "150", "-font", t["font"], "-fill", "black"]
    def text(x, y, s, points, font=None):
        return (["-font", font] if font else []) + ["-pointsize", str(points), "-annotate", f"+{x}+{y}",
                                                    annotate_escaped(s)] + (["-font", t["font"]] if font else [])
    args += ["-fill", t["accent"], "-draw", t["logo"], "-fill", "black"]
    args += text(*t["company"], "Morvane Tools Ltd", 18, t["bold"])
    args += text(t["company"][0], t["company"][1] + 40, "12 Linden Road, Hamburg · Phone 040 123456", 8)
    x, y = t["window"]
    args += ["-fill", "none", "-stroke", "#444444", "-draw", f"rectangle {x - 20},{y - 50} {x + 500},{y + 110}",
             "-stroke", "none", "-fill", "black"]
    for i, line in enumerate(fields["customer"]):
        args += text(x, y + 40 * i, line, 11)
    x, y = t["info"]
    for i, (label, value) in enumerate((("Invoice no.", fields["number"]), ("Date", fields["date"]),
                                        ("Customer no.", fields["client"]))):
        args += text(x, y + 36 * i, label + ":", 10) + text(x + 230, y + 36 * i, value, 10)
    args += text(*t["title"], "INVOICE", 22, t["bold"])
    x0, y0 = t["table"]
    columns = [x0, x0 + 70, x0 + 560, x0 + 680, x0 + 880]
    args += ["-fill", "#dddddd", "-draw", f"rectangle {x0 - 10},{y0 - 32} {A4[0] - 90},{y0 + 12}", "-fill", "black"]
    for c, label in zip(columns, ("Pos", "Item", "Qty", "Unit price", "Amount")):
        args += text(c, y0, label, 10, t["bold"])
    net = 0
    for i, (name, (qty, price)) in enumerate(zip(ITEMS, fields["items"])):
        y = y0 + 56 + 44 * i
        net += qty * price
        for c, value in zip(columns, (str(i + 1), name, str(qty), money(price), money(qty * price))):
            args += text(c, y, value, 10)
    y = y0 + 56 + 44 * len(ITEMS) + 20
    args += ["-stroke", "#444444", "-draw", f"line {x0 - 10},{y - 30} {A4[0] - 90},{y - 30}", "-stroke", "none"]
    for i, (label, value) in enumerate((("Net", net), ("VAT 19 %", net * 19 // 100), ("Total", net + net * 19 // 100))):
        args += text(columns[3] - 60, y + 40 * i, label, 10, t["bold"] if i == 2 else None)
        args += text(columns[4], y + 40 * i, money(value), 10, t["bold"] if i == 2 else None)
    args += text(100, 1640, "Payable within 14 days without deduction. Bank: Hanseatic Savings, "
                 "IBAN DE12 2005 0550 1234 5678 90", 8)
    args += ["-type", "TrueColor", path]
    run(args)


TEMPLATES = {
    "form": dict(font="DejaVu-Sans", bold="DejaVu-Sans-Bold", accent="#3060a0",
                 logo="rectangle 980,90 1140,190", company=(100, 140), window=(120, 360), info=(700, 330),
                 title=(100, 620), table=(110, 720)),
    "bill": dict(font="Nimbus-Sans-Regular", bold="Nimbus-Sans-Bold", accent="#a04030",
                 logo="circle 170,150 170,90", company=(300, 130), window=(700, 380), info=(110, 360),
                 title=(880, 620), table=(110, 760)),
}


def build_form(group, fields, template, out, copies):
    folder = os.path.join(out, group)
    os.makedirs(folder, exist_ok=True)
    original = os.path.join(folder, "original.png")
    draw_invoice(original, fields, TEMPLATES[template])
    return copies_of(group, folder, original, copies)


def build_forms(out, count, template, pool, copies_for=lambda n: HARD_COPIES, seed=1):
    import random
    rng = random.Random(seed)
    futures, base = [], None
    for n in range(count):
        fields = invoice_fields(n, rng, base)
        base = fields if n % 3 != 1 else base
        futures.append(pool.submit(build_form, f"{template}{n:03d}", fields, template, out, copies_for(n)))
    return futures


def build_held_out(out, pool):
    """Sets the calibration never sees."""
    futures = []
    # The pages the issue tried: licence text at 17 pt, 45 lines a page, eight with copies.
    words, start = licence_words(), 5000
    for n in range(24):
        lines, start = ragged_lines(words, 56, 45, start)
        futures.append(pool.submit(build_typeset_page, f"heldlic{n:03d}", lines, 17, out,
                                   HELD_COPIES if n < 8 else [], "DejaVu-Sans", A4, (100, 110), -7))
    # Another source, font and layout: US letter, a proportional serif at 13 pt, ragged.
    words, start = docstring_words(), 0
    for n in range(24):
        lines, start = ragged_lines(words, 84, 44, start)
        futures.append(pool.submit(build_typeset_page, f"heldpy{n:03d}", lines, 13, out,
                                   HARD_COPIES if n < 8 else [], "Nimbus-Roman-Regular", (1275, 1650), (150, 170)))
    # Ten invoices of another template, four with a re-encoded and a scaled copy.
    futures += build_forms(out, 10, "bill", pool, lambda n: HELD_COPIES if n < 4 else [], seed=7)
    return futures


# The same picture shipped by two packages under two names.
SAME_AS_ANOTHER = {"lomiri-default-background"}


def add_orientation(path, orientation):
    """Inserts an Exif segment holding only the orientation tag after the JPEG's start marker."""
    ifd = (b"II*\x00" + (8).to_bytes(4, "little") + (1).to_bytes(2, "little")
           + (0x0112).to_bytes(2, "little") + (3).to_bytes(2, "little") + (1).to_bytes(4, "little")
           + orientation.to_bytes(2, "little") + b"\x00\x00" + (0).to_bytes(4, "little"))
    body = b"Exif\x00\x00" + ifd
    segment = b"\xff\xe1" + (len(body) + 2).to_bytes(2, "big") + body
    data = open(path, "rb").read()
    assert data[:2] == b"\xff\xd8"
    open(path, "wb").write(data[:2] + segment + data[2:])


def run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def design_key(path):
    """Pictures that are one design in several sizes or colours share a key."""
    parts = path.split("/")
    if "contents" in parts:  # a wallpaper package folder: one picture per folder
        return parts[parts.index("contents") - 1].lower()
    stem = os.path.splitext(parts[-1])[0].lower()
    stem = re.sub(r"_\d+x\d+$", "", stem)                     # Elephants_3840x2160
    stem = re.sub(r"-(d|l|dark|light)$", "", stem)            # adwaita-d, MATE-Stripes-Light
    stem = re.sub(r"^ubuntu-mate-(cold|dark|radioactive|warm)", "ubuntu-mate", stem)
    return stem


def find_originals():
    best = {}
    for root in SOURCES:
        for folder, _, files in os.walk(root):
            for name in files:
                if not name.lower().endswith(EXTENSIONS) or name.startswith("screenshot"):
                    continue
                path = os.path.join(folder, name)
                key = design_key(path)
                if key in SAME_AS_ANOTHER:
                    continue
                size = os.path.getsize(path)
                if key not in best or size > best[key][1]:
                    best[key] = (path, size)
    return sorted(p for p, _ in best.values())


def std_dev(path):
    out = subprocess.run(["convert", path, "-colorspace", "Gray", "-format", "%[fx:standard_deviation]", "info:"],
                         check=True, capture_output=True, text=True).stdout
    return float(out.strip() or 0)


def build_group(index, source, out, tiles):
    """Master, original, copies and tiles of one picture; returns manifest lines."""
    group = f"g{index:04d}"
    folder = os.path.join(out, group)
    os.makedirs(folder, exist_ok=True)
    master = os.path.join(folder, "master.png")
    # A master of at most 2048 px, flattened: the picture as a camera would have saved it.
    run(["convert", source + "[0]", "-background", "gray50", "-flatten", "-resize", "2048x2048>",
         "-strip", master])
    lines = []
    original = os.path.join(folder, "original.jpg")
    run(["convert", master, "-quality", "95", original])
    lines.append((group, "original", "jpeg95", original))
    for name, args, ext in COPIES:
        path = os.path.join(folder, f"copy-{name}.{ext}")
        run(["convert", master] + args + [path])
        if name.startswith("exif"):
            add_orientation(path, int(name[4:]))
        lines.append((group, "copy", name, path))
    heic = os.path.join(folder, "copy-heic.heic")
    try:
        run(["heif-enc", "-q", "60", "-o", heic, original])
        lines.append((group, "copy", "heic", heic))
    except (subprocess.CalledProcessError, FileNotFoundError):
        pass
    if tiles > 1:
        width, height = map(int, subprocess.run(["identify", "-format", "%w %h", master], check=True,
                                                capture_output=True, text=True).stdout.split())
        tw, th = width // tiles, height // tiles
        for row in range(tiles):
            for col in range(tiles):
                path = os.path.join(folder, f"tile-{row}-{col}.jpg")
                run(["convert", master, "-crop", f"{tw}x{th}+{col * tw}+{row * th}", "+repage", "-quality", "92", path])
                # Nearly flat tiles are not pictures of their own: any print would call them alike.
                if std_dev(path) < 0.06:
                    os.remove(path)
                    continue
                lines.append((f"{group}-t{row}{col}", "tile", "tile", path))
    os.remove(master)
    return lines


def make_photo(index, sources, out, size):
    """One distinct photo: a crop of a wallpaper chosen by the index, at the given size."""
    source = sources[index % len(sources)]
    turn = index // len(sources)
    # Crops of one wallpaper start at different corners and take different shares of it.
    share = 40 + (turn * 7) % 50
    gravity = ["NorthWest", "NorthEast", "SouthWest", "SouthEast", "Center"][turn % 5]
    path = os.path.join(out, f"photo-{index:05d}.jpg")
    run(["convert", source + "[0]", "-background", "gray50", "-flatten", "-gravity", gravity, "-crop",
         f"{share}%x{share}%+0+0", "+repage", "-resize", f"{size}!", "-quality", "90", path])
    paths = [path]
    if index % 9 == 8:
        copy = os.path.join(out, f"photo-{index:05d}-half.jpg")
        run(["convert", path, "-resize", "50%", "-quality", "85", copy])
        paths.append(copy)
    return paths


def make_photos(out, count, size, jobs):
    sources = find_originals()
    os.makedirs(out, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        done = sum(len(f.result()) for f in [pool.submit(make_photo, i, sources, out, size) for i in range(count)])
    print(f"{done} files in {out}", file=sys.stderr)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--tiles", type=int, default=3)
    parser.add_argument("--pages", type=int, default=40, help="pages of text per layout")
    parser.add_argument("--typeset", type=int, default=10, help="justified pages per point size")
    parser.add_argument("--forms", type=int, default=30, help="invoices of one template")
    parser.add_argument("--held-out", action="store_true")
    parser.add_argument("--photos", action="store_true")
    parser.add_argument("--count", type=int, default=200)
    parser.add_argument("--size", default="4000x3000")
    args = parser.parse_args()
    if args.photos:
        make_photos(args.out, args.count, args.size, args.jobs)
        return
    if args.held_out:
        os.makedirs(args.out, exist_ok=True)
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            lines = [line for f in build_held_out(args.out, pool) for line in f.result()]
        write_manifest(args.out, lines)
        return
    originals = find_originals()
    if not originals:
        sys.exit("no wallpapers found: install plasma-workspace-wallpapers gnome-backgrounds ukui-wallpapers "
                 "mate-backgrounds lomiri-wallpapers-16.04")
    os.makedirs(args.out, exist_ok=True)
    lines = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(build_group, i, src, args.out, args.tiles) for i, src in enumerate(originals)]
        futures += build_pages(args.out, args.pages, pool)
        futures += build_typeset(args.out, args.typeset, pool)
        futures += build_forms(args.out, args.forms, "form", pool)
        for f in futures:
            lines.extend(f.result())
    write_manifest(args.out, lines)


def write_manifest(out, lines):
    with open(os.path.join(out, "manifest.tsv"), "w") as manifest:
        for line in lines:
            manifest.write("\t".join(line) + "\n")
    kinds = {}
    for group, role, _, _ in lines:
        if role == "original":
            kind = re.match(r"[a-z]*", group).group(0)
            kinds[kind] = kinds.get(kind, 0) + 1
    print(f"{len(lines)} files; originals by kind: {kinds}", file=sys.stderr)


if __name__ == "__main__":
    main()
