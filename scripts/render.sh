#!/usr/bin/env bash
# Builds the library and renders pictures through the example items on a headless GL context.
#   scripts/render.sh [INPUT_IMAGE [OUTPUT_PNG]]
# out/render.png: the invert and colour-filter items, over ImageMagick's built-in rose picture
# scaled up unless an input is given. out/physics.png: the physics example (a crate dropped onto
# the ground) after 60 frames. out/sprites.png: the sprite-scene example (a ball bouncing into a
# ring it lights up) through the full path after 34 frames. out/face_edit.png: the face-editing
# example over out/input.png, the face photograph's top band at 1280 x 720 (or the given input),
# with the photograph's stand-in face loaded as a sealed AI model. out/beauty.png: the beauty
# example over the same input and face (smoother, lighter skin, larger eyes, thinner cheeks).
# out/animated_tint.png: the animated-tint example (a red tint whose strength plays from a weight
# track through an animator controller) after 25 frames.
# out/split_view.png: the beauty example's frame through the bundle path beside the input, in
# split view.
# out/avatar.png: the avatar example (a head and shoulders made at pack time, lit and shadowed over
# its background, taking the photograph's head pose and expression) through the full path, and
# out/avatar_split.png: its frame beside the input in split view.
# out/avatar_behaviour.png: the avatar behaviour example (an arm, a flip-book, a badge and a flag,
# a hat hiding a cloth, reacting to its stand-in face's triggers) in frames 0, 5, 10 and 25, and
# out/avatar_bvh.png: its arm posed by frame 3 of the BVH motion its controller carries.
# out/makeup.png: the makeup example (glossy lipstick, coloured pupils, foundation, contour,
# highlight, blush, eye shadow, liner, lashes, brows) with the beauty example over the same input
# and face.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
OUT_DIR="$ROOT/out"
BUILD="$ROOT/build-render"

fail() { echo "render.sh: $*" >&2; exit 1; }

bash scripts/install-deps.sh || fail "installing the Debian packages failed"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELO_BUILD_TESTS=OFF -DKELO_BUILD_BENCH=OFF \
  >/dev/null || fail "configuring the build failed"
cmake --build "$BUILD" -j"$(nproc)" --target kelo-render kelo-pack || fail "the build failed"
PHOTO=$(bash scripts/photo.sh fetch) || fail "the face photograph could not be had"

mkdir -p "$OUT_DIR"
INPUT="${1:-}"
OUTPUT="${2:-$OUT_DIR/render.png}"
if [ -z "$INPUT" ]; then
  INPUT="$OUT_DIR/rose.png"
  convert rose: -filter Lanczos -resize 640x422 "$INPUT" || fail "ImageMagick could not make the sample picture"
fi
[ -f "$INPUT" ] || fail "no such input image: $INPUT"

ITEMS=()
for dir in examples/items/invert examples/items/color_filter; do
  package="$OUT_DIR/$(basename "$dir").zip"
  "$BUILD/tools/kelo_pack/kelo-pack" zip "$dir" "$package" >/dev/null || fail "packing $dir failed"
  ITEMS+=("$package")
done

"$BUILD/tools/kelo_render/kelo-render" --input "$INPUT" --output "$OUTPUT" --frames 3 "${ITEMS[@]}" \
  || fail "rendering failed"

physics="$OUT_DIR/physics_drop.zip"
"$BUILD/tools/kelo_pack/kelo-pack" zip examples/items/physics_drop "$physics" >/dev/null \
  || fail "packing examples/items/physics_drop failed"
"$BUILD/tools/kelo_render/kelo-render" --input "$INPUT" --output "$OUT_DIR/physics.png" --frames 60 "$physics" \
  || fail "rendering the physics example failed"

sprites="$OUT_DIR/sprite_scene.zip"
"$BUILD/tools/kelo_pack/kelo-pack" zip examples/items/sprite_scene "$sprites" >/dev/null \
  || fail "packing examples/items/sprite_scene failed"
