#!/usr/bin/env bash
# Breaks each effect shader of the examples in turn (a scratch copy that returns its input) and
# lists the golden cases that then fail; run on demand, not by CI. Exits 1 when some shader is
# caught by no case.
#   scripts/break_shaders.sh [--jobs N] [SHADER_NAME...]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD="$ROOT/build-render"
bash scripts/install-deps.sh
photo=$(bash scripts/photo.sh fetch)
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELO_BUILD_TESTS=OFF -DKELO_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target kelo-render kelo-pack kelo-golden
exec python3 scripts/break_shaders.py "$BUILD/tools/kelo_render/kelo-render" "$BUILD/tools/kelo_pack/kelo-pack" \
  "$BUILD/tools/kelo_golden/kelo-golden" "$photo" "$@"
