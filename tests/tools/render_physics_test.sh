#!/usr/bin/env bash
# kelo-render over the physics example: after one frame the crate hangs high on the left, after 60
# it rests on the ground, and since physics steps by frames the 60th frame is the same each run.
set -euo pipefail
render=$1 pack=$2 items=$3 dir=$4
# kelo-render under the untimed budget: what is checked here is not time.
source "$(dirname "$0")/../../scripts/untimed_budget.sh"
render=("$render" --item-budget "$untimed_item_budget_ms")
rm -rf "$dir" && mkdir -p "$dir"
convert -size 192x128 gradient:white-black -depth 8 "PNG24:$dir/in.png"
"$pack" zip "$items/physics_drop" "$dir/physics_drop.zip" >/dev/null
for frames in 1 60; do
  "${render[@]}" --input "$dir/in.png" --output "$dir/after_$frames.png" --frames "$frames" "$dir/physics_drop.zip" \
    >"$dir/after_$frames.log" 2>&1
done
"${render[@]}" --input "$dir/in.png" --output "$dir/again_60.png" --frames 60 "$dir/physics_drop.zip" >"$dir/again.log" 2>&1
# Good runs log no warning and no entry over several lines.
source "$(dirname "$0")/clean_log.sh"
clean_log "$dir"/*.log

# Crate pixels (orange: much red, little blue) in a band of rows.
crate_in_rows() {  # image first_row rows
  convert "$1" -crop "192x$3+0+$2" +repage -fx '(r > 0.8 && b < 0.3) ? 1 : 0' -format '%[fx:int(mean*w*h+0.5)]' info:
}
# The scene is 6 m high: row = (5 - y) / 6 * 128. The crate starts 3.5 m up (row 32) and rests
# with its centre 0.5 m up (row 96); the ground's top is at row 107.
high=$(crate_in_rows "$dir/after_1.png" 24 16)
[ "$high" -ge 100 ] || { echo "after one frame no crate high up ($high pixels)"; exit 1; }
low=$(crate_in_rows "$dir/after_1.png" 80 27)
[ "$low" -eq 0 ] || { echo "after one frame crate pixels near the ground ($low)"; exit 1; }
high=$(crate_in_rows "$dir/after_60.png" 0 80)
[ "$high" -eq 0 ] || { echo "after 60 frames crate pixels still high up ($high)"; exit 1; }
low=$(crate_in_rows "$dir/after_60.png" 88 16)
[ "$low" -ge 100 ] || { echo "after 60 frames no crate on the ground ($low pixels)"; exit 1; }
below=$(crate_in_rows "$dir/after_60.png" 107 21)
[ "$below" -eq 0 ] || { echo "after 60 frames crate pixels below the ground's top ($below)"; exit 1; }
[ "$(compare -metric AE "$dir/after_60.png" "$dir/again_60.png" null: 2>&1 || true)" = "0" ] \
  || { echo "the 60th frame differs between two runs"; exit 1; }
echo ok
