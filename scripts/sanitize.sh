#!/usr/bin/env bash
# Builds the tests with sanitizers in build-<name>/ and runs them.
#   scripts/sanitize.sh                 address and undefined behaviour
#   scripts/sanitize.sh thread          data races (the job tests, the engine, the batch tool)
set -euo pipefail
cd "$(dirname "$0")/.."
sanitizers="${1:-address,undefined}"
build_dir="build-$(echo "$sanitizers" | tr ',' '-')"
scripts/install-deps.sh
QF_BUILD_DIR="$build_dir" QF_BUILD_TYPE=Debug scripts/build.sh -DQF_SANITIZE="$sanitizers" -DQF_BUILD_BENCH=OFF
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1"
cd "$build_dir"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
