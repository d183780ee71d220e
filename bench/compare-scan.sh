#!/usr/bin/env bash
# Compares our scan with gdu and du on one folder, side by side in one run.
#
#   bench/compare-scan.sh DIR [ROUNDS]
#
# Warms the cache once, then runs each tool ROUNDS times (default 5) in turn and prints the
# median wall time and peak memory of each, the ratios, and whether our byte and entry counts
# match what find reports (every file counted once per inode, folders themselves 0 bytes).
# Needs a built drovenkel-bench (build/bench/ or $DROVENKEL_BENCH) and the Debian packages
# gdu and time; both are for benchmarking only and not part of the build dependencies.
set -euo pipefail

dir=${1:?usage: bench/compare-scan.sh DIR [ROUNDS]}
rounds=${2:-5}
here=$(cd "$(dirname "$0")/.." && pwd)
bench=${DROVENKEL_BENCH:-$here/build/bench/drovenkel-bench}
[ -x "$bench" ] || { echo "compare-scan: build drovenkel-bench first ($bench)" >&2; exit 2; }
command -v gdu >/dev/null || { echo "compare-scan: gdu is not installed (apt-get install gdu)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "compare-scan: GNU time is not installed (apt-get install time)" >&2; exit 2; }

exec python3 - "$bench" "$dir" "$rounds" <<'PY'
import json, os, statistics, subprocess, sys, tempfile, time

bench, folder, rounds = sys.argv[1], os.path.abspath(sys.argv[2]), int(sys.argv[3])

def run(cmd):
    """Wall seconds, peak resident KiB and standard output of one child process. GNU time
    measures the memory: a child started from here would inherit this process's peak."""
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.monotonic()
        p = subprocess.run(["/usr/bin/time", "-q", "-f", "%M", "-o", report.name, *cmd],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        wall = time.monotonic() - start
        if p.returncode != 0:
            sys.exit("compare-scan: %s failed" % cmd[0])
        return wall, int(report.read().split()[-1]), p.stdout

tools = {
    "drovenkel": [bench, "scan", folder],
    "gdu": ["gdu", "-n", "-p", folder],
    "du": ["du", "-sB1", folder],
}

# What the counts must be: entries and folders as find sees them (links excluded, one
# file system), bytes as the allocated size of every file once per inode.
def find_count(*predicate):
    out = subprocess.run(["find", folder, "-xdev", *predicate, "-printf", "."], capture_output=True, check=True)
    return len(out.stdout)

run(tools["du"])  # warm the cache
expected_dirs = find_count("-type", "d")
expected_files = find_count("!", "-type", "d", "!", "-type", "l")
seen = {}
listing = subprocess.run(["find", folder, "-xdev", "!", "-type", "d", "!", "-type", "l", "-printf", "%D %i %b\n"],
                         capture_output=True, check=True).stdout.split(b"\n")
for line in listing:
    if line:
        dev, ino, blocks = line.split()
        seen[(dev, ino)] = int(blocks) * 512
expected_bytes = sum(seen.values())

results = {name: [] for name in tools}
ours = None
for _ in range(rounds):
    for name, cmd in tools.items():
        wall, rss, out = run(cmd)
        if name == "drovenkel":
            ours = json.loads(out)
            results[name].append((wall, ours["seconds"], rss))
        else:
            results[name].append((wall, wall, rss))

def med(name, i):
    return statistics.median(r[i] for r in results[name])

print("folder %s: %d entries (%d files, %d folders), %d bytes in files" %
      (folder, expected_files + expected_dirs, expected_files, expected_dirs, expected_bytes))
print("%-10s %12s %12s %14s" % ("tool", "wall s", "scan s", "peak KiB"))
for name in tools:
    print("%-10s %12.3f %12.3f %14d" % (name, med(name, 0), med(name, 1), med(name, 2)))
entries = ours["entries"]
print("gdu wall / drovenkel wall: %.2fx" % (med("gdu", 0) / med("drovenkel", 0)))
print("du wall / drovenkel wall:  %.2fx" % (med("du", 0) / med("drovenkel", 0)))
print("peak memory per entry: drovenkel %.0f bytes, gdu %.0f bytes" %
      (med("drovenkel", 2) * 1024 / entries, med("gdu", 2) * 1024 / entries))
checks = {
    "bytes": (ours["bytes"], expected_bytes),
    "files": (ours["files"], expected_files),
    "directories": (ours["directories"], expected_dirs),
}
ok = True
for key, (got, want) in checks.items():
    match = got == want
    ok = ok and match
    print("%-12s drovenkel %d, expected %d: %s" % (key, got, want, "ok" if match else "MISMATCH"))
sys.exit(0 if ok else 1)
PY