"$BUILD/tools/kelo_render/kelo-render" --input "$INPUT" --output "$OUT_DIR/sprites.png" --frames 34 --path full \
  "$sprites" || fail "rendering the sprite-scene example failed"

FACE_INPUT="$OUT_DIR/input.png"
if [ -n "${1:-}" ]; then
  convert "$1" "PNG24:$FACE_INPUT" || fail "cannot read $1"
else
  convert "$PHOTO" -crop 512x288+0+0 +repage -resize 1280x720 "PNG24:$FACE_INPUT" \
    || fail "ImageMagick could not make the input band of the photograph"
fi
face_edit="$OUT_DIR/face_edit.zip"
"$BUILD/tools/kelo_pack/kelo-pack" zip examples/items/face_edit "$face_edit" >/dev/null \
  || fail "packing examples/items/face_edit failed"
"$BUILD/tools/kelo_render/kelo-render" --input "$FACE_INPUT" --output "$OUT_DIR/face_edit.png" --frames 3 \
  --scenario examples/scenarios/astronaut_face.json "$face_edit" || fail "rendering the face-editing example failed"
beauty="$OUT_DIR/beauty.zip"
"$BUILD/tools/kelo_pack/kelo-pack" zip examples/items/beauty "$beauty" >/dev/null \
  || fail "packing examples/items/beauty failed"
"$BUILD/tools/kelo_render/kelo-render" --input "$FACE_INPUT" --output "$OUT_DIR/beauty.png" --frames 3 \
  --scenario examples/scenarios/astronaut_face.json "$beauty" || fail "rendering the beauty example failed"
tint="$OUT_DIR/animated_tint.zip"
"$BUILD/tools/kelo_pack/kelo-pack" zip examples/items/animated_tint "$tint" >/dev/null \
  || fail "packing examples/items/animated_tint failed"
"$BUILD/tools/kelo_render/kelo-render" --input "$INPUT" --output "$OUT_DIR/animated_tint.png" --frames 25 "$tint" \
  || fail "rendering the animated-tint example failed"
makeup="$OUT_DIR/makeup.zip"
"$BUILD/tools/kelo_pack/kelo-pack" zip examples/items/makeup "$makeup" >/dev/null \
  || fail "packing examples/items/makeup failed"
"$BUILD/tools/kelo_render/kelo-render" --input "$FACE_INPUT" --output "$OUT_DIR/makeup.png" --frames 3 \
  --scenario examples/scenarios/astronaut_face.json "$beauty" "$makeup" || fail "rendering the makeup example failed"
# The beauty example's frame beside its input, through split view.
"$BUILD/tools/kelo_render/kelo-render" --input "$FACE_INPUT" --output "$OUT_DIR/split_view.png" --frames 3 \
  --path split --scenario examples/scenarios/astronaut_face.json "$beauty" \
  || fail "rendering the beauty example in split view failed"
# The avatar example: its controller item, and its body, background and light bundles bound into the
# controller's scene; make_files.py writes each bundle's made files at pack time.
AVATAR_WORK="$OUT_DIR/avatar_bundles"
rm -rf "$AVATAR_WORK" && mkdir -p "$AVATAR_WORK"
AVATAR_BUNDLES=()
for bundle in controller body background light; do
  cp -r "examples/items/avatar/$bundle" "$AVATAR_WORK/$bundle"
  case "$bundle" in body | background)
    python3 examples/items/avatar/make_files.py "$bundle" "$AVATAR_WORK/$bundle" || fail "making the avatar's $bundle failed" ;;
  esac
  "$BUILD/tools/kelo_pack/kelo-pack" zip "$AVATAR_WORK/$bundle" "$OUT_DIR/avatar_$bundle.zip" >/dev/null \
    || fail "packing the avatar's $bundle failed"
  [ "$bundle" = controller ] || AVATAR_BUNDLES+=(--bundle "$OUT_DIR/avatar_$bundle.zip")
