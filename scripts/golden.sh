#!/usr/bin/env bash
# Regenerates the golden images in tests/golden/ on purpose: after an effect changed and its new
# pictures were looked at. No test ever writes them.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/render_tools.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash scripts/golden_render.sh "$BUILD/tools/kelo_render/kelo-render" "$BUILD/tools/kelo_pack/kelo-pack" "$photo" "$work"
while read -r name rest; do
  [ -z "$name" ] || [ "${name:0:1}" = "#" ] && continue
  convert "$work/$name.png" -define png:compression-level=9 "PNG24:tests/golden/$name.png"
  echo "wrote tests/golden/$name.png"
done <tests/golden/cases.txt
