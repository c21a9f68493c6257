#!/usr/bin/env bash
# Cross-builds the core libraries and their tests for 64-bit Windows with mingw-w64 in
# build-win/ (or $QF_WIN_BUILD_DIR) and runs the tests under Wine, headless, in a
# Wine prefix of their own that is removed afterwards; then makes the batch tool's zip
# in build-win/packages/ and runs it unpacked.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build mingw-w64 g++-mingw-w64-x86-64-posix wine wine64 googletest zip unzip)
scripts/install-missing.sh --no-install-recommends "${packages[@]}"

build_dir="${QF_WIN_BUILD_DIR:-build-win}"
# RE2 from Debian's source package, built once and kept in the build folder.
scripts/build-re2-mingw.sh "$build_dir"
re2="$(cd "$build_dir" && pwd)/re2-mingw"
cmake -S . -B "$build_dir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DQF_GTEST_SOURCE_DIR=/usr/src/googletest \
  -DQF_RE2_INCLUDE_DIR="$re2/include" -DQF_RE2_LIBRARY="$re2/lib/libre2.a" \
  -DQF_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)"

# Wine: no display, no questions about its own add-ons, no debug chatter, and a
# prefix that nothing else shares.
WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/qf-wine-XXXXXX")"
export WINEPREFIX
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
# One Wine server for the whole run, started first: left to itself it stops a few
# seconds after its last program ends, and a test starting just then loses its
# connection.
wineserver -p
wine wineboot -i >/dev/null 2>&1

root="$PWD"
# A test that fails is run once more: Wine itself now and then drops a program at its
# start. The Linux run, with no second try, keeps the tests honest.
(cd "$build_dir" && ctest --output-on-failure -j "$(nproc)" --repeat until-pass:2)
# The batch tool itself, from outside, as a user runs it.
bash "$root/scripts/windows-batch-checks.sh" "$(cd "$build_dir" && pwd)"
# The zip users download, unpacked and run as they would.
bash "$root/scripts/windows-zip.sh" "$build_dir"
