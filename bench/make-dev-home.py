#!/usr/bin/env python3
"""Builds a test tree shaped like a developer's home folder, for the scan benchmarks.

    bench/make-dev-home.py DIR [--entries N] [--seed S]

DIR must not exist yet. The tree holds about N entries (files and folders, default
1,000,000): projects with deep dependency folders (nested node_modules) and a version store,
wide cache folders (thousands of files in one folder), a content-addressed package store whose
files are hard linked into the projects, a Trash, a few symbolic links and names with odd
bytes (blanks, line breaks, invalid UTF-8, 255-byte names). Most files are small; a few are
large. Prints a summary line when done.
"""

import argparse
import os
import random
import sys


class Builder:
    def __init__(self, root, budget, rng):
        self.root = root
        self.budget = budget
        self.rng = rng
        self.entries = 0
        self.links = 0
        self.symlinks = 0
        self.data = b"x" * 65536

    def left(self):
        return self.budget - self.entries

    def mkdir(self, path):
        os.mkdir(path)
        self.entries += 1

    def file(self, path, size=None):
        if size is None:
            size = self.small_size()
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
        try:
            while size > 0:
                n = os.write(fd, self.data[: min(size, len(self.data))])
                size -= n
        finally:
            os.close(fd)
        self.entries += 1

    def hardlink(self, existing, path):
        os.link(existing, path)
        self.entries += 1
        self.links += 1

    def symlink(self, target, path):
        os.symlink(target, path)  # not an entry of the scan: links are never followed or listed
        self.symlinks += 1

    def small_size(self):
        r = self.rng.random()
        if r < 0.30:
            return 0
        if r < 0.97:
            return self.rng.randint(1, 3500)
        if r < 0.995:
            return self.rng.randint(4096, 65536)
        return self.rng.randint(262144, 2097152)

    def name(self, prefix="f"):
        return "%s%08x" % (prefix, self.rng.getrandbits(32))


def npm_package(b, parent, depth, store_files):
    """One dependency folder: metadata, sources, and sometimes its own dependencies."""
    pkg = os.path.join(parent, b.name("pkg-"))
    b.mkdir(pkg)
    b.file(os.path.join(pkg, "package.json"), b.rng.randint(300, 3000))
    b.file(os.path.join(pkg, "README.md"))
    b.file(os.path.join(pkg, "index.js"))
    lib = os.path.join(pkg, "lib")
    b.mkdir(lib)
    for _ in range(b.rng.randint(3, 25)):
        if store_files and b.rng.random() < 0.15:
            b.hardlink(b.rng.choice(store_files), os.path.join(lib, b.name("linked-") + ".js"))
        else:
            b.file(os.path.join(lib, b.name() + ".js"))
    if depth < 7 and b.rng.random() < 0.55:
        nested = os.path.join(pkg, "node_modules")
        b.mkdir(nested)
        for _ in range(b.rng.randint(1, 4)):
            npm_package(b, nested, depth + 1, store_files)


def git_objects(b, repo, count):
    objects = os.path.join(repo, ".git", "objects")
    os.makedirs(objects)
    b.entries += 2
    fans = {}
    for _ in range(count):
        fan = "%02x" % b.rng.getrandbits(8)
        if fan not in fans:
            fans[fan] = os.path.join(objects, fan)
            b.mkdir(fans[fan])
        b.file(os.path.join(fans[fan], "%038x" % b.rng.getrandbits(152)))


def wide_cache(b, folder, files):
    os.makedirs(folder, exist_ok=True)
    b.entries += 1
    for _ in range(files):
        b.file(os.path.join(folder, b.name("c-")))


