#!/usr/bin/env bash
# Builds countertest and runs the whole test suite twice: with GCC in Release (the benchmarks'
# build, so that they build too), then with Clang under AddressSanitizer and
# UndefinedBehaviorSanitizer; runs each fuzz target briefly. Warnings are errors here. Installs
# what is missing first.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh test
tools/check-format.sh

# Folders of its own, so that its warnings-as-errors never reach a build of the user's.
cmake -S . -B build-ci -G Ninja -DCMAKE_BUILD_TYPE=Release -DCOUNTERTEST_WERROR=ON
cmake --build build-ci
ctest --test-dir build-ci --output-on-failure -j "$(nproc)"

cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCOUNTERTEST_SANITIZE=ON \
  -DCOUNTERTEST_WERROR=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build build-san
(
  . tools/sanitizer-env.sh
  ctest --test-dir build-san --output-on-failure -j "$(nproc)"
)

# A short run of every fuzz target; tools/run-fuzzers.sh SECONDS runs them for longer.
tools/run-fuzzers.sh 15
