#!/usr/bin/env bash
# kelo-render over the example items: the left half keeps the input's layout under the colour
# filter, the right half is inverted before it; a bad package fails with a message.
set -euo pipefail
render=$1 pack=$2 items=$3 dir=$4
# kelo-render under the untimed budget: what is checked here is not time.
source "$(dirname "$0")/../../scripts/untimed_budget.sh"
render=("$render" --item-budget "$untimed_item_budget_ms")
rm -rf "$dir" && mkdir -p "$dir"
convert -size 64x32 gradient:white-black -depth 8 "PNG24:$dir/in.png"
for item in invert color_filter; do "$pack" zip "$items/$item" "$dir/$item.zip" >/dev/null; done

"${render[@]}" --input "$dir/in.png" --output "$dir/plain.png" --frames 2 >"$dir/plain.log" 2>&1
"${render[@]}" --input "$dir/in.png" --output "$dir/invert.png" "$dir/invert.zip" >"$dir/invert.log" 2>&1
"${render[@]}" --input "$dir/in.png" --output "$dir/both.png" "$dir/invert.zip" "$dir/color_filter.zip" \
  >"$dir/both.log" 2>&1
grep -q "frame 0: .* ms" "$dir/both.log"
# Good runs log no warning and no entry over several lines.
source "$(dirname "$0")/clean_log.sh"
clean_log "$dir/plain.log" "$dir/invert.log" "$dir/both.log"

diff_count() { compare -metric AE "$1" "$2" null: 2>&1 || true; }
# No items: the input comes back unchanged.
[ "$(diff_count "$dir/in.png" "$dir/plain.png")" = "0" ] || { echo "no-item frame changed the image"; exit 1; }
# Inverting item: left half unchanged, right half 255 minus the input (top row is white).
left=$(convert "$dir/invert.png" -crop 32x32+0+0 -format '%[fx:int(255*p{0,0}.r)]' info:)
right=$(convert "$dir/invert.png" -crop 32x32+32+0 -format '%[fx:int(255*p{0,0}.r)]' info:)
[ "$left" -ge 250 ] && [ "$right" -le 5 ] || { echo "inverting item: left $left right $right"; exit 1; }
# The colour filter tints: red and blue differ afterwards on a grey input.
tint=$(convert "$dir/both.png" -format '%[fx:int(255*(p{1,16}.r-p{1,16}.b))]' info:)
[ "$tint" -ge 10 ] || { echo "colour filter left grey unchanged ($tint)"; exit 1; }

# A package that is not one: non-zero exit with a message.
echo "not a package" >"$dir/bad.zip"
if "${render[@]}" --input "$dir/in.png" --output "$dir/bad.png" "$dir/bad.zip" >"$dir/bad.log" 2>&1; then
  echo "a bad package rendered"; exit 1
fi
grep -q "item package refused" "$dir/bad.log"
echo ok
