#!/usr/bin/env bash
# The page's rows: built for the browser and measured in Debian's chromium against the
# kalvora-term of the benchmark build ($1).
set -euo pipefail
build=$1
scripts/deps.sh web
command -v npm >/dev/null || scripts/deps.sh npm
export NODE_PATH=/usr/share/nodejs
cmake --preset web >/dev/null
cmake --build --preset web -j"$(nproc)" --target kalvora_web >/dev/null
(cd web/tests && npm ci --no-audit --no-fund --silent) >&2
node web/tests/bench.js build-web/page "$build/app/kalvora-term"
