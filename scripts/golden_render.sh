#!/usr/bin/env bash
# Renders every case of tests/golden/cases.txt into OUT_DIR/<name>.png.
#   scripts/golden_render.sh KELO_RENDER KELO_PACK PHOTO OUT_DIR [compat|core]
# The input is the photograph's top 512 x 288 band at 640 x 360, as the cases' regions expect.
set -euo pipefail
render=$1 pack=$2 photo=$3 out=$4 gl=${5:-compat}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
convert "$photo" -crop 512x288+0+0 +repage -resize 640x360 "PNG24:$out/input.png"
while read -r name item region least params; do
  [ -z "$name" ] || [ "${name:0:1}" = "#" ] && continue
  package="$out/$item.zip"
  [ -f "$package" ] || "$pack" zip "$ROOT/examples/items/$item" "$package" >/dev/null
  args=()
  for p in $params; do args+=(--param "$p"); done
  "$render" --input "$out/input.png" --output "$out/$name.png" --frames 2 --gl "$gl" \
    --scenario "$ROOT/examples/scenarios/astronaut_face.json" ${args[@]+"${args[@]}"} "$package" \
    >"$out/$name.log" 2>&1 || { echo "golden_render.sh: rendering $name failed (see $out/$name.log)" >&2; exit 1; }
done <"$ROOT/tests/golden/cases.txt"
