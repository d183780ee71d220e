#!/usr/bin/env python3
"""Builds a folder tree for the file-search and near-duplicate benchmarks.

    bench/make-search-tree.py search DIR [ENTRIES]   # about ENTRIES entries (default 1,000,000)
    bench/make-search-tree.py numbered DIR [FOLDERS]   # FOLDERS x 100,000 files (default 10)
    bench/make-search-tree.py fuzzy DIR [GROUPS] [PER_GROUP]   # default 100 x 2000

search: folders three levels deep, files named from a word list with numbers and common
extensions, one in fifty with a few KiB of content so that sizes differ. Every name is made
from a seeded generator, so two runs build the same tree.

numbered: FOLDERS folders "d0", "d1", ... each with the names "f0000" to "f9999" in each of ten
extensions (f0013.txt, f0013.md, ...), so 1,000,010 entries below DIR by default; one file in
fifty holds a few KiB. A rare text ("f0013", 10 files a folder), a frequent one ("txt", one file
in ten) and an expression ("f00[0-3]7\\.md$", 4 a folder) have known answers.

fuzzy: GROUPS extensions with PER_GROUP files each, all of one block and with alike names
("Bericht Quartal 0001.ext7", "Bericht Quartal 0002.ext7", ...): every pair of a group passes
the size test, the worst case of the near-duplicate search.
"""
import os
import random
import sys

WORDS = ("bericht rechnung urlaub foto video musik projekt entwurf kopie angebot vertrag notiz "
         "report invoice holiday photo movie song project draft copy offer contract note backup "
         "archiv export import daten liste plan budget summary meeting agenda scan brief").split()
EXTENSIONS = ("jpg png pdf txt docx xlsx mp4 mov mp3 zip gz tar json csv md log heic swift "
              "cpp h py js html").split()


def make_search(root, entries):
    rng = random.Random(4711)
    # 10 x 10 x 10 leaf folders below 111 folders; the files share the rest.
    folders = []
    for a in range(10):
        for b in range(10):
            for c in range(10):
                folders.append(os.path.join(root, "%s-%d" % (WORDS[a], a), "%s %d" % (WORDS[10 + b], b),
                                            "%s_%d" % (WORDS[20 + c], c)))
    for folder in folders:
        os.makedirs(folder, exist_ok=True)
    files = max(entries - 1111, 0)
    per_folder = files // len(folders)
    extra = files - per_folder * len(folders)
    block = b"x" * 4096
    made = 0
    for i, folder in enumerate(folders):
        count = per_folder + (1 if i < extra else 0)
        for k in range(count):
            name = "%s %s %05d.%s" % (rng.choice(WORDS).capitalize(), rng.choice(WORDS), k,
                                      rng.choice(EXTENSIONS))
            fd = os.open(os.path.join(folder, name), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
            if made % 50 == 0:
                os.write(fd, block * rng.randint(1, 4))
            os.close(fd)
            made += 1
    print("made %d files in %d folders below %s" % (made, len(folders) + 111, root))


NUMBERED_EXTENSIONS = ("txt", "md", "jpg", "pdf", "log", "csv", "png", "json", "mp3", "zip")


def make_numbered(root, folders):
    block = b"x" * 1024
    made = 0
    for d in range(folders):
        folder = os.path.join(root, "d%d" % d)
        os.makedirs(folder, exist_ok=True)
        for k in range(10000):
            for ext in NUMBERED_EXTENSIONS:
                fd = os.open(os.path.join(folder, "f%04d.%s" % (k, ext)), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
                if made % 50 == 0:
                    os.write(fd, block * (1 + made % 7))
                os.close(fd)
                made += 1
    print("made %d files in %d folders below %s" % (made, folders, root))


def make_fuzzy(root, groups, per_group):
    rng = random.Random(815)
    for g in range(groups):
        folder = os.path.join(root, "group-%03d" % g)
        os.makedirs(folder, exist_ok=True)
        stem = "%s %s" % (rng.choice(WORDS).capitalize(), rng.choice(WORDS))
        for k in range(per_group):
            with open(os.path.join(folder, "%s %04d.ext%d" % (stem, k, g)), "wb") as f:
                f.write(b"y")
    print("made %d files in %d folders below %s" % (groups * per_group, groups, root))


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("search", "numbered", "fuzzy"):
        sys.exit(__doc__)
    root = os.path.abspath(sys.argv[2])
    if sys.argv[1] == "search":
        make_search(root, int(sys.argv[3]) if len(sys.argv) > 3 else 1_000_000)
    elif sys.argv[1] == "numbered":
        make_numbered(root, int(sys.argv[3]) if len(sys.argv) > 3 else 10)
    else:
        make_fuzzy(root, int(sys.argv[3]) if len(sys.argv) > 3 else 100,
                   int(sys.argv[4]) if len(sys.argv) > 4 else 2000)


if __name__ == "__main__":
    main()
