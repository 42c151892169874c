#!/usr/bin/env bash
# Builds the library and runs every test, then does the same under ASan and UBSan, and the tests
# that need no GL under TSan. KELO_JOBS sets the build's and ctest's parallel jobs (default: the
# number of cores). At the end it prints each tree's configure, build and test times and counts.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

bash scripts/install-deps.sh
# The golden-image tests render the face photograph; it is fetched once into .cache/.
bash scripts/photo.sh fetch >/dev/null
JOBS=${KELO_JOBS:-$(nproc)}
# ctest runs many GL test programs side by side: llvmpipe's default of a rasterizer thread per core
# in each of them would multiply the machine's threads many times over. Its pictures do not
# depend on the count.
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}

summary=()
print_summary() {
  [ ${#summary[@]} -gt 0 ] || return 0
  echo
  printf '%-11s %10s %8s %7s %7s\n' tree configure build test tests
  printf '%s\n' "${summary[@]}"
}
trap print_summary EXIT

# run_tree DIR [--ctest CTEST ARGS --] CMAKE ARGS...
# Tests are listed at build time (each program right after it links), so the build time includes
# the listing.
run_tree() {
  local dir=$1; shift
  local ctest_args=()
  if [ "${1:-}" = "--ctest" ]; then
    shift
    while [ "$1" != "--" ]; do ctest_args+=("$1"); shift; done
    shift
  fi
  local t0 t1 t2 t3 count
  t0=$(date +%s)
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
  t1=$(date +%s)
  cmake --build "$dir" -j"$JOBS"
  t2=$(date +%s)
  count=$(cd "$dir" && ctest -N "${ctest_args[@]}" | sed -n 's/^Total Tests: //p')
  local row
  row=$(printf '%-11s %9ss %7ss' "$dir" $((t1 - t0)) $((t2 - t1)))
  summary+=("$row   (test running: $count tests)")
  (cd "$dir" && ctest --output-on-failure -j"$JOBS" --timeout 600 "${ctest_args[@]}") || {
    summary[-1]="$row $(printf '%6ss' $(($(date +%s) - t2))) $(printf '%7s' "$count") FAILED"; return 1; }
  t3=$(date +%s)
  summary[-1]="$row $(printf '%6ss %7s' $((t3 - t2)) "$count")"
}

# Line tables only (-g1): reports keep file and line, and the trees stay a fraction of the size
# of full debug information.
OPT=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
DBG=(-DCMAKE_C_FLAGS_DEBUG="-g1" -DCMAKE_CXX_FLAGS_DEBUG="-g1")
# ThreadSanitizer at -O1, as its authors advise: a quarter less compile time than -O2 and every
# access still instrumented. (-O1 doubles the ASan tree's compile time, so that one stays at -O0.)
TSAN_OPT=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")

# The release tree's check that every object of static storage duration in the library is
# trivially destructible (clang's front end over the library's sources) runs beside the fuzzer,
# which keeps one core busy, rather than in the tree's own test run.
STATIC_CHECK=(-L static_storage)
run_tree build --ctest -LE static_storage -- -DCMAKE_BUILD_TYPE=RelWithDebInfo "${OPT[@]}"
run_tree build-asan -DCMAKE_BUILD_TYPE=Debug "${DBG[@]}" -DKELO_SANITIZE=ON -DKELO_BUILD_BENCH=OFF
# The object model's fuzzer under the sanitizers: its corpus, then a fixed count of programs made
# from a fixed seed, the same inputs on any machine (about two and a half minutes here), whose code
# changes what the engine walks. The input a sanitizer stops it at is left in the work directory's
# current.bin, to replay with build-asan/fuzz/object_model/replay_fuzz_object_model, and the script
# it made in current.js, to keep in the corpus.
fuzz_start=$(date +%s)
(cd build && ctest --output-on-failure -j"$((JOBS > 1 ? JOBS - 1 : 1))" "${STATIC_CHECK[@]}") >build/static_check.log 2>&1 &
static_check=$!
ASAN_OPTIONS=detect_leaks=0 build-asan/fuzz/object_model/generate_fuzz_object_model fuzz/object_model/corpus/object_model \
  172 1800 build-asan/fuzz/object_model/work || { summary+=("$(printf '%-11s %28s' fuzz FAILED)"); wait "$static_check" || true; exit 1; }
summary+=("$(printf '%-11s %9s %8s %6ss' fuzz - - $(($(date +%s) - fuzz_start)))")
static_count=$(cd build && ctest -N "${STATIC_CHECK[@]}" | sed -n 's/^Total Tests: //p')
wait "$static_check" || { cat build/static_check.log; summary+=("$(printf '%-11s %28s' statics FAILED)"); exit 1; }
summary+=("$(printf '%-11s %9s %8s %6ss %7s' statics - - $(($(date +%s) - fuzz_start)) "$static_count")")
run_tree build-tsan --ctest -LE gl -- -DCMAKE_BUILD_TYPE=RelWithDebInfo "${TSAN_OPT[@]}" -DKELO_TSAN=ON -DKELO_BUILD_BENCH=OFF
