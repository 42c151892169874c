#!/bin/sh
# Each example item's creation in a fresh process, for two builds of the benchmarks (this tree's and
# another's, a baseline's): ExampleCreation/NAME/1 run as a process of its own, for its warm-up
# creation and one more, the two builds in turn, with the driver's shader cache cold (a new empty
# MESA_SHADER_CACHE_DIR every run) and warm (one directory a build, filled by a first run). Prints the
# median wall seconds of each build's runs and their ratio, for each example and cache.
#   bench/fresh_process_creation.sh THIS_KELO_BENCH OTHER_KELO_BENCH [RUNS [EXAMPLE ...]]
set -eu
this=$1 other=$2 runs=${3:-5}
shift 2
[ $# -gt 0 ] && shift
examples=${*:-"animated_tint color_filter invert beauty makeup face_edit sprite_scene"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run: the wall seconds of BENCH creating EXAMPLE with the shader cache in DIR.
run() {
  /usr/bin/time -f %e -o "$work/time" env MESA_SHADER_CACHE_DIR="$2" LP_NUM_THREADS="${LP_NUM_THREADS:-2}" "$1" \
    --benchmark_filter="^ExampleCreation/$3/1\$" --benchmark_min_time=0.000001 >/dev/null 2>&1
  cat "$work/time"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for example in $examples; do
  for cache in cold warm; do
    rm -rf "$work/warm_this" "$work/warm_other"
    mkdir "$work/warm_this" "$work/warm_other"
    if [ "$cache" = warm ]; then
      run "$this" "$work/warm_this" "$example" >/dev/null
      run "$other" "$work/warm_other" "$example" >/dev/null
    fi
    : >"$work/this"
    : >"$work/other"
    i=0
    while [ "$i" -lt "$runs" ]; do
      for side in this other; do
        if [ "$side" = this ]; then bench=$this; else bench=$other; fi
        dir="$work/warm_$side"
        if [ "$cache" = cold ]; then
          dir="$work/cold"
          rm -rf "$dir"
          mkdir "$dir"
        fi
        run "$bench" "$dir" "$example" >>"$work/$side"
      done
      i=$((i + 1))
    done
    a=$(median <"$work/this")
    b=$(median <"$work/other")
    echo "$example, cache $cache: $a s against $b s, ratio $(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')"
  done
done
