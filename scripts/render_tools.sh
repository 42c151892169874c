# Sourced by the scripts that render the examples on purpose: installs what they need, fetches the
# photograph into $photo and builds kelo-render, kelo-pack and kelo-golden into $BUILD
# (build-render, a release tree without tests).
ROOT=$(pwd)
BUILD="$ROOT/build-render"
bash scripts/install-deps.sh
photo=$(bash scripts/photo.sh fetch)
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELO_BUILD_TESTS=OFF -DKELO_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target kelo-render kelo-pack kelo-golden
