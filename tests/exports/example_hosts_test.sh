#!/usr/bin/env bash
# The example hosts of examples/hosts/ against an installed tree. The tree must install after a
# build of only what scripts/render.sh builds: its staged headers are removed and come back with
# those targets, and every file installed out of the tree is one they make. It is installed into a
# fresh $HOME/kelo, the beauty host is built with pkg-config and the avatar host with find_package,
# with only the README's PKG_CONFIG_PATH and CMAKE_PREFIX_PATH set, and both are run on their
# examples. Their pictures are checked by numbers: the beauty host smooths
# and whitens the face of the README's picture and leaves the rest of it as it was; the avatar
# host's frames show the avatar inside the box it reports and its sky outside. Each ends as the
# README says a host ends: its items destroyed, their Destroy run.
#   example_hosts_test.sh BUILD SOURCE WORK CMAKE GENERATOR C_COMPILER PKG_CONFIG LIBDIR [FLAGS]
set -euo pipefail
build=$1 source=$2 work=$3 cmake=$4 generator=$5 cc=$6 pkg_config=$7 libdir=$8 flags=${9:-}
hosts="$source/examples/hosts"
# Installed where the README installs, $HOME/kelo, with HOME a folder of the test's own.
home="$work/home"
prefix="$home/kelo"
rm -rf "$work" && mkdir -p "$work"
# The installed library is as large as the build's (over a gigabyte under the sanitizers): the
# prefix goes when the test ends, whatever its result.
trap 'rm -rf "$prefix"' EXIT
photo=$(bash "$source/scripts/photo.sh" path)

# The README quotes the hosts' lines that matter, each block after a "quoted from FILE" mark:
# every quoted line must still stand in its file.
awk -v src="$source" '
  /<!-- quoted from .* -->/ { file = $4; inside = 0; next }
  file != "" && /^    [ ]*[^ ]/ { inside = 1; line = $0; sub(/^ +/, "", line); print src "/" file "\t" line; next }
  file != "" && inside && /^$/ { file = "" }
' "$source/README.md" | while IFS=$'\t' read -r file line; do
  grep -qF -- "$line" "$file" || { echo "README quotes a line $file no longer has: $line"; exit 1; }
done

# The render command's targets, as scripts/render.sh names them.
targets=$(sed -n 's/^cmake --build .* --target \([^|]*\) || .*/\1/p' "$source/scripts/render.sh")
[ -n "$targets" ] || { echo "scripts/render.sh names no build targets"; exit 1; }
rm -rf "$build/include"
# shellcheck disable=SC2086
"$cmake" --build "$build" --target $targets >"$work/build.log" || { cat "$work/build.log"; exit 1; }
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }
if [ "$generator" = Ninja ]; then
  # Their build graph names the tree's files relative to it, sources by their full path; the CMake
  # package and kelo.pc are written when the tree is configured. Libraries compare without their
  # numbers.
  names() { sed -E 's#.*/##; s/[.]so([.][0-9]+)*$/.so/' | sort -u; }
  ninja=$(sed -n 's/^CMAKE_MAKE_PROGRAM:[A-Z]*=//p' "$build/CMakeCache.txt")
  # shellcheck disable=SC2086
  made=$("$ninja" -C "$build" -t graph $targets | sed -n 's/.*\[label="\([^/"][^"]*\)".*/\1/p' | names)
  unmade=$(find "$prefix" ! -type d ! -path '*/cmake/kelo/*' ! -path '*/pkgconfig/*' | names | comm -23 - <(echo "$made"))
  [ -z "$unmade" ] || { echo "installed, but not made by building $targets: ${unmade//$'\n'/ }"; exit 1; }
fi
# The hosts are built with only the README's two paths set ("Installing for a host"), whatever
# the environment held.
readme_line() {
  sed -n "/<!-- the hosts' build lines/,/^[^ <]/p" "$source/README.md" | sed -n "$1" | head -n1
}
readme_pc=$(readme_line 's/^    export PKG_CONFIG_PATH="\(.*\)"$/\1/p')
readme_prefix=$(readme_line 's/.*-DCMAKE_PREFIX_PATH="\([^"]*\)".*/\1/p')
[ -n "$readme_pc" ] && [ -n "$readme_prefix" ] || { echo "the README gives no PKG_CONFIG_PATH or CMAKE_PREFIX_PATH line"; exit 1; }
unset PKG_CONFIG_PATH PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR CMAKE_PREFIX_PATH LD_LIBRARY_PATH
export PKG_CONFIG_PATH="${readme_pc//\$HOME/$home}"
readme_prefix="${readme_prefix//\$HOME/$home}"

