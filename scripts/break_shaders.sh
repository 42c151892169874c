#!/usr/bin/env bash
# Breaks each effect shader of the examples in turn (a scratch copy that returns its input) and
# lists the golden cases that then fail; run on demand, not by CI. Exits 1 when some shader is
# caught by no case.
#   scripts/break_shaders.sh [--jobs N] [SHADER_NAME...]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/render_tools.sh
exec python3 scripts/break_shaders.py "$BUILD/tools/kelo_render/kelo-render" "$BUILD/tools/kelo_pack/kelo-pack" \
  "$BUILD/tools/kelo_golden/kelo-golden" "$photo" "$@"
