#!/usr/bin/env bash
# Installs what Voltara needs, builds it and runs the whole test suite.
#   scripts/test.sh          release build in build/
#   scripts/test.sh --asan   the same suite under AddressSanitizer + UBSan in build-asan/
#   scripts/test.sh --tsan   the same suite under ThreadSanitizer in build-tsan/
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh "$@"
dir=build
case "${1:-}" in
  --asan) dir=build-asan ;;
  --tsan) dir=build-tsan ;;
esac
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Qt is not built with the sanitizer: only accesses made by our own code are checked. Programs run by
# a test (QProcess) fork from a process with threads; their child only runs exec.
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:die_after_fork=0:suppressions=$PWD/tests/tsan.supp}"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
