#!/usr/bin/env bash
# psl search over every Russian fortune of fortunes-ru in one base (open, inflate, split,
# search, print every match) against the fortune program's own search of the same
# collection, case ignored (fortune -i -m WORD over the folder, which prints every match).
# Wall time of whole runs, interleaved, medians of RUNS runs each.
#
#   bash bench/peer.sh [BUILD_DIR] [RUNS] [WORD]   (default build-bench, 21 runs, жизнь)
set -euo pipefail
export LC_ALL=C.UTF-8
cd "$(dirname "$0")/.."
source bench/fortunes.sh
BUILD=${1:-build-bench}
RUNS=${2:-21}
WORD=${3:-жизнь}
FORTUNE=${FORTUNE:-/usr/games/fortune}

PSL="$BUILD/tools/psl/psl"
[ -x "$PSL" ] || { echo "missing $PSL" >&2; exit 1; }
[ -x "$FORTUNE" ] || { echo "missing $FORTUNE (Debian package fortune-mod)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
import_all_fortunes "$PSL" "$work/ru_all.psl"

# Milliseconds of one run of a command, its output thrown away.
run_ms() {
  local start end
  start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || true
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f\n", (e - s) * 1000 }'
}

psl_search() { "$PSL" search "$work/ru_all.psl" "$WORD" --all; }
fortune_search() { "$FORTUNE" -i -m "$WORD" "$FORTUNE_FOLDER"; }

# The two must find about the same fortunes for the times to compare.
found_psl=$(psl_search | wc -l)
found_fortune=$(fortune_search 2>/dev/null | grep -c '^%$' || true)

psl_search >/dev/null; fortune_search >/dev/null 2>&1 || true  # warm the file cache
for ((r = 0; r < RUNS; r++)); do
  if ((r % 2)); then
    run_ms psl_search >>"$work/psl.ms"
    run_ms fortune_search >>"$work/fortune.ms"
  else
    run_ms fortune_search >>"$work/fortune.ms"
    run_ms psl_search >>"$work/psl.ms"
  fi
done
m_psl=$(median "$work/psl.ms")
m_fortune=$(median "$work/fortune.ms")
echo "search for \"$WORD\" in $(fortune_files | wc -l) fortune files, case ignored, median of $RUNS runs"
printf '  %-52s %8.1f ms  %s matches\n' "fortune -i -m (regular expression, the folder)" "$m_fortune" "$found_fortune"
printf '  %-52s %8.1f ms  %s matches  %.2fx fortune\n' "psl search --all (one base: open, inflate, split)" \
  "$m_psl" "$found_psl" "$(awk -v a="$m_psl" -v b="$m_fortune" 'BEGIN { print a / b }')"
