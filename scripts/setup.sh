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
          gettext emscripten chromium at-spi2-core python3-pyatspi dbus-daemon dbus-x11
          ${PESTREL_EXTRA_PACKAGES:-})
# The browser tests' runner; a node that came with its own npm is kept.
command -v npm >/dev/null || PACKAGES+=(nodejs npm)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
# Another package manager at work (an unattended upgrade, a second setup) holds apt's locks
# for a while: apt-get waits for them (up to 10 minutes) instead of failing at once.
APT=(env DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600)
# apt-get update takes the lists' lock, which it does not wait for: tried again a few times.
apt_update() {
  local tries=0
  until "${APT[@]}" update; do
    tries=$((tries + 1))
    [ $tries -lt 10 ] || return 1
    echo "apt-get update failed; trying again in 30 s"
    sleep 30
  done
}

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  # A dpkg run cut short (a machine stopped mid-install) leaves packages half
  # configured or its journal unreplayed, and apt-get then refuses to do anything.
  # Finish whatever is pending; when nothing is, dpkg is not run (it would not wait for
  # the lock of another package manager at work).
  if [ -n "$(ls -A /var/lib/dpkg/updates 2>/dev/null)" ] || [ -n "$(dpkg --audit 2>/dev/null)" ]; then
    DEBIAN_FRONTEND=noninteractive $SUDO dpkg --configure -a
  fi
  apt_update
  "${APT[@]}" install -y --no-install-recommends "${missing[@]}"
fi

# The web build compiles zlib from Debian's source package of the version the native build
# links (scripts/web-build.sh fetches it). When apt knows no source of that version, a
# source entry is added beside each of the system's Debian package entries (third-party
# archives often serve no sources, and apt-get update would fail on them), in files of our
# own, which a later run replaces.
zlib_source=$(sed -n 's/^ZLIB_SOURCE_VERSION=//p' scripts/web-build.sh)
zlib_source_known() {
  apt-cache showsrc zlib 2>/dev/null | grep -qx "Version: $zlib_source"
}
if ! zlib_source_known; then
  for sources in /etc/apt/sources.list.d/*.sources; do
    [ -f "$sources" ] || continue
    case $sources in *-pestrel-src.sources) continue ;; esac
    # The stanzas of plain package entries from a Debian archive, as source entries.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[ \t]*deb[ \t]*(\n|$)/ && /(^|\n)URIs:[^\n]*debian/ {
           sub(/Types:[ \t]*deb[ \t]*(\n|$)/, "Types: deb-src\n"); print
         }' "$sources" >"${TMPDIR:-/tmp}/pestrel-src.$$"
    if [ -s "${TMPDIR:-/tmp}/pestrel-src.$$" ]; then
      $SUDO cp "${TMPDIR:-/tmp}/pestrel-src.$$" "${sources%.sources}-pestrel-src.sources"
      $SUDO chmod 644 "${sources%.sources}-pestrel-src.sources"
    fi
    rm -f "${TMPDIR:-/tmp}/pestrel-src.$$"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb\([[:space:]].*debian\)/deb-src\1/p' /etc/apt/sources.list |
      $SUDO tee /etc/apt/sources.list.d/pestrel-src.list >/dev/null
  fi
  apt_update
  zlib_source_known || echo "setup: apt knows no source of zlib $zlib_source; the web build needs it" >&2
fi

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${PESTREL_CMAKE_ARGS:-}
cmake --build "$BUILD_DIR" -j"$(nproc)"
