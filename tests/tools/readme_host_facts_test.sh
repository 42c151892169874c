#!/usr/bin/env bash
# The README's answers to a host writer hold against the library and its tools: kelo-pack's kept
# key file and what a stopped keygen left (the lines it prints) and the secret keys' mode, the chroma weights of the conversion
# shader, the orientation tables (their rows are rendered by host_frame_facts_gl_test), and when
# the frame's texture is made anew.
set -euo pipefail
pack=$1 src=$2 dir=$3
readme="$src/README.md"
rm -rf "$dir" && mkdir -p "$dir"
status=0
need() { grep -qF -- "$1" "$readme" || { echo "README lacks: $1"; status=1; }; }

# The refusal kelo-pack prints is the one the README quotes, and the modes it names are the files'.
(cd "$dir" && "$pack" keygen secret box.key)
rc=0
(cd "$dir" && "$pack" keygen secret box.key 2>err.txt) || rc=$?
[ "$rc" = 1 ] || { echo "a second keygen secret box.key ended with $rc, not 1"; status=1; }
need "    $(cat "$dir/err.txt")"
[ "$(stat -c %a "$dir/box.key")" = 600 ] || { echo "box.key is not 0600"; status=1; }
need "their owner only, mode 0600 whatever the umask"
need "new keys, 0600 again."
# The line of a keygen after one that put its new pair in place but was stopped before it removed
# the old keys.
(cd "$dir" && "$pack" keygen sign root && cp root.sk root.sk.old.keygen && cp root.pk root.pk.old.keygen)
rc=0
(cd "$dir" && "$pack" keygen sign root --force 2>err.txt) || rc=$?
[ "$rc" = 1 ] || { echo "keygen over what a stopped run left ended with $rc, not 1"; status=1; }
need "    $(cat "$dir/err.txt")"

# The weights of the RGB to YUV shader, written as the README writes them.
shader="$src/core/frame/yuv420_shaders.cpp"
weights=$(grep -o 'dot(m, vec3([^)]*)) + 0.5' "$shader" | grep -o '[-0-9.]*, [-0-9.]*, [-0-9.]*')
[ "$(wc -l <<<"$weights")" = 2 ] || { echo "no chroma weights found in $shader"; status=1; }
term() { # weight, channel: " - 0.169 R" or " + 0.499 B"
  case $1 in -*) printf ' - %s %s' "${1#-}" "$2" ;; *) printf ' + %s %s' "$1" "$2" ;; esac
}
for channel in U V; do
  IFS=', ' read -r r g b <<<"$(sed -n "$([ $channel = U ] && echo 1 || echo 2)p" <<<"$weights")"
  need "$channel = 127.5$(term "$r" R)$(term "$g" G)$(term "$b" B)"
done
need "The middle of the chroma range is 127.5, not 128"
need "come out with U = V = 127, and a grey handed in with U = V = 128 comes in one level magenta"

# The orientation tables: every transform's row, and the camera host's rows.
rows=(
  '| `TURN_0` | as it is | as it is | upside down |'
  '| `TURN_1` | a quarter counter-clockwise | a quarter clockwise | a quarter clockwise, then mirrored |'
  '| `TURN_2` | a half turn | a half turn | mirrored |'
  '| `TURN_3` | a quarter clockwise | a quarter counter-clockwise | a quarter counter-clockwise, then mirrored |'
  '| `FLIP_Y` | upside down | upside down | as it is |'
  '| `FLIP_X` | mirrored | mirrored | a half turn |'
  '| `FLIP_Y_TURN_1` | a quarter clockwise, then mirrored | a quarter counter-clockwise, then mirrored | a quarter counter-clockwise |'
  '| `FLIP_X_TURN_1` | a quarter counter-clockwise, then mirrored | a quarter clockwise, then mirrored | a quarter clockwise |'
  '| a front camera, mirrored | `vkSetInputCameraBufferMatrix(TRANSFORM_FLIP_X)` | mirrored back, w x h |'
  '| a sensor turned a quarter clockwise (the picture'"'"'s top at the buffer'"'"'s right) | `vkSetInputCameraBufferMatrix(TRANSFORM_TURN_1)` | upright, h x w;'
  '| an output buffer turned a quarter clockwise | `vkSetOutputMatrix(TRANSFORM_TURN_1)` | turned, h x w in the same bytes |'
  '| a front camera, its output turned a quarter clockwise | `vkSetInputCameraBufferMatrix(TRANSFORM_FLIP_X)`, `vkSetOutputMatrix(TRANSFORM_FLIP_X_TURN_1)` |'
  '| a camera texture GL drew (its bottom row first) | `vkSetInputCameraMatrix(0, 0, 0)` |'
  '| a front camera'"'"'s texture | `vkSetInputCameraMatrix(1, 0, 0)` |'
)
for row in "${rows[@]}"; do need "$row"; done
need "rows of 421, into the same 640 x 421 x 4 bytes"

# The frame's texture: when it is made anew, and the size its texture output has.
need "makes a new texture and deletes the old one"
need "\`vkSetRttCacheState(true)\` the library keeps a texture for each size"
need "### The face record"
exit $status