def content_store(b, folder, files):
    """Content-addressed store: two-level fan-out, returns the file paths."""
    os.makedirs(folder, exist_ok=True)
    b.entries += 1
    paths = []
    dirs = {}
    for _ in range(files):
        fan = "%02x" % b.rng.getrandbits(8)
        if fan not in dirs:
            dirs[fan] = os.path.join(folder, fan)
            b.mkdir(dirs[fan])
        p = os.path.join(dirs[fan], "%030x" % b.rng.getrandbits(120))
        b.file(p)
        paths.append(p)
    return paths


def odd_names(b, folder):
    os.makedirs(folder, exist_ok=True)
    b.entries += 1
    names = [
        b"with blank", b" leading blank", b"trailing blank ", b"line\nbreak", b"tab\there", b"-starts-with-dash",
        b"100% sure", b"quote\"and'apostrophe", b"back\\slash", b"\xc3\xa4\xc3\xb6\xc3\xbc umlauts",
        b"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", b"emoji \xf0\x9f\x93\x81", b"invalid \xff\xfe utf8",
        b"n" * 255, b".hidden", b"..double-dot", b"*star?", b"semi;colon",
    ]
    base = os.fsencode(folder)
    for n in names:
        b.file(os.path.join(base, n))
    deep = os.path.join(folder, "deep")
    for i in range(40):  # a long chain of folders
        deep = os.path.join(deep, "level-%02d" % i)
    os.makedirs(deep)
    b.entries += 41
    b.file(os.path.join(deep, "bottom.txt"))


def build(root, budget, seed):
    rng = random.Random(seed)
    b = Builder(root, budget, rng)
    os.makedirs(root)
    b.entries = 1

    home = root
    # Shared stores first: projects link into them.
    store = content_store(b, os.path.join(home, ".local/share/pnpm/store/v3/files"), budget // 40)
    content_store(b, os.path.join(home, ".npm/_cacache/content-v2/sha512"), budget // 12)
    wide_cache(b, os.path.join(home, ".cache/thumbnails/large"), budget // 50)
    wide_cache(b, os.path.join(home, "Library/Caches/com.example.browser/Cache_Data"), budget // 50)
    for i in range(20):
        wide_cache(b, os.path.join(home, ".cache/pip/http/%x/%x/%x" % (i, i * 7 % 16, i * 3 % 16)), budget // 1000)
    odd_names(b, os.path.join(home, "Downloads/odd names"))
    wide_cache(b, os.path.join(home, "Downloads"), 200)
    wide_cache(b, os.path.join(home, ".local/share/Trash/files"), 300)
    for i in range(30):
        b.file(os.path.join(home, "Downloads", "installer-%02d.iso" % i), rng.randint(1 << 20, 8 << 20))

    # Projects until the budget is spent: sources, git objects, dependency folders.
    p = 0
    while b.left() > 0:
        proj = os.path.join(home, "projects", "project-%03d" % p)
        os.makedirs(os.path.join(proj, "src"))
        b.entries += 2 if p else 3
        b.file(os.path.join(proj, "package.json"), rng.randint(300, 3000))
        for _ in range(rng.randint(10, 60)):
            b.file(os.path.join(proj, "src", b.name() + ".ts"))
        git_objects(b, proj, min(b.left(), rng.randint(500, 3000)))
        nm = os.path.join(proj, "node_modules")
        b.mkdir(nm)
        target = b.entries + min(b.left(), rng.randint(5000, 30000))
        while b.entries < target and b.left() > 0:
            npm_package(b, nm, 0, store)
        if p % 3 == 0:
            b.symlink(os.path.join(proj, "src"), os.path.join(proj, "src-link"))
            b.symlink("/", os.path.join(proj, "root-link"))
        p += 1
    return b, p


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("dir")
    ap.add_argument("--entries", type=int, default=1_000_000)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    if os.path.lexists(args.dir):
        sys.exit("make-dev-home: %s exists already" % args.dir)
    b, projects = build(args.dir, args.entries, args.seed)
    print("entries=%d projects=%d hardlinks=%d symlinks=%d" % (b.entries, projects, b.links, b.symlinks))


if __name__ == "__main__":
    main()
