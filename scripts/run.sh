#!/usr/bin/env bash
# Builds the reader and starts it on your display, with the sample bases it carries.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "pestrel is built: $BUILD_DIR/ui/pestrel" >&2
  echo "No display to show it on (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "Run this from a desktop session, or on a virtual one: xvfb-run -a $BUILD_DIR/ui/pestrel" >&2
  exit 1
fi
exec "$BUILD_DIR/ui/pestrel"
