#!/usr/bin/env bash
# Builds the Debian package (pestrel_VERSION_ARCH.deb) from a configured build tree, build/
# unless BUILD_DIR names another, into PACKAGE_DIR (default: BUILD_DIR/package), and prints
# its path: the only thing on standard output. The package installs into /usr; anything
# out of date in the tree is built first.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
PACKAGE_DIR=${PACKAGE_DIR:-$BUILD_DIR/package}

if [ ! -f "$BUILD_DIR/CPackConfig.cmake" ]; then
  echo "No configured build tree in $BUILD_DIR (bash scripts/setup.sh makes one)" >&2
  exit 1
fi
command -v dpkg-shlibdeps >/dev/null || {
  echo "dpkg-shlibdeps is missing: apt-get install dpkg-dev" >&2
  exit 1
}

cmake --build "$BUILD_DIR" -j"$(nproc)" >&2
mkdir -p "$PACKAGE_DIR"
log=$(cpack --config "$BUILD_DIR/CPackConfig.cmake" -G DEB -B "$PACKAGE_DIR") || {
  echo "$log" >&2
  exit 1
}
package=$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' <<<"$log")
if [ ! -f "$package" ]; then
  echo "$log" >&2
  echo "cpack made no package" >&2
  exit 1
fi
realpath "$package"
