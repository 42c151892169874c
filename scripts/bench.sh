#!/usr/bin/env bash
# Builds the release tree and runs the benchmarks (not part of CI).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target kelo_bench
exec build/bench/kelo_bench "$@"
