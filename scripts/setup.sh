#!/usr/bin/env bash
# Installs the Debian packages the build needs (only when some are missing), then
# configures and builds into build/ (BUILD_DIR; PESTREL_CMAKE_ARGS adds configure options).
# Run as its own bash process, as root or with sudo at hand for the packages:
#   bash scripts/setup.sh
# run.sh and test.sh start with it.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(build-essential cmake pkg-config zlib1g-dev qt6-base-dev libgl-dev
          libgtest-dev libbenchmark-dev fonts-dejavu-core xvfb xauth imagemagick
          clang libclang-rt-14-dev fortunes-ru qt6-translations-l10n libxcb1-dev
          dpkg-dev lintian appstream desktop-file-utils man-db shared-mime-info librsvg2-bin
          gettext at-spi2-core python3-pyatspi dbus-daemon dbus-x11
          ${PESTREL_EXTRA_PACKAGES:-})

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

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${PESTREL_CMAKE_ARGS:-}
cmake --build "$BUILD_DIR" -j"$(nproc)"
