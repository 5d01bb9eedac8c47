#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz/ with Clang and runs each one for SECONDS seconds (60
# when not given), from the seed corpus in fuzz/corpus/ and what earlier runs found. Stops at
# the first finding: libFuzzer prints it and leaves the input in build-fuzz/findings/.
#
#   tools/run-fuzzers.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_profile fuzz_numformat fuzz_numparse)

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCOUNTERTEST_FUZZ=ON >/dev/null
cmake --build build-fuzz

mkdir -p build-fuzz/findings
for target in "${targets[@]}"; do
  case "$target" in
    fuzz_profile) max_len=2048 ;;
    fuzz_numformat) max_len=10 ;;
    *) max_len=128 ;;
  esac
  corpus="build-fuzz/corpus/$target"
  mkdir -p "$corpus"
  echo "== $target, ${seconds} s"
  log="build-fuzz/$target.log"
  # The first folder takes new inputs; the seeds in the tree are only read.
  if ! build-fuzz/fuzz/"$target" "$corpus" "fuzz/corpus/$target" -dict="fuzz/$target.dict" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/findings/$target-" >"$log" 2>&1; then
    cat "$log"
    echo "$target: a property broke or the target crashed (input in build-fuzz/findings/)"
    exit 1
  fi
  grep -E '^(Done|stat::peak_rss_mb)' "$log" || true
done
