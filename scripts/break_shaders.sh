#!/usr/bin/env bash
# Breaks each shader of every example in turn (in a scratch copy of its example: a fragment shader
# returns its input, a mesh's vertex shader its positions untransformed) and lists the golden
# cases that then fail, with a summary per example; run on demand (CI runs one shader of each
# example). Exits 1 when some shader is seen by no case.
#   scripts/break_shaders.sh [--jobs N] [SHADER...]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/render_tools.sh
exec python3 scripts/break_shaders.py "$BUILD/tools/kelo_render/kelo-render" "$BUILD/tools/kelo_pack/kelo-pack" \
  "$BUILD/tools/kelo_golden/kelo-golden" "$photo" "$@"
