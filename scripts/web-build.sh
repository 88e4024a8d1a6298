#!/usr/bin/env bash
# Builds the web reader's module with Debian's emscripten into build-web/ (zlib from Debian's
# source package, fetched once into build-web/zlib-src), then the static site with psl web
# into build/web/site. Expects the native build (scripts/setup.sh) done.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
WEB_BUILD_DIR=$(realpath -m "${WEB_BUILD_DIR:-build-web}")
# The zlib of the native build, as Debian's bookworm archive serves its source (the
# security suite's newer version is listed but not served).
ZLIB_SOURCE_VERSION=1:1.2.13.dfsg-1

# emscripten's tools need Debian's node modules (acorn), which a node not from Debian
# does not look for.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

zlib_src="$WEB_BUILD_DIR/zlib-src"
if [ ! -f "$zlib_src/inflate.c" ]; then
  mkdir -p "$WEB_BUILD_DIR/zlib-fetch"
  (cd "$WEB_BUILD_DIR/zlib-fetch" && apt-get source --download-only "zlib=$ZLIB_SOURCE_VERSION")
  rm -rf "$zlib_src"
  dpkg-source -x "$WEB_BUILD_DIR"/zlib-fetch/zlib_*.dsc "$zlib_src" >/dev/null 2>&1
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache
                                          -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
emcmake cmake -S . -B "$WEB_BUILD_DIR" -DCMAKE_BUILD_TYPE=Release \
  -DPESTREL_ZLIB_SOURCE_DIR="$zlib_src" "${launcher[@]}" >/dev/null 2>&1 ||
  emcmake cmake -S . -B "$WEB_BUILD_DIR" -DCMAKE_BUILD_TYPE=Release \
    -DPESTREL_ZLIB_SOURCE_DIR="$zlib_src" "${launcher[@]}"
cmake --build "$WEB_BUILD_DIR" -j"$(nproc)"

# The site, by the native build's psl, with the module just built.
cmake -S . -B "$BUILD_DIR" -DPESTREL_WEB_MODULE_DIR="$WEB_BUILD_DIR/web/core" >/dev/null
cmake --build "$BUILD_DIR" --target web_site -j"$(nproc)"
echo "The web reader: $BUILD_DIR/web/site"
