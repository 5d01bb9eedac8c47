#!/usr/bin/env bash
# Builds countertest and starts it with the simulated card library beside it. Installs what the
# build and the program need first, where it is missing (not the test tools). Its settings go to
# build/countertest.ini.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOUNTERTEST_TESTS=OFF
cmake --build build --target countertest
exec build/countertest
