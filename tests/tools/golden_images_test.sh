#!/usr/bin/env bash
# One golden image of tests/golden/: the case CASE of cases.txt rendered again on the 3.3
# compatibility or core context must stay within 2/255 of its picture (0.1% of the pixels, and
# 0.1% of its face region's, may differ more, none by more than 8/255), an effect must change its
# face region against the item's "none" case (rendered by that case's own test into
# DIR/<item>_none/), and a case of contained.txt may change nothing outside its rectangles. The
# photograph is needed: without it the test fails and says how to fetch it.
#   golden_images_test.sh KELO_RENDER KELO_PACK KELO_GOLDEN SOURCE DIR compat|core CASE
set -euo pipefail
render=$1 pack=$2 golden=$3 root=$4 dir=$5 gl=$6 case=$7
photo=$(bash "$root/scripts/photo.sh" path)
out="$dir/$case"
rm -rf "$out" && mkdir -p "$out"
read -r name item region least _ < <(awk -v c="$case" '$1 == c' "$root/tests/golden/cases.txt")
[ "${name:-}" = "$case" ] || { echo "no case $case in tests/golden/cases.txt"; exit 1; }
if [ ! -f "$root/tests/golden/$name.png" ]; then
  echo "no golden image tests/golden/$name.png: run scripts/golden.sh"; exit 1
fi
bash "$root/scripts/golden_render.sh" "$render" "$pack" "$photo" "$out" "$gl" "$name"
status=0
if grep -q "fail compile shader\|program link error" "$out/$name.log"; then
  echo "$name ($gl): a shader did not build (see $out/$name.log)"; status=1
fi
# The examples' cases are good runs: no warning, and no entry over several lines.
source "$root/tests/tools/clean_log.sh"
clean_log "$out/$name.log" || status=1
none="$dir/${item}_none/${item}_none.png"
if [ "$region" = "-" ]; then
  "$golden" compare "$root/tests/golden/$name.png" "$out/$name.png" || status=1
else
  IFS=, read -r x y w h <<<"$region"
  "$golden" compare "$root/tests/golden/$name.png" "$out/$name.png" "$x" "$y" "$w" "$h" || status=1
  "$golden" region "$none" "$out/$name.png" "$x" "$y" "$w" "$h" "$least" || status=1
fi
while read -r _ _ rects; do
  # shellcheck disable=SC2086
  "$golden" within "$none" "$out/$name.png" $rects || status=1
done < <(awk -v c="$case" '$1 == c' "$root/tests/golden/contained.txt")
exit $status
