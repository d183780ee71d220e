#!/usr/bin/env bash
# Compares the whole scan pipeline with the plain walk on one folder, side by side.
#
#   bench/compare-pipeline.sh DIR [ROUNDS]
#
# Warms the cache once, then runs `drovenkel-bench scan DIR` and `drovenkel-bench pipeline DIR`
# ROUNDS times (default 5) in turn and prints the median wall time and peak memory of each and
# the ratio pipeline / scan. Every pipeline run starts from empty application folders
# (XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME point at a fresh temporary folder), so
# no run finds the digests or the history of an earlier one.
set -euo pipefail

dir=${1:?usage: bench/compare-pipeline.sh DIR [ROUNDS]}
rounds=${2:-5}
here=$(cd "$(dirname "$0")/.." && pwd)
bench=${DROVENKEL_BENCH:-$here/build/bench/drovenkel-bench}
[ -x "$bench" ] || { echo "compare-pipeline: build drovenkel-bench first ($bench)" >&2; exit 2; }

exec python3 - "$bench" "$dir" "$rounds" <<'PY'
import json, os, statistics, subprocess, sys, tempfile, time

bench, folder, rounds = sys.argv[1], os.path.abspath(sys.argv[2]), int(sys.argv[3])

def run(command):
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ)
        for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
            env[name] = os.path.join(home, name.lower())
            os.makedirs(env[name])
        start = time.monotonic()
        p = subprocess.run([bench, command, folder], stdout=subprocess.PIPE, env=env)
        wall = time.monotonic() - start
        if p.returncode != 0:
            sys.exit("compare-pipeline: %s failed" % command)
        return wall, json.loads(p.stdout)

run("scan")  # warm the cache
results = {"scan": [], "pipeline": []}
last = None
for _ in range(rounds):
    for command in results:
        wall, line = run(command)
        results[command].append((wall, line["seconds"], line["peakRssKiB"]))
        if command == "pipeline":
            last = line

def med(command, i):
    return statistics.median(r[i] for r in results[command])

print("%-10s %10s %10s %12s" % ("command", "wall s", "inner s", "peak KiB"))
for command in results:
    print("%-10s %10.3f %10.3f %12d" % (command, med(command, 0), med(command, 1), med(command, 2)))
print("pipeline / scan, wall: %.2fx" % (med("pipeline", 0) / med("scan", 0)))
print("pipeline / scan, peak memory: %.2fx" % (med("pipeline", 2) / med("scan", 2)))
print("last pipeline run:", json.dumps({k: last[k] for k in ("phase", "files", "bytes", "duplicateGroups")}))
PY
