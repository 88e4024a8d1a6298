#!/usr/bin/env bash
# Retakes the README's pictures (docs/*.png) from the real windows on a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
cmake --build "$BUILD_DIR" --target pestrel pestrel_screenshots
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
# The pictures star items: each run gets data folders of its own, never the user's.
export XDG_CONFIG_HOME=$runtime/config XDG_DATA_DIRS=$runtime/shared
XDG_DATA_HOME=$runtime/data XDG_RUNTIME_DIR=$runtime xvfb-run -a -s "-screen 0 480x640x24" \
  "$BUILD_DIR/tests/ui/pestrel_screenshots" "$BUILD_DIR/ui/pestrel" docs
# The main window on a 1280 x 1024 screen scaled twice: the soft keys on the screen, the logo
# drawn at the screen's density.
XDG_DATA_HOME=$runtime/data-scale-2 XDG_RUNTIME_DIR=$runtime QT_SCALE_FACTOR=2 \
  xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$BUILD_DIR/tests/ui/pestrel_screenshots" "$BUILD_DIR/ui/pestrel" docs scale-2
