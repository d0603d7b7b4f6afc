#!/usr/bin/env python3
"""Makes the benchmark's medium of many files: a product tree of 10,000 files in nested
folders, 1 GB in all, sizes from 0 B to 50 MB, the same on every run (a fixed seed), with
names that recur in different folders (every plug-in folder has its own qt.conf).

Usage: make_tree.py <medium folder> [--files N] [--bytes B]
Writes <medium>/product/... and <medium>/.tree.json (the parameters and the total), and
leaves a medium that is already there with the same parameters alone.
"""
import json
import os
import random
import shutil
import sys

SEED = 20261215
MAX_FILE = 50 * 1000 * 1000
BLOCK = 64 * 1024 * 1024  # random bytes that the files are cut from


def sizes(rng, count, total):
    """File sizes from 0 B to MAX_FILE that add up to total: a dozen large files, some empty
    ones, and many small ones, whose sizes make up the rest."""
    large = set(rng.sample(range(count), 12))
    out = []
    for i in range(count):
        if i in large:
            out.append(rng.randint(min(MAX_FILE, total // 50), min(MAX_FILE, total // 20)))
        elif rng.random() < 0.02:
            out.append(0)
        else:
            out.append(1 + int(rng.lognormvariate(9.5, 1.6)))
    large_bytes = sum(out[i] for i in large)
    small = [i for i in range(count) if i not in large and out[i] > 0]
    have = sum(out[i] for i in small)
    for i in small:
        out[i] = min(5_000_000, max(1, out[i] * (total - large_bytes) // have))
    rest = total - sum(out)  # the rounding, on the small files
    for j in small:
        if rest == 0:
            break
        step = max(1 - out[j], min(rest, 5_000_000 - out[j]))
        out[j] += step
        rest -= step
    return out


def layout(rng, count):
    """Relative paths: product folders two to four levels deep, plug-in folders with their
    own qt.conf, and files spread over all folders."""
    folders = []
    for top in ("bin", "lib", "plugins", "resources", "translations", "samples"):
        folders.append(top)
        for a in range(rng.randint(4, 12)):
            mid = f"{top}/{top[:3]}{a:02d}"
            folders.append(mid)
            for b in range(rng.randint(0, 6)):
                deep = f"{mid}/part{b}"
                folders.append(deep)
                if rng.random() < 0.3:
                    folders.append(f"{deep}/more")
    paths = []
    for folder in folders:
        if folder.startswith("plugins/") and folder.count("/") == 1:
            paths.append(f"{folder}/qt.conf")
    seen = set(p.lower() for p in paths)
    n = 0
    while len(paths) < count:
        folder = rng.choice(folders)
        ext = rng.choice(("dll", "dat", "txt", "png", "qm", "bin", "json"))
        name = f"{folder}/f{n:05d}.{ext}"
        n += 1
        if name.lower() not in seen:
            seen.add(name.lower())
            paths.append(name)
    return paths


def main():
    args = sys.argv[1:]
    if not args:
        raise SystemExit(__doc__)
    medium = args[0]
    count, total = 10000, 1000 * 1000 * 1000
    for i, a in enumerate(args[1:], 1):
        if a == "--files":
            count = int(args[i + 1])
        elif a == "--bytes":
            total = int(args[i + 1])
    params = {"seed": SEED, "files": count, "bytes": total}
    stamp = os.path.join(medium, ".tree.json")
    if os.path.exists(stamp):
        with open(stamp) as f:
            if json.load(f).get("params") == params:
                return
    rng = random.Random(SEED)
    paths = layout(rng, count)
    lengths = sizes(rng, count, total)
    block = rng.randbytes(BLOCK)
    root = os.path.join(medium, "product")
    if os.path.exists(stamp):
        os.remove(stamp)
    shutil.rmtree(root, ignore_errors=True)  # a tree made with other parameters goes whole
    for path, length in zip(paths, lengths):
        full = os.path.join(root, *path.split("/"))
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            left = length
            while left > 0:
                start = rng.randrange(0, BLOCK - min(left, BLOCK) + 1)
                piece = min(left, BLOCK)
                f.write(block[start:start + piece])
                left -= piece
    with open(stamp, "w") as f:
        json.dump({"params": params, "files": len(paths), "bytes": sum(lengths),
                   "largest": max(lengths), "smallest": min(lengths)}, f)


if __name__ == "__main__":
    main()
