#!/usr/bin/env bash
# The web reader's browser tests: Debian's Chromium driven by playwright-core and node:test,
# both pinned in web/package-lock.json, against the site of build/web/site (scripts/web-build.sh
# makes it) and the native psl of the same tree.
set -euo pipefail
cd "$(dirname "$0")/../web"
# npm keeps what it fetched in its own cache: a second run needs no network.
npm ci --no-audit --no-fund --prefer-offline
npm test
