#!/usr/bin/env bash
# Compares the file search with fd on one folder, side by side in one run.
#
#   bench/compare-search.sh DIR TEXT [REGEX] [ROUNDS]
#
# Warms the cache once, then runs ROUNDS times (default 5) in turn: `drovenkel-bench search
# DIR TEXT`, `fdfind -HI -i -F TEXT DIR`, and with REGEX also `drovenkel-bench search DIR
# --regex REGEX` and `fdfind -HI -i REGEX DIR`. Prints the median of our search alone (the
# tree is in memory, as in the application), of our whole run with the walk, and of fd's wall
# time, and the hit counts (ours are capped at 500, the application's limit).
# Needs a built drovenkel-bench (build/bench/ or $DROVENKEL_BENCH) and the Debian package
# fd-find, which is for benchmarking only and not part of the build dependencies.
set -euo pipefail

dir=${1:?usage: bench/compare-search.sh DIR TEXT [REGEX] [ROUNDS]}
text=${2:?usage: bench/compare-search.sh DIR TEXT [REGEX] [ROUNDS]}
regex=${3:-}
rounds=${4:-5}
here=$(cd "$(dirname "$0")/.." && pwd)
bench=${DROVENKEL_BENCH:-$here/build/bench/drovenkel-bench}
[ -x "$bench" ] || { echo "compare-search: build drovenkel-bench first ($bench)" >&2; exit 2; }
command -v fdfind >/dev/null || { echo "compare-search: fd is not installed (apt-get install fd-find)" >&2; exit 2; }

exec python3 - "$bench" "$dir" "$text" "$regex" "$rounds" <<'PY'
import json, os, statistics, subprocess, sys, time

bench, folder, text, regex, rounds = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3], sys.argv[4], int(sys.argv[5])

def ours(*query):
    start = time.monotonic()
    p = subprocess.run([bench, "search", folder, *query], stdout=subprocess.PIPE, check=True)
    line = json.loads(p.stdout)
    return time.monotonic() - start, line["seconds"], line["hits"], line["entries"]

def fd(*query):
    start = time.monotonic()
    p = subprocess.run(["fdfind", "-HI", "-i", *query, folder], stdout=subprocess.PIPE, check=True)
    return time.monotonic() - start, p.stdout.count(b"\n")

subprocess.run(["fdfind", "-HI", "x", folder], stdout=subprocess.DEVNULL)  # warm the cache
cases = [("text", ["-F", text], [text])]
if regex:
    cases.append(("regex", [regex], ["--regex", regex]))
print("%-6s %12s %12s %10s %10s %10s" % ("query", "search s", "walk+search", "fd s", "our hits", "fd hits"))
for name, fd_args, our_args in cases:
    mine, theirs = [], []
    for _ in range(rounds):
        mine.append(ours(*our_args))
        theirs.append(fd(*fd_args))
    med = lambda rows, i: statistics.median(r[i] for r in rows)
    print("%-6s %12.3f %12.3f %10.3f %10d %10d" % (name, med(mine, 1), med(mine, 0), med(theirs, 0),
                                                    mine[-1][2], theirs[-1][1]))
print("entries in the tree:", mine[-1][3])
PY
