#!/usr/bin/env bash
# Builds countertest and starts it with the simulated card. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
exec build/driver/zelkdrv-selfcheck "$@"
