#!/usr/bin/env bash
# Builds countertest and starts it with the simulated card library beside it. Installs what is
# missing first. Its settings go to build/countertest.ini.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target countertest
exec build/countertest
