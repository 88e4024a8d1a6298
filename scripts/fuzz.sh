#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each one for a bounded
# time (FUZZ_SECONDS, default 20) from its seeds, which are copied to a temporary folder so
# that the repository is left as it was. Exit code 1 when any target fails; its crashing
# input is kept in build-fuzz/crashes/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

FUZZ_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-20}

CC=clang CXX=clang++ cmake -S . -B "$FUZZ_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPESTREL_BUILD_FUZZ=ON -DPESTREL_BUILD_UI=OFF -DPESTREL_BUILD_TESTS=OFF
cmake --build "$FUZZ_DIR" -j"$(nproc)" --target fuzz_targets sample_bases

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=()

# run NAME LABEL SECONDS CORPUS [OPTIONS...]: one run of the target fuzz_NAME.
run() {
  local name=$1 label=$2 seconds=$3 corpus=$4
  shift 4
  local crashes="$FUZZ_DIR/crashes/$name"
  mkdir -p "$crashes"
  local log="$work/$label.log"
  if "$FUZZ_DIR/fuzz/fuzz_$name" -dict=fuzz/pestrel.dict -max_total_time="$seconds" \
      -rss_limit_mb=2048 -artifact_prefix="$crashes/" "$@" "$corpus" >"$log" 2>&1; then
    echo "fuzz_$label: $(grep -E '^Done' "$log" || echo 'done')"
  else
    echo "fuzz_$label: FAILED"
    tail -n 60 "$log"
    failed+=("$label")
  fi
}

for target in "$FUZZ_DIR"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=${target##*/fuzz_}
  corpus="$work/corpus-$name"
  mkdir -p "$corpus"
  cp fuzz/corpus/"$name"/* "$corpus"/ 2>/dev/null || true
  # The packed sample bases are real records: good seeds for reading records.
  if [ "$name" = discovery ]; then cp "$FUZZ_DIR"/data/bases/*.psl "$corpus"/; fi
  if [ "$name" = html_layout ]; then
    # Half the time on pages of the usual sizes, half on pages up to the reader's cap of
    # 1 MiB (and the mode byte), starting from pages of that size. The target bounds an
    # input's processor time itself; the wall-clock limit is for hangs alone.
    half=$(((FUZZ_SECONDS + 1) / 2))
    run "$name" "$name" "$half" "$corpus" -timeout=10
    large="$work/corpus-$name-large"
    mkdir -p "$large"
    cp "$corpus"/* "$large"/
    python3 fuzz/make_seeds.py --large "$large"
    run "$name" "${name}_large" "$((FUZZ_SECONDS - half))" "$large" -timeout=60 \
      -max_len=$((1024 * 1024 + 1))
  else
    run "$name" "$name" "$FUZZ_SECONDS" "$corpus" -timeout=10
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzz targets that failed: ${failed[*]} (inputs in $FUZZ_DIR/crashes/)"
  exit 1
fi
