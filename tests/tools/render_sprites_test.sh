#!/usr/bin/env bash
# kelo-render over the sprite-scene example: through the full path the ball starts orange at the
# upper left and the ring is grey; 34 frames later the ball touches the ring, which its script has
# lit green; the picture is the same on every run; the item path runs no scene entities.
set -euo pipefail
render=$1 pack=$2 items=$3 dir=$4
# kelo-render under the untimed budget: what is checked here is not time.
source "$(dirname "$0")/../../scripts/untimed_budget.sh"
render=("$render" --item-budget "$untimed_item_budget_ms")
rm -rf "$dir" && mkdir -p "$dir"
convert -size 192x128 gradient:white-black -depth 8 "PNG24:$dir/in.png"
"$pack" zip "$items/sprite_scene" "$dir/sprite_scene.zip" >/dev/null
run() {  # output frames path
  "${render[@]}" --input "$dir/in.png" --output "$dir/$1.png" --frames "$2" --path "$3" "$dir/sprite_scene.zip" \
    >"$dir/$1.log" 2>&1
}
run full_1 1 full
run full_34 34 full
run again_34 34 full
run item_34 34 item
# Good runs log no warning and no entry over several lines.
source "$(dirname "$0")/clean_log.sh"
clean_log "$dir"/*.log

pixel() {  # image x y -> "r,g,b"
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
near() {  # "r,g,b" "r,g,b"
  local IFS=,
  read -r a b c <<<"$1"
  read -r x y z <<<"$2"
  [ $((a > x ? a - x : x - a)) -le 8 ] && [ $((b > y ? b - y : y - b)) -le 8 ] && [ $((c > z ? c - z : z - c)) -le 8 ]
}
# The ball's first frame at (29, 48); the ring's left edge at (115, 70).
near "$(pixel "$dir/full_1.png" 29 48)" "255,90,31" || { echo "no orange ball at the start: $(pixel "$dir/full_1.png" 29 48)"; exit 1; }
near "$(pixel "$dir/full_1.png" 115 70)" "90,90,90" || { echo "ring not grey at the start: $(pixel "$dir/full_1.png" 115 70)"; exit 1; }
near "$(pixel "$dir/full_34.png" 115 70)" "61,255,110" || { echo "ring not lit after 34 frames: $(pixel "$dir/full_34.png" 115 70)"; exit 1; }
[ "$(compare -metric AE "$dir/full_34.png" "$dir/again_34.png" null: 2>&1 || true)" = "0" ] \
  || { echo "the 34th frame differs between two runs"; exit 1; }
[ "$(compare -metric AE "$dir/in.png" "$dir/item_34.png" null: 2>&1 || true)" = "0" ] \
  || { echo "the item path drew scene entities"; exit 1; }
echo ok
