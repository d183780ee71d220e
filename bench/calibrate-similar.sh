#!/usr/bin/env bash
# Calibration of the image print: builds a corpus for this run only (Debian's wallpapers, their
# copies and tiles, and pages of the licence texts rendered alike with their copies; nothing of
# it is kept), then prints, for the committed print version, the recall of copies that must
# match their original (below 0.2) and the false-pair rate among distinct pictures, for the
# whole corpus and apart for photos and pages of text with the margin between the copies
# (98th percentile) and the closest distinct pair. Targets: recall >= 98 %, no false pair (rate <= 1e-6),
# no two distinct pages of text below 0.2.
#
# usage: bench/calibrate-similar.sh [--tiles N] [--pages N] [--keep DIR]   (BENCH=path/to/drovenkel-bench)
# installs (calibration only): imagemagick webp libheif-examples fonts-dejavu-core and the
# wallpaper packages.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bench=${BENCH:-$here/../build/bench/drovenkel-bench}
tiles=4
pages=40
keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --tiles) tiles=$2; shift 2 ;;
    --pages) pages=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    *) echo "usage: calibrate-similar.sh [--tiles N] [--pages N] [--keep DIR]" >&2; exit 2 ;;
  esac
done
[ -x "$bench" ] || { echo "missing: $bench (build first)" >&2; exit 2; }

packages=(imagemagick webp libheif-examples fonts-dejavu-core plasma-workspace-wallpapers gnome-backgrounds ukui-wallpapers
          mate-backgrounds lomiri-wallpapers-16.04 lomiri-wallpapers-20.04)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ -n "$keep" ]; then
  corpus=$keep
else
  corpus=$(mktemp -d)
  trap 'rm -rf "$corpus"' EXIT
fi
/usr/bin/python3 "$here/make-similar-corpus.py" "$corpus" --jobs 4 --tiles "$tiles" --pages "$pages"
"$bench" similar-calibrate "$corpus/manifest.tsv" --jobs 4 | tee "$corpus/result.json"
/usr/bin/python3 - "$corpus/result.json" <<'PY'
import json, sys
r = json.loads(open(sys.argv[1]).read())
print(f"print version {r['version']}: recall {r['recall'] * 100:.2f} % of {r['copies']} copies; "
      f"{r['falsePairs']} false pairs among {r['distinctPairs']} pairs of {r['distinctPictures']} distinct pictures "
      f"(rate {r['falsePairRate']:.3g}, below {r['falsePairRateBound95']:.3g} with 95 % confidence); "
      f"closest distinct pair {r['closestDistinct']:.3f}")
for kind, label in (("photos", "photos"), ("textPages", "pages of text")):
    k = r.get(kind)
    if k:
        print(f"{label}: recall {k['recall'] * 100:.2f} % of {k['copies']} copies, copies p98 {k['copyP98']:.3f}, "
              f"farthest {k['farthestCopy']:.3f}; "
              f"{k['falsePairs']} false pairs among {k['distinctPairs']}, closest distinct {k['closestDistinct']:.3f} "
              f"(margin {k['margin']:+.3f})")
ok = (r["recall"] >= 0.98 and r["falsePairs"] == 0 and r["unprinted"] == 0
      and r.get("textPages", {}).get("falsePairs", 0) == 0)
print("targets met" if ok else "targets NOT met")
sys.exit(0 if ok else 1)
PY
