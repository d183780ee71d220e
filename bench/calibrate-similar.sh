#!/usr/bin/env bash
# Calibration of the image print: builds a corpus for this run only (Debian's wallpapers, their
# copies and tiles; pages of the licence texts in three layouts; pages of justified text in one
# font at 12–20 pt; invoices of one template; the copies of each; nothing of it is kept), then
# prints, for the committed print version, the recall of copies that must match their original
# (below 0.2) and the false pairs among distinct pictures, for the whole corpus and for each kind
# apart, with the margin between the copies (98th percentile) and the closest distinct pair.
# Then the same over a held-out corpus the calibration never saw (other text, fonts, layouts and
# an invoice template of its own). Targets: recall >= 98 %, no false pair in any kind of either
# corpus.
#
# usage: bench/calibrate-similar.sh [--tiles N] [--pages N] [--typeset N] [--forms N] [--keep DIR]
#        (BENCH=path/to/drovenkel-bench)
# installs (calibration only): imagemagick webp libheif-examples fonts-dejavu-core fonts-urw-base35
# and the wallpaper packages.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bench=${BENCH:-$here/../build/bench/drovenkel-bench}
tiles=4
pages=40
typeset=10
forms=30
keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --tiles) tiles=$2; shift 2 ;;
    --pages) pages=$2; shift 2 ;;
    --typeset) typeset=$2; shift 2 ;;
    --forms) forms=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    *) echo "usage: calibrate-similar.sh [--tiles N] [--pages N] [--typeset N] [--forms N] [--keep DIR]" >&2; exit 2 ;;
  esac
done
[ -x "$bench" ] || { echo "missing: $bench (build first)" >&2; exit 2; }

packages=(imagemagick webp libheif-examples fonts-dejavu-core fonts-urw-base35 plasma-workspace-wallpapers gnome-backgrounds ukui-wallpapers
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
/usr/bin/python3 "$here/make-similar-corpus.py" "$corpus/calibration" --jobs 4 --tiles "$tiles" --pages "$pages" \
  --typeset "$typeset" --forms "$forms"
/usr/bin/python3 "$here/make-similar-corpus.py" "$corpus/held-out" --held-out --jobs 4
"$bench" similar-calibrate "$corpus/calibration/manifest.tsv" --jobs 4 | tee "$corpus/calibration.json"
"$bench" similar-calibrate "$corpus/held-out/manifest.tsv" --jobs 4 | tee "$corpus/held-out.json"
/usr/bin/python3 - "$corpus/calibration.json" "$corpus/held-out.json" <<'PY'
import json, sys
KINDS = {"photos": "photos", "textPages": "pages of text (three layouts)", "type": "justified pages, 12-20 pt",
         "form": "invoices of one template", "heldlic": "held out: licence pages at 17 pt",
         "heldpy": "held out: other text, font and layout", "bill": "held out: invoices of another template"}
ok = True
for label, path in (("calibration", sys.argv[1]), ("held out", sys.argv[2])):
    r = json.loads(open(path).read())
    print(f"{label}, print version {r['version']}: recall {r['recall'] * 100:.2f} % of {r['copies']} copies; "
          f"{r['falsePairs']} false pairs among {r['distinctPairs']} pairs of {r['distinctPictures']} distinct pictures "
          f"(rate {r['falsePairRate']:.3g}, below {r['falsePairRateBound95']:.3g} with 95 % confidence); "
          f"closest distinct pair {r['closestDistinct']:.3f}")
    for kind, k in sorted((k, v) for k, v in r.items() if isinstance(v, dict)):
        copies = (f"recall {k['recall'] * 100:.2f} % of {k['copies']} copies, copies p98 {k['copyP98']:.3f}, "
                  f"farthest {k['farthestCopy']:.3f}; " if k["copies"] else "no copies; ")
        print(f"  {KINDS.get(kind, kind)}: {copies}{k['falsePairs']} false pairs among {k['distinctPairs']}, "
              f"closest distinct {k['closestDistinct']:.3f} (margin {k['margin']:+.3f})")
        print(f"    with copies of other pictures: {k['falsePairsWithCopies']} false pairs among {k['pairsWithCopies']}")
        ok = ok and k["falsePairs"] == 0 and k["falsePairsWithCopies"] == 0
    ok = ok and r["falsePairs"] == 0 and r["falsePairsWithCopies"] == 0 and r["unprinted"] == 0 and (label != "calibration" or r["recall"] >= 0.98)
print("targets met" if ok else "targets NOT met")
sys.exit(0 if ok else 1)
PY
