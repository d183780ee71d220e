#!/usr/bin/env bash
# Compares the application inventory with du on the same folder, side by side in one run.
#
#   bench/compare-apps.sh DIR [ROUNDS]
#
# DIR holds an "Applications" folder (drovenkel-bench apps-make DIR writes 200 bundles of
# 2,000 files). Warms the cache once, then runs each tool ROUNDS times (default 5) in turn
# and prints the median time of each, their ratio, and whether the inventory's total equals
# the sum of the files' blocks (du also counts the folders themselves). Our time is the
# inventory's own figure: the bench process also walks the folder again to check the total.
set -euo pipefail

dir=${1:?usage: bench/compare-apps.sh DIR [ROUNDS]}
rounds=${2:-5}
here=$(cd "$(dirname "$0")/.." && pwd)
bench=${DROVENKEL_BENCH:-$here/build/bench/drovenkel-bench}
[ -x "$bench" ] || { echo "compare-apps: build drovenkel-bench first ($bench)" >&2; exit 2; }

exec python3 - "$bench" "$dir" "$rounds" <<'PY'
import json, os, statistics, subprocess, sys, time

bench, folder, rounds = sys.argv[1], os.path.abspath(sys.argv[2]), int(sys.argv[3])
apps = os.path.join(folder, "Applications")

def run(cmd):
    start = time.monotonic()
    out = subprocess.run(cmd, check=True, stdout=subprocess.PIPE).stdout
    return time.monotonic() - start, out

run(["du", "-s", "-B1", apps])
ours, theirs, line = [], [], None
for _ in range(rounds):
    _, out = run([bench, "apps", folder]); line = json.loads(out); ours.append(line["ms"] / 1000)
    t, _ = run(["du", "-s", "-B1", apps]); theirs.append(t)
a, b = statistics.median(ours), statistics.median(theirs)
print(json.dumps({"bench": "compare-apps", "apps": line["apps"], "drovenkel_s": round(a, 3), "du_s": round(b, 3),
                  "ratio": round(a / b, 2), "target_ratio": 1.5, "equal_totals": line["equal_totals"],
                  "allocated_bytes": line["allocated_bytes"]}))
PY
