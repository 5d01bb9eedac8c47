#!/usr/bin/env bash
# Builds countertest and runs the whole test suite twice: plainly, then under
# AddressSanitizer and UndefinedBehaviorSanitizer; then runs each fuzz target briefly.
# Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
tools/check-format.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"

cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCOUNTERTEST_SANITIZE=ON
cmake --build build-san
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-san --output-on-failure -j "$(nproc)"

# A short run of every fuzz target; tools/run-fuzzers.sh SECONDS runs them for longer.
tools/run-fuzzers.sh 15
