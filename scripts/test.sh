#!/usr/bin/env bash
# Builds the library and runs every test, then does the same under ASan and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

bash scripts/install-deps.sh
# The golden-image tests render the face photograph; it is fetched once into .cache/.
bash scripts/photo.sh fetch >/dev/null
JOBS=$(nproc)

# run_tree DIR [CTEST ARGS --] CMAKE ARGS...
run_tree() {
  local dir=$1; shift
  local ctest_args=()
  if [ "${1:-}" = "--ctest" ]; then
    shift
    while [ "$1" != "--" ]; do ctest_args+=("$1"); shift; done
    shift
  fi
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j"$JOBS"
  (cd "$dir" && ctest --output-on-failure -j"$JOBS" --timeout 600 "${ctest_args[@]}")
}

# Line tables only (-g1): reports keep file and line, and the trees stay a fraction of the size
# of full debug information.
OPT=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
DBG=(-DCMAKE_C_FLAGS_DEBUG="-g1" -DCMAKE_CXX_FLAGS_DEBUG="-g1")

run_tree build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${OPT[@]}"
run_tree build-asan -DCMAKE_BUILD_TYPE=Debug "${DBG[@]}" -DKELO_SANITIZE=ON -DKELO_BUILD_BENCH=OFF
run_tree build-tsan --ctest -LE gl -- -DCMAKE_BUILD_TYPE=RelWithDebInfo "${OPT[@]}" -DKELO_TSAN=ON -DKELO_BUILD_BENCH=OFF
