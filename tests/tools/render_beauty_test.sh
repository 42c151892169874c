#!/usr/bin/env bash
# The beauty example on the face photograph with its stand-in face, the frame's whole-image colour
# filters off and the smoothing kept inside the face mask: a cheek loses at least a third of its
# fine detail, the background far from the face stays within 2/255. With the AI library's skin
# mask and the whitening alone, the forehead is whitened and the collar below the chin, where the
# mask is empty, is not. The photograph is needed: without it the test fails and says how to
# fetch it.
set -euo pipefail
render=$1 pack=$2 golden=$3 root=$4 dir=$5
# kelo-render under the untimed budget: what is checked here is not time.
source "$(dirname "$0")/../../scripts/untimed_budget.sh"
render=("$render" --item-budget "$untimed_item_budget_ms")
photo=$(bash "$root/scripts/photo.sh" path)
rm -rf "$dir" && mkdir -p "$dir"
convert "$photo" -crop 512x288+0+0 +repage -resize 640x360 "PNG24:$dir/input.png"
"$pack" zip "$root/examples/items/beauty" "$dir/beauty.zip" >/dev/null
"${render[@]}" --input "$dir/input.png" --output "$dir/beauty.png" --frames 2 \
  --scenario "$root/examples/scenarios/astronaut_face.json" --param color_level=0 --param red_level=0 \
  --param sharpen=0 --param blur_type=2 --param blur_use_mask=1 "$dir/beauty.zip" >"$dir/beauty.log" 2>&1 || { cat "$dir/beauty.log"; exit 1; }
grep -q "frame 1: .* ms" "$dir/beauty.log"
if grep -q "fail compile shader\|program link error" "$dir/beauty.log"; then
  echo "a package shader did not build:"; grep -A3 "fail compile shader\|program link error" "$dir/beauty.log" | head -20
  exit 1
fi
status=0
# The cheek under the eye on the picture's left, and the flag's corner at the top left.
"$golden" detail "$dir/input.png" "$dir/beauty.png" 232 146 24 24 0.667 || status=1
"$golden" same "$dir/input.png" "$dir/beauty.png" 0 0 80 60 || status=1

only="--param blur_level=0 --param red_level=0 --param sharpen=0 --param eye_bright=0 --param tooth_whiten=0
  --param eye_enlarging=0 --param cheek_thinning=0 --param skin_segment=1"
for level in 0 0.8; do
  # shellcheck disable=SC2086
  "${render[@]}" --input "$dir/input.png" --output "$dir/skin_$level.png" --frames 3 \
    --scenario "$root/examples/scenarios/astronaut_face.json" $only --param color_level=$level "$dir/beauty.zip" \
    >"$dir/skin.log" 2>&1 || { cat "$dir/skin.log"; exit 1; }
done
# The forehead between the brows and the hairline, and the collar below the chin.
"$golden" region "$dir/skin_0.png" "$dir/skin_0.8.png" 285 105 70 20 2 || status=1
"$golden" same "$dir/skin_0.png" "$dir/skin_0.8.png" 280 240 80 30 || status=1

# A smoothing level that would size the clear blur's target beyond the frame is refused when it is
# set: kelo-render's one line names the item and gives the library's reason, what blur_level
# takes; the run stops, and no pass is sized from it.
for level in 1e6 1e9; do
  if "${render[@]}" --input "$dir/input.png" --output "$dir/huge.png" --frames 1 \
    --scenario "$root/examples/scenarios/astronaut_face.json" --param blur_level=$level "$dir/beauty.zip" \
    >"$dir/huge.log" 2>&1; then
    echo "blur_level=$level was taken"; status=1
  fi
  if [ "$(grep -c "^kelo-render: item 1 .* refused blur_level=$level: .*blur_level [0-9]* refused: it takes at most 9.33" \
    "$dir/huge.log")" != 1 ] ||
    grep -q "size .* refused\|frame 0:" "$dir/huge.log"; then
    echo "blur_level=$level:"; cat "$dir/huge.log"; status=1
  fi
done
exit $status
