#!/usr/bin/env bash
# The README's makeup run: the makeup example with the beauty example on the face photograph with
# its stand-in face, its lipstick set through the array form (--param makeup_lip_color=1,0,0,1).
# It succeeds with nothing on stderr, and its log holds no error line and no script error. The
# photograph is needed: without it the test fails and says how to fetch it.
set -euo pipefail
render=$1 pack=$2 root=$4 dir=$5
# kelo-render under the untimed budget: what is checked here is not time.
source "$(dirname "$0")/../../scripts/untimed_budget.sh"
render=("$render" --item-budget "$untimed_item_budget_ms")
photo=$(bash "$root/scripts/photo.sh" path)
rm -rf "$dir" && mkdir -p "$dir"
convert "$photo" -crop 512x288+0+0 +repage -resize 640x360 "PNG24:$dir/input.png"
for item in beauty makeup; do "$pack" zip "$root/examples/items/$item" "$dir/$item.zip" >/dev/null; done
"${render[@]}" --input "$dir/input.png" --output "$dir/makeup.png" --frames 3 \
  --scenario "$root/examples/scenarios/astronaut_face.json" --param makeup_lip_color=1,0,0,1 \
  "$dir/beauty.zip" "$dir/makeup.zip" >"$dir/makeup.log" 2>"$dir/err.txt" || { cat "$dir/makeup.log" "$dir/err.txt"; exit 1; }
status=0
grep -q "frame 2: .* ms" "$dir/makeup.log" || { echo "the run rendered no third frame"; status=1; }
[ ! -s "$dir/err.txt" ] || { echo "the run wrote to stderr:"; cat "$dir/err.txt"; status=1; }
if grep -E "\[(error|critical)\]|duk error" "$dir/makeup.log"; then echo "the run logged the errors above"; status=1; fi
exit $status
