#!/usr/bin/env bash
# Installs what Voltara needs, builds the programs (not the tests or benchmarks) and starts the tray
# application; arguments go to voltara.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --configure-only
targets=(voltara)
[ -f widget/CMakeLists.txt ] && targets+=(voltara-widget)
cmake --build build -j "$(nproc)" --target "${targets[@]}"
exec build/voltara "$@"
