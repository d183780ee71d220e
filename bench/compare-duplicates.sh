#!/usr/bin/env bash
# Runs the duplicate search of drovenkel-bench side by side with `jdupes -r` and `rmlint`
# over DIR (warm cache), checks that the groups equal those of jdupes restricted to files of
# at least 1 MiB allocated outside rebuildable folders (compared by inode, so hard links
# count as one file), and prints the time ratios. A second run with --cache on the unchanged
# tree must read no file and take under a tenth of the first (by the runs' own "seconds").
#
# usage: bench/compare-duplicates.sh DIR     (BENCH=path/to/drovenkel-bench to override)
# needs: jdupes, rmlint (Debian packages; for benchmarking only)
set -euo pipefail

dir=${1:?usage: compare-duplicates.sh DIR}
here=$(cd "$(dirname "$0")" && pwd)
bench=${BENCH:-$here/../build/bench/drovenkel-bench}
for tool in jdupes rmlint python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (apt-get install $tool)" >&2; exit 2; }
done
[ -x "$bench" ] || { echo "missing: $bench (build first)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
elapsed() { python3 -c "print(f'{$2 - $1:.3f}')"; }

# Warm the page cache so that every tool reads from memory.
find "$dir" -type f -print0 | xargs -0 cat > /dev/null

t0=$(now); "$bench" duplicates "$dir" --list > "$work/drovenkel.txt"; t1=$(now)
t2=$(now); jdupes -q -r "$dir" > "$work/jdupes.txt"; t3=$(now)
t4=$(now); (cd "$work" && rmlint -T df -o fdupes:"$work/rmlint.txt" "$dir" >/dev/null 2>&1); t5=$(now)
rm -f "$work/cache.json"
t6=$(now); "$bench" duplicates "$dir" --cache "$work/cache.json" > "$work/first.json"; t7=$(now)
t8=$(now); "$bench" duplicates "$dir" --cache "$work/cache.json" > "$work/second.json"; t9=$(now)

ours=$(elapsed "$t0" "$t1"); jd=$(elapsed "$t2" "$t3"); rl=$(elapsed "$t4" "$t5")
first=$(elapsed "$t6" "$t7"); second=$(elapsed "$t8" "$t9")

python3 - "$work" "$ours" "$jd" "$rl" "$first" "$second" <<'PY'
import json, os, sys
work, ours, jd, rl, first, second = sys.argv[1], *map(float, sys.argv[2:])
MiB = 1 << 20
REBUILDABLE = {".build", "node_modules", "target", "DerivedData", "Pods", ".gradle", "__pycache__", ".tox", ".venv"}

def eligible(path):
    st = os.stat(path, follow_symlinks=False)
    return st.st_blocks * 512 >= MiB and not (set(path.split("/")) & REBUILDABLE)

def inode(path):
    st = os.stat(path, follow_symlinks=False)
    return (st.st_dev, st.st_ino)

def groups_from_blocks(text):
    groups, cur = [], []
    for line in text.splitlines():
        if line.strip():
            cur.append(line)
        elif cur:
            groups.append(cur); cur = []
    if cur:
        groups.append(cur)
    return groups

def normalise(groups):
    out = set()
    for g in groups:
        ids = frozenset(inode(p) for p in g if eligible(p))
        if len(ids) >= 2:
            out.add(ids)
    return out

lines = open(f"{work}/drovenkel.txt").read().splitlines()
summary = json.loads(lines[-1])
mine = normalise([l.split("\t") for l in lines[:-1]])
theirs = normalise(groups_from_blocks(open(f"{work}/jdupes.txt").read()))
first_run = json.loads(open(f"{work}/first.json").read())
second_run = json.loads(open(f"{work}/second.json").read())

print(json.dumps(summary))
print(f"groups: drovenkel {len(mine)}, jdupes (>= 1 MiB) {len(theirs)}, "
      f"only drovenkel {len(mine - theirs)}, only jdupes {len(theirs - mine)}")
print(f"wall time: drovenkel {ours:.3f} s, jdupes {jd:.3f} s, rmlint {rl:.3f} s")
print(f"ratio drovenkel/jdupes {ours / jd:.2f}, drovenkel/rmlint {ours / rl:.2f}")
ratio = second_run["seconds"] / first_run["seconds"]
print(f"cache: first run {first_run['seconds']:.3f} s ({first_run['filesRead']} files read), "
      f"second run {second_run['seconds']:.3f} s ({second_run['filesRead']} files read), ratio {ratio:.3f} "
      f"(process wall {first:.3f} s / {second:.3f} s)")
ok = mine == theirs and ours <= jd and second_run["filesRead"] == 0 and ratio < 0.1
print("targets met" if ok else "targets NOT met")
sys.exit(0 if ok else 1)
PY
