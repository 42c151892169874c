#!/usr/bin/env bash
# kelo-render's command line: --help prints the usage to stdout and succeeds; every argument it
# cannot use, every file it cannot read or write (with the system's reason; the output's folder
# before any frame renders), every frame, package or parameter value the library refuses, and an
# item whose part of any frame was not drawn as its look (its script failed, its budget was spent,
# a program of it was refused), ends the run with its exit code and one line on stderr that names
# what was wrong. Numbers must be finite; a parameter of several numbers takes the
# array form.
set -euo pipefail
render=$1 pack=$2 items=$3 dir=$4
# kelo-render under the untimed budget: what is checked here is not time.
source "$(dirname "$0")/../../scripts/untimed_budget.sh"
render=("$render" --item-budget "$untimed_item_budget_ms")
rm -rf "$dir" && mkdir -p "$dir"
in="$dir/in.png"
convert -size 32x16 xc:gray "PNG24:$in"
# Wider than any GL texture here (and than ImageMagick's own limit, so written by hand).
python3 - "$dir/too_wide.png" <<'PNG'
import struct, sys, zlib
w, h = 16400, 1
chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = b"".join(b"\0" + b"\x80" * w for _ in range(h))
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 0, 0, 0, 0)) +
                              chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PNG
for item in invert color_filter beauty; do "$pack" zip "$items/$item" "$dir/$item.zip" >/dev/null; done
invert="$dir/invert.zip" filter="$dir/color_filter.zip"
# An item that paints the frame in its "tint", which it takes only as four numbers.
mkdir -p "$dir/tint"
cat >"$dir/tint/script.js" <<'JS'
({
  tint: [0, 0, 0, 1],
  VideoFilters: function (frame) {
    Vantelisk.RunVideoFilters("tint", "void main() { gl_FragColor = vec4(r, g, b, 1.0); }", null,
                              { r: this.tint[0], g: this.tint[1], b: this.tint[2] });
  },
  SetParam: function (name, value) {
    if (name != "tint" || !Array.isArray(value) || value.length != 4) return 0;
    this.tint = value;
    return 1;
  }
})
JS
"$pack" zip "$dir/tint" "$dir/tint.zip" >/dev/null
tint="$dir/tint.zip"
# Bytes that are neither a ZIP archive nor an envelope.
python3 -c 'import random, sys; random.seed(7); sys.stdout.buffer.write(bytes(random.randrange(256) for _ in range(4096)))' \
  >"$dir/random.bin"
numbers="NAME=NUMBER[,NUMBER...] of finite numbers"
bloom="THRESHOLD:INTENSITY, finite numbers of 0 or more"

