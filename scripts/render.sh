#!/usr/bin/env bash
# Builds the library and renders pictures through the example items on a headless GL context,
# naming each step as it goes and listing every picture it wrote at the end.
#   scripts/render.sh [INPUT_IMAGE [OUTPUT_PNG]]
#   KELO_JOBS=N      build jobs (default: the number of cores)
# The pictures (README, "Set-up on a fresh Debian 12 machine", says what each shows):
#   out/render.png (or OUTPUT_PNG)  the invert and colour-filter items over ImageMagick's rose, or
#                                   over INPUT_IMAGE
#   out/physics.png                 the physics example after 60 frames
#   out/sprites.png                 the sprite-scene example through the full path after 34 frames
#   out/animated_tint.png           the animated-tint example after 25 frames
#   out/input.png                   the face photograph's top band at 1280 x 720 (or INPUT_IMAGE),
#                                   the input of the pictures below, with its stand-in face
#   out/face_edit.png, out/beauty.png, out/makeup.png   the face examples over it
#   out/split_view.png              the invert and colour-filter items through the bundle path,
#                                   beside the input (split view)
#   out/avatar.png, out/avatar_split.png    the avatar example through the full path, and its
#                                   frame beside the input
#   out/avatar_recolour.png         the same frame with the skin and shirt colours a host sets
#   out/avatar_behaviour.png, out/avatar_bvh.png   the avatar behaviour example, frames 0, 5, 10
#                                   and 25, and its arm posed by a BVH motion
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
OUT_DIR="$ROOT/out"
BUILD="$ROOT/build-render"
JOBS=${KELO_JOBS:-$(nproc)}
RENDER="$BUILD/tools/kelo_render/kelo-render"
PACK="$BUILD/tools/kelo_pack/kelo-pack"
FACE=examples/scenarios/astronaut_face.json
WROTE=()
STEP=0

fail() { echo "render.sh: $*" >&2; exit 1; }
step() { STEP=$((STEP + 1)); echo "== render.sh step $STEP: $*"; }
[[ "$JOBS" =~ ^[1-9][0-9]*$ ]] || fail "KELO_JOBS must be a whole number of at least 1, not \"$JOBS\""

# An example item folder zipped into out/NAME.zip.
pack() { "$PACK" zip "examples/items/$1" "$OUT_DIR/$1.zip" >/dev/null || fail "packing examples/items/$1 failed"; }
# kelo-render with the output picture first; the picture is listed at the end.
render() {
  local output=$1
  shift
  "$RENDER" --output "$output" "$@" || fail "rendering $(basename "$output") failed"
  WROTE+=("$output")
}

step "installing the Debian packages"
bash scripts/install-deps.sh || fail "installing the Debian packages failed"
step "building kelo-render and kelo-pack with $JOBS jobs"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELO_BUILD_TESTS=OFF -DKELO_BUILD_BENCH=OFF \
  >/dev/null || fail "configuring the build failed"
cmake --build "$BUILD" -j"$JOBS" --target kelo-render kelo-pack || fail "the build failed"
step "fetching the face photograph"
PHOTO=$(bash scripts/photo.sh fetch) || fail "the face photograph could not be had"

mkdir -p "$OUT_DIR"
INPUT="${1:-}"
OUTPUT="${2:-$OUT_DIR/render.png}"
if [ -z "$INPUT" ]; then
  INPUT="$OUT_DIR/rose.png"
  convert rose: -filter Lanczos -resize 640x422 "$INPUT" || fail "ImageMagick could not make the sample picture"
fi
[ -f "$INPUT" ] || fail "no such input image: $INPUT"

step "the invert and colour-filter items"
pack invert
pack color_filter
render "$OUTPUT" --input "$INPUT" --frames 3 "$OUT_DIR/invert.zip" "$OUT_DIR/color_filter.zip"
step "the physics example, 60 frames"
pack physics_drop
render "$OUT_DIR/physics.png" --input "$INPUT" --frames 60 "$OUT_DIR/physics_drop.zip"
step "the sprite-scene example through the full path, 34 frames"
pack sprite_scene
render "$OUT_DIR/sprites.png" --input "$INPUT" --frames 34 --path full "$OUT_DIR/sprite_scene.zip"
step "the animated-tint example, 25 frames"
pack animated_tint
render "$OUT_DIR/animated_tint.png" --input "$INPUT" --frames 25 "$OUT_DIR/animated_tint.zip"

step "the face input"
FACE_INPUT="$OUT_DIR/input.png"
if [ -n "${1:-}" ]; then
  convert "$1" "PNG24:$FACE_INPUT" || fail "cannot read $1"
else
  convert "$PHOTO" -crop 512x288+0+0 +repage -resize 1280x720 "PNG24:$FACE_INPUT" \
    || fail "ImageMagick could not make the input band of the photograph"
