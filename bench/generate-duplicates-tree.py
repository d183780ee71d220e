#!/usr/bin/env python3
"""Writes a test tree for the duplicate benchmark: many files of equal size, exact copies,
copies that differ only in their first or last byte or in the middle, hard links, small
duplicates and duplicates inside a rebuildable folder.

usage: generate-duplicates-tree.py DIR [--scale N]   (N=1 writes about 3 GB)
"""
import os
import random
import sys

MiB = 1 << 20


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = sys.argv[1]
    scale = float(sys.argv[sys.argv.index("--scale") + 1]) if "--scale" in sys.argv else 1.0
    rnd = random.Random(20240611)
    n = lambda k: max(1, int(k * scale))

    # Same-size families: one original, exact copies, first/last/middle-byte variants.
    sizes = [MiB, 2 * MiB, 3 * MiB + 4096, 5 * MiB, 8 * MiB, 16 * MiB + 123]
    for family in range(n(120)):
        size = sizes[family % len(sizes)]
        base = rnd.randbytes(size)
        folder = os.path.join(root, f"family{family:03d}")
        write(os.path.join(folder, "original.bin"), base)
        for c in range(1 + family % 3):
            write(os.path.join(root, f"copies{c}", f"family{family:03d}.bin"), base)
        for kind, offset in (("first", 0), ("last", size - 1), ("middle", size // 2)):
            if family % 2 == 0 or kind != "middle":
                changed = bytearray(base)
                changed[offset] ^= 0xFF
                write(os.path.join(folder, f"{kind}-byte.bin"), bytes(changed))
        if family % 4 == 0:
            os.link(os.path.join(folder, "original.bin"), os.path.join(folder, "hardlink.bin"))
        if family % 8 == 0:  # a file whose only other name is a hard link: no group
            write(os.path.join(folder, "single.bin"), rnd.randbytes(size + 512))
            os.makedirs(os.path.join(root, "links"), exist_ok=True)
            os.link(os.path.join(folder, "single.bin"), os.path.join(root, "links", f"single{family:03d}.bin"))

    # Many unique files sharing sizes with nothing or with each other.
    for i in range(n(400)):
        write(os.path.join(root, "unique", f"u{i:04d}.dat"), rnd.randbytes(MiB + (i % 50) * 4096))

    # Large copies.
    big = b"".join(rnd.randbytes(16 * MiB) for _ in range(16))
    for c in range(n(3)):
        write(os.path.join(root, "large", f"disk{c}.img"), big)

    # Small duplicates (below the candidate minimum) and duplicates in a rebuildable folder.
    small = rnd.randbytes(300 * 1024)
    for i in range(n(200)):
        write(os.path.join(root, "small", f"s{i:04d}.txt"), small if i % 2 else rnd.randbytes(300 * 1024))
    mod = rnd.randbytes(2 * MiB)
    for i in range(n(10)):
        write(os.path.join(root, "web", "node_modules", f"pkg{i}", "bundle.js"), mod)
    return 0


if __name__ == "__main__":
    sys.exit(main())
