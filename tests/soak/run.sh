#!/usr/bin/env bash
# The long soaks, with their figures. Builds in build/ (or $QF_BUILD_DIR) first.
#   tests/soak/run.sh            kill soak (300 kills), hostile trees (a folder of
#                                100,000 files), full disk and fault sweep, settings
#                                saved by two processes 1,000 times each
# Every run uses temporary folders and its own XDG folders; nothing touches the home.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir="${QF_BUILD_DIR:-build}"
kills="${QF_SOAK_KILLS:-300}"
wide="${QF_SOAK_WIDE_FILES:-100000}"
saves="${QF_SOAK_SAVES:-1000}"

scripts/install-deps.sh
QF_BUILD_DIR="$build_dir" scripts/build.sh

echo "== kill soak: $kills kills"
"$build_dir/tests/soak/kill_soak" "$kills"
echo "== hostile trees, with $wide files in one folder"
"$build_dir/tests/soak/hostile_trees" "$wide"
echo "== full disk and a fault at every step"
"$build_dir/tests/soak/fault_tests"
echo "== settings saved by two processes, $saves times each"
QF_CONCURRENT_SAVES="$saves" "$build_dir/tests/settings/settings_tests" --gtest_filter='ConcurrentSave.*'
