#!/usr/bin/env bash
# Packs bundles of an example whose make_files.py writes some of their files at pack time: each
# bundle folder is copied aside, completed by "make_files.py <bundle> <folder>", and zipped into
# OUT_DIR/<example>_<bundle>.zip.
#   scripts/pack_bundles.sh KELO_PACK EXAMPLE OUT_DIR BUNDLE...
set -euo pipefail
pack=$1 example=$2 out=$3
shift 3
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source_dir="$ROOT/examples/items/$example"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
for bundle in "$@"; do
  mkdir -p "$work/$bundle"
  [ -d "$source_dir/$bundle" ] && cp -r "$source_dir/$bundle/." "$work/$bundle/"
  python3 "$source_dir/make_files.py" "$bundle" "$work/$bundle"
  "$pack" zip "$work/$bundle" "$out/${example}_$bundle.zip" >/dev/null
done
