#!/usr/bin/env bash
# What an item can log, against each tool: an error of 1 KiB to 16 MiB thrown in its creation and
# in a frame, a console line of those sizes, a message of every byte 0-255, one with no line break
# at all and one of many, and a frame of many console lines. kelo-pack packs each item; kelo-render
# ends a run whose item failed with one line on stderr naming the item and exit 1, and a run whose
# item only logged with 0, on every path, never by a signal; kelo-golden reads what those runs
# wrote. The library's line of the item's text is cut at its bound and says how much was cut.
# PATHS (the fifth argument, "item full bundles" by default) are the render paths a frame's error is
# tried on: the sanitizer trees try the item path alone.
set -euo pipefail
render=$1 pack=$2 golden=$3 dir=$4 paths=${5:-item full bundles}
source "$(dirname "$0")/../../scripts/untimed_budget.sh"
render=("$render" --item-budget "$untimed_item_budget_ms")
rm -rf "$dir" && mkdir -p "$dir"
in="$dir/in.png"
convert -size 32x16 xc:gray "PNG24:$in"
bound=16384  # kMaxLogEntryBytes

# The messages, as script expressions, by name.
declare -A message=(
  [1k]="'bad state: ' + 'e'.repeat(1024)"
  [100k]="'bad config: ' + 'e'.repeat(100000)"
  [1m]="'bad state: ' + 'e'.repeat(1 << 20)"
  [16m]="'e'.repeat((16 << 20) - 64)"
  [bytes]="(function () { var s = ''; for (var i = 0; i < 256; i++) s += String.fromCharCode(i); return s.repeat(64); })()"
  [unbroken]="'x'.repeat(200000)"
  [lines]="'line\\n'.repeat(50000)"
)
# Where the item says it: a throw in its creation or in a frame, or a console line in a frame.
declare -A place=(
  [creation]="throw new Error(MESSAGE); ({})"
  [frame]="({ RenderNonFace: function () { throw new Error(MESSAGE); } })"
  [console]="({ RenderNonFace: function () { console.error(MESSAGE); } })"
)
# A frame of many lines: 20,000 console lines of 1 KiB.
many="({ RenderNonFace: function () { var l = 'm'.repeat(1024); for (var i = 0; i < 20000; i++) console.log(l); } })"

status=0
fail() { echo "$*"; status=1; }

# One run of kelo-render: its exit code must be `code`, its stderr the one line `line` (nothing
# when it succeeds), and no line of the library's longer than the bound and the line's head.
run() {
  local name=$1 code=$2 line=$3; shift 3
  local rc=0
  "${render[@]}" --input "$in" "$@" >"$dir/out.txt" 2>"$dir/err.txt" || rc=$?
  if [ "$rc" -gt 128 ]; then fail "$name: kelo-render ended by signal $((rc - 128))"; return; fi
  [ "$rc" = "$code" ] || fail "$name: exit $rc, not $code: $(head -c 300 "$dir/err.txt")"
  if [ -z "$line" ]; then
    [ ! -s "$dir/err.txt" ] || fail "$name: succeeded with $(head -c 300 "$dir/err.txt")"
  elif [ "$(wc -l <"$dir/err.txt")" != 1 ] || ! grep -qF -- "$line" "$dir/err.txt"; then
    fail "$name: wanted the one line \"$line\", got: $(head -c 300 "$dir/err.txt")"
  fi
  local longest
  longest=$(awk '/^\[[0-9][0-9]\// { if (length($0) > n) n = length($0) } END { print n + 0 }' "$dir/out.txt")
  [ "$longest" -le $((bound + 400)) ] || fail "$name: a library line of $longest bytes, past the bound"
}

for m in "${!message[@]}"; do
  for p in "${!place[@]}"; do
    name="$p.$m"
    mkdir -p "$dir/$name"
    printf '%s\n' "${place[$p]//MESSAGE/${message[$m]}}" >"$dir/$name/script.js"
    "$pack" zip "$dir/$name" "$dir/$name.zip" >/dev/null || { fail "$name: kelo-pack failed"; continue; }
    zip="$dir/$name.zip"
    case $p in
      creation) run "$name" 1 "item package refused: $zip (see the log above)" --output "$dir/$name.png" "$zip" ;;
      frame)
        for path in $paths; do
          run "$name on the $path path" 1 "item 1 ($zip): its script failed in 1 of 1 frame" --frames 1 \
            --path "$path" --output "$dir/$name.png" "$zip"
        done ;;
      console) run "$name" 0 "" --frames 1 --output "$dir/$name.png" "$zip" ;;
    esac
  done
done
# A cut line says how much was cut.
"${render[@]}" --input "$in" --frames 1 --output "$dir/cut.png" "$dir/console.1m.zip" >"$dir/out.txt" 2>&1 || true
grep -qE "e{100} \[[0-9]+ bytes cut\]$" "$dir/out.txt" || fail "the cut console line does not say how much was cut"

mkdir -p "$dir/many"
printf '%s\n' "$many" >"$dir/many/script.js"
"$pack" zip "$dir/many" "$dir/many.zip" >/dev/null
run "many lines" 0 "" --frames 2 --output "$dir/many.png" "$dir/many.zip"

# The pictures of the runs that only logged are the frame as it came in.
"${render[@]}" --input "$in" --frames 1 --output "$dir/plain.png" "$dir/console.1k.zip" >/dev/null 2>&1
for picture in "$dir"/console.*.png "$dir/many.png"; do
  "$golden" same "$dir/plain.png" "$picture" 0 0 32 16 >/dev/null || fail "$picture differs from the plain frame"
done
exit $status
