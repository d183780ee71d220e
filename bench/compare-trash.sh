#!/usr/bin/env bash
# Moves COUNT small files (default 10,000) to the Trash with drovenkel-bench and, on a second
# copy, with `gio trash`, each into a trash of its own (temporary XDG_DATA_HOME), and prints
# both times and their ratio. Then checks that nothing failed and that trash-list lists every
# item we moved under its original path. Median of ROUNDS rounds (default 3). The files and both
# trashes lie in a temporary folder inside DIR (default /tmp): a FUSE mount there times the
# file-by-file path. With DATA=local the data folders (XDG_DATA_HOME, where the program keeps its
# notes) lie in /tmp instead, as a user's home beside a FUSE drive, and their Trash is a link to a
# folder inside DIR.
#
# usage: [DATA=local] bench/compare-trash.sh [COUNT] [ROUNDS] [DIR]   (BENCH=path/to/drovenkel-bench to override)
# needs: gio (libglib2.0-bin) and trash-list (trash-cli), both installed by scripts/install-deps
set -euo pipefail

count=${1:-10000}
rounds=${2:-3}
within=${3:-/tmp}
here=$(cd "$(dirname "$0")" && pwd)
bench=${BENCH:-$here/../build/bench/drovenkel-bench}
for tool in gio trash-list python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/install-deps)" >&2; exit 2; }
done
[ -x "$bench" ] || { echo "missing: $bench (build first)" >&2; exit 2; }

work=$(mktemp -d "$within/drovenkel-compare-trash-XXXXXX")
data=$work
[ "${DATA:-}" = local ] && data=$(mktemp -d /tmp/drovenkel-compare-trash-data-XXXXXX)
trap 'rm -rf "$work" "$data"' EXIT

exec python3 - "$bench" "$work" "$count" "$rounds" "$data" <<'PY'
import json, os, statistics, subprocess, sys, time

bench, work, count, rounds, data = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]

def fill(folder):
    os.makedirs(folder)
    for i in range(count):
        with open(os.path.join(folder, "file-%05d.txt" % i), "wb") as f:
            f.write(b"x" * 100)
    return sorted(os.path.join(folder, n) for n in os.listdir(folder))

def env(name, rnd):
    e = dict(os.environ)
    e["HOME"] = os.path.join(work, "home")
    e["XDG_DATA_HOME"] = os.path.join(data, "xdg-%s-%d" % (name, rnd))
    # gio expects the data folder to exist; both start from the same state.
    os.makedirs(e["XDG_DATA_HOME"], exist_ok=True)
    trash = os.path.join(e["XDG_DATA_HOME"], "Trash")
    if data != work and not os.path.lexists(trash):
        os.makedirs(os.path.join(work, "trash-%s-%d" % (name, rnd)))
        os.symlink(os.path.join(work, "trash-%s-%d" % (name, rnd)), trash)
    os.makedirs(e["HOME"], exist_ok=True)
    return e

def timed(cmd, environment, stdin=None):
    start = time.monotonic()
    p = subprocess.run(cmd, env=environment, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return time.monotonic() - start, p

ours, gio, problems = [], [], []
for rnd in range(rounds):
    mine = fill(os.path.join(work, "ours-%d" % rnd))
    theirs = fill(os.path.join(work, "gio-%d" % rnd))
    subprocess.run(["sync"])

    wall, p = timed([bench, "trash", os.path.dirname(mine[0])], env("ours", rnd))
    result = json.loads(p.stdout)
    ours.append((wall, result["seconds"]))
    if result["moved"] != count or result["failed"] != 0:
        problems.append("round %d: drovenkel moved %d, failed %d (%s)" %
                        (rnd, result["moved"], result["failed"], result.get("first_failure", "")))

    wall, p = timed(["xargs", "-0", "gio", "trash"], env("gio", rnd), "\0".join(theirs).encode())
    gio.append(wall)
    if p.returncode != 0:
        problems.append("round %d: gio trash failed: %s" % (rnd, p.stderr.decode(errors="replace")[:200]))

    listing = subprocess.run(["trash-list"], env=env("ours", rnd), stdout=subprocess.PIPE, check=True).stdout
    listed = {line.split(b" ", 2)[2].decode() for line in listing.splitlines() if line.count(b" ") >= 2}
    missing = [f for f in mine if f not in listed]
    if missing:
        problems.append("round %d: trash-list misses %d of our items, e.g. %s" % (rnd, len(missing), missing[0]))
    left = [f for f in mine if os.path.lexists(f)]
    if left:
        problems.append("round %d: %d items still in place" % (rnd, len(left)))

ours_wall = statistics.median(w for w, _ in ours)
ours_engine = statistics.median(s for _, s in ours)
gio_wall = statistics.median(gio)
print("%d small files, median of %d rounds" % (count, rounds))
print("%-22s %10s" % ("", "seconds"))
print("%-22s %10.3f" % ("drovenkel (process)", ours_wall))
print("%-22s %10.3f" % ("drovenkel (engine)", ours_engine))
print("%-22s %10.3f" % ("gio trash", gio_wall))
# The machine's load drifts between rounds: each round compares the two runs side by side. The
# target is the clean-up itself (the engine, against gio's whole run, its start included); the
# program's own start (loading Qt and its libraries) is not paid in the running window, and is
# shown apart.
ratio = statistics.median(g / o[1] for g, o in zip(gio, ours))
process_ratio = statistics.median(g / o[0] for g, o in zip(gio, ours))
print("gio / drovenkel engine: %.2fx, median of the rounds' ratios (target >= 1.00x)" % ratio)
print("gio / drovenkel process: %.2fx, its start included" % process_ratio)
print(json.dumps({"command": "compare-trash", "count": count, "drovenkel_seconds": ours_wall,
                  "drovenkel_engine_seconds": ours_engine, "gio_seconds": gio_wall,
                  "ratio": ratio, "process_ratio": process_ratio, "problems": problems}))
for p in problems:
    print("PROBLEM:", p)
sys.exit(1 if problems or ratio < 1.0 else 0)
PY
