#!/usr/bin/env bash
# Builds the web reader and serves it on http://127.0.0.1:8080/ for trying it. Any static
# web server serving build/web/site does as well (HOST=0.0.0.0 lets a phone on the same
# network in: see the README).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/web-build.sh
exec node web/test/serve.mjs "${BUILD_DIR:-build}/web/site" "${PORT:-8080}" "${HOST:-127.0.0.1}"
