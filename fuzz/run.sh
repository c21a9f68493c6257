#!/usr/bin/env bash
# Builds every fuzz target with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/ (or $QF_FUZZ_BUILD_DIR), then runs each for
# a fixed number of executions, starting from its seed corpus in fuzz/corpus/<target>/.
#   fuzz/run.sh                      every target, 200000 executions each
#   fuzz/run.sh 2000000 filters      one target, two million executions
# New inputs go to <build>/corpus/<target>/ (the seeds stay as checked in); an input
# that breaks a property is written to <build>/findings/ and the script ends with 1.
# Copy a finding into fuzz/corpus/<target>/ once fixed: the test command replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-200000}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(split_list filters replace_all additions registry_hive batch_options ledger criteria_file pattern)
build_dir="${QF_FUZZ_BUILD_DIR:-build-fuzz}"

scripts/install-deps.sh
if ! command -v clang++ >/dev/null ||
   ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq clang libclang-rt-dev
fi

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link -fno-sanitize-recover=all" \
  -DQF_SANITIZE=address,undefined -DQF_FUZZ_ENGINE=ON \
  -DQF_BUILD_TESTS=OFF -DQF_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

mkdir -p "$build_dir/findings"
status=0
for target in "${targets[@]}"; do
  work="$build_dir/corpus/$target"
  mkdir -p "$work"
  log="$build_dir/fuzz_$target.log"
  if "$build_dir/fuzz/fuzz_$target" -runs="$runs" -max_len=4096 -timeout=10 \
       -artifact_prefix="$build_dir/findings/$target-" -print_final_stats=1 \
       "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
    result="no finding"
  else
    result="FINDING (see $log and $build_dir/findings/)"
    status=1
  fi
  done_line=$(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log" | tail -1 || true)
  printf '%-14s %s; %s; corpus %s inputs\n' "$target" "${done_line:-stopped}" "$result" \
    "$(find "$work" -type f | wc -l)"
done
exit $status