# The beauty host: pkg-config's flags only, strict C99.
# shellcheck disable=SC2046,SC2086
"$cc" -std=c99 -Wall -Wextra -Werror $flags "$hosts/beauty_host.c" "$hosts/headless_egl.c" "$hosts/host_files.c" \
  $("$pkg_config" --cflags --libs kelo egl) -lstb -lm -o "$work/beauty_host"
# The avatar host: the CMake package.
"$cmake" -S "$hosts" -B "$work/avatar_build" -G "$generator" -DCMAKE_PREFIX_PATH="$readme_prefix" \
  -DCMAKE_C_COMPILER="$cc" "-DCMAKE_C_FLAGS=$flags -Werror" >"$work/avatar_configure.log"
"$cmake" --build "$work/avatar_build" >"$work/avatar_build.log"
# The pkg-config host runs with the library's folder named, as the README says.
export LD_LIBRARY_PATH="$prefix/$libdir"
pack="$prefix/bin/kelo-pack"

# Keys, the face model sealed under them and fitted to the picture as the README shows, the beauty
# package; the input is made as scripts/render.sh makes out/input.png, the photograph's top band
# scaled to 1280 x 720. The item whitens and reddens the whole frame, with or without a face, so
# the host also runs with a model that sees no face: what the face adds is measured against that.
"$pack" keygen secret "$work/box.key"
"$pack" keygen sign "$work/root"
seal() { "$pack" seal "$1" "$2" --box-key "$work/box.key" --sign-key "$work/root.sk" --fit 1280x720; }
seal "$source/examples/scenarios/astronaut_face.json" "$work/face.pkg"
printf '{"kind": "face", "frames": [{"faces": []}]}\n' >"$work/no_face.json"
seal "$work/no_face.json" "$work/no_face.pkg"
"$pack" zip "$source/examples/items/beauty" "$work/beauty.zip"
# The items the hosts make say when their Destroy runs: the object of the package's script.js (one
# expression) gains a Destroy that logs a warning.
destroyed="the host's item is destroyed"
say_destroyed() {
  python3 - "$1" "$destroyed" <<'PY'
import json, sys, zipfile
path, line = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(path) as z:
    entries = [(info, z.read(info)) for info in z.infolist()]
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    for info, data in entries:
        if info.filename == "script.js":
            data = b"var made = " + data.rstrip().rstrip(b";") + b";\nmade.Destroy = function () { console.warn(" + \
                json.dumps(line).encode() + b"); };\nmade\n"
        z.writestr(info, data)
PY
}
say_destroyed "$work/beauty.zip"
convert "$photo" -crop 512x288+0+0 +repage -resize 1280x720 "PNG24:$work/input.png"
# The hosts' items run under the untimed budget: their pictures are not about time.
source "$source/scripts/untimed_budget.sh"
for model in face no_face; do
  "$work/beauty_host" "$work/box.key" "$work/root.pk" "$work/$model.pkg" "$work/beauty.zip" "$work/input.png" \
    "$work/beauty_$model.png" "$untimed_item_budget_ms" >"$work/beauty_$model.log" 2>&1 \
    || { cat "$work/beauty_$model.log"; exit 1; }
done
grep -q "beauty_host: 1 faces tracked" "$work/beauty_face.log" || { echo "the beauty host tracked no face"; exit 1; }
for model in face no_face; do
  grep -qF "$destroyed" "$work/beauty_$model.log" || { echo "the beauty host ended with its item not destroyed"; exit 1; }
done
grep -q "beauty_host: 0 faces tracked" "$work/beauty_no_face.log" || { echo "the beauty host saw a face in no face"; exit 1; }

