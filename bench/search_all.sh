#!/usr/bin/env bash
# psl search --all over every Russian fortune of fortunes-ru in one base (the largest base
# there is to build here), for masks of many pieces against the mask "*", which matches
# every item at once: the matcher is built once for the whole search, so every mask should
# stay within 2 times "*". Wall time of whole runs (open, inflate, split, search, print),
# interleaved, medians of RUNS runs each.
#
#   bash bench/search_all.sh [BUILD_DIR] [RUNS]   (default build-bench, 21 runs)
set -euo pipefail
export LC_ALL=C.UTF-8
cd "$(dirname "$0")/.."
source bench/fortunes.sh
BUILD=${1:-build-bench}
RUNS=${2:-21}

PSL="$BUILD/tools/psl/psl"
[ -x "$PSL" ] || { echo "missing $PSL" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
import_all_fortunes "$PSL" "$work/ru_all.psl"

repeat() { local out="" i; for ((i = 0; i < $2; i++)); do out+=$1; done; printf '%s' "$out"; }
masks=("*" "$(repeat '?*' 30)" "$(repeat '*о' 30)" "$(repeat 'а?' 100)*" "ж*з*н*ь")
names=("*" "?* x 30" "*о x 30" "а? x 100, *" "ж*з*н*ь")

run_ms() {
  local start end
  start=$EPOCHREALTIME
  "$PSL" search "$work/ru_all.psl" "$1" --all >/dev/null 2>&1 || true
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f\n", (e - s) * 1000 }'
}

for m in "${!masks[@]}"; do run_ms "${masks[$m]}" >/dev/null; done  # warm the file cache
for ((r = 0; r < RUNS; r++)); do
  for ((k = 0; k < ${#masks[@]}; k++)); do
    m=$(((r + k) % ${#masks[@]}))
    run_ms "${masks[$m]}" >>"$work/$m.ms"
  done
done
star=$(median "$work/0.ms")
echo "psl search --all over $(fortune_files | wc -l) fortune files in one base, median of $RUNS runs"
for m in "${!masks[@]}"; do
  found=$("$PSL" search "$work/ru_all.psl" "${masks[$m]}" --all 2>/dev/null | wc -l || true)
  ms=$(median "$work/$m.ms")
  printf '  %8.1f ms  %6s matches  %5.2fx "*"   %s\n' "$ms" "$found" \
    "$(awk -v a="$ms" -v b="$star" 'BEGIN { print a / b }')" "${names[$m]}"
done