status=0
# expected exit code | the one line on stderr (a fixed text) | arguments
cases=(
  "2|unknown option --colour|--input $in --colour red $invert"
  "2|--frames takes a whole number of at least 1, not \"3x\"|--input $in --frames 3x $invert"
  "2|--frames takes a whole number of at least 1, not \"0\"|--input $in --frames 0 $invert"
  "2|--frames needs a value: a whole number of at least 1|--input $in --frames"
  "2|--frames takes a whole number of at least 1, not \"4294967297\"|--input $in --frames 4294967297 $invert"
  "2|--item-budget takes a whole number of milliseconds of at least 1, not \"0\"|--input $in --item-budget 0 $invert"
  "2|--item-budget needs a value: a whole number of milliseconds of at least 1|--input $in --item-budget"
  "2|--param takes $numbers, not \"strength\"|--input $in --param strength $filter"
  "2|--param takes $numbers, not \"strength=0.5x\"|--input $in --param strength=0.5x $filter"
  "2|--param takes $numbers, not \"blur_level=1e999\"|--input $in --param blur_level=1e999 $filter"
  "2|--param takes $numbers, not \"blur_level=nan\"|--input $in --param blur_level=nan $filter"
  "2|--param takes $numbers, not \"blur_level=-inf\"|--input $in --param blur_level=-inf $filter"
  "2|--param takes $numbers, not \"strength=\"|--input $in --param strength= $filter"
  "2|--param takes $numbers, not \"tint=0.2,,0.8,1\"|--input $in --param tint=0.2,,0.8,1 $tint"
  "2|--param takes $numbers, not \"tint=0.2,0.4,0.8,\"|--input $in --param tint=0.2,0.4,0.8, $tint"
  "2|--param takes $numbers, not \"tint=0.2,nan,0.8,1\"|--input $in --param tint=0.2,nan,0.8,1 $tint"
  "2|--text takes NAME=TEXT, not \"look\"|--input $in --text look $filter"
  "2|--path takes item, full, bundles or split, not \"side\"|--input $in --path side $invert"
  "2|--gl takes compat, core or 2.1, not \"4.6\"|--input $in --gl 4.6 $invert"
  "2|--bloom takes $bloom, not \"0.6\"|--input $in --bloom 0.6 $invert"
  "2|--bloom takes $bloom, not \"1:nan\"|--input $in --bloom 1:nan $invert"
  "2|--bloom takes $bloom, not \"inf:1\"|--input $in --bloom inf:1 $invert"
  "2|--bloom takes $bloom, not \"-1:2\"|--input $in --bloom -1:2 $invert"
  "2|--bloom takes $bloom, not \"0.6:-1\"|--input $in --bloom 0.6:-1 $invert"
  "2|--bloom takes $bloom, not \"1e39:1\"|--input $in --bloom 1e39:1 $invert"
  "2|--bloom takes $bloom, not \"0.6:1:2\"|--input $in --bloom 0.6:1:2 $invert"
  "2|--instance-color takes NAME=R,G,B (0 to 255), not \"skin_color=1,2\"|--input $in --instance-color skin_color=1,2 $invert"
  "2|--instance-color takes NAME=R,G,B (0 to 255), not \"skin_color=1,2,256\"|--input $in --instance-color skin_color=1,2,256 $invert"
  "2|--instance-color takes NAME=R,G,B (0 to 255), not \"=1,2,3\"|--input $in --instance-color =1,2,3 $invert"
  "2|--input IMAGE is needed|$invert"
  "2|--bundle needs the controller item among the packages|--input $in --bundle $invert"
  "2|--bloom needs --bundle|--input $in --bloom 0.6:1 $invert"
  "2|--instance-color needs --bundle|--input $in --instance-color skin_color=90,160,230 $invert"
  "2|--show-landmarks needs --scenario|--input $in --show-landmarks $invert"
  "1|no item takes the parameter sharpness|--input $in --param strength=0.5 --param sharpness=1 $filter $invert"
  "1|no item takes the parameter look|--input $in --text look=warm $filter $invert"
  "1|frame 0 was refused (see the log above)|--input $dir/too_wide.png $invert"
  "1|cannot read item package $dir/none.zip: No such file or directory|--input $in $dir/none.zip"
  "1|cannot read item package $dir/tint: Is a directory|--input $in $dir/tint"
  "1|cannot read input image $dir/none.png: No such file or directory|--input $dir/none.png $invert"
  "1|cannot read scenario $dir/none.json: No such file or directory|--input $in --scenario $dir/none.json $invert"
  "1|cannot read scenario $dir/tint: Is a directory|--input $in --scenario $dir/tint $invert"
  "1|cannot write $dir/tint: Is a directory|--input $in --output $dir/tint $invert"
  "1|item package refused: $dir/random.bin (see the log above)|--input $in $dir/random.bin"
  "1|no item takes the parameter tint|--input $in --param tint=0.5 $tint"
  "1|no item takes the parameter tint|--input $in --param tint=0.2,0.4,0.8 $tint"
  "0||--input $in --output $dir/ok.png --param strength=0.5 $filter $invert"
  "0||--input $in --output $dir/tint.png --param tint=0.2,0.4,0.8,1 $tint"
)
# One case: its exit code, the one line on stderr (none on success), and no script error in the
# log, which it leaves in out.txt, unless a second argument says the case has some.
run_case() {
  local code line args rc=0 lines errors=${2:-}
  IFS='|' read -r code line args <<<"$1"
  # shellcheck disable=SC2086
  (cd "$dir" && "${render[@]}" $args) >"$dir/out.txt" 2>"$dir/err.txt" || rc=$?
  lines=$(wc -l <"$dir/err.txt")
  if [ "$rc" != "$code" ]; then
    echo "kelo-render $args: exit $rc, not $code"; cat "$dir/err.txt"; status=1
  elif [ "$code" = 0 ] && [ "$lines" != 0 ]; then
    echo "kelo-render $args: succeeded with a message"; cat "$dir/err.txt"; status=1
  elif [ "$code" != 0 ] && { [ "$lines" != 1 ] || ! grep -qF -- "$line" "$dir/err.txt"; }; then
    echo "kelo-render $args: wanted the one line \"$line\", got:"; cat "$dir/err.txt"; status=1
  fi
  if [ -z "$errors" ] && grep -q "duk error" "$dir/out.txt"; then
    echo "kelo-render $args: a script error:"; grep "duk error" "$dir/out.txt"; status=1
  fi
}
for c in "${cases[@]}"; do run_case "$c"; done

