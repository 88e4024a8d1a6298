#!/usr/bin/env bash
# Installs the Debian packages the build needs (only when some are missing), then
# configures and builds into build/. Sourced by run.sh and test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(build-essential cmake pkg-config zlib1g-dev qt6-base-dev libgl-dev
          libgtest-dev libbenchmark-dev fonts-dejavu-core xvfb xauth imagemagick
          clang libclang-rt-14-dev fortunes-ru qt6-translations-l10n libxcb1-dev
          dpkg-dev lintian appstream desktop-file-utils man-db shared-mime-info librsvg2-bin
          emscripten chromium ${PESTREL_EXTRA_PACKAGES:-})
# The browser tests' runner; a node that came with its own npm is kept.
command -v npm >/dev/null || PACKAGES+=(nodejs npm)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  # A dpkg run cut short (a machine stopped mid-install) leaves packages half
  # configured or its journal unreplayed, and apt-get then refuses to do anything.
  # Finish whatever is pending every time; when nothing is, this does nothing.
  DEBIAN_FRONTEND=noninteractive $SUDO dpkg --configure -a
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The web build compiles zlib from Debian's source package (scripts/web-build.sh fetches it):
# a source entry beside each configured package entry, once.
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  for sources in /etc/apt/sources.list.d/*.sources; do
    [ -f "$sources" ] || continue
    sed 's/^Types: deb$/Types: deb-src/' "$sources" | $SUDO tee "${sources%.sources}-src.sources" >/dev/null
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $SUDO tee /etc/apt/sources.list.d/pestrel-src.list >/dev/null
  fi
  $SUDO apt-get update
fi

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${PESTREL_CMAKE_ARGS:-}
cmake --build "$BUILD_DIR" -j"$(nproc)"
