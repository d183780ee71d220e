#!/usr/bin/env bash
# Runs every benchmark the README names once on a small tree, each with its output in a pipe,
# and fails when one ends with an error (or a crash on its way out) or prints nothing.
# Usage: bench/smoke.sh [BUILD_DIR]
set -euo pipefail
build="${1:-build}"
bench="$build/bench/drovenkel-bench"
work="$(mktemp -d "${TMPDIR:-/tmp}/drovenkel-smoke-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# A small tree with a copy, a nested folder and a picture.
tree="$work/tree"
mkdir -p "$tree/a/b/c" "$tree/photos" "$work/home/data" "$work/home/config" "$work/home/cache"
head -c 200000 /dev/urandom >"$tree/a/one.bin"
cp "$tree/a/one.bin" "$tree/a/b/copy.bin"
printf 'notes\n' >"$tree/a/b/c/notes.txt"
printf 'P6\n4 4\n255\n%048d' 0 >"$tree/photos/tiny.ppm"
export XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" XDG_CACHE_HOME="$work/home/cache"
export QT_QPA_PLATFORM=offscreen

failed=0
run() {
    local out status
    # Through a pipe, as a script or CI reads it.
    set +e
    out="$("$@" 2>"$work/stderr" | cat; exit "${PIPESTATUS[0]}")"
    status=$?
    set -e
    if [[ $status -ne 0 || -z "$out" ]]; then
        echo "FAILED (exit $status): $*" >&2
        sed 's/^/    /' "$work/stderr" >&2
        failed=1
    else
        echo "ok: $*"
    fi
}

run "$bench" scan "$tree"
run "$bench" scan-deep 2000
run "$bench" pipeline "$tree"
run "$bench" pipeline-memory "$tree" 2
run "$bench" tree-passes "$tree" 1
run "$bench" duplicates "$tree"
run "$bench" search "$tree"
run "$bench" search "$tree" notes --regex 'one\.bin$'
run "$bench" similar "$tree"
run "$bench" history 5 20
run "$bench" treemap 1000
run "$bench" treemap "$tree"
run "$bench" browser 50
run "$bench" export markdown "$tree" "$work/report.md"
run "$bench" export-speed
run "$bench" trash-kill 20000 5000
run "$bench" trash-kill 20000 3000 --data-folder-unwritable
run "$bench" trash-emptied 20 10
run "$bench" trash-copies "$work" 20
# On a FUSE file system (no unnamed files, no no-replace rename), where the machine can mount one.
fuse="$work/fuse"
mkdir -p "$fuse/source" "$fuse/mount"
if command -v bindfs >/dev/null && bindfs "$fuse/source" "$fuse/mount" 2>/dev/null; then
    run "$bench" trash-kill 2000 300 --in "$fuse/mount"
    run "$bench" trash-kill 2000 300 --in "$fuse/mount" --data-folder-unwritable
    run "$bench" trash-copies "$fuse/mount" 20
    fusermount -u "$fuse/mount" 2>/dev/null || umount "$fuse/mount" || true
else
    echo "skipped: trash-kill and trash-copies on FUSE (bindfs cannot mount here)"
fi
run "$build/bench/drovenkel-map-bench" 1000
run "$build/bench/drovenkel-timeline-bench" 200
run "$build/bench/drovenkel-files-bench" 500
run "$build/bench/drovenkel-developer-bench"
run "$build/bench/drovenkel-apps-screens-bench" 20
exit "$failed"
