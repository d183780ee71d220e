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

usage: make-similar-corpus.py OUT [--jobs N] [--tiles N] [--pages N]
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


def licence_pages(width, lines):
    """Pages of the licence texts wrapped to `width`, each a list of lines, licence by licence."""
    import textwrap
    seen, pages = set(), []
    for name in sorted(os.listdir(LICENCES)):
        path = os.path.realpath(os.path.join(LICENCES, name))
        if path in seen or not os.path.isfile(path):
            continue
        seen.add(path)
        wrapped = []
        for line in open(path, encoding="utf-8", errors="replace").read().splitlines():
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
    parser.add_argument("--photos", action="store_true")
    parser.add_argument("--count", type=int, default=200)
    parser.add_argument("--size", default="4000x3000")
    args = parser.parse_args()
    if args.photos:
        make_photos(args.out, args.count, args.size, args.jobs)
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
        for f in futures:
            lines.extend(f.result())
    with open(os.path.join(args.out, "manifest.tsv"), "w") as manifest:
        for line in lines:
            manifest.write("\t".join(line) + "\n")
    pages = sum(1 for line in lines if line[0].startswith("page") and line[1] == "original")
    print(f"{len(originals)} pictures, {pages} pages of text, {len(lines)} files", file=sys.stderr)


if __name__ == "__main__":
    main()