# An item whose script fails in a frame it renders fails the run once every frame is rendered, in
# one line that names it and counts those frames, on every path; the picture is not written. So
# does an item whose budget is spent in its frames, and the beauty example under a budget of 1 ms,
# in which its programs cannot be built: neither draws its look, and the line says why (or the
# beauty item is not made in it, on a slow machine). An item whose budget is spent in its creation
# is named with its budget, as a frame's stop is.
script_item() {
  mkdir -p "$dir/$1" && printf '%s\n' "$2" >"$dir/$1/script.js" && "$pack" zip "$dir/$1" "$dir/$1.zip" >/dev/null
}
script_item boom '({ name: "boom", RenderNonFace: function (frame) { throw new Error("boom " + frame.frame_id); } })'
script_item late '({ RenderNonFace: function (frame) { if (frame.frame_id == 1) null.x = 1; } })'
script_item endless '({ RenderNonFace: function () { for (;;) {} } })'
script_item spin 'for (;;) {}'
boom="$dir/boom.zip"
failed="its script failed in"
script_cases=(
  "1|item 1 ($dir/endless.zip): stopped, its 50 ms budget spent in 2 of 2 frames (see the log above)|--input $in --output $dir/boom.png --frames 2 --item-budget 50 $dir/endless.zip"
  "1|item package $dir/spin.zip: stopped, its 50 ms budget spent in its creation (see the log above)|--input $in --output $dir/boom.png --item-budget 50 $dir/spin.zip"
  "1|$dir/beauty.zip|--input $in --output $dir/boom.png --item-budget 1 $dir/beauty.zip"
  "1|item 1 ($boom): $failed 3 of 3 frames (see the log above)|--input $in --output $dir/boom.png $boom"
  "1|item 1 ($boom): $failed 1 of 1 frame (see the log above)|--input $in --output $dir/boom.png --frames 1 $boom"
  "1|item 2 ($boom): $failed 2 of 2 frames (see the log above)|--input $in --output $dir/boom.png --frames 2 $invert $boom"
  "1|item 1 ($dir/late.zip): $failed 1 of 3 frames; item 2 ($boom): $failed 3 of 3 frames (see the log above)|--input $in --output $dir/boom.png $dir/late.zip $boom"
  "1|item 1 ($boom): $failed 2 of 2 frames (see the log above)|--input $in --output $dir/boom.png --frames 2 --path full $boom"
  "1|item 1 ($boom): $failed 2 of 2 frames (see the log above)|--input $in --output $dir/boom.png --frames 2 --path bundles $boom"
  "1|item 1 ($boom): $failed 2 of 2 frames (see the log above)|--input $in --output $dir/boom.png --frames 2 --path split $boom"
)
for c in "${script_cases[@]}"; do
  run_case "$c" errors
  [ ! -e "$dir/boom.png" ] || { echo "a run whose item drew no look wrote its picture"; rm -f "$dir/boom.png"; status=1; }
done
# Every frame was rendered before the run failed.
grep -q "^frame 1:" "$dir/out.txt" || { echo "the run failed before its last frame:"; cat "$dir/out.txt"; status=1; }

