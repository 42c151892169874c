#!/usr/bin/env bash
# Renders every case of tests/golden/cases.txt (or only the case CASE) into OUT_DIR/<name>.png.
#   scripts/golden_render.sh KELO_RENDER KELO_PACK PHOTO OUT_DIR [compat|core] [CASE]
# The input is the photograph's top 512 x 288 band at 640 x 360, as the cases' regions expect;
# the items run under the untimed budget, since a golden image is not about time.
# Parameters of a case are the item's (a value that is no number is set as a text), except these,
# which say how to render it:
#   frames=N        N frames in place of 2
#   scenario=NAME   examples/scenarios/NAME.json in place of the photograph's face
#   path=P          kelo-render's frame path (item, full, ...)
#   bloom=T:I       the bundles' scene blooms with threshold T and intensity I
#   bundles=A,B,..  bundles of the item's example bound into the controller's scene; the item and
#                   its bundles are packed by scripts/pack_bundles.sh (the example's make_files.py)
#   instance_color=NAME=R,G,B  a colour of the instance the bundles are bound to (repeatable)
set -euo pipefail
render=$1 pack=$2 photo=$3 out=$4 gl=${5:-compat} only=${6:-}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/untimed_budget.sh"
mkdir -p "$out"
convert "$photo" -crop 512x288+0+0 +repage -resize 640x360 "PNG24:$out/input.png"
while read -r name item region least params; do
  [ -z "$name" ] || [ "${name:0:1}" = "#" ] && continue
  [ -z "$only" ] || [ "$name" = "$only" ] || continue
  args=() bundles=() frames=2 scenario=astronaut_face
  for p in $params; do
    case "$p" in
      frames=*) frames=${p#frames=} ;;
      scenario=*) scenario=${p#scenario=} ;;
      path=*) args+=(--path "${p#path=}") ;;
      bloom=*) args+=(--bloom "${p#bloom=}") ;;
      bundles=*) IFS=, read -r -a bundles <<<"${p#bundles=}" ;;
      instance_color=*) args+=(--instance-color "${p#instance_color=}") ;;
      *=*[!0-9.eE+-]*) args+=(--text "$p") ;;
      *) args+=(--param "$p") ;;
    esac
  done
  if [ ${#bundles[@]} -gt 0 ]; then
    example=$(dirname "$item")
    package="$out/${example}_$(basename "$item").zip"
    [ -f "$package" ] || bash "$ROOT/scripts/pack_bundles.sh" "$pack" "$example" "$out" "$(basename "$item")" "${bundles[@]}"
    for b in "${bundles[@]}"; do args+=(--bundle "$out/${example}_$b.zip"); done
  else
    package="$out/$item.zip"
    [ -f "$package" ] || "$pack" zip "$ROOT/examples/items/$item" "$package" >/dev/null
  fi
  "$render" --input "$out/input.png" --output "$out/$name.png" --frames "$frames" --gl "$gl" \
    --item-budget "$untimed_item_budget_ms" \
    --scenario "$ROOT/examples/scenarios/$scenario.json" ${args[@]+"${args[@]}"} "$package" \
    >"$out/$name.log" 2>&1 || { echo "golden_render.sh: rendering $name failed (see $out/$name.log)" >&2; exit 1; }
done <"$ROOT/tests/golden/cases.txt"
