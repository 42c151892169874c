#!/usr/bin/env bash
# The beauty example's golden cases on the 2.1 context: every package shader builds there too,
# each effect changes its face region against the "none" case, and no frame ends in a GL error.
set -euo pipefail
render=$1 pack=$2 golden=$3 root=$4 dir=$5
# kelo-render under the untimed budget: what is checked here is not time.
source "$(dirname "$0")/../../scripts/untimed_budget.sh"
render=("$render" --item-budget "$untimed_item_budget_ms")
photo=$(bash "$root/scripts/photo.sh" path)
rm -rf "$dir" && mkdir -p "$dir"
grep -E '^(#|beauty_)' "$root/tests/golden/cases.txt" >"$dir/cases.txt"
convert "$photo" -crop 512x288+0+0 +repage -resize 640x360 "PNG24:$dir/input.png"
"$pack" zip "$root/examples/items/beauty" "$dir/beauty.zip" >/dev/null
status=0
while read -r name item region least params; do
  [ -z "$name" ] || [ "${name:0:1}" = "#" ] && continue
  args=() scenario=astronaut_face
  for p in $params; do
    case "$p" in
      scenario=*) scenario=${p#scenario=} ;;
      *=*[!0-9.eE+-]*) args+=(--text "$p") ;;
      *) args+=(--param "$p") ;;
    esac
  done
  "${render[@]}" --input "$dir/input.png" --output "$dir/$name.png" --frames 2 --gl 2.1 \
    --scenario "$root/examples/scenarios/$scenario.json" ${args[@]+"${args[@]}"} "$dir/beauty.zip" \
    >"$dir/$name.log" 2>&1 || { echo "rendering $name on 2.1 failed:"; tail -5 "$dir/$name.log"; status=1; continue; }
  if grep -q "fail compile shader\|program link error" "$dir/$name.log"; then
    echo "$name: a shader did not build on 2.1:"; grep -A3 "fail compile shader\|program link error" "$dir/$name.log" | head -12; status=1
  fi
  if [ "$region" != "-" ]; then
    IFS=, read -r x y w h <<<"$region"
    "$golden" region "$dir/beauty_none.png" "$dir/$name.png" "$x" "$y" "$w" "$h" "$least" || status=1
  fi
done <"$dir/cases.txt"
exit $status