# What the example items and the instance take. A parameter no item takes names why when an item
# shows it: a number where an array was given, the count of numbers a colour takes, or the item
# that refused the value with the warning it logged (the makeup example's colours are four numbers
# from 0 to 1, and it says so for a value it refuses); an item that does not know a name answers 0
# without a script error. A colour that no draw call of the bundles' instance takes fails the run
# after the frame in which the library names it.
for item in makeup; do "$pack" zip "$items/$item" "$dir/$item.zip" >/dev/null; done
bash "$items/../../scripts/pack_bundles.sh" "$pack" avatar "$dir" controller body
face="$dir/beauty.zip $dir/makeup.zip" avatar="--path full --bundle $dir/avatar_body.zip $dir/avatar_controller.zip"
lip="the parameter makeup_lip_color takes 4 numbers"
filters=$(python3 -c 'import json, sys; print(", ".join(sorted(json.load(open(sys.argv[1])))))' "$items/beauty/filter_config.json")
taken_cases=(
  "1|the parameter blur_level takes a number, not an array|--input $in --param blur_level=1,2,3 $face"
  "1|$lip, not 2|--input $in --param makeup_lip_color=1,0 $face"
  "1|$lip, not 9|--input $in --param makeup_lip_color=1,0,0,1,1,1,1,1,1 $face"
  "1|$lip, not one|--input $in --param makeup_lip_color=1 $face"
  "1|no item takes the parameter nosuch_param|--input $in --param nosuch_param=1,2 $face"
  "1|the parameter strength takes a number, not an array|--input $in --param strength=1,2 $filter"
  "1|item 2 ($dir/makeup.zip) refused makeup_lip_color=red: makeup: makeup_lip_color takes red, green, blue and strength, four numbers from 0 to 1, not red|--input $in --text makeup_lip_color=red $face"
  "1|item 1 ($dir/beauty.zip) refused filter_name=ziran: SetParamS: filter_name \"ziran\" refused: the colour filters of the item's filter_config.json are $filters|--input $in --text filter_name=ziran $face"
  "0||--input $in --output $dir/filtered.png --text filter_name=whiten_v2 --param filter_level=1 $face"
  "0||--input $in --output $dir/face.png --param makeup_lip_color=1,0,0,1 --param blur_level=3 $face"
  "1|no draw call of the instance takes the colour nosuch_color: no material of its bundles names it|--input $in --frames 1 $avatar --instance-color nosuch_color=200,40,40"
  "0||--input $in --output $dir/avatar.png --frames 1 $avatar --instance-color skin_color=90,160,230"
)
for c in "${taken_cases[@]}"; do run_case "$c"; done
# A colour channel out of range: the makeup example refuses it and says what the colour takes,
# and kelo-render names the item and gives its warning.
run_case "1|item 2 ($dir/makeup.zip) refused makeup_lip_color=1,0,0,300: makeup: makeup_lip_color takes red, green, blue and strength, four numbers from 0 to 1, not [1,0,0,300]|--input $in --param makeup_lip_color=1,0,0,300 $face"

# A missing output folder is found before the first frame renders.
run_case "1|cannot write $dir/none/out.png: no such folder $dir/none|--input $in --output $dir/none/out.png $invert"
if grep -q "^frame 0:" "$dir/out.txt"; then echo "a missing output folder was found only after rendering"; status=1; fi

# A colour that reaches no draw call is found in whichever frame the library names it: the minimal
# avatar's controller sets the lip colour, which its box does not take, from its third frame on.
bash "$items/../../scripts/pack_bundles.sh" "$pack" avatar_minimal "$dir" controller body
mkdir -p "$dir/late_colour"
cp -r "$items/avatar_minimal/controller/." "$dir/late_colour/"
python3 "$items/avatar_minimal/make_files.py" controller "$dir/late_colour"
cat >"$dir/late_colour/script.js" <<'JS'
(function () {
  Vantelisk.ControllerCreate(0);
  var frames = 0;
  return {
    name: "controller",
    controller_manager: 1,
    RenderNonFace: function () {
      if (++frames == 3) Vantelisk.ControllerSetParam(0, "avt_lip_color", [200, 40, 40]);
      Vantelisk.ControllerRender(0);
    }
  };
})()
JS
"$pack" zip "$dir/late_colour" "$dir/late_colour.zip" >/dev/null
late="--path bundles --bundle $dir/avatar_minimal_body.zip $dir/late_colour.zip"
run_case "1|no draw call of the instance takes the colour lip_color: no material of its bundles names it|--input $in --frames 4 $late"
grep -q "^frame 2:" "$dir/out.txt" && ! grep -q "^frame 3:" "$dir/out.txt" ||
  { echo "the late colour did not end the run after its frame:"; cat "$dir/out.txt"; status=1; }
