#!/usr/bin/env bash
# The face photograph of the render command and the golden-image tests: astronaut.png from
# Debian 12's python3-skimage (skimage/data/astronaut.png, public domain; the package is
# BSD-3-Clause). The package is downloaded once with apt-get download and the file taken out with
# dpkg-deb; the package is never installed. The copy lives in .cache/ at the top of the tree.
#   scripts/photo.sh fetch   fetch it when missing, print its path
#   scripts/photo.sh path    print its path; fail with a message when it is missing
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
CACHE="$ROOT/.cache/photo"
PHOTO="$CACHE/astronaut.png"
SHA256=88431cd9653ccd539741b555fb0a46b61558b301d4110412b5bc28b5e3ea6cb5

fail() { echo "photo.sh: $*" >&2; exit 1; }

check() { [ -f "$PHOTO" ] && echo "$SHA256  $PHOTO" | sha256sum --quiet -c - 2>/dev/null; }

case "${1:-path}" in
  path)
    check || fail "the face photograph is missing: run 'bash scripts/photo.sh fetch' (it needs apt and the network)"
    echo "$PHOTO"
    ;;
  fetch)
    if ! check; then
      work=$(mktemp -d)
      trap 'rm -rf "$work"' EXIT
      (cd "$work" && apt-get download python3-skimage >/dev/null 2>&1) || fail "apt-get download python3-skimage failed"
      deb=$(ls "$work"/python3-skimage_*.deb 2>/dev/null | head -n1)
      [ -n "$deb" ] || fail "apt-get download gave no python3-skimage package"
      mkdir -p "$CACHE"
      dpkg-deb --fsys-tarfile "$deb" | tar -x -O --wildcards '*/skimage/data/astronaut.png' >"$CACHE/astronaut.png.part" \
        || fail "astronaut.png is not in $(basename "$deb")"
      mv "$CACHE/astronaut.png.part" "$PHOTO"
      check || fail "astronaut.png from $(basename "$deb") is not the expected picture"
    fi
    echo "$PHOTO"
    ;;
  *) fail "usage: photo.sh fetch|path" ;;
esac
