#!/usr/bin/env bash
# The shader-breaking tool on one shader of each example that carries shaders: each, broken, must
# fail some golden case, and a shader that already passes its input through must be listed as
# having nothing to break, and one the GL alone selects as such. The whole run is scripts/break_shaders.sh, on demand.
set -euo pipefail
render=$1 pack=$2 golden=$3 root=$4 dir=$5
photo=$(bash "$root/scripts/photo.sh" path)
rm -rf "$dir" && mkdir -p "$dir"
sample=(face_color_red.glsl lip_new.glsl invert/script.js#1 color_filter/script.js#1 animated_tint/script.js#1
  physics_drop/script.js#1 avatar/controller/complete_shader/threshold_fs.glsl
  avatar_behaviour/controller/complete_shader/vert_default.glsl f_shader.glsl surfaceblur.low.fs.glsl)
status=0
python3 "$root/scripts/break_shaders.py" "$render" "$pack" "$golden" "$photo" --jobs 4 "${sample[@]}" \
  >"$dir/table.md" || status=$?
cat "$dir/table.md"
[ "$status" -eq 0 ] || { echo "some sampled shader, broken, failed no case"; exit 1; }
rows=$(grep -c '^| [a-z_]* | [^|]* | [a-z]* | [a-z_0-9, ]* |$' "$dir/table.md" || true)
[ "$rows" -eq 8 ] || { echo "expected 8 sampled shaders each failing cases, found $rows"; exit 1; }
grep -q '^| makeup | f_shader.glsl | (passes its input through already) | - |$' "$dir/table.md" \
  || { echo "f_shader.glsl, which passes its input through, was not listed as such"; exit 1; }
grep -q '^| beauty | surfaceblur.low.fs.glsl | (selected by the GL only: .*) | - |$' "$dir/table.md" \
  || { echo "surfaceblur.low.fs.glsl, which the GL alone selects, was not listed as such"; exit 1; }
echo ok
