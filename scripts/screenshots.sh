#!/usr/bin/env bash
# Retakes the README's pictures (docs/*.png) from the real windows on a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
cmake --build "$BUILD_DIR" --target pestrel pestrel_screenshots
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
XDG_RUNTIME_DIR=$runtime xvfb-run -a -s "-screen 0 480x640x24" \
  "$BUILD_DIR/tests/ui/pestrel_screenshots" "$BUILD_DIR/ui/pestrel" docs
