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
for target in "$FUZZ_DIR"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=${target##*/fuzz_}
  corpus="$work/corpus-$name"
  mkdir -p "$corpus"
  cp fuzz/corpus/"$name"/* "$corpus"/ 2>/dev/null || true
  # The packed sample bases are real records: good seeds for reading records.
  if [ "$name" = discovery ]; then cp "$FUZZ_DIR"/data/bases/*.psl "$corpus"/; fi
  crashes="$FUZZ_DIR/crashes/$name"
  mkdir -p "$crashes"
  log="$work/$name.log"
  if "$target" -dict=fuzz/pestrel.dict -max_total_time="$FUZZ_SECONDS" -timeout=10 \
      -rss_limit_mb=2048 -artifact_prefix="$crashes/" "$corpus" >"$log" 2>&1; then
    echo "fuzz_$name: $(grep -E '^Done' "$log" || echo 'done')"
  else
    echo "fuzz_$name: FAILED"
    tail -n 60 "$log"
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzz targets that failed: ${failed[*]} (inputs in $FUZZ_DIR/crashes/)"
  exit 1
fi
