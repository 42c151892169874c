#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache lld pkg-config python3
  duktape-dev libspdlog-dev libfmt-dev nlohmann-json3-dev rapidjson-dev libjsoncpp-dev
  libglm-dev libeigen3-dev robin-map-dev libstb-dev libwebp-dev webp libsodium-dev
  libbullet-dev libastcenc-dev libqhull-dev glslang-dev glslang-tools libre2-dev
  libegl-dev libgl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri python3-glad
  libgtest-dev libgmock-dev libbenchmark-dev imagemagick python3-numpy
  zip unzip patch clang libclang-rt-14-dev llvm zlib1g-dev
  libgnustep-base-dev libobjc-12-dev libblocksruntime-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