run_case "0||--input $in --output $dir/late.png --frames 2 $late"

# The random package: the library's log names it once as neither kind of package, with the run's
# keys set (a scenario) and without any.
for keys in "" "--scenario $items/../scenarios/astronaut_face.json"; do
  # shellcheck disable=SC2086
  "${render[@]}" --input "$in" --output "$dir/random.png" $keys "$dir/random.bin" >"$dir/out.txt" 2>/dev/null && status=1
  found=$(grep -c "package is neither a ZIP archive nor an envelope that opens under the package keys" "$dir/out.txt" || true)
  [ "$found" = 1 ] || { echo "random package${keys:+ with keys}: the log does not name it once:"; cat "$dir/out.txt"; status=1; }
done
# The array form reaches the item: the frame is painted its tint.
read -r r g b < <(convert "$dir/tint.png" -scale 1x1! -format '%[fx:int(255*r+0.5)] %[fx:int(255*g+0.5)] %[fx:int(255*b+0.5)]\n' info:)
[ "$r $g $b" = "51 102 204" ] || { echo "--param tint=0.2,0.4,0.8,1 painted $r $g $b, not 51 102 204"; status=1; }

# --help: the usage on stdout, nothing on stderr, success.
"${render[@]}" --help >"$dir/help.txt" 2>"$dir/err.txt" || { echo "--help failed"; status=1; }
grep -q "^usage: kelo-render --input IMAGE" "$dir/help.txt" || { echo "--help printed no usage"; status=1; }
[ ! -s "$dir/err.txt" ] || { echo "--help wrote to stderr"; status=1; }

# A bad package is named in the library's log by one line, with no other warning or error beside
# it, that begins with the call and says how the package begins (and names missing keys only where
# keys could have opened it): the random bytes with the run's keys set (a scenario) and without
# any, 21 bytes, a ZIP archive with no script (the handle it had, 1, with it). kelo-render's own
# line on stderr is its one refusal line.
python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(100, 121)))' >"$dir/short.bin"
mkdir -p "$dir/no_script" && echo '{"scene": []}' >"$dir/no_script/scene.json"
"$pack" zip "$dir/no_script" "$dir/no_script.zip" >/dev/null
create="vkCreateItemFromPackage:"
neither="$create Error: -2: package is neither a ZIP archive nor an envelope that opens under the package keys"
# keys | package | the one line of the log
bad_packages=(
  "--scenario $items/../scenarios/astronaut_face.json|$dir/random.bin|$neither"
  "|$dir/random.bin|$neither"
  "|$dir/short.bin|$create Error: -1: package of 21 bytes is too short: not a ZIP archive, and fewer than the 32 bytes of an envelope"
  "|$dir/no_script.zip|$create create js object failed, not create item!!! 1: script.js not found"
)
for c in "${bad_packages[@]}"; do
  IFS='|' read -r keys package line <<<"$c"
  # shellcheck disable=SC2086
  "${render[@]}" --input "$in" --output "$dir/bad.png" $keys "$package" >"$dir/out.txt" 2>"$dir/err.txt" && status=1
  said=$(grep -E '^\[[^]]*\]\[thread [0-9]+\]\[(warning|error|critical)\]' "$dir/out.txt" | sed 's/^\([^]]*\]\)\{4\} //' || true)
  if [ "$said" != "$line" ] || [ "$(wc -l <"$dir/err.txt")" != 1 ]; then
    echo "package $(basename "$package")${keys:+ with keys}: wanted the one line \"$line\", got:"; cat "$dir/out.txt" "$dir/err.txt"
    status=1
  fi
done
exit $status
