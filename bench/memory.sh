#!/usr/bin/env bash
# Peak resident memory of the reader with the largest base built here open and searched:
# every Russian fortune of fortunes-ru in one base file beside the bare reader, which opens
# it from its list and searches it through the search dialog (memory_probe.cpp); against
# the minimal Qt window of the start-up measurement, with the same probe. Each program
# reports its own peak (getrusage); the figures are medians of RUNS runs.
#
#   bash bench/memory.sh [BUILD_DIR] [RUNS] [WORD]   (default build-bench, 5 runs, жизнь)
#
# The build must have PESTREL_BUILD_BENCH=ON and the reader (PESTREL_BUILD_UI=ON).
set -euo pipefail
export LC_ALL=C.UTF-8
cd "$(dirname "$0")/.."
source bench/fortunes.sh
source bench/sandbox.sh
BUILD=${1:-build-bench}
RUNS=${2:-5}
export PESTREL_PROBE_WORD=${3:-жизнь}

for program in reader_memory minimal_window_memory; do
  [ -x "$BUILD/bench/$program" ] || { echo "missing $BUILD/bench/$program" >&2; exit 1; }
done
[ -x "$BUILD/tools/psl/psl" ] || { echo "missing $BUILD/tools/psl/psl" >&2; exit 1; }

make_sandbox

mkdir "$work/files"
import_all_fortunes "$BUILD/tools/psl/psl" "$work/files/ru_all.psl"
cp "$BUILD/bench/reader_memory" "$work/files/pestrel"

# Peak resident size in KB from the program's "rss" line.
measure() {
  local line
  line=$("${isolate[@]}" "$@" 2>/dev/null | head -n 1)
  [ "${line%% *}" = rss ] || { echo "$* ended without reporting its memory" >&2; return 1; }
  echo "${line#rss }"
}

for ((r = 0; r < RUNS; r++)); do
  measure "$BUILD/bench/minimal_window_memory" >>"$work/minimal.kb"
  measure "$work/files/pestrel" >>"$work/reader.kb"
done

items=$("$BUILD/tools/psl/psl" check "$work/files/ru_all.psl" | grep -o '[0-9]* items' || true)
m_min=$(median "$work/minimal.kb")
m_reader=$(median "$work/reader.kb")
echo "peak resident memory, median of $RUNS runs (QT_QPA_PLATFORM=offscreen)"
printf '  %-58s %8.1f MB\n' "minimal Qt window (list + text view)" "$(awk -v k="$m_min" 'BEGIN { print k / 1024 }')"
printf '  %-58s %8.1f MB  %.2fx minimal\n' \
  "reader, fortunes base ($(du -k "$work/files/ru_all.psl" | cut -f1) KB, $items), opened, searched" \
  "$(awk -v k="$m_reader" 'BEGIN { print k / 1024 }')" \
  "$(awk -v a="$m_reader" -v b="$m_min" 'BEGIN { print a / b }')"