at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }
# What compare measures (of 255) between two pictures, with a rectangle x0,y0 x1,y1 (top-left,
# inclusive) blacked out of both when given: MAE the mean channel difference, PAE the largest.
measure() {
  local metric=$1 a=$2 b=$3 out=${4:-}
  if [ -n "$out" ]; then
    convert "$a" -fill black -draw "rectangle $out" "PNG24:$work/a.png"
    convert "$b" -fill black -draw "rectangle $out" "PNG24:$work/b.png"
    a="$work/a.png" b="$work/b.png"
  fi
  { compare -metric "$metric" "$a" "$b" null: 2>&1 || true; } | sed -E 's/.*\((.*)\)/\1/' | awk '{ printf "%.2f", $1 * 255 }'
}
# A rectangle W x H + X + Y (top-left) of a picture.
crop() { convert "$1" -crop "$2" +repage "PNG24:$work/$3.png"; }
# Mean brightness (of 255) of a rectangle W x H + X + Y (top-left).
brightness() { convert "$1" -crop "$2" +repage -colorspace gray -format '%[fx:255*mean]\n' info:; }
status=0
# The scenario's face box, [176, 64, 274, 184] of its 512 x 288 band, in the 1280 x 720 picture.
box=245x300+440+160
crop "$work/beauty_no_face.png" $box face_before
crop "$work/beauty_face.png" $box face_after
face=$(measure MAE "$work/face_before.png" "$work/face_after.png")
before=$(brightness "$work/input.png" $box) after=$(brightness "$work/beauty_face.png" $box)
echo "beauty host: the face changed by $face, its brightness from $before to $after"
at_least "$face" 4 || { echo "the beauty host left the face as it was"; status=1; }
at_least "$after" "$(awk -v b="$before" 'BEGIN { print b + 3 }')" || { echo "the beauty host did not whiten the face"; status=1; }
# Outside the face box no pixel moves by more than 2 of 255: no brightened eyes or whitened mouth
# land on the background. The warps and the smoothing reach a little past the tracker's box: it
# is grown by 32 pixels on each side.
outside=$(measure PAE "$work/beauty_no_face.png" "$work/beauty_face.png" "408,128 716,491")
echo "beauty host: outside the face box the picture moved by at most $outside"
at_least 2 "$outside" || { echo "the beauty host changed the picture outside the face box"; status=1; }

# The avatar host on the example's packages.
bash "$source/scripts/pack_bundles.sh" "$pack" avatar "$work" controller body background light
say_destroyed "$work/avatar_controller.zip"
"$work/avatar_build/avatar_host" "$work/avatar_controller.zip" "$work/avatar_body.zip" "$work/avatar_background.zip" \
  "$work/avatar_light.zip" "$work/avatar" "$untimed_item_budget_ms" >"$work/avatar.log" 2>&1 \
  || { cat "$work/avatar.log"; exit 1; }
grep -qF "$destroyed" "$work/avatar.log" || { echo "the avatar host ended with its controller not destroyed"; exit 1; }
read -r x0 y0 x1 y1 < <(sed -n 's/^avatar_host: box .*, on the frame //p' "$work/avatar.log")
[ -n "${y1:-}" ] || { echo "the avatar host printed no box"; cat "$work/avatar.log"; exit 1; }
echo "avatar host: the box covers x $x0..$x1, y $y0..$y1 of 640 x 360 (origin bottom-left)"
# The box fills most of the frame's height, as the camera was aimed, and lies inside it.
awk -v a="$y0" -v b="$y1" -v l="$x0" -v r="$x1" 'BEGIN { exit !(b - a > 200 && l > 0 && r < 640 && a >= 0 && b <= 360) }' \
  || { echo "the camera does not frame the avatar's box"; status=1; }
# Mean colour of a rectangle (top-left origin) of a frame, as "r g b".
colour() { convert "$1" -crop "$2" +repage -scale 1x1! -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]\n' info:; }
for frame in 0 1 2; do
  picture="$work/avatar_$frame.png"
  [ -f "$picture" ] || { echo "no frame $frame"; status=1; continue; }
  # The middle of the box, in top-left pixels, and a patch of sky in the top-left corner beside it.
  cx=$(awk -v a="$x0" -v b="$x1" 'BEGIN { printf "%d", (a + b) / 2 - 10 }')
  cy=$(awk -v a="$y0" -v b="$y1" 'BEGIN { printf "%d", 360 - (a + b) / 2 - 10 }')
  read -r ar ag ab < <(colour "$picture" "20x20+$cx+$cy")
  read -r sr sg sb < <(colour "$picture" "20x20+4+4")
  echo "avatar frame $frame: the box's middle $ar $ag $ab, the sky $sr $sg $sb"
  [ "$sb" -gt "$sr" ] || { echo "frame $frame: no sky in the corner"; status=1; }
  [ "$ar" -gt "$ab" ] || { echo "frame $frame: no avatar in the middle of its box"; status=1; }
done
exit $status
