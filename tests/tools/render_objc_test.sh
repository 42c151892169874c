#!/usr/bin/env bash
# kelo-objc-render over the inverting example: the left half keeps the input, the right half is
# inverted; 66 pixels a row leave the pixel buffer's rows padded. A bad package fails with a message.
set -euo pipefail
render=$1 pack=$2 items=$3 dir=$4
rm -rf "$dir" && mkdir -p "$dir"
convert -size 66x32 gradient:white-black -depth 8 "PNG24:$dir/in.png"
"$pack" zip "$items/invert" "$dir/invert.zip" >/dev/null

"$render" --input "$dir/in.png" --output "$dir/plain.png" >"$dir/plain.log" 2>&1
"$render" --input "$dir/in.png" --output "$dir/invert.png" --frames 2 "$dir/invert.zip" >"$dir/invert.log" 2>&1

diff_count() { compare -metric AE "$1" "$2" null: 2>&1 || true; }
[ "$(diff_count "$dir/in.png" "$dir/plain.png")" = "0" ] || { echo "no-item frame changed the image"; exit 1; }
left=$(convert "$dir/invert.png" -crop 33x32+0+0 -format '%[fx:int(255*p{0,0}.r)]' info:)
right=$(convert "$dir/invert.png" -crop 33x32+33+0 -format '%[fx:int(255*p{32,0}.r)]' info:)
bottom=$(convert "$dir/invert.png" -crop 33x32+33+0 -format '%[fx:int(255*p{32,31}.r)]' info:)
[ "$left" -ge 250 ] && [ "$right" -le 5 ] && [ "$bottom" -ge 245 ] \
  || { echo "inverting item: left $left right $right bottom $bottom"; exit 1; }

echo "not a package" >"$dir/bad.zip"
if "$render" --input "$dir/in.png" --output "$dir/bad.png" "$dir/bad.zip" >"$dir/bad.log" 2>&1; then
  echo "a bad package rendered"; exit 1
fi
grep -q "item package refused" "$dir/bad.log"
echo ok
