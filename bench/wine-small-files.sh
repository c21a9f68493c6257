#!/usr/bin/env bash
# The batch tool's small-file run on Linux and, under Wine, its Windows build, side by
# side with sed on the same tree: 10,000 files of about 1 KiB in 20 folders, one word
# replaced in every file, then put back. Prints the median wall time of each.
#   bench/wine-small-files.sh [LINUX_BUILD_DIR] [WINDOWS_BUILD_DIR]
# Both builds must exist (scripts/build.sh and scripts/test-windows.sh make them).
set -euo pipefail
cd "$(dirname "$0")/.."
linux_exe="${1:-build}/batch/quillforge-batch"
windows_exe="${2:-build-win}/batch/quillforge-batch.exe"
runs="${QF_BENCH_RUNS:-5}"
work="$(mktemp -d "${TMPDIR:-/tmp}/qf-wine-bench-XXXXXX")"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
# Every program keeps its state in the scratch folder, never the user's own.
export XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config"
wineserver -p  # one Wine server for the whole run
wine wineboot -i >/dev/null 2>&1

line="the quick brown fox jumps over the lazy dog and then some more words to fill it"
for d in $(seq 1 20); do
  mkdir -p "$work/tree/d$d"
  for f in $(seq 1 500); do
    for l in $(seq 1 12); do echo "$line"; done > "$work/tree/d$d/f$f.txt"
  done
done

# median SECONDS...
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# timed COMMAND...: seconds of wall time for one run.
timed() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f\n", b - a}'
}

measure() {
  local name="$1"
  shift
  local there=() back=()
  for _ in $(seq "$runs"); do
    there+=("$(timed "$@" fox wolf)")
    back+=("$(timed "$@" wolf fox)")
  done
  printf '%-34s %8s s (there)  %8s s (back)\n' "$name" "$(median "${there[@]}")" "$(median "${back[@]}")"
}

linux_batch() { "$linux_exe" -q --no-undo -s -f "$work/tree" -t '*.txt' --replace "$1" "$2"; }
windows_batch() { wine "$windows_exe" -q --no-undo -s -f "Z:$work/tree" -t '*.txt' --replace "$1" "$2"; }
sed_run() { find "$work/tree" -name '*.txt' -exec sed -i "s/$1/$2/g" {} +; }

wine "$windows_exe" --version >/dev/null 2>&1  # starts the Wine server once
echo "10,000 files of about 1 KiB in 20 folders, median of $runs:"
measure "quillforge-batch (Linux)" linux_batch
measure "quillforge-batch.exe (Wine)" windows_batch
measure "find + sed -i (Linux)" sed_run
