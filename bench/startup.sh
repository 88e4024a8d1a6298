#!/usr/bin/env bash
# Start-up time of the reader, from starting the program to its main window painted, on
# Qt's offscreen platform: with the five sample bases carried in the program file, and with
# 1000 base files beside a bare program; against a minimal Qt window with a list and a text
# view. Each program links a probe that prints "shown" once its first window has painted
# and then ends the process; the time is taken here, from before the start to that line.
#
#   bash bench/startup.sh [BUILD_DIR] [RUNS]      (default build-bench, 31 runs)
#
# The build must have PESTREL_BUILD_BENCH=ON and the reader (PESTREL_BUILD_UI=ON).
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
source bench/sandbox.sh
BUILD=${1:-build-bench}
RUNS=${2:-31}

for program in reader_startup reader_startup_bare minimal_window; do
  [ -x "$BUILD/bench/$program" ] || { echo "missing $BUILD/bench/$program" >&2; exit 1; }
done

# Empty base folders of the user and of the system: only the bases of each case are read.
make_sandbox

# 1000 base files beside a bare program: copies of the sample bases under their own names.
mkdir "$work/files"
cp "$BUILD/bench/reader_startup_bare" "$work/files/pestrel"
samples=("$BUILD"/data/bases/*.psl)
for i in $(seq -w 1 1000); do
  cp "${samples[$((10#$i % ${#samples[@]}))]}" "$work/files/base_$i.psl"
done

# Milliseconds from the start of the program to its "shown" line.
measure() {
  local start end line=""
  start=$EPOCHREALTIME
  {
    IFS= read -r line || true
    end=$EPOCHREALTIME
    cat >/dev/null
  } < <("${isolate[@]}" "$@" 2>/dev/null)
  if [ "$line" != shown ]; then
    echo "$* ended without showing its window" >&2
    return 1
  fi
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f\n", (e - s) * 1000 }'
}

cases=(minimal embedded files)
run_case() {
  case $1 in
    minimal) measure "$BUILD/bench/minimal_window" ;;
    embedded) measure "$BUILD/bench/reader_startup" ;;
    files) measure "$work/files/pestrel" ;;
  esac
}

for c in "${cases[@]}"; do run_case "$c" >/dev/null; done  # warm the file cache
for ((r = 0; r < RUNS; r++)); do
  # The order rotates, so no case always follows the same one.
  for ((k = 0; k < ${#cases[@]}; k++)); do
    c=${cases[$(((r + k) % ${#cases[@]}))]}
    run_case "$c" >>"$work/$c.times"
  done
done

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
m_min=$(median "$work/minimal.times")
m_emb=$(median "$work/embedded.times")
m_files=$(median "$work/files.times")
echo "start-up to main window painted, median of $RUNS runs (QT_QPA_PLATFORM=offscreen)"
printf '  %-44s %8.1f ms\n' "minimal Qt window (list + text view)" "$m_min"
printf '  %-44s %8.1f ms  %.2fx minimal\n' "reader, 5 bases in the program file" "$m_emb" \
  "$(awk -v a="$m_emb" -v b="$m_min" 'BEGIN { print a / b }')"
printf '  %-44s %8.1f ms  %.2fx minimal\n' "reader, 1000 base files beside it" "$m_files" \
  "$(awk -v a="$m_files" -v b="$m_min" 'BEGIN { print a / b }')"
