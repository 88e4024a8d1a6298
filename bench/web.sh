#!/usr/bin/env bash
# The web reader's figures (bench/README.md): size, paint times with the processor slowed
# 4x, and all the Russian fortunes opened and searched in Chromium against the native psl.
#   bash bench/web.sh [BUILD_DIR] [RUNS]
# BUILD_DIR (default build) must hold the site of scripts/web-build.sh; web/node_modules
# comes from scripts/web-test.sh (npm ci in web/).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
. bench/fortunes.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
import_all_fortunes "$build/tools/psl/psl" "$work/ru_all.psl"
uptime
node bench/web_bench.mjs "$build" "$work/ru_all.psl" "$runs"
uptime
