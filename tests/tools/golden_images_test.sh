#!/usr/bin/env bash
# The golden images of tests/golden/: every case of cases.txt rendered again on the 3.3
# compatibility and core contexts must stay within 2/255 of its picture (0.1% of the pixels, and
# 0.1% of its face region's, may differ more, none by more than 8/255), an effect must change its
# face region against the item's "none" case, and the cases of contained.txt may change nothing
# outside their rectangles. The photograph is needed: without it the test fails and says how to
# fetch it.
set -euo pipefail
render=$1 pack=$2 golden=$3 root=$4 dir=$5
photo=$(bash "$root/scripts/photo.sh" path)
rm -rf "$dir" && mkdir -p "$dir"
status=0
for gl in compat core; do
  bash "$root/scripts/golden_render.sh" "$render" "$pack" "$photo" "$dir/$gl" "$gl"
  while read -r name item region least params; do
    [ -z "$name" ] || [ "${name:0:1}" = "#" ] && continue
    if [ ! -f "$root/tests/golden/$name.png" ]; then
      echo "no golden image tests/golden/$name.png: run scripts/golden.sh"; status=1; continue
    fi
    if grep -q "fail compile shader\|program link error" "$dir/$gl/$name.log"; then
      echo "$name ($gl): a shader did not build (see $dir/$gl/$name.log)"; status=1
    fi
    if [ "$region" = "-" ]; then
      "$golden" compare "$root/tests/golden/$name.png" "$dir/$gl/$name.png" || status=1
    else
      IFS=, read -r x y w h <<<"$region"
      "$golden" compare "$root/tests/golden/$name.png" "$dir/$gl/$name.png" "$x" "$y" "$w" "$h" || status=1
      "$golden" region "$dir/$gl/${item}_none.png" "$dir/$gl/$name.png" "$x" "$y" "$w" "$h" "$least" || status=1
    fi
  done <"$root/tests/golden/cases.txt"
  while read -r name item rects; do
    [ -z "$name" ] || [ "${name:0:1}" = "#" ] && continue
    # shellcheck disable=SC2086
    "$golden" within "$dir/$gl/${item}_none.png" "$dir/$gl/$name.png" $rects || status=1
  done <"$root/tests/golden/contained.txt"
done
exit $status
