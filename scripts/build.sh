#!/usr/bin/env bash
# Configures and builds Quillforge in build/ (or $QF_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${QF_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="${QF_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
