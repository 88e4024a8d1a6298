#!/usr/bin/env bash
# Builds the reader and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
# Until the reader window exists: pack the sample bases and list them.
"$BUILD_DIR/tools/psl/psl" list "$BUILD_DIR"/data/bases/*.psl
