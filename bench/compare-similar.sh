#!/usr/bin/env bash
# Runs the similar-images scan of drovenkel-bench side by side with `findimagedupes` over DIR
# (warm page cache, both without a stored fingerprint), checks that every pair of pictures that
# findimagedupes groups is grouped by us too, and prints the times. Then reruns ours with a
# print cache twice: the second run, on unchanged files, must take at most 3 s.
#
# usage: bench/compare-similar.sh DIR     (BENCH=path/to/drovenkel-bench to override)
# needs: findimagedupes (Debian package; for benchmarking only). File names without spaces.
# A folder of 12-megapixel photos: bench/make-similar-corpus.py --photos DIR --count 400
set -euo pipefail

dir=${1:?usage: compare-similar.sh DIR}
here=$(cd "$(dirname "$0")" && pwd)
bench=${BENCH:-$here/../build/bench/drovenkel-bench}
command -v findimagedupes >/dev/null || { echo "missing: findimagedupes (apt-get install findimagedupes)" >&2; exit 2; }
[ -x "$bench" ] || { echo "missing: $bench (build first)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
now() { date +%s.%N; }
elapsed() { /usr/bin/python3 -c "print(f'{$2 - $1:.3f}')"; }

find "$dir" -type f -print0 | xargs -0 cat > /dev/null

t0=$(now); "$bench" similar "$dir" --list > "$work/drovenkel.txt"; t1=$(now)
t2=$(now); findimagedupes -R -q "$dir" > "$work/findimagedupes.txt" 2>/dev/null || true; t3=$(now)
"$bench" similar "$dir" --cache "$work/cache" > "$work/first.json"
t4=$(now); "$bench" similar "$dir" --cache "$work/cache" > "$work/second.json"; t5=$(now)

/usr/bin/python3 - "$work" "$(elapsed "$t0" "$t1")" "$(elapsed "$t2" "$t3")" "$(elapsed "$t4" "$t5")" <<'PY'
import itertools, json, os, sys
work, ours, theirs, rerun = sys.argv[1], *map(float, sys.argv[2:])
lines = open(f"{work}/drovenkel.txt").read().splitlines()
summary = json.loads(lines[-1])
group_of = {}
for n, line in enumerate(lines[:-1]):
    for p in line.split("\t"):
        group_of[os.path.realpath(p)] = n
missed, their_pairs, their_groups = [], 0, 0
for line in open(f"{work}/findimagedupes.txt"):
    paths = [os.path.realpath(p) for p in line.split()]
    if len(paths) < 2:
        continue
    their_groups += 1
    for a, b in itertools.combinations(paths, 2):
        their_pairs += 1
        if group_of.get(a) is None or group_of.get(a) != group_of.get(b):
            missed.append((a, b))
second = json.loads(open(f"{work}/second.json").read())
print(json.dumps(summary))
print(f"groups: drovenkel {summary['groups']}, findimagedupes {their_groups}; "
      f"pairs of findimagedupes not grouped by drovenkel: {len(missed)} of {their_pairs}")
for a, b in missed[:10]:
    print(f"  missed {a}  {b}")
print(f"wall time: drovenkel {ours:.3f} s ({summary['imagesPerSecond']:.1f} images/s printing), "
      f"findimagedupes {theirs:.3f} s, ratio {ours / theirs:.2f}")
print(f"unchanged rerun with the print cache: {rerun:.3f} s for {second['images']} images")
ok = not missed and ours <= theirs and rerun <= 3.0 and summary["imagesPerSecond"] >= 40
print("targets met" if ok else "targets NOT met")
sys.exit(0 if ok else 1)
PY
