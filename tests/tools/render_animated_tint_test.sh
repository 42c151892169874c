#!/usr/bin/env bash
# kelo-render over the animated-tint example: its tint strength plays from the weight track in the
# package, so the first frame is nearly untinted, the 25th strongly red, the same on every run.
set -euo pipefail
render=$1 pack=$2 items=$3 dir=$4
# kelo-render under the untimed budget: what is checked here is not time.
source "$(dirname "$0")/../../scripts/untimed_budget.sh"
render=("$render" --item-budget "$untimed_item_budget_ms")
rm -rf "$dir" && mkdir -p "$dir"
convert -size 64x32 xc:gray50 -depth 8 "PNG24:$dir/in.png"
"$pack" zip "$items/animated_tint" "$dir/animated_tint.zip" >/dev/null
for frames in 1 25 25; do
  out="$dir/after_$frames.png"; [ -f "$out" ] && out="$dir/again_$frames.png"
  "${render[@]}" --input "$dir/in.png" --output "$out" --frames "$frames" "$dir/animated_tint.zip" >"$out.log" 2>&1 \
    || { cat "$out.log"; exit 1; }
done
# Good runs log no warning and no entry over several lines.
source "$(dirname "$0")/clean_log.sh"
clean_log "$dir"/*.log
# Red minus blue in 1/255 steps; the tint at strength s gives about 159 s on mid grey.
redness() { convert "$1" -format '%[fx:int(255*(p{10,10}.r-p{10,10}.b)+0.5)]' info:; }
first=$(redness "$dir/after_1.png") later=$(redness "$dir/after_25.png")
[ "$first" -le 10 ] || { echo "the first frame is already tinted ($first)"; exit 1; }
[ "$later" -ge 110 ] || { echo "the 25th frame is not tinted as its track says ($later)"; exit 1; }
[ "$(compare -metric AE "$dir/after_25.png" "$dir/again_25.png" null: 2>&1 || true)" = "0" ] \
  || { echo "the 25th frame differs between two runs"; exit 1; }
echo ok