done
rm -rf "$AVATAR_WORK"
"$BUILD/tools/kelo_render/kelo-render" --input "$FACE_INPUT" --output "$OUT_DIR/avatar.png" --frames 3 --path full \
  --scenario examples/scenarios/astronaut_face.json --param enable_face_processor=1 --param enable_shadow=1 "${AVATAR_BUNDLES[@]}" \
  "$OUT_DIR/avatar_controller.zip" || fail "rendering the avatar example failed"
"$BUILD/tools/kelo_render/kelo-render" --input "$FACE_INPUT" --output "$OUT_DIR/avatar_split.png" --frames 3 \
  --path split --scenario examples/scenarios/astronaut_face.json --param enable_face_processor=1 --param enable_shadow=1 \
  "${AVATAR_BUNDLES[@]}" "$OUT_DIR/avatar_controller.zip" || fail "rendering the avatar example in split view failed"
# The avatar behaviour example: its controller and every bundle bound into the controller's scene,
# on its own stand-in face and body; a strip of frames 0, 5, 10 and 25 (the smile's colour, the
# open mouth's hidden flag, the raised brow's arm and the head easing back after the face is lost).
BEHAVIOUR_BUNDLES=(data face_map body b12 hat wave camera)
bash scripts/pack_bundles.sh "$BUILD/tools/kelo_pack/kelo-pack" avatar_behaviour "$OUT_DIR" controller \
  "${BEHAVIOUR_BUNDLES[@]}" || fail "packing the avatar behaviour example failed"
BEHAVIOUR_ARGS=(--path full --scenario examples/scenarios/avatar_behaviour.json --param enable_face_processor=1)
for bundle in "${BEHAVIOUR_BUNDLES[@]}"; do BEHAVIOUR_ARGS+=(--bundle "$OUT_DIR/avatar_behaviour_$bundle.zip"); done
BEHAVIOUR_FRAMES=()
for frame in 0 5 10 25; do
  "$BUILD/tools/kelo_render/kelo-render" --input "$FACE_INPUT" --output "$OUT_DIR/avatar_behaviour_f$frame.png" \
    --frames $((frame + 1)) "${BEHAVIOUR_ARGS[@]}" "$OUT_DIR/avatar_behaviour_controller.zip" \
    || fail "rendering frame $frame of the avatar behaviour example failed"
  BEHAVIOUR_FRAMES+=("$OUT_DIR/avatar_behaviour_f$frame.png")
done
convert "${BEHAVIOUR_FRAMES[@]}" -resize 50% +append "$OUT_DIR/avatar_behaviour.png" \
  || fail "ImageMagick could not join the avatar behaviour frames"
rm -f "${BEHAVIOUR_FRAMES[@]}"
# The same avatar posed by frame 3 of its BVH motion (the controller's "bvh_frame" parameter).
"$BUILD/tools/kelo_render/kelo-render" --input "$FACE_INPUT" --output "$OUT_DIR/avatar_bvh.png" --frames 3 \
  "${BEHAVIOUR_ARGS[@]}" --param bvh_frame=3 "$OUT_DIR/avatar_behaviour_controller.zip" \
  || fail "rendering the avatar behaviour example's BVH pose failed"
echo "input: $FACE_INPUT"
echo "face editing: $OUT_DIR/face_edit.png"
echo "beauty: $OUT_DIR/beauty.png"
echo "makeup: $OUT_DIR/makeup.png"
echo "split view: $OUT_DIR/split_view.png"
echo "avatar: $OUT_DIR/avatar.png"
echo "avatar in split view: $OUT_DIR/avatar_split.png"
echo "avatar behaviour: $OUT_DIR/avatar_behaviour.png"
echo "avatar posed by BVH motion: $OUT_DIR/avatar_bvh.png"
