#!/usr/bin/env bash
# Compares the file search with plocate's trigram index and with fd on one folder, side by side.
#
#   bench/compare-search.sh DIR [TEXT | --regex RE]...
#
# Without queries: "txt" (many hits), "f0013" (few) and the expression f00[0-3]7\.md$, the
# queries of `bench/make-search-tree.py numbered DIR`. Runs `drovenkel-bench search` once
# (the median of its five rounds per query, the tree in memory as in the application), builds
# a plocate index of DIR once in a temporary folder, then times ROUNDS (default 5) runs of
# `plocate -i` and of `fdfind -HI -i` per query and prints the medians and the hit counts (ours
# are capped at 500, the application's limit; plocate and fd print every hit).
# Needs a built drovenkel-bench (build/bench/ or $DROVENKEL_BENCH) and the Debian package
# plocate; fd (fd-find) is used when installed. Neither is a build dependency.
set -euo pipefail

usage="usage: bench/compare-search.sh DIR [TEXT | --regex RE]..."
dir=${1:?$usage}
shift
here=$(cd "$(dirname "$0")/.." && pwd)
bench=${DROVENKEL_BENCH:-$here/build/bench/drovenkel-bench}
rounds=${ROUNDS:-5}
[ -x "$bench" ] || { echo "compare-search: build drovenkel-bench first ($bench)" >&2; exit 2; }
command -v plocate >/dev/null && command -v updatedb >/dev/null ||
    { echo "compare-search: plocate is not installed (apt-get install plocate)" >&2; exit 2; }
[ $# -gt 0 ] || set -- txt f0013 --regex 'f00[0-3]7\.md$'

work=$(mktemp -d "${TMPDIR:-/tmp}/compare-search-XXXXXX")
trap 'rm -rf "$work"' EXIT
folder=$(cd "$dir" && pwd)
# Nothing pruned, no visibility check: the index holds the whole tree, as our walk does.
updatedb --output "$work/index.db" --database-root "$folder" --require-visibility no \
    --prunepaths "" --prunenames "" --prunefs "" --prune-bind-mounts no

exec python3 - "$bench" "$folder" "$work/index.db" "$rounds" "$@" <<'PY'
import json, shutil, statistics, subprocess, sys, time

bench, folder, index, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
given = sys.argv[5:]
queries = []
i = 0
while i < len(given):
    if given[i] == "--regex":
        queries.append(("regex", given[i + 1]))
        i += 2
    else:
        queries.append(("text", given[i]))
        i += 1

line = json.loads(subprocess.run([bench, "search", folder, *given], stdout=subprocess.PIPE, check=True).stdout)
fd = shutil.which("fdfind") or shutil.which("fd")

def timed(command):
    times, hits = [], 0
    for _ in range(rounds):
        start = time.monotonic()
        p = subprocess.run(command, stdout=subprocess.PIPE)
        times.append(time.monotonic() - start)
        hits = p.stdout.count(b"\n")
    return statistics.median(times), hits

print("%-18s %10s %9s %12s %12s %10s %10s" % ("query", "ours s", "our hits", "plocate s", "plocate hits", "fd s", "fd hits"))
for (kind, query), ours in zip(queries, line["queries"]):
    plocate = timed(["plocate", "-d", index, "-i"] + (["--regex", query] if kind == "regex" else [query]))
    found = timed([fd, "-HI", "-i"] + (["-F"] if kind == "text" else []) + [query, folder]) if fd else None
    print("%-18s %10.4f %9d %12.4f %12d %10s %10s" % (
        query, ours["seconds"], ours["hits"], plocate[0], plocate[1],
        "%.4f" % found[0] if found else "-", found[1] if found else "-"))
print("entries in the tree:", line["entries"])
PY