fi
WROTE+=("$FACE_INPUT")
step "the face-editing example"
pack face_edit
render "$OUT_DIR/face_edit.png" --input "$FACE_INPUT" --frames 3 --scenario "$FACE" "$OUT_DIR/face_edit.zip"
step "the beauty example"
pack beauty
render "$OUT_DIR/beauty.png" --input "$FACE_INPUT" --frames 3 --scenario "$FACE" "$OUT_DIR/beauty.zip"
step "the makeup example with the beauty example"
pack makeup
render "$OUT_DIR/makeup.png" --input "$FACE_INPUT" --frames 3 --scenario "$FACE" "$OUT_DIR/beauty.zip" \
  "$OUT_DIR/makeup.zip"
step "the invert and colour-filter items through the bundle path, in split view"
render "$OUT_DIR/split_view.png" --input "$FACE_INPUT" --frames 3 --path split "$OUT_DIR/invert.zip" \
  "$OUT_DIR/color_filter.zip"

# The avatar example: its controller item, and its body, background and light bundles bound into a
# scene of the controller; make_files.py writes each bundle's made files at pack time.
step "the avatar example through the full path, and in split view"
AVATAR_BUNDLES=(body background light)
bash scripts/pack_bundles.sh "$PACK" avatar "$OUT_DIR" controller "${AVATAR_BUNDLES[@]}" \
  || fail "packing the avatar example failed"
AVATAR_ARGS=(--input "$FACE_INPUT" --frames 3 --scenario "$FACE" --param enable_face_processor=1
  --param enable_shadow=1 --bloom 0.6:1)
for bundle in "${AVATAR_BUNDLES[@]}"; do AVATAR_ARGS+=(--bundle "$OUT_DIR/avatar_$bundle.zip"); done
render "$OUT_DIR/avatar.png" --path full "${AVATAR_ARGS[@]}" "$OUT_DIR/avatar_controller.zip"
render "$OUT_DIR/avatar_split.png" --path split "${AVATAR_ARGS[@]}" "$OUT_DIR/avatar_controller.zip"
step "the avatar example recoloured by its host"
render "$OUT_DIR/avatar_recolour.png" --path full "${AVATAR_ARGS[@]}" --instance-color skin_color=90,160,230 \
  --instance-color shirt_color=60,170,90 "$OUT_DIR/avatar_controller.zip"

# The avatar behaviour example: its controller and every bundle bound into the controller's scene,
# on its own stand-in face and body; a strip of frames 0, 5, 10 and 25 (the smile's colour, the
# open mouth's hidden flag, the raised brow's arm and the head easing back after the face is lost).
step "the avatar behaviour example, frames 0, 5, 10 and 25"
BEHAVIOUR_BUNDLES=(data face_map body b12 hat wave camera)
bash scripts/pack_bundles.sh "$PACK" avatar_behaviour "$OUT_DIR" controller "${BEHAVIOUR_BUNDLES[@]}" \
  || fail "packing the avatar behaviour example failed"
BEHAVIOUR_ARGS=(--input "$FACE_INPUT" --path full --scenario examples/scenarios/avatar_behaviour.json
  --param enable_face_processor=1)
for bundle in "${BEHAVIOUR_BUNDLES[@]}"; do BEHAVIOUR_ARGS+=(--bundle "$OUT_DIR/avatar_behaviour_$bundle.zip"); done
BEHAVIOUR_FRAMES=()
for frame in 0 5 10 25; do
  "$RENDER" --output "$OUT_DIR/avatar_behaviour_f$frame.png" --frames $((frame + 1)) "${BEHAVIOUR_ARGS[@]}" \
    "$OUT_DIR/avatar_behaviour_controller.zip" || fail "rendering frame $frame of the avatar behaviour example failed"
  BEHAVIOUR_FRAMES+=("$OUT_DIR/avatar_behaviour_f$frame.png")
done
# +repage: the strip's page is its own size, not the first frame's, which some viewers crop to.
convert "${BEHAVIOUR_FRAMES[@]}" -resize 50% +append +repage "$OUT_DIR/avatar_behaviour.png" \
  || fail "ImageMagick could not join the avatar behaviour frames"
rm -f "${BEHAVIOUR_FRAMES[@]}"
WROTE+=("$OUT_DIR/avatar_behaviour.png")
step "the avatar behaviour example posed by frame 3 of its BVH motion"
render "$OUT_DIR/avatar_bvh.png" --frames 3 "${BEHAVIOUR_ARGS[@]}" --param bvh_frame=3 \
  "$OUT_DIR/avatar_behaviour_controller.zip"

echo "render.sh: wrote ${#WROTE[@]} pictures:"
printf '  %s\n' "${WROTE[@]}"
