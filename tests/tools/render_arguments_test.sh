#!/usr/bin/env bash
# kelo-render's command line: --help prints the usage to stdout and succeeds; every argument it
# cannot use, and every frame or parameter the library refuses, ends the run with its exit code and
# one line on stderr that names what was wrong.
set -euo pipefail
render=$1 pack=$2 items=$3 dir=$4
rm -rf "$dir" && mkdir -p "$dir"
in="$dir/in.png"
convert -size 32x16 xc:gray "PNG24:$in"
# Wider than any GL texture here (and than ImageMagick's own limit, so written by hand).
python3 - "$dir/too_wide.png" <<'PNG'
import struct, sys, zlib
w, h = 16400, 1
chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = b"".join(b"\0" + b"\x80" * w for _ in range(h))
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 0, 0, 0, 0)) +
                              chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PNG
for item in invert color_filter; do "$pack" zip "$items/$item" "$dir/$item.zip" >/dev/null; done
invert="$dir/invert.zip" filter="$dir/color_filter.zip"

status=0
# expected exit code | the one line on stderr (a fixed text) | arguments
cases=(
  "2|unknown option --colour|--input $in --colour red $invert"
  "2|--frames takes a whole number of at least 1, not \"3x\"|--input $in --frames 3x $invert"
  "2|--frames takes a whole number of at least 1, not \"0\"|--input $in --frames 0 $invert"
  "2|--frames needs a value: a whole number of at least 1|--input $in --frames"
  "2|--param takes NAME=NUMBER, not \"strength\"|--input $in --param strength $filter"
  "2|--param takes NAME=NUMBER, not \"strength=0.5x\"|--input $in --param strength=0.5x $filter"
  "2|--text takes NAME=TEXT, not \"look\"|--input $in --text look $filter"
  "2|--path takes item, full, bundles or split, not \"side\"|--input $in --path side $invert"
  "2|--gl takes compat, core or 2.1, not \"4.6\"|--input $in --gl 4.6 $invert"
  "2|--bloom takes THRESHOLD:INTENSITY, not \"0.6\"|--input $in --bloom 0.6 $invert"
  "2|--instance-color takes NAME=R,G,B (0 to 255), not \"skin_color=1,2\"|--input $in --instance-color skin_color=1,2 $invert"
  "2|--instance-color takes NAME=R,G,B (0 to 255), not \"skin_color=1,2,256\"|--input $in --instance-color skin_color=1,2,256 $invert"
  "2|--instance-color takes NAME=R,G,B (0 to 255), not \"=1,2,3\"|--input $in --instance-color =1,2,3 $invert"
  "2|--input IMAGE is needed|$invert"
  "2|--bundle needs the controller item among the packages|--input $in --bundle $invert"
  "2|--bloom needs --bundle|--input $in --bloom 0.6:1 $invert"
  "2|--instance-color needs --bundle|--input $in --instance-color skin_color=90,160,230 $invert"
  "2|--show-landmarks needs --scenario|--input $in --show-landmarks $invert"
  "1|no item takes the parameter sharpness|--input $in --param strength=0.5 --param sharpness=1 $filter $invert"
  "1|no item takes the parameter look|--input $in --text look=warm $filter $invert"
  "1|frame 0 was refused (see the log above)|--input $dir/too_wide.png $invert"
  "1|cannot read item package $dir/none.zip|--input $in $dir/none.zip"
  "0||--input $in --output $dir/ok.png --param strength=0.5 $filter $invert"
)
for c in "${cases[@]}"; do
  IFS='|' read -r code line args <<<"$c"
  rc=0
  # shellcheck disable=SC2086
  (cd "$dir" && "$render" $args) >"$dir/out.txt" 2>"$dir/err.txt" || rc=$?
  lines=$(wc -l <"$dir/err.txt")
  if [ "$rc" != "$code" ]; then
    echo "kelo-render $args: exit $rc, not $code"; cat "$dir/err.txt"; status=1
  elif [ "$code" = 0 ] && [ "$lines" != 0 ]; then
    echo "kelo-render $args: succeeded with a message"; cat "$dir/err.txt"; status=1
  elif [ "$code" != 0 ] && { [ "$lines" != 1 ] || ! grep -qF -- "$line" "$dir/err.txt"; }; then
    echo "kelo-render $args: wanted the one line \"$line\", got:"; cat "$dir/err.txt"; status=1
  fi
done

# --help: the usage on stdout, nothing on stderr, success.
"$render" --help >"$dir/help.txt" 2>"$dir/err.txt" || { echo "--help failed"; status=1; }
grep -q "^usage: kelo-render --input IMAGE" "$dir/help.txt" || { echo "--help printed no usage"; status=1; }
[ ! -s "$dir/err.txt" ] || { echo "--help wrote to stderr"; status=1; }
exit $status
