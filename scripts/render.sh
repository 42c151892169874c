#!/usr/bin/env bash
# Builds the library and renders a picture through the example items on a headless GL context.
#   scripts/render.sh [INPUT_IMAGE [OUTPUT_PNG]]
# Without an input, ImageMagick's built-in rose picture scaled up is used. The physics example (a
# crate dropped onto the ground) is rendered after 60 frames into out/physics.png, the sprite-scene
# example (a ball bouncing into a ring it lights up) through the full path after 34 frames into
# out/sprites.png.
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
