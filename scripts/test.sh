#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"$(nproc)"

# The web reader: the core built with emscripten, the site written by psl web, and the
# browser tests in Chromium (the package below then carries the site).
bash scripts/web-build.sh
bash scripts/web-test.sh

# The Debian package built from that tree, checked by Debian's tools, installed and removed.
bash scripts/check-package.sh

# Every test once more under AddressSanitizer and UndefinedBehaviorSanitizer, in a tree of
# its own; the window tests too (offscreen), which run clean under the sanitizers.
ASAN_DIR=${ASAN_BUILD_DIR:-build-asan}
# Built in batches of source files (a unity build): the second full build of the run is its
# longest step.
cmake -S . -B "$ASAN_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPESTREL_SANITIZE=ON \
  -DPESTREL_BUILD_UI=ON -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16
cmake --build "$ASAN_DIR" -j"$(nproc)"
ctest --test-dir "$ASAN_DIR" --output-on-failure -j"$(nproc)"

# A short run of every fuzz target (5 s each; longer runs: FUZZ_SECONDS=240 bash
# scripts/fuzz.sh), where clang can build them.
if command -v clang >/dev/null && command -v clang++ >/dev/null; then
  FUZZ_SECONDS=${FUZZ_SECONDS:-5} bash scripts/fuzz.sh
else
  echo "clang not found: fuzz targets skipped"
fi
